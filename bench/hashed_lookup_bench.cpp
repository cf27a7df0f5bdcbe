// The cost of finding a key in a hashed list right after a change that rebuilds
// the key index (a line given another key; an append or a line that keeps its key
// leaves the index fresh), against a plain scan of the same list, and against a
// lookup on an index that is already fresh. Lists hold 10, 1,000 and 100,000 entries; the
// key looked for is the one in the middle.
#include <benchmark/benchmark.h>

#include <string>

#include "iniedit/hashed_string_list.h"

using namespace iniedit;

namespace {
std::string KeyAt(int32_t position) { return "key" + std::to_string(position); }

// A list of count entries "keyN=valueN", MatchCase set as the document sets it.
void FillEntries(THashedStringList& list, int32_t count) {
  list.SetMatchCase(true);
  for (int32_t i = 0; i < count; ++i) list.AppendLine(KeyAt(i) + "=value" + std::to_string(i));
}

// The lookup rule by plain scan, as the list answered before it had indexes.
int32_t ScanForKey(THashedStringList& list, std::string_view name) {
  for (int32_t i = list.LineCount() - 1; i >= 0; --i) {
    const std::string_view line = list.LineAt(i);
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos && line.substr(0, equals) == name) return i;
  }
  return -1;
}

int32_t HashedLookup(THashedStringList& list, std::string_view name) {
  return list.IndexOfKey(name);
}

// Each iteration gives the middle line another key, or its own back, and then
// finds its key with find.
void BM_KeyAfterChange(benchmark::State& state,
                       int32_t (*find)(THashedStringList&, std::string_view)) {
  THashedStringList list;
  const auto count = static_cast<int32_t>(state.range(0));
  FillEntries(list, count);
  const std::string key = KeyAt(count / 2);
  const std::string lines[] = {std::string(list.LineAt(count / 2)), "other=value"};
  bool other = false;
  for (auto _ : state) {
    other = !other;
    list.ReplaceLineAt(count / 2, lines[other ? 1 : 0]);
    benchmark::DoNotOptimize(find(list, key));
  }
}

void BM_KeyLookupFresh(benchmark::State& state) {
  THashedStringList list;
  const auto count = static_cast<int32_t>(state.range(0));
  FillEntries(list, count);
  const std::string key = KeyAt(count / 2);
  list.IndexOfKey(key);
  for (auto _ : state) benchmark::DoNotOptimize(list.IndexOfKey(key));
}
}  // namespace

BENCHMARK_CAPTURE(BM_KeyAfterChange, hashed, HashedLookup)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(BM_KeyAfterChange, plain_scan, ScanForKey)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_KeyLookupFresh)->Arg(10)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
