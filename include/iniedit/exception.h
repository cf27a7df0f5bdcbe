// The root of every failure this system raises, and the way each failure class
// names itself.
//
// A failure is thrown by value and caught by const reference. It carries its
// message text; its class name, as declared, is what the uncaught-failure
// report prints, so every class states it with INIEDIT_FAILURE_CLASS_NAME. Each
// failure also records the code address where it was made, which the report shows.
#pragma once

#include <exception>
#include <string>

// Declares the class-name operation inside a failure class body. The name is
// given without the namespace, as reports show it.
#define INIEDIT_FAILURE_CLASS_NAME(Name) \
  const char* ClassName() const noexcept override { return #Name; }

// Declares a failure class whose constructor takes the message as its base's does.
#define INIEDIT_DECLARE_FAILURE_CLASS(Name, Base) \
  class Name : public Base {                      \
   public:                                        \
    using Base::Base;                             \
    INIEDIT_FAILURE_CLASS_NAME(Name)              \
  }

namespace iniedit {

class Exception : public std::exception {
 public:
  // Kept out of line so that the address it returns to, recorded as RaiseAddress,
  // lies in the code that made the failure: in an optimised build, where the
  // failure classes' own constructors are inlined, the function that raises it.
  [[gnu::noinline]] explicit Exception(std::string message);

  // The message, byte for byte; may be empty.
  const std::string& Message() const noexcept { return MessageText; }

  // The class name as declared, for reports.
  // Defined out of line, which gives the class's table one home in the library.
  virtual const char* ClassName() const noexcept;

  const char* what() const noexcept override { return MessageText.c_str(); }

  // Where the failure was raised, for the uncaught-failure report. Code that raises
  // a failure made elsewhere (a prepared one) points it at itself.
  const void* RaiseAddress;

 private:
  std::string MessageText;
};

}  // namespace iniedit
