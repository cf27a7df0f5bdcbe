// Microbenchmarks of the two lookups of an edit: IndexOfLine on a section table
// and IndexOfKey on a section's entry list, each at sizes from the usual to the
// extreme. A 1 MB file has about 700 sections and a 100 MB file about 70000; a
// section usually holds 5 to 50 entries, but nothing stops one from holding
// hundreds of thousands.
//
// Three cases each: a name halfway down the list (the average case of a scan), a
// name that is missing (the case of a new section or key), and the first lookup
// after a change, which is the one a run of the command makes, as its lists are
// new. Only public operations are called, so the cases stay comparable while the
// lists' inside changes.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench/ini_generator.h"
#include "iniedit/hashed_string_list.h"

using namespace iniedit;

namespace {
constexpr uint64_t ListSeed = 11;

enum class TLookupCase { Halfway, Missing, AfterChange };

// Fills a list with as many lines as the benchmark's argument, each made by lineOf
// from a new name made by nameOf, then times lookup(list, name) for the case.
// Generated names are lower case, so an upper-case name is never there.
template <typename TNameOf, typename TLineOf, typename TLookup>
void RunLookup(benchmark::State& state, TLookupCase lookupCase, TNameOf nameOf, TLineOf lineOf,
               TLookup lookup) {
  THashedStringList list;
  list.SetMatchCase(true);
  const int64_t count = state.range(0);
  std::string halfway;
  for (int64_t i = 0; i < count; ++i) {
    std::string name = nameOf();
    list.AppendLine(lineOf(name));
    if (i == count / 2) halfway = std::move(name);
  }
  // Both views: a conditional of a literal and a std::string would be a temporary
  // string, gone before the first lookup.
  const std::string_view target =
      lookupCase == TLookupCase::Missing ? std::string_view("Missing") : std::string_view(halfway);
  const std::string firstLine(list.LineAt(0));
  for (auto _ : state) {
    if (lookupCase == TLookupCase::AfterChange) list.ReplaceLineAt(0, firstLine);
    benchmark::DoNotOptimize(lookup(list, target));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The section table: one line per section name.
void BM_IndexOfLine(benchmark::State& state, TLookupCase lookupCase) {
  TIniGenerator generator(ListSeed);
  RunLookup(
      state, lookupCase, [&generator] { return generator.SectionName(); },
      [](const std::string& name) { return name; },
      [](THashedStringList& table, std::string_view name) { return table.IndexOfLine(name); });
}

// An entry list: one line "key=value" per key.
void BM_IndexOfKey(benchmark::State& state, TLookupCase lookupCase) {
  TIniGenerator generator(ListSeed);
  RunLookup(
      state, lookupCase, [&generator] { return generator.EntryKey(); },
      [&generator](const std::string& key) { return key + "=" + generator.EntryValue(); },
      [](THashedStringList& entries, std::string_view key) { return entries.IndexOfKey(key); });
}

void SectionCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(8)->Arg(1 << 10)->Arg(1 << 16);
}

void EntryCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(8)->Arg(64)->Arg(1 << 12)->Arg(1 << 18);
}

BENCHMARK_CAPTURE(BM_IndexOfLine, halfway, TLookupCase::Halfway)->Apply(SectionCounts);
BENCHMARK_CAPTURE(BM_IndexOfLine, missing, TLookupCase::Missing)->Apply(SectionCounts);
BENCHMARK_CAPTURE(BM_IndexOfLine, after_change, TLookupCase::AfterChange)->Apply(SectionCounts);
BENCHMARK_CAPTURE(BM_IndexOfKey, halfway, TLookupCase::Halfway)->Apply(EntryCounts);
BENCHMARK_CAPTURE(BM_IndexOfKey, missing, TLookupCase::Missing)->Apply(EntryCounts);
BENCHMARK_CAPTURE(BM_IndexOfKey, after_change, TLookupCase::AfterChange)->Apply(EntryCounts);
}  // namespace

BENCHMARK_MAIN();
