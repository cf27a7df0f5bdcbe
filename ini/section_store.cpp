// Written text. A section that is not listed is written from its bytes as they
// stand. Where such sections follow one another in the bytes, each text followed
// by a line feed that can serve as its empty line (as in a file already in the
// written form), the run goes to the sink as one piece, which a file sink writes
// without copying it. A listed section is written line by line.
//
// Lookups. A single lookup scans the sections from the last, which costs less than
// building anything; the second lookup without a change between builds an index,
// an open-addressing table of the last position of each name, which takes in the
// sections appended after it while it has room, and goes stale at a removal.
#include "ini/section_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "files/text_sink.h"
#include "ini/ini_line.h"
#include "ini/section_reader.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/strings.h"

namespace iniedit {

struct TSectionStore::TListedSection {
  std::string Name;
  THashedStringList Entries;

  explicit TListedSection(std::string_view name) : Name(name) { Entries.SetMatchCase(true); }
};

namespace {
constexpr std::string_view LineFeed = "\n";
// The bytes of a section's text before its lines: "[", "]" and the line feed.
constexpr uint32_t HeaderBytes = 3;

// Calls visit with each line of text, in which every line ends with a line feed.
void ForEachStoredLine(std::string_view text,
                       const std::function<void(std::string_view)>& visit) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    visit(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}

size_t SlotOf(std::string_view name, size_t slots) {
  return std::hash<std::string_view>()(name) & (slots - 1);
}
}  // namespace

TSectionStore::TSectionStore() = default;
TSectionStore::~TSectionStore() = default;

std::unique_ptr<TSectionStore> TSectionStore::Load(TByteBuffer bytes, size_t offset) {
  auto store = std::make_unique<TSectionStore>();
  store->Bytes = std::make_shared<TByteBuffer>(std::move(bytes));
  store->SameSize = ReadSections(store->Bytes->Data(), offset, store->Bytes->Size(), store->Spans);
  return store;
}

std::unique_ptr<TSectionStore> TSectionStore::Parse(const TStrings& lines) {
  // Every stored line is copied into one buffer, sized by a first pass, which the
  // sections' lists share: a line costs no allocation of its own.
  const int32_t count = lines.LineCount();
  size_t storedBytes = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TIniLine read = ReadIniLine(lines.LineAt(i));
    if (read.Kind == TIniLineKind::Bare || read.Kind == TIniLineKind::Entry) {
      storedBytes += read.StoredSize();
    }
  }
  auto store = std::make_unique<TSectionStore>();
  const auto buffer = std::make_shared<TByteBuffer>(storedBytes);
  char* cursor = buffer->Data();
  int32_t current = -1;
  std::vector<std::string_view> sectionLines;
  const auto endSection = [&] {
    if (current >= 0) store->Entries(current).AppendSharedLines(sectionLines, buffer);
    sectionLines.clear();
  };
  for (int32_t i = 0; i < count; ++i) {
    const TIniLine read = ReadIniLine(lines.LineAt(i));
    if (read.Kind == TIniLineKind::Header) {
      endSection();
      current = store->Append(read.Text);
      continue;
    }
    if (current < 0 || read.Kind == TIniLineKind::Skipped) continue;
    sectionLines.emplace_back(cursor, read.StoredSize());
    cursor = read.StoreAt(cursor);
  }
  endSection();
  return store;
}

std::string_view TSectionStore::NameAt(int32_t position) const {
  const TSectionSpan& span = Spans[position];
  if (span.IsListed()) return Listed[span.Start]->Name;
  return {Bytes->Data() + span.Start + 1, span.NameSize};
}

bool TSectionStore::IsNamed(int32_t position, std::string_view name) const {
  return Spans[position].NameSize == name.size() && NameAt(position) == name;
}

std::string_view TSectionStore::LinesOf(const TSectionSpan& span) const {
  const uint32_t header = span.NameSize + HeaderBytes;
  return {Bytes->Data() + span.Start + header, span.TextSize - header};
}

int32_t TSectionStore::Find(std::string_view name) {
  if (Index.empty() && ++Lookups >= 2) BuildIndex();
  if (Index.empty()) {
    for (int32_t i = Count() - 1; i >= 0; --i) {
      if (IsNamed(i, name)) return i;
    }
    return -1;
  }
  return Index[SlotFor(name)];
}

void TSectionStore::BuildIndex() {
  // At most half full, so that probes stay short and a free slot always ends them;
  // room to spare, so that sections appended afterwards go in without a rebuild.
  Index.assign(std::bit_ceil(4 * Spans.Size() + 4), -1);
  for (int32_t i = 0; i < Count(); ++i) Index[SlotFor(NameAt(i))] = i;
}

size_t TSectionStore::SlotFor(std::string_view name) const {
  size_t slot = SlotOf(name, Index.size());
  while (Index[slot] >= 0 && !IsNamed(Index[slot], name)) slot = (slot + 1) & (Index.size() - 1);
  return slot;
}

void TSectionStore::Changed() {
  Index.clear();
  Lookups = 0;
  LastAsked = -1;
}

void TSectionStore::ForEachLine(int32_t position,
                                const std::function<void(std::string_view)>& visit) const {
  const TSectionSpan& span = Spans[position];
  if (!span.IsListed()) {
    ForEachStoredLine(LinesOf(span), visit);
    return;
  }
  const THashedStringList& entries = Listed[span.Start]->Entries;
  for (int32_t i = 0; i < entries.LineCount(); ++i) visit(entries.LineAt(i));
}

THashedStringList& TSectionStore::Entries(int32_t position) {
  TSectionSpan& span = Spans[position];
  if (span.IsListed()) return Listed[span.Start]->Entries;
  auto section = std::make_unique<TListedSection>(NameAt(position));
  std::vector<std::string_view> lines;
  ForEachStoredLine(LinesOf(span), [&](std::string_view line) { lines.push_back(line); });
  section->Entries.AppendSharedLines(lines, Bytes);
  Listed.push_back(std::move(section));
  span = {static_cast<uint32_t>(Listed.size() - 1), span.NameSize, TSectionSpan::Listed};
  return Listed.back()->Entries;
}

THashedStringList* TSectionStore::ListForLookups(int32_t position) {
  const bool askedBefore = std::exchange(LastAsked, position) == position;
  if (!Spans[position].IsListed() && !askedBefore) return nullptr;
  return &Entries(position);
}

int32_t TSectionStore::Append(std::string_view name) {
  Listed.push_back(std::make_unique<TListedSection>(name));
  try {
    Spans.PushBack({static_cast<uint32_t>(Listed.size() - 1), static_cast<uint32_t>(name.size()),
                    TSectionSpan::Listed});
  } catch (...) {
    Listed.pop_back();
    throw;
  }
  // The new section is the last of its name: an index with room takes it in.
  if (!Index.empty() && 2 * Spans.Size() <= Index.size()) {
    Index[SlotFor(name)] = Count() - 1;
  } else {
    Changed();
  }
  return Count() - 1;
}

void TSectionStore::Remove(int32_t position) {
  const TSectionSpan& span = Spans[position];
  if (span.IsListed()) Listed[span.Start].reset();
  Spans.Erase(static_cast<size_t>(position));
  FirstMoved = std::min(FirstMoved, position);
  Changed();
}

int64_t TSectionStore::WrittenSizeAt(int32_t position) const {
  const TSectionSpan& span = Spans[position];
  if (!span.IsListed()) return int64_t{span.TextSize} + 1;
  int64_t size = int64_t{span.NameSize} + HeaderBytes + 1;
  const THashedStringList& entries = Listed[span.Start]->Entries;
  for (int32_t i = 0; i < entries.LineCount(); ++i) {
    size += static_cast<int64_t>(entries.LineAt(i).size()) + 1;
  }
  return size;
}

int64_t TSectionStore::TextSize() const {
  int64_t size = 0;
  for (int32_t i = 0; i < Count(); ++i) size += WrittenSizeAt(i);
  return size;
}

int64_t TSectionStore::UnchangedSize() const {
  int64_t size = 0;
  for (int32_t i = 0; i < Count() && i < FirstMoved && !Spans[i].IsListed(); ++i) {
    size += WrittenSizeAt(i);
  }
  return std::min(size, SameSize);
}

void TSectionStore::MarkSaved() {
  SameSize = INT64_MAX;
  FirstMoved = INT32_MAX;
}

void TSectionStore::MarkUnknown() { SameSize = 0; }

void TSectionStore::AppendText(TTextSink& sink, int64_t from) const {
  int64_t at = 0;  // where in the text the next piece goes
  const auto put = [&](std::string_view piece) {
    const int64_t end = at + static_cast<int64_t>(piece.size());
    if (end > from) {
      if (at < from) piece.remove_prefix(static_cast<size_t>(from - at));
      sink.Append(piece);
    }
    at = end;
  };
  const char* bytes = Bytes ? Bytes->Data() : nullptr;
  const size_t byteCount = Bytes ? Bytes->Size() : 0;
  for (int32_t i = 0; i < Count();) {
    const TSectionSpan& first = Spans[i];
    if (first.IsListed()) {
      const TListedSection& section = *Listed[first.Start];
      put("[");
      put(section.Name);
      put("]\n");
      for (int32_t j = 0; j < section.Entries.LineCount(); ++j) {
        put(section.Entries.LineAt(j));
        put(LineFeed);
      }
      put(LineFeed);
      ++i;
      continue;
    }
    size_t stop = first.Start + first.TextSize;
    for (++i;; ++i) {
      if (stop >= byteCount || bytes[stop] != '\n') {
        put({bytes + first.Start, stop - first.Start});
        put(LineFeed);
        break;
      }
      ++stop;
      if (i == Count() || Spans[i].IsListed() || Spans[i].Start != stop) {
        put({bytes + first.Start, stop - first.Start});
        break;
      }
      stop += Spans[i].TextSize;
    }
  }
}

}  // namespace iniedit
