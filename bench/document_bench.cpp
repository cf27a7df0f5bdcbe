// Microbenchmarks of the steps of one edit, on generated files of 1 KB, 1 MB and
// 10 MB: loading a file into lines, splitting a text into lines, parsing lines into
// a document, loading a file straight into a document as the command does,
// rendering the document into one text, writing a loaded document's text as a
// save does, the first lookup of a section in a loaded document (the command's
// one) and repeated lookups, and the whole edit (load, set, write back) without
// the process around it. Each reports bytes of the file per second, so
// that a step whose cost grows faster than the file stands out.
//
// Only public operations are called, so that the benchmarks go on measuring the
// same steps while the line list, the file layer and the lookups change inside.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "bench/ini_generator.h"
#include "iniedit/ini_file.h"
#include "iniedit/stream.h"
#include "iniedit/stream_errors.h"
#include "iniedit/string_list.h"

using namespace iniedit;

namespace {
constexpr uint64_t SampleSeed = 7;

// A generated file's bytes and what the edit sets in it.
struct TSample {
  std::string Text;
  std::string Section;
  std::string Key;
};

// The sample of size bytes, generated on first use and kept for the other
// benchmarks of that size.
const TSample& SampleOfSize(int64_t size) {
  static std::map<int64_t, TSample> samples;
  const auto [place, isNew] = samples.try_emplace(size);
  if (isNew) {
    TIniGenerator generator(SampleSeed);
    place->second.Text = generator.FileText(static_cast<size_t>(size));
    place->second.Section = generator.LastSection();
    place->second.Key = generator.EditKey();
  }
  return place->second;
}

// A file in the temporary directory holding given bytes, removed with its owner.
class TScratchFile {
 public:
  // Throws EFCreateError when the file cannot be made, EWriteError when it cannot
  // be filled.
  explicit TScratchFile(std::string_view bytes) : Bytes(bytes) {
    FilePath = (std::filesystem::temp_directory_path() / "iniedit-bench-XXXXXX").string();
    const int descriptor = mkstemp(FilePath.data());
    if (descriptor < 0) throw EFCreateError(FilePath);
    close(descriptor);
    Restore();
  }
  ~TScratchFile() { unlink(FilePath.c_str()); }  // a file left in /tmp harms no result
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  const std::string& Path() const { return FilePath; }
  // Writes the original bytes over whatever an edit left. Throws EWriteError.
  void Restore() const {
    std::ofstream out(FilePath, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!out.flush()) throw EWriteError();
  }

 private:
  std::string FilePath;
  std::string_view Bytes;
};

void FileSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
}

void CountBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_LoadLinesFromFile(benchmark::State& state) {
  const TScratchFile file(SampleOfSize(state.range(0)).Text);
  for (auto _ : state) {
    TStringList lines;
    lines.LoadLinesFromFile(file.Path());
    benchmark::DoNotOptimize(lines.LineCount());
  }
  CountBytes(state);
}
BENCHMARK(BM_LoadLinesFromFile)->Apply(FileSizes);

void BM_SplitTextIntoLines(benchmark::State& state) {
  const std::string& text = SampleOfSize(state.range(0)).Text;
  for (auto _ : state) {
    TStringList lines;
    lines.SplitTextIntoLines(text);
    benchmark::DoNotOptimize(lines.LineCount());
  }
  CountBytes(state);
}
BENCHMARK(BM_SplitTextIntoLines)->Apply(FileSizes);

// A fresh document per round, released inside the round: the command builds one
// document and releases it, so both belong to its cost.
void BM_ApplyLines(benchmark::State& state) {
  TStringList lines;
  lines.SplitTextIntoLines(SampleOfSize(state.range(0)).Text);
  for (auto _ : state) {
    TMemIniFile document("");
    document.ApplyLines(lines);
  }
  CountBytes(state);
}
BENCHMARK(BM_ApplyLines)->Apply(FileSizes);

// The command's load: the file's bytes read and parsed into a document, which is
// released inside the round as well.
void BM_LoadDocument(benchmark::State& state) {
  const TScratchFile file(SampleOfSize(state.range(0)).Text);
  for (auto _ : state) {
    TIniFile document(file.Path());
  }
  CountBytes(state);
}
BENCHMARK(BM_LoadDocument)->Apply(FileSizes);

void BM_RenderAndJoin(benchmark::State& state) {
  TStringList parsed;
  parsed.SplitTextIntoLines(SampleOfSize(state.range(0)).Text);
  TMemIniFile document("");
  document.ApplyLines(parsed);
  for (auto _ : state) {
    TStringList lines;
    document.RenderLines(lines);
    const std::string text = lines.JoinLinesIntoText();
    benchmark::DoNotOptimize(text.data());
  }
  CountBytes(state);
}
BENCHMARK(BM_RenderAndJoin)->Apply(FileSizes);

// A stream that takes every byte and keeps none, so that writing a document's
// text measures the writing and not a growing buffer.
class TDiscardingStream final : public TStream {
 public:
  using TStream::Seek;
  using TStream::SetStreamSize;
  void SetStreamSize(int64_t) override {}
  int32_t ReadUpTo(void*, int32_t) override { return 0; }
  int32_t WriteUpTo(const void*, int32_t count) override { return count; }
  int64_t Seek(int64_t, SeekOrigin) override { return 0; }
};

// The text of a loaded document, written as a save writes it.
void BM_WriteLoadedDocument(benchmark::State& state) {
  const TScratchFile file(SampleOfSize(state.range(0)).Text);
  const TIniFile document(file.Path());
  TDiscardingStream stream;
  for (auto _ : state) document.WriteToStream(stream);
  CountBytes(state);
}
BENCHMARK(BM_WriteLoadedDocument)->Apply(FileSizes);

// The first lookup of a section that is not there, in a document just loaded (the
// load untimed): the one lookup of a command that adds a section.
void BM_FirstSectionLookup(benchmark::State& state) {
  const TScratchFile file(SampleOfSize(state.range(0)).Text);
  for (auto _ : state) {
    state.PauseTiming();
    {
      TIniFile document(file.Path());
      state.ResumeTiming();
      benchmark::DoNotOptimize(document.GetValue("missing", "key", ""));
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstSectionLookup)->Apply(FileSizes);

// Lookups of a key in the last section, one after another without changes.
void BM_RepeatedKeyLookup(benchmark::State& state) {
  const TSample& sample = SampleOfSize(state.range(0));
  const TScratchFile file(sample.Text);
  TIniFile document(file.Path());
  for (auto _ : state) {
    benchmark::DoNotOptimize(document.GetValue(sample.Section, sample.Key, ""));
  }
}
BENCHMARK(BM_RepeatedKeyLookup)->Apply(FileSizes);

// What the command does between start-up and exit. The file gets its original
// bytes back between rounds, untimed, so that every round edits the same input.
void BM_EditInProcess(benchmark::State& state) {
  const TSample& sample = SampleOfSize(state.range(0));
  const TScratchFile file(sample.Text);
  for (auto _ : state) {
    {
      TIniFile document(file.Path());
      document.PutValue(sample.Section, sample.Key, "changed");
      document.WriteBack();
    }
    state.PauseTiming();
    file.Restore();
    state.ResumeTiming();
  }
  CountBytes(state);
}
BENCHMARK(BM_EditInProcess)->Apply(FileSizes);
}  // namespace

BENCHMARK_MAIN();
