// How many trials a stress test makes. A stress test repeats a race or a kill to
// catch a fault of timing, and the optimised build makes every trial. Under the
// sanitizers a run of the command costs several times as much, and what they look
// for, faults of memory, shows in the first trials as well as in the last: there a
// stress test makes a quarter of its trials, at least one.
#pragma once

constexpr int StressTrials(int trials) {
#if defined(INIEDIT_SANITIZED)
  return trials >= 4 ? trials / 4 : 1;
#else
  return trials;
#endif
}
