// A new-handler for a test's scope, which throws THandlerCalled: a test sees that
// an allocation failed through the handler, as the command's run-time frame has
// every exhausted allocation fail.
#pragma once

#include <new>

namespace iniedit {

struct THandlerCalled {};

class THandlerScope {
 public:
  THandlerScope() : Old(std::set_new_handler([] { throw THandlerCalled(); })) {}
  ~THandlerScope() { std::set_new_handler(Old); }
  THandlerScope(const THandlerScope&) = delete;
  THandlerScope& operator=(const THandlerScope&) = delete;

 private:
  std::new_handler Old;
};

}  // namespace iniedit
