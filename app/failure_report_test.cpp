#include "app/failure_report.h"

#include <gtest/gtest.h>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "iniedit/exception.h"

namespace iniedit {

namespace {

INIEDIT_DECLARE_FAILURE_CLASS(EReportTestError, Exception);

const void* const SomeAddress = reinterpret_cast<const void*>(0xABCD);

std::string Composed(std::string_view className, std::string_view message, const void* address) {
  TReportText report;
  ComposeFailureReport(report, className, message, address);
  return std::string(report.View());
}

TEST(FailureReportTest, ComposesTheReport) {
  const std::string head = "Exception EFCreateError in module <unknown> at 0000ABCD.\n";
  struct TRow {
    const char* Name;
    std::string Message;
    std::string Expected;
  };
  const TRow rows[] = {
      {"a dot is added", "Cannot create file /x/a.ini", head + "Cannot create file /x/a.ini.\n"},
      {"no second dot", "Cannot create file /x/a.", head + "Cannot create file /x/a.\n"},
      {"empty message", "", head + "\n"},
      {"a lone dot", ".", head + ".\n"},
      {"bytes from 0x80", "Cannot create file \xC3\xA9\xFF",
       head + "Cannot create file \xC3\xA9\xFF.\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Composed("EFCreateError", row.Message, SomeAddress), row.Expected);
  }
}

TEST(FailureReportTest, CutsAfterTheByte1024) {
  const std::string head = "Exception EFCreateError in module <unknown> at 0000ABCD.\n";
  // The message length that makes the whole report, dot and line feed included, 1024.
  const size_t fitting = ReportCapacity - head.size() - 2;
  struct TRow {
    const char* Name;
    size_t MessageLength;
    std::string Expected;
  };
  const TRow rows[] = {
      {"exactly 1024", fitting, head + std::string(fitting, 'm') + ".\n"},
      {"one over: the line feed is cut", fitting + 1, head + std::string(fitting + 1, 'm') + "."},
      {"far over", 5000, head + std::string(ReportCapacity - head.size(), 'm')},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string report =
        Composed("EFCreateError", std::string(row.MessageLength, 'm'), SomeAddress);
    EXPECT_EQ(report.size(), row.Expected.size());
    EXPECT_EQ(report, row.Expected);
  }
}

// How far the dynamic loader moved the executable from the addresses it was
// linked at (its first object): none for one linked at a fixed address, its load
// address for a position-independent one.
uintptr_t LoadBias() {
  uintptr_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uintptr_t*>(data) = info->dlpi_addr;
        return 1;
      },
      &bias);
  return bias;
}

// A code address is shown as addr2line takes it: less the load bias, which makes
// it an offset in the position-independent executable that the release build
// links, and leaves it as it is where the sanitizer build links at fixed addresses.
TEST(FailureReportTest, ShowsCodeAddressesAsAddr2lineTakesThem) {
  const void* inCode = reinterpret_cast<const void*>(&Composed);
  EXPECT_EQ(ShownAddress(inCode), reinterpret_cast<uintptr_t>(inCode) - LoadBias());
  // Outside the executable's code, an address is shown as it is, all its digits.
  EXPECT_EQ(ShownAddress(nullptr), 0u);
  const auto far = reinterpret_cast<const void*>(uintptr_t{0x7F0012345678});
  EXPECT_EQ(Composed("E", "m", far), "Exception E in module <unknown> at 7F0012345678.\nm.\n");
}

// Fills the heap until malloc fails, so that any allocation after it fails too.
// Only for a child process that ends right after.
void ExhaustHeap() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::abort();
  std::fclose(statm);
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::abort();
  while (std::malloc(64) != nullptr) {
  }
}

TEST(FailureReportTest, ReportsAndEndsWithStatus1WhenTheHeapIsExhausted) {
#if defined(INIEDIT_SANITIZED)
  GTEST_SKIP() << "the address sanitizer needs address space of its own to run at all";
#endif
  EXPECT_EXIT(
      {
        ExhaustHeap();
        ReportUncaughtFailure(EReportTestError("Held up"), SomeAddress);
      },
      testing::ExitedWithCode(1),
      "^Exception EReportTestError in module <unknown> at 0000ABCD\\.\nHeld up\\.\n$");
}

}  // namespace

}  // namespace iniedit
