#include "app/out_of_memory.h"

#include <new>
#include <optional>

namespace iniedit {

namespace {
std::optional<EOutOfMemory> OutOfMemory;

[[noreturn]] void RaiseOutOfMemory() {
  // The copy is all the raise makes: its message is short enough to be held inside
  // the string object, and the exception runtime takes the storage for a raised
  // object from its own emergency pool when malloc fails.
  EOutOfMemory failure = *OutOfMemory;
  failure.RaiseAddress = reinterpret_cast<const void*>(&RaiseOutOfMemory);
  throw failure;
}
}  // namespace

void PrepareOutOfMemory() {
  OutOfMemory.emplace();
  std::set_new_handler(RaiseOutOfMemory);
}

void ReleaseOutOfMemory() {
  std::set_new_handler(nullptr);
  OutOfMemory.reset();
}

}  // namespace iniedit
