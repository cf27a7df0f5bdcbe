// Lookups. A key is found by searching the section's bytes for it and reading,
// by the reading rules, only the lines where it occurs, with the changed and
// removed lines taken from the section's record (by where they start) and the
// added entries, which come after all of them, looked at first. Sections are found
// by a scan from the last, which costs less than building anything.
//
// Indexes are built only once they pay: each one once the scans it would have
// saved, since it was last stale, have cost about what building it costs. So a
// single lookup, or two, never pays for an index, and a run of N lookups costs at
// most about twice what the index alone would. The factors below come from whole
// runs of --merge (bench/whole_process_bench.sh, shapes).
//
// Writing: section_text.cpp.
#include "ini/section_store.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "ini/ini_line.h"
#include "ini/key_search.h"
#include "ini/section_changes.h"
#include "ini/section_scan.h"
#include "iniedit/dialect.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/strings.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
// The section index is built once the scans have looked at this many times as
// many sections as there are. In a file of 1.25 million sections a scan through
// all of them took about 0.05 s of CPU, building the index about 0.3 s.
constexpr int64_t SectionIndexAfterScans = 6;
// The key index of a section is built once the scans there have searched this
// many times its bytes. In a section of a million keys (10 MB) a search took
// about 6 ms, building the index about 0.12 s.
constexpr uint64_t KeyIndexAfterScans = 16;

// The lists of this many lines or fewer are searched line by line, never hashed:
// a list's hash index takes 2 KiB at least, so that merging 200,000 sections of
// one entry each took 489 MB, against 21 MB searched.
constexpr int32_t ListScanLines = 16;

// The position of the last line of list whose key is key, or -1, compared as the
// list compares, or for a key that may name an element whose offset the reader
// does not read as written, as grammar compares.
int32_t IndexOfKeyIn(THashedStringList& list, std::string_view key, const TIniGrammar& grammar) {
  const bool element = grammar.MayNameElement(key);
  if (!element && (list.LineCount() > ListScanLines || !list.MatchCase())) {
    return list.IndexOfKey(key);
  }
  for (int32_t at = list.LineCount() - 1; at >= 0; --at) {
    const std::optional<std::string_view> other = KeyOfLine(list.LineAt(at));
    if (other && (element ? grammar.SameKey(*other, key) : *other == key)) return at;
  }
  return -1;
}

// The value of line, a stored entry line of list.
std::string_view ListedValue(const TIniGrammar& grammar, std::string_view line) {
  return grammar.StoredValue(line, KeyOfLine(line).value_or(std::string_view()));
}
}  // namespace

struct TSectionStore::TFoundKey {
  THashedStringList* List = nullptr;  // the list that holds the entry, or none for a line
  int32_t ListPosition = -1;          // of the entry in List
  uint32_t LineStart = 0;             // of the line in the bytes, when List is none
  std::string_view Value;             // as it stands now
  // A key without a delimiter (MySQL's bare option, git's bare key), whose value
  // is none: no value set, the empty one included, is the same as it.
  bool Bare = false;
};

TSectionStore::TSectionStore(const TIniGrammar& grammar) : LineGrammar(grammar) {}
TSectionStore::~TSectionStore() = default;

std::unique_ptr<TSectionStore> TSectionStore::Load(TByteBuffer bytes, const TIniGrammar& grammar) {
  auto store = std::make_unique<TSectionStore>(grammar);
  const size_t offset = ByteOrderMarkSize(bytes.View());
  TScannedSections scanned = ScanSections(bytes.View(), offset, grammar);
  store->Bytes = std::make_shared<TByteBuffer>(std::move(bytes));
  store->MarkText = ByteOrderMark.substr(0, offset);
  store->SameUpTo = scanned.SameUpTo;
  store->AllSame = scanned.AllSame;
  store->NormalSize = scanned.NormalSize;
  store->ContinuationIndent = scanned.ContinuationIndent;
  store->Starts = std::move(scanned.Starts);
  store->LastLive = static_cast<int32_t>(store->Starts.size()) - 1;
  return store;
}

std::unique_ptr<TSectionStore> TSectionStore::Parse(const TStrings& lines, bool byteOrderMark,
                                                    const TIniGrammar& grammar) {
  // Every stored line is copied into one buffer, sized by a first pass, which the
  // sections' lists share: a line costs no allocation of its own.
  const int32_t count = lines.LineCount();
  // A line as its reader reads it, the value of an entry as the lists hold it.
  std::string joined;
  const auto readAt = [&](int32_t i) {
    TIniLine read = grammar.Read(lines.LineAt(i));
    if (read.Kind == TIniLineKind::Entry && grammar.JoinValue) {
      joined = grammar.JoinValue(grammar, lines.LineAt(i));
      read.Value = joined;
    }
    return read;
  };
  size_t storedBytes = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TIniLine read = readAt(i);
    if (read.Kind == TIniLineKind::Bare || read.Kind == TIniLineKind::Entry) {
      storedBytes += grammar.StoredSize(read);
    }
  }
  auto store = std::make_unique<TSectionStore>(grammar);
  if (byteOrderMark) store->MarkText = ByteOrderMark;
  const auto buffer = std::make_shared<TByteBuffer>(storedBytes);
  char* cursor = buffer->Data();
  int32_t current = -1;
  std::vector<std::string_view> sectionLines;
  const auto endSection = [&] {
    if (current >= 0) store->Entries(current).AppendSharedLines(sectionLines, buffer);
    sectionLines.clear();
  };
  for (int32_t i = 0; i < count; ++i) {
    const TIniLine read = readAt(i);
    if (read.Kind == TIniLineKind::Header) {
      endSection();
      // Append takes a name as a caller gives it.
      current = grammar.HeaderName ? store->Append(grammar.HeaderName(read.Text))
                                   : store->Append(read.Text);
      continue;
    }
    if (current < 0 || read.Kind == TIniLineKind::Skipped) continue;
    sectionLines.emplace_back(cursor, grammar.StoredSize(read));
    cursor = grammar.StoreAt(read, cursor);
  }
  endSection();
  return store;
}

bool TSectionStore::IsLive(int32_t position) const {
  if (!IsRead(position)) return !Added[position - Starts.size()]->Removed;
  return (Starts[position] & RemovedBit) == 0;
}

size_t TSectionStore::HeaderStart(int32_t position) const {
  return Starts[position] & ~RemovedBit;
}

std::string_view TSectionStore::LoadedLinesOf(int32_t position) const {
  if (!IsRead(position)) return {};
  const size_t start = HeaderEnd(position).End;
  return Bytes->View().substr(start, SectionEnd(position) - start);
}

size_t TSectionStore::SectionEnd(int32_t position) const {
  const size_t next = static_cast<size_t>(position) + 1;
  return next < Starts.size() ? Starts[next] & ~RemovedBit : Bytes->Size();
}

TSectionStore::TAnchor TSectionStore::HeaderEnd(int32_t position) const {
  const std::string_view bytes = Bytes->View();
  const std::string_view line = LineFrom(bytes, HeaderStart(position));
  // The section's lines start with the entry after the header, where there is one.
  const std::string_view entry = LineGrammar.Read(line).EntryAfter;
  if (!entry.empty()) return {static_cast<size_t>(entry.data() - bytes.data()), {}};
  size_t stop = HeaderStart(position) + line.size();
  size_t breakSize = BreakSize(bytes, stop);
  // A comment after the header may go on past its line, after a lone CR that
  // ends no line for the reader: the header's line ends with the comment's last
  // line.
  while (LineGrammar.ContinuesComment && !LineGrammar.LoneCrEndsLine &&
         bytes.substr(stop, breakSize) == "\r" && stop + breakSize < bytes.size()) {
    const std::string_view next = LineFrom(bytes, stop + breakSize);
    if (!LineGrammar.ContinuesComment(
            bytes.substr(HeaderStart(position), stop - HeaderStart(position)), next)) {
      break;
    }
    stop = static_cast<size_t>(next.data() - bytes.data()) + next.size();
    breakSize = BreakSize(bytes, stop);
  }
  return {stop + breakSize, bytes.substr(stop, breakSize)};
}

bool TSectionStore::OnHeaderLine(int32_t position, size_t start) const {
  const TAnchor header = HeaderEnd(position);
  return start == header.End && header.LineBreak.empty() && header.End < Bytes->Size();
}

std::string_view TSectionStore::NameAt(int32_t position) const {
  if (!IsRead(position)) return Added[position - Starts.size()]->Name;
  return LineGrammar.Read(LineFrom(Bytes->View(), HeaderStart(position))).Text;
}

THashedStringList* TSectionStore::ListOf(int32_t position) const {
  if (!IsRead(position)) return &Added[position - Starts.size()]->Entries;
  const TSectionChanges* changes = FindChanges(position);
  return changes ? changes->List.get() : nullptr;
}

const TSectionChanges* TSectionStore::FindChanges(int32_t position) const {
  const auto found = Changes.find(position);
  return found == Changes.end() ? nullptr : found->second.get();
}

const TSectionChanges* TSectionStore::WrittenChanges(int32_t position) const {
  const TSectionChanges* changes = FindChanges(position);
  return changes && changes->List && !changes->List->Touched() ? nullptr : changes;
}

TSectionChanges& TSectionStore::ChangesOf(int32_t position) {
  std::unique_ptr<TSectionChanges>& changes = Changes[position];
  if (!changes) {
    changes = std::make_unique<TSectionChanges>();
    changes->Added.SetMatchCase(!LineGrammar.KeysIgnoreCase);
  }
  return *changes;
}

size_t TSectionStore::EntryEnd(int32_t position, size_t start) const {
  const std::string_view bytes = Bytes->View();
  const std::string_view first = LineFrom(bytes, start);
  size_t end = start + first.size();
  if (!LineGrammar.MayContinue()) return end;
  TEntryTracker entries(LineGrammar);
  entries.Continues(first, TIniLineKind::Entry);
  const size_t from = end + BreakSize(bytes, end);
  TLineSplitter lines(bytes.substr(from, SectionEnd(position) - from));
  std::string_view line;
  while (lines.Next(line)) {
    // Blank lines and comments are inside the entry only when a continuation
    // line follows them.
    const TIniLineKind kind = LineGrammar.Read(line).Kind;
    if (entries.Continues(line, kind)) {
      if (!entries.InComment()) end = static_cast<size_t>(line.data() - bytes.data()) + line.size();
    } else if (kind != TIniLineKind::Skipped) {
      break;
    }
  }
  return end;
}

std::string_view TSectionStore::EntryValue(int32_t position, size_t start, const TIniLine& read,
                                           std::string& storage) const {
  if (!LineGrammar.JoinValue) return read.Value;
  storage = LineGrammar.JoinValue(LineGrammar,
                                  Bytes->View().substr(start, EntryEnd(position, start) - start));
  return storage;
}

std::string_view TSectionStore::ChangedValue(std::string_view key, std::string_view written,
                                             std::string& storage) const {
  if (!LineGrammar.JoinValue) return written;
  storage = LineGrammar.JoinValue(LineGrammar, LineGrammar.Entry(key, written));
  return storage;
}

TSectionStore::TAnchor TSectionStore::AnchorOf(int32_t position,
                                               const TSectionChanges* changes) const {
  const std::string_view bytes = Bytes->View();
  const TAnchor header = HeaderEnd(position);
  if (LineGrammar.Faithful) {
    // Lines may continue an entry, so the last one is found from the section's
    // start: after it and its continuation lines.
    TAnchor anchor = header;
    ForEachBodyLine(position, [&](std::string_view line, size_t at, size_t) {
      const TLineChange* change = changes ? changes->LineAt(at) : nullptr;
      const TIniLineKind kind = LineGrammar.Read(line).Kind;
      if ((kind != TIniLineKind::Bare && kind != TIniLineKind::Entry) ||
          (change && change->Removed)) {
        return;
      }
      const size_t end = EntryEnd(position, at);
      const size_t breakSize = BreakSize(bytes, end);
      anchor = {end + breakSize, bytes.substr(end, breakSize), at};
    });
    return anchor;
  }
  for (size_t end = SectionEnd(position); end > header.End;) {
    const TLineSpan line = LineBefore(bytes, end, header.End);
    const TLineChange* change = changes ? changes->LineAt(line.Start) : nullptr;
    const TIniLineKind kind = LineGrammar.Read(line.Text(bytes)).Kind;
    if ((kind == TIniLineKind::Bare || kind == TIniLineKind::Entry) &&
        !(change && change->Removed)) {
      return {end, bytes.substr(line.Stop, end - line.Stop)};
    }
    end = line.Start;
  }
  return header;
}

std::string TSectionStore::ReaderNameAt(int32_t position) const {
  if (!LineGrammar.HeaderName) return std::string(NameAt(position));
  return LineGrammar.HeaderName(NameAt(position));
}

int32_t TSectionStore::Find(std::string_view name) {
  if (LastFound >= 0 && LineGrammar.SameSection(NameAt(LastFound), name)) return LastFound;
  if (!Indexed && ScannedSections >= SectionIndexAfterScans * Count()) BuildIndex();
  int32_t found = -1;
  if (Indexed) {
    found = static_cast<int32_t>(WithNames([&](auto nameAt) {
                                   if (!LineGrammar.HeaderName) return Index.Find(name, nameAt);
                                   return Index.Find(LineGrammar.SectionKey(name), nameAt);
                                 }).value_or(-1));
  } else {
    int32_t i = Count() - 1;
    while (i >= 0 && !(IsLive(i) && LineGrammar.SameSection(NameAt(i), name))) --i;
    ScannedSections += Count() - i;
    found = i;
  }
  if (found >= 0) LastFound = found;
  return found;
}

const std::vector<int32_t>& TSectionStore::FindAll(std::string_view name) {
  if (AllFresh && AllName == name) return AllPositions;
  AllFresh = false;
  AllPositions.clear();
  for (int32_t i = 0; i < Count(); ++i) {
    if (IsLive(i) && LineGrammar.SameSection(NameAt(i), name)) AllPositions.push_back(i);
  }
  AllName = name;
  AllFresh = true;
  return AllPositions;
}

void TSectionStore::BuildIndex() {
  Index = TPlaceIndex(LineGrammar.SectionsIgnoreCase);
  Index.Reserve(static_cast<size_t>(LiveCount()));
  WithNames([&](auto nameAt) {
    for (int32_t i = 0; i < Count(); ++i) {
      if (IsLive(i)) Index.Put(nameAt(static_cast<uint32_t>(i)), static_cast<uint32_t>(i), nameAt);
    }
  });
  Indexed = true;
}

std::string_view TSectionStore::KeyAt(uint32_t start) const {
  return LineGrammar.Read(LineFrom(Bytes->View(), start)).Key;
}

void TSectionStore::DropKeyIndex() {
  KeyIndex = TPlaceIndex();
  KeyIndexFresh = false;
  ScannedBytes = 0;
}

void TSectionStore::ForEachLine(int32_t position,
                                const std::function<void(std::string_view)>& visit) const {
  if (const THashedStringList* list = ListOf(position)) {
    for (int32_t i = 0; i < list->LineCount(); ++i) visit(list->LineAt(i));
    return;
  }
  ForEachStoredLine(position, [&](std::string_view line, uint32_t) { visit(line); });
}

void TSectionStore::ForEachLeadingLine(const std::function<void(std::string_view)>& visit) const {
  if (!Bytes) return;
  const std::string_view bytes = Bytes->View();
  const size_t end = Starts.empty() ? bytes.size() : HeaderStart(0);
  // Where each entry's text starts and ends, its continuation lines included.
  std::vector<std::pair<size_t, size_t>> entries;
  TEntryTracker tracker(LineGrammar);
  TLineSplitter lines(bytes.substr(MarkText.size(), end - MarkText.size()));
  std::string_view line;
  while (lines.Next(line)) {
    const size_t at = static_cast<size_t>(line.data() - bytes.data());
    const TIniLineKind kind = LineGrammar.Read(line).Kind;
    if (LineGrammar.MayContinue() && tracker.Continues(line, kind)) {
      if (!tracker.InComment() && !entries.empty()) entries.back().second = at + line.size();
    } else if (kind == TIniLineKind::Entry) {
      entries.emplace_back(at, at + line.size());
    }
  }
  std::string stored;
  for (const auto& [start, stop] : entries) {
    const TIniLine read = LineGrammar.Read(LineFrom(bytes, start));
    const std::string value =
        LineGrammar.JoinValue
            ? LineGrammar.JoinValue(LineGrammar, bytes.substr(start, stop - start))
            : std::string(read.Value);
    stored.clear();
    LineGrammar.PutEntry(read.Key, value, [&](std::string_view part) { stored.append(part); });
    visit(stored);
  }
}

template <typename TVisit>
void TSectionStore::ForEachStoredLine(int32_t position, TVisit visit) const {
  std::string stored;
  std::string joined;
  const TSectionChanges* changes = FindChanges(position);
  ForEachBodyLine(position, [&](std::string_view line, size_t start, size_t) {
    const TIniLine read = LineGrammar.Read(line);
    if (read.Kind == TIniLineKind::Skipped) return;
    const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
    if (change && change->Removed) return;
    const auto origin = static_cast<uint32_t>(start);
    if (read.Kind == TIniLineKind::Bare) {
      visit(read.Text, origin);
      return;
    }
    const std::string_view value = change ? ChangedValue(read.Key, change->Value, joined)
                                          : EntryValue(position, start, read, joined);
    stored.clear();
    LineGrammar.PutEntry(read.Key, value, [&](std::string_view bytes) { stored.append(bytes); });
    visit(std::string_view(stored), origin);
  });
  if (changes && changes->Added.LineCount() > 0) {
    const uint32_t placed = TEntryList::PlacedBit | AddedAfterLine(position, *changes);
    for (int32_t i = 0; i < changes->Added.LineCount(); ++i) {
      visit(changes->Added.LineAt(i), placed);
    }
  }
}

std::optional<TSectionStore::TFoundKey> TSectionStore::FindKey(int32_t position,
                                                               std::string_view key) {
  if (THashedStringList* list = ListOf(position)) {
    const int32_t at = IndexOfKeyIn(*list, key, LineGrammar);
    if (at < 0) return std::nullopt;
    return TFoundKey{list, at, 0, ListedValue(LineGrammar, list->LineAt(at))};
  }
  const auto record = Changes.find(position);
  TSectionChanges* changes = record == Changes.end() ? nullptr : record->second.get();
  // Added entries come after every line of the section.
  if (changes && changes->Added.LineCount() > 0) {
    const int32_t at = IndexOfKeyIn(changes->Added, key, LineGrammar);
    if (at >= 0)
      return TFoundKey{&changes->Added, at, 0, ListedValue(LineGrammar, changes->Added.LineAt(at))};
  }
  return FindKeyInBytes(position, key, changes);
}

template <typename TVisit>
void TSectionStore::ForEachLineWithKey(int32_t position, std::string_view key, TVisit visit) const {
  const std::string_view bytes = Bytes->View();
  const size_t body = HeaderEnd(position).End;
  const size_t end = SectionEnd(position);
  // A search for the key's bytes finds no key told apart by another rule, nor
  // the entry of a continuation line.
  const bool search =
      !key.empty() && !LineGrammar.KeysDashIsUnderscore &&
      (!LineGrammar.MayContinue() ||
       (LineGrammar.MayContinueIn && !LineGrammar.MayContinueIn(bytes.substr(body, end - body))));
  if (!search) {
    ForEachBodyLine(position,
                    [&](std::string_view line, size_t start, size_t) { visit(line, start); });
    return;
  }
  // Every spelling of an element holds its array's name.
  TKeySearch hits(bytes.substr(0, end),
                  LineGrammar.MayNameElement(key) ? LineGrammar.ArrayOf(key) : key,
                  LineGrammar.KeysIgnoreCase);
  for (size_t from = body; from < end;) {
    const size_t hit = hits.Next(from);
    if (hit == std::string_view::npos) break;
    const size_t start = LineStartBefore(bytes, hit, from);
    const std::string_view line = LineFrom(bytes, start);
    visit(line, start);
    from = start + line.size() + 1;
  }
}

std::optional<TSectionStore::TFoundKey> TSectionStore::FindKeyInBytes(
    int32_t position, std::string_view key, const TSectionChanges* changes) {
  if (LastAsked != position) {
    DropKeyIndex();
    LastAsked = position;
  }
  const std::string_view bytes = Bytes->View();
  const size_t body = HeaderEnd(position).End;
  const size_t end = SectionEnd(position);
  const auto valueAt = [&](uint32_t start, const TIniLine& read) {
    const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
    if (change) {
      return TFoundKey{nullptr, -1, start, ChangedValue(read.Key, change->Value, JoinedValue)};
    }
    return TFoundKey{nullptr, -1, start, EntryValue(position, start, read, JoinedValue),
                     read.Value.data() == read.Key.data() + read.Key.size()};
  };
  const auto keyAt = [this](uint32_t start) { return KeyAt(start); };
  // The index compares keys as the grammar does. Without it, a merge of 5,000,
  // 10,000 and 20,000 keys into a section of as many, keys ignoring case, took
  // 0.70, 2.71 and 10.67 s of CPU.
  // The index finds a key by its bytes, which an element's spellings do not
  // share.
  const bool indexable = !LineGrammar.MayNameElement(key);
  if (indexable && !KeyIndexFresh && ScannedBytes >= KeyIndexAfterScans * (end - body)) {
    KeyIndex = TPlaceIndex(LineGrammar.KeysIgnoreCase);
    // Room for a key a line, made at once: growing it as it fills would hold the
    // old slots and the new together, several times.
    KeyIndex.Reserve(
        static_cast<size_t>(std::count_if(bytes.begin() + body, bytes.begin() + end, IsLineBreak)) +
        1);
    ForEachBodyLine(position, [&](std::string_view line, size_t start, size_t) {
      const TIniLine read = LineGrammar.Read(line);
      const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
      if (read.Kind == TIniLineKind::Entry && !(change && change->Removed)) {
        KeyIndex.Put(read.Key, static_cast<uint32_t>(start), keyAt);
      }
    });
    KeyIndexFresh = true;
  }
  if (indexable && KeyIndexFresh) {
    const std::optional<uint32_t> found = KeyIndex.Find(key, keyAt);
    if (!found) return std::nullopt;
    return valueAt(*found, LineGrammar.Read(LineFrom(bytes, *found)));
  }
  ScannedBytes += end - body;
  std::optional<TFoundKey> last;
  ForEachLineWithKey(position, key, [&](std::string_view line, size_t start) {
    const TIniLine read = LineGrammar.Read(line);
    if (read.Kind != TIniLineKind::Entry || !LineGrammar.SameKey(read.Key, key)) return;
    const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
    if (!(change && change->Removed)) last = valueAt(static_cast<uint32_t>(start), read);
  });
  return last;
}

std::optional<std::string_view> TSectionStore::ValueOf(int32_t position, std::string_view key) {
  const std::optional<TFoundKey> found = FindKey(position, key);
  if (!found) return std::nullopt;
  return found->Value;
}

std::string_view TSectionStore::UnreadableReason(int32_t position, std::string_view key) {
  if (!LineGrammar.Unreadable) return {};
  const std::optional<TFoundKey> found = FindKey(position, key);
  if (!found || found->List) return {};
  const TSectionChanges* changes = FindChanges(position);
  if (changes && changes->LineAt(found->LineStart)) return {};
  const size_t start = found->LineStart;
  return LineGrammar.Unreadable(Bytes->View().substr(start, EntryEnd(position, start) - start));
}

bool TSectionStore::SetValue(int32_t position, std::string_view key, std::string_view value) {
  std::string written;
  std::string_view stored = value;
  if (LineGrammar.WriteValue) {
    const std::string_view reason = LineGrammar.WriteValue(value, written);
    if (!reason.empty()) throw EUnwritableValue(reason);
    stored = written;
  }
  std::optional<TFoundKey> found = FindKey(position, key);
  // A value that the reader refuses to give is never the one set, even written
  // alike.
  const bool same =
      found && !found->Bare && found->Value == value && UnreadableReason(position, key).empty();
  // The other entries of a repeated key go even where the last holds value; in a
  // handed-out list, the last then stands elsewhere.
  if (found && LineGrammar.RepeatedKeys && RemoveOthers(position, key, *found)) {
    if (same) return true;
    found = FindKey(position, key);
  } else if (same) {
    return false;
  }
  // The line is built where the list keeps it, and a changed line keeps the value
  // alone: a value is held once beside the caller's. Built first and then copied,
  // a merge of one 256 MiB value peaked at 3 times its size (788,000 KB of
  // resident memory), 2 times (525,988 KB: the fragment, the value, 1.7 MB of
  // its own) so. A list holds the value as the reader gives it, as the lists
  // handed out do; a changed line of the bytes, as written.
  const size_t size = LineGrammar.EntrySize(key, value);
  const auto build = [&](char* at) {
    LineGrammar.PutEntry(key, value, [&](std::string_view bytes) {
      at = std::copy(bytes.begin(), bytes.end(), at);
    });
  };
  if (found && found->List) {
    found->List->ReplaceBuiltLine(found->ListPosition, size, build);
  } else if (found) {
    std::map<uint32_t, TLineChange>& lines = ChangesOf(position).Lines;
    const auto old = lines.find(found->LineStart);
    const bool atLineEnd =
        old != lines.end() && (old->second.AtLineEnd || old->second.Value.empty());
    lines[found->LineStart] = TLineChange{false, std::string(stored), atLineEnd};
  } else if (THashedStringList* list = ListOf(position)) {
    list->AppendBuiltLine(size, build);
  } else {
    TSectionChanges& changes = ChangesOf(position);
    if (changes.Added.LineCount() == 0) {
      const TAnchor anchor = AnchorOf(position);
      changes.AddedAfter = static_cast<uint32_t>(anchor.End);
      changes.AddedNeighbour = anchor.EntryStart == std::string_view::npos
                                   ? UINT32_MAX
                                   : static_cast<uint32_t>(anchor.EntryStart);
      if (anchor.LineBreak.empty()) changes.LastLineBroken = true;
    }
    changes.Added.AppendBuiltLine(size, build);
  }
  Modified = true;
  return true;
}

bool TSectionStore::RemoveOthers(int32_t position, std::string_view key, const TFoundKey& kept) {
  bool removed = false;
  const auto removeFrom = [&](THashedStringList& list, int32_t before) {
    for (int32_t at = before - 1; at >= 0; --at) {
      const std::optional<std::string_view> other = KeyOfLine(list.LineAt(at));
      if (other && LineGrammar.SameKey(*other, key)) {
        list.RemoveLineAt(at);
        removed = true;
      }
    }
  };
  THashedStringList* list = ListOf(position);
  if (list) {
    removeFrom(*list, kept.ListPosition);
  } else {
    // Kept is the last: a line of the bytes before it, or an added entry after
    // all of them.
    const TSectionChanges* changes = FindChanges(position);
    if (kept.List) removeFrom(*kept.List, kept.ListPosition);
    std::vector<uint32_t> starts;
    ForEachLineWithKey(position, key, [&](std::string_view line, size_t start) {
      const TIniLine read = LineGrammar.Read(line);
      const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
      if (read.Kind == TIniLineKind::Entry && LineGrammar.SameKey(read.Key, key) &&
          !(change && change->Removed) && (kept.List || start != kept.LineStart)) {
        starts.push_back(static_cast<uint32_t>(start));
      }
    });
    for (const uint32_t start : starts) ChangesOf(position).Lines[start] = TLineChange{true, {}};
    if (!starts.empty()) {
      removed = true;
      DropKeyIndex();
    }
  }
  if (removed) Modified = true;
  return removed;
}

bool TSectionStore::RemoveKey(int32_t position, std::string_view key) {
  if (!RemoveLastKey(position, key)) return false;
  if (LineGrammar.RepeatedKeys) {
    while (RemoveLastKey(position, key)) {
    }
  }
  return true;
}

bool TSectionStore::RemoveLastKey(int32_t position, std::string_view key) {
  const std::optional<TFoundKey> found = FindKey(position, key);
  if (!found) return false;
  if (found->List) {
    found->List->RemoveLineAt(found->ListPosition);
  } else {
    ChangesOf(position).Lines[found->LineStart] = TLineChange{true, {}};
    // An earlier line with the key is the last one now.
    DropKeyIndex();
  }
  Modified = true;
  return true;
}

THashedStringList& TSectionStore::Entries(int32_t position) {
  if (THashedStringList* list = ListOf(position)) {
    Modified = true;
    return *list;
  }
  auto list = std::make_unique<TEntryList>(LineGrammar.Delimiter);
  ForEachStoredLine(
      position, [&](std::string_view line, uint32_t origin) { list->AppendFrom(line, origin); });
  // The list stands for the bytes as they are only when nothing changed them.
  const TSectionChanges* before = FindChanges(position);
  if (before) {
    for (const auto& [start, change] : before->Lines) {
      if (change.AtLineEnd && !change.Removed) list->SetFilledAfterEmptied(start);
    }
  }
  list->SetTouched(before && (!before->Lines.empty() || before->Added.LineCount() > 0));
  TSectionChanges& changes = ChangesOf(position);
  changes.Lines.clear();
  changes.Added.RemoveAllLines();
  changes.List = std::move(list);
  Modified = true;
  return *changes.List;
}

int32_t TSectionStore::Append(std::string_view name) {
  // Every step that can fail comes before the first change.
  // A section's name is the text of its header, as for a read section.
  auto section = LineGrammar.HeaderText
                     ? std::make_unique<TAddedSection>(LineGrammar.HeaderText(name))
                     : std::make_unique<TAddedSection>(name);
  section->Entries.SetMatchCase(!LineGrammar.KeysIgnoreCase);
  // Room grows by doubling: room for one more each time moved every section
  // added so far, so that adding 200,000 sections took minutes.
  if (Added.size() == Added.capacity()) Added.reserve(std::max<size_t>(16, 2 * Added.capacity()));
  const int32_t position = Count();
  // Placing it writes the text before it, which may refuse a value that a
  // handed-out list holds.
  if (Bytes) PlaceAfterText(*section);
  // The new section is the last of its name: an index takes it in.
  if (Indexed) {
    const std::string key = LineGrammar.HeaderName ? LineGrammar.SectionKey(name) : std::string();
    WithNames([&](auto nameAt) {
      Index.Put(LineGrammar.HeaderName ? std::string_view(key) : std::string_view(section->Name),
                static_cast<uint32_t>(position), nameAt);
    });
  }
  section->PreviousLive = LastLive;
  section->AddedAt = ++Structure;
  Added.push_back(std::move(section));
  AllFresh = false;
  LastFound = position;
  LastLive = position;
  Modified = true;
  return position;
}

void TSectionStore::Remove(int32_t position) {
  MarkRemoved(position);
  Modified = true;
  ForgetPositions();
}

void TSectionStore::RemoveAll() {
  for (int32_t i = 0; i < Count(); ++i) {
    if (IsLive(i)) MarkRemoved(i);
  }
  Modified = true;
  ForgetPositions();
}

void TSectionStore::MarkRemoved(int32_t position) {
  const bool followed = position < LastLive;
  if (IsRead(position)) {
    if (FollowedWhenRemoved.empty()) FollowedWhenRemoved.resize(Starts.size());
    FollowedWhenRemoved[position] = followed;
    if (const TSectionChanges* changes = followed ? WrittenChanges(position) : nullptr) {
      const size_t anchor = KeptAnchorEnd(position, *changes);
      if (anchor != AnchorOf(position, nullptr).End) {
        RemovedAnchors[position] = static_cast<uint32_t>(anchor);
      }
    }
    if (!followed) ReadCutAt = Structure + 1;
    Starts[position] |= RemovedBit;
    Changes.erase(position);
  } else {
    // An added section stays, marked: the kept layout still writes the blank line
    // that went before it, as a run that removes it after the run that added it
    // would find. Its entry list lives on with it.
    TAddedSection& section = *Added[position - Starts.size()];
    section.Removed = true;
    section.Followed = followed;
    section.RemovedAt = Structure + 1;
  }
  ++Structure;
  ++RemovedCount;
  // Down to the last live section, past an added one's dead predecessors at once:
  // each dead section is passed once, however often sections are added and
  // removed again at the end.
  while (LastLive >= 0 && !IsLive(LastLive)) {
    LastLive = IsRead(LastLive) ? LastLive - 1 : Added[LastLive - Starts.size()]->PreviousLive;
  }
}

TSectionStore::TAnchor TSectionStore::AddedAnchorOf(int32_t position,
                                                    const TSectionChanges& changes) const {
  if (changes.Added.LineCount() == 0 || changes.AddedAfter == UINT32_MAX) {
    return AnchorOf(position, &changes);
  }
  const std::string_view bytes = Bytes->View();
  const size_t end = changes.AddedAfter;
  size_t stop = end;
  if (stop > 0 && bytes[stop - 1] == '\n') --stop;
  if (stop > 0 && bytes[stop - 1] == '\r' && (stop == end || stop + 1 == end)) --stop;
  return {end, bytes.substr(stop, end - stop),
          changes.AddedNeighbour == UINT32_MAX ? std::string_view::npos : changes.AddedNeighbour};
}

size_t TSectionStore::KeptAnchorEnd(int32_t position, const TSectionChanges& changes) const {
  const TEntryList* list = changes.List.get();
  if (!list) return AddedAnchorOf(position, changes).End;
  if (!list->KnowsOrigins()) return AnchorOf(position, nullptr).End;
  // The last line of the list, or the line of the bytes it follows, ends the
  // section's content.
  const int32_t last = list->LineCount() - 1;
  const uint32_t line = last < 0 ? 0 : list->OriginAt(last) & ~TEntryList::PlacedBit;
  if (line == 0) return HeaderEnd(position).End;
  const size_t end = EntryEnd(position, line);
  return end + BreakSize(Bytes->View(), end);
}

uint32_t TSectionStore::AddedAfterLine(int32_t position, const TSectionChanges& changes) const {
  const TAnchor anchor = AddedAnchorOf(position, changes);
  if (anchor.End == HeaderEnd(position).End) return 0;
  if (anchor.EntryStart != std::string_view::npos) return static_cast<uint32_t>(anchor.EntryStart);
  return static_cast<uint32_t>(
      LineStartBefore(Bytes->View(), anchor.End - anchor.LineBreak.size()));
}

size_t TSectionStore::RemovedAnchorEnd(int32_t position) const {
  const auto kept = RemovedAnchors.find(position);
  return kept == RemovedAnchors.end() ? AnchorOf(position, nullptr).End : kept->second;
}

void TSectionStore::ForgetPositions() {
  Index = TPlaceIndex(LineGrammar.SectionsIgnoreCase);
  Indexed = false;
  ScannedSections = 0;
  LastFound = -1;
  AllFresh = false;
  LastAsked = -1;
  DropKeyIndex();
}

}  // namespace iniedit
