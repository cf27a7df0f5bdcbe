#include "app/interrupts.h"

#include <atomic>

namespace iniedit {

namespace {
// The recorded interrupt's signal, or 0. A lock-free atomic, so that the handler and
// the safe points can share it without a lock.
std::atomic<int> PendingInterrupt{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The EExternal objects that exist, and the signal of the newest.
int ExternalFailureCount = 0;
int32_t NewestExternalSignal = 0;

void CountExternalFailure(int32_t signal) {
  ++ExternalFailureCount;
  NewestExternalSignal = signal;
}

template <class TFailure>
[[noreturn]] void RaiseAt(TFailure failure, const void* address) {
  failure.RaiseAddress = address;
  throw failure;
}
}  // namespace

EExternal::EExternal(std::string message, int32_t signalNumber)
    : Exception(std::move(message)), SignalNumber(signalNumber) {
  CountExternalFailure(SignalNumber);
}

EExternal::EExternal(const EExternal& other) : Exception(other), SignalNumber(other.SignalNumber) {
  CountExternalFailure(SignalNumber);
}

EExternal::~EExternal() {
  if (--ExternalFailureCount == 0) NewestExternalSignal = 0;
}

int32_t SignalOfExternalFailure() noexcept { return NewestExternalSignal; }

void RecordInterrupt(int signal) noexcept {
  int none = 0;
  PendingInterrupt.compare_exchange_strong(none, signal);
}

[[gnu::noinline]] void RaisePendingInterrupt() {
  const int signal = TakePendingInterrupt();
  if (signal == 0) return;
  const void* safePoint = __builtin_return_address(0);
  if (signal == SIGQUIT) RaiseAt(EQuit(), safePoint);
  RaiseAt(EControlC(), safePoint);
}

int32_t TakePendingInterrupt() noexcept { return PendingInterrupt.exchange(0); }

}  // namespace iniedit
