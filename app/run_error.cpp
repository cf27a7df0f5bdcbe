#include "app/run_error.h"

#include <cassert>
#include <string_view>

#include "app/failure_report.h"
#include "app/run_frame.h"

namespace iniedit {

const void* RunErrorAddress = nullptr;

namespace {
// The last byte (counting from 0) of each field of the template.
constexpr int NumberEnd = 16;
constexpr int AddressEnd = 28;
constexpr int AddressDigits = 8;
}  // namespace

[[gnu::noinline]] void TerminateWithRunError(int32_t number) {
  assert(number >= 0 && number <= 255);
  RunErrorAddress = __builtin_return_address(0);
  ExitStatus = number;
  EndProcess();
}

std::array<char, RunErrorLineLength> ComposeRunErrorLine(int32_t number, const void* address) {
  constexpr std::string_view Template = "Runtime error     at 00000000";
  static_assert(Template.size() == RunErrorLineLength);
  std::array<char, RunErrorLineLength> line;
  Template.copy(line.data(), line.size());
  int place = NumberEnd;
  do {
    line[place--] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  // The address comes zero-padded to at least eight digits; its last eight fill the
  // field (an address in the executable never needs more).
  TFixedText<2 * sizeof(uintptr_t)> hex;
  AppendAddress(hex, address);
  const std::string_view digits = hex.View();
  digits.substr(digits.size() - AddressDigits)
      .copy(&line[AddressEnd + 1 - AddressDigits], AddressDigits);
  return line;
}

void WriteRunErrorLine() {
  const auto line = ComposeRunErrorLine(ExitStatus, RunErrorAddress);
  WriteToStandardError({line.data(), line.size()});
  WriteToStandardError("\n");
}

}  // namespace iniedit
