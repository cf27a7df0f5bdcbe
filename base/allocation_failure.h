// Failing an allocation that does not go through operator new (a mapping of its
// own, a size beyond what a record can hold) the way operator new fails one: by
// the new-handler, which the command's run-time frame makes raise its
// out-of-memory failure, and std::bad_alloc where no handler is installed. So a
// caller sees one failure for every exhausted allocation.
#pragma once

#include <new>

namespace iniedit {

// Calls the new-handler once, which is expected to throw; throws std::bad_alloc
// when there is none or it returns.
[[noreturn]] inline void FailAllocation() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

}  // namespace iniedit
