/*
 * Stores the process's argument pointer uncopied; each read builds a fresh string.
 */
#include "app/argument_vector.h"

#include <cassert>

namespace iniedit {

int32_t ArgumentCount = 0;
char** ArgumentVector = nullptr;

void CaptureArguments(int argc, char** argv) {
  ArgumentCount = argc;
  ArgumentVector = argv;
}

std::string ArgumentAt(int32_t n) {
  assert(n >= 0);
  // Stops before argv's closing null pointer, from which no std::string can be built.
  if (n >= ArgumentCount) return {};
  return ArgumentVector[n];
}

}  // namespace iniedit
