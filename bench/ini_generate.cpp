// ini_generate SIZE SEED FILE: writes a generated INI file of exactly SIZE bytes
// (see bench/ini_generator.h) and prints its last section and the key that the
// edit benchmarks set, separated by a blank, on standard output. Exit status 1 when
// the arguments are wrong, no section fits or the file cannot be written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ini_generator.h"

namespace {
// The decimal number in text, or false when text is not one.
bool ParseNumber(const char* text, unsigned long long& number) {
  char* end = nullptr;
  number = std::strtoull(text, &end, 10);
  return *text != '\0' && *end == '\0';
}
}  // namespace

int main(int argc, char** argv) {
  unsigned long long size = 0;
  unsigned long long seed = 0;
  if (argc != 4 || !ParseNumber(argv[1], size) || !ParseNumber(argv[2], seed)) {
    std::fputs("usage: ini_generate SIZE SEED FILE\n", stderr);
    return 1;
  }
  TIniGenerator generator(seed);
  const std::string text = generator.FileText(size);
  if (generator.LastSection().empty()) {
    std::fprintf(stderr, "ini_generate: no section fits in %llu bytes\n", size);
    return 1;
  }
  std::FILE* file = std::fopen(argv[3], "wb");
  const bool written =
      file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "ini_generate: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%s %s\n", generator.LastSection().c_str(), generator.EditKey().c_str());
  return 0;
}
