// Lookups. A key is found by searching the section's bytes for it and reading,
// by the reading rules, only the lines where it occurs, with the changed and
// removed lines taken from the section's record (by where they start) and the
// added entries, which come after all of them, looked at first. A section asked about twice in a row gets an index
// of its keys, kept until one of its lines is removed. Sections are found by a
// scan from the last, which costs less than building anything; the second lookup
// without a change between builds an index of the last position of each name,
// which sections appended afterwards join and a removal makes stale.
//
// Writing: section_text.cpp.
#include "ini/section_store.h"

#include <string.h>

#include <utility>

#include "ini/ini_line.h"
#include "ini/section_changes.h"
#include "ini/section_scan.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/strings.h"
#include "lines/line_splitter.h"

namespace iniedit {

struct TSectionStore::TFoundKey {
  THashedStringList* List = nullptr;  // the list that holds the entry, or none for a line
  int32_t ListPosition = -1;          // of the entry in List
  uint32_t LineStart = 0;             // of the line in the bytes, when List is none
  std::string_view Value;             // as it stands now
};

TSectionStore::TSectionStore() = default;
TSectionStore::~TSectionStore() = default;

std::unique_ptr<TSectionStore> TSectionStore::Load(TByteBuffer bytes, size_t offset) {
  auto store = std::make_unique<TSectionStore>();
  TScannedSections scanned = ScanSections(bytes.View(), offset);
  store->Bytes = std::make_shared<TByteBuffer>(std::move(bytes));
  store->Offset = offset;
  store->SameUpTo = scanned.SameUpTo;
  store->AllSame = scanned.AllSame;
  store->NormalSize = scanned.NormalSize;
  store->Starts = std::move(scanned.Starts);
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

bool TSectionStore::IsLive(int32_t position) const {
  return !IsRead(position) || (Starts[position] & RemovedBit) == 0;
}

size_t TSectionStore::HeaderStart(int32_t position) const {
  return Starts[position] & ~RemovedBit;
}

size_t TSectionStore::SectionEnd(int32_t position) const {
  const size_t next = static_cast<size_t>(position) + 1;
  return next < Starts.size() ? Starts[next] & ~RemovedBit : Bytes->Size();
}

TSectionStore::TAnchor TSectionStore::HeaderEnd(int32_t position) const {
  const std::string_view bytes = Bytes->View();
  const size_t stop = HeaderStart(position) + LineFrom(bytes, HeaderStart(position)).size();
  const size_t breakSize = BreakSize(bytes, stop);
  return {stop + breakSize, bytes.substr(stop, breakSize)};
}

std::string_view TSectionStore::NameAt(int32_t position) const {
  if (!IsRead(position)) return Added[position - Starts.size()]->Name;
  return ReadIniLine(LineFrom(Bytes->View(), HeaderStart(position))).Text;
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

TSectionChanges& TSectionStore::ChangesOf(int32_t position) {
  std::unique_ptr<TSectionChanges>& changes = Changes[position];
  if (!changes) changes = std::make_unique<TSectionChanges>();
  return *changes;
}

TSectionStore::TAnchor TSectionStore::AnchorOf(int32_t position) const {
  const std::string_view bytes = Bytes->View();
  const TAnchor header = HeaderEnd(position);
  const size_t body = header.End;
  size_t end = SectionEnd(position);
  while (end > body) {
    // The break that ends the line before end: CR LF, a lone LF or CR, or none
    // for the file's last line.
    size_t breakSize = 0;
    if (bytes[end - 1] == '\n') {
      breakSize = end - 1 > body && bytes[end - 2] == '\r' ? 2 : 1;
    } else if (bytes[end - 1] == '\r') {
      breakSize = 1;
    }
    size_t start = end - breakSize;
    while (start > body && !IsLineBreak(bytes[start - 1])) --start;
    const std::string_view line = bytes.substr(start, end - breakSize - start);
    const TIniLineKind kind = ReadIniLine(line).Kind;
    if (kind == TIniLineKind::Bare || kind == TIniLineKind::Entry) {
      return {end, bytes.substr(end - breakSize, breakSize)};
    }
    end = start;
  }
  return header;
}

int32_t TSectionStore::Find(std::string_view name) {
  if (Index.empty() && ++Lookups >= 2) BuildIndex();
  if (!Index.empty()) {
    const auto found = Index.find(name);
    return found == Index.end() ? -1 : found->second;
  }
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (IsLive(i) && NameAt(i) == name) return i;
  }
  return -1;
}

void TSectionStore::BuildIndex() {
  Index.reserve(static_cast<size_t>(Count()));
  for (int32_t i = 0; i < Count(); ++i) {
    if (IsLive(i)) Index[NameAt(i)] = i;
  }
}

void TSectionStore::ForEachLine(int32_t position,
                                const std::function<void(std::string_view)>& visit) const {
  if (const THashedStringList* list = ListOf(position)) {
    for (int32_t i = 0; i < list->LineCount(); ++i) visit(list->LineAt(i));
    return;
  }
  const TSectionChanges* changes = FindChanges(position);
  std::string stored;
  ForEachBodyLine(position, [&](std::string_view line, size_t start, size_t) {
    const TIniLine read = ReadIniLine(line);
    if (read.Kind == TIniLineKind::Skipped) return;
    const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
    if (change && change->Removed) return;
    if (read.Kind == TIniLineKind::Bare) {
      visit(read.Text);
      return;
    }
    stored.assign(read.Key);
    stored.push_back('=');
    stored.append(change ? std::string_view(change->Value) : read.Value);
    visit(stored);
  });
  if (changes) {
    for (int32_t i = 0; i < changes->Added.LineCount(); ++i) visit(changes->Added.LineAt(i));
  }
}

std::optional<TSectionStore::TFoundKey> TSectionStore::FindKey(int32_t position,
                                                               std::string_view key) {
  const bool askedBefore = std::exchange(LastAsked, position) == position;
  // The key index is that of the section asked about before.
  if (!askedBefore) KeyIndexFresh = false;
  if (THashedStringList* list = ListOf(position)) {
    const int32_t at = list->IndexOfKey(key);
    if (at < 0) return std::nullopt;
    return TFoundKey{list, at, 0, list->LineAt(at).substr(key.size() + 1)};
  }
  const auto record = Changes.find(position);
  TSectionChanges* changes = record == Changes.end() ? nullptr : record->second.get();
  // Added entries come after every line of the section.
  if (changes && changes->Added.LineCount() > 0) {
    const int32_t at = changes->Added.IndexOfKey(key);
    if (at >= 0) return TFoundKey{&changes->Added, at, 0, changes->Added.LineAt(at).substr(key.size() + 1)};
  }
  const std::string_view bytes = Bytes->View();
  const auto valueAt = [&](uint32_t start, std::string_view value) {
    const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
    return TFoundKey{nullptr, -1, start, change ? std::string_view(change->Value) : value};
  };
  if (askedBefore && !KeyIndexFresh) {
    KeyIndex.clear();
    ForEachBodyLine(position, [&](std::string_view line, size_t start, size_t) {
      const TIniLine read = ReadIniLine(line);
      const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
      if (read.Kind == TIniLineKind::Entry && !(change && change->Removed)) {
        KeyIndex[read.Key] = static_cast<uint32_t>(start);
      }
    });
    KeyIndexFresh = true;
  }
  if (askedBefore && KeyIndexFresh) {
    const auto found = KeyIndex.find(key);
    if (found == KeyIndex.end()) return std::nullopt;
    return valueAt(found->second, ReadIniLine(LineFrom(bytes, found->second)).Value);
  }
  std::optional<TFoundKey> last;
  const auto consider = [&](std::string_view line, size_t start) {
    const TIniLine read = ReadIniLine(line);
    if (read.Kind != TIniLineKind::Entry || read.Key != key) return;
    const TLineChange* change = changes ? changes->LineAt(start) : nullptr;
    if (!(change && change->Removed)) last = valueAt(static_cast<uint32_t>(start), read.Value);
  };
  if (key.empty()) {
    ForEachBodyLine(position, [&](std::string_view line, size_t start, size_t) {
      consider(line, start);
    });
    return last;
  }
  // Only a line that holds the key can be its entry: the search for the key's
  // bytes runs far faster than reading every line.
  const size_t end = SectionEnd(position);
  for (size_t from = HeaderEnd(position).End; from < end;) {
    const void* hit = memmem(bytes.data() + from, end - from, key.data(), key.size());
    if (hit == nullptr) break;
    size_t start = static_cast<size_t>(static_cast<const char*>(hit) - bytes.data());
    while (start > from && !IsLineBreak(bytes[start - 1])) --start;
    const std::string_view line = LineFrom(bytes, start);
    consider(line, start);
    from = start + line.size() + 1;
  }
  return last;
}

std::optional<std::string_view> TSectionStore::ValueOf(int32_t position, std::string_view key) {
  const std::optional<TFoundKey> found = FindKey(position, key);
  if (!found) return std::nullopt;
  return found->Value;
}

bool TSectionStore::SetValue(int32_t position, std::string_view key, std::string_view value) {
  const std::optional<TFoundKey> found = FindKey(position, key);
  if (found && found->Value == value) return false;
  std::string line(key);
  line.push_back('=');
  line.append(value);
  if (found && found->List) {
    found->List->ReplaceLineAt(found->ListPosition, line);
  } else if (found) {
    ChangesOf(position).Lines[found->LineStart] = TLineChange{false, std::string(value)};
  } else if (THashedStringList* list = ListOf(position)) {
    list->AppendLine(line);
  } else {
    ChangesOf(position).Added.AppendLine(line);
  }
  Modified = true;
  return true;
}

bool TSectionStore::RemoveKey(int32_t position, std::string_view key) {
  const std::optional<TFoundKey> found = FindKey(position, key);
  if (!found) return false;
  if (found->List) {
    found->List->RemoveLineAt(found->ListPosition);
  } else {
    ChangesOf(position).Lines[found->LineStart] = TLineChange{true, {}};
    // An earlier line with the key is the last one now.
    KeyIndexFresh = false;
  }
  Modified = true;
  return true;
}

THashedStringList& TSectionStore::Entries(int32_t position) {
  if (THashedStringList* list = ListOf(position)) {
    Modified = true;
    return *list;
  }
  auto list = std::make_unique<THashedStringList>();
  list->SetMatchCase(true);
  ForEachLine(position, [&](std::string_view line) { list->AppendLine(line); });
  TSectionChanges& changes = ChangesOf(position);
  changes.Lines.clear();
  changes.Added.RemoveAllLines();
  changes.List = std::move(list);
  Modified = true;
  if (LastAsked == position) KeyIndexFresh = false;
  return *changes.List;
}

int32_t TSectionStore::Append(std::string_view name) {
  // Every step that can fail comes before the first change.
  auto section = std::make_unique<TAddedSection>(name);
  Added.reserve(Added.size() + 1);
  const int32_t position = Count();
  // The new section is the last of its name: an index takes it in.
  if (!Index.empty()) Index.insert_or_assign(section->Name, position);
  Added.push_back(std::move(section));
  Modified = true;
  return position;
}

void TSectionStore::Remove(int32_t position) {
  if (IsRead(position)) {
    Starts[position] |= RemovedBit;
    ++RemovedCount;
    Changes.erase(position);
  } else {
    Added.erase(Added.begin() + (position - static_cast<int32_t>(Starts.size())));
  }
  Modified = true;
  Index.clear();
  Lookups = 0;
  LastAsked = -1;
  KeyIndexFresh = false;
}

}  // namespace iniedit
