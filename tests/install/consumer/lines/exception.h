// The consumer's own header at a path that iniedit used to install its own under:
// the consumer's include path must find this one.
#pragma once

#include <string>

#define CONSUMER_OWN_LINES_HEADER 1

// The consumer's own failure class, polymorphic like iniedit's.
class Exception {
 public:
  explicit Exception(std::string message) : Text(std::move(message)) {}
  virtual ~Exception() = default;
  virtual const char* ClassName() const { return "consumer Exception"; }
  const std::string& Message() const { return Text; }

 private:
  std::string Text;
};
