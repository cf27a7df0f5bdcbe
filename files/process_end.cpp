#include "files/process_end.h"

#include <cassert>

namespace iniedit {

namespace {
// A fixed table: registering must not allocate, and the list is tiny.
constexpr int MaxActions = 8;
TProcessEndAction Actions[MaxActions];
int ActionCount = 0;
}  // namespace

void RegisterProcessEndAction(TProcessEndAction action) {
  assert(ActionCount < MaxActions);
  Actions[ActionCount++] = action;
}

void RunProcessEndActions() noexcept {
  while (ActionCount > 0) Actions[--ActionCount]();
}

}  // namespace iniedit
