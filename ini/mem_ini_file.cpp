// Reading rules: ini/ini_line.h, for a file (ini/section_scan.h) and for a list
// of lines (ApplyLines) alike. A file's sections are found in a store of their
// own, which replaces the document's once all are found: a file refused half-way
// (at a NUL byte) or a failure to obtain memory leaves the content as it was.
//
// Writing rules: ini/section_text.cpp, for WriteBack and WriteToStream in the
// document's layout; RenderLines gives the lines of the normal form.
//
// Saving. WriteBack sizes the text, tells the backing file how much of its start
// is the file's bytes as loaded, and hands it the text in chunks, never whole. A
// document loaded from a missing file holds nothing but its change; when another
// run has created the file since (the backing file's save says Appeared), that
// change is made to the file's content as a merge makes it, and saved again.
#include "iniedit/mem_ini_file.h"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/backing_file.h"
#include "files/comparing_sink.h"
#include "files/text_sink.h"
#include "ini/array_entries.h"
#include "ini/included_files.h"
#include "ini/ini_line.h"
#include "ini/section_store.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/memory_stream.h"
#include "iniedit/stream.h"
#include "iniedit/stream_errors.h"
#include "iniedit/string_list.h"

namespace iniedit {

namespace {

// A sink that hands each chunk of a text to a stream in one write.
class TStreamSink final : public TTextSink {
 public:
  explicit TStreamSink(TStream& stream) : TTextSink(ChunkSize), Stream(stream) {}

 private:
  static constexpr size_t ChunkSize = 64 * 1024;

  void Flush(std::string_view bytes) override {
    Stream.WriteExactly(bytes.data(), static_cast<int32_t>(bytes.size()));
  }

  TStream& Stream;
};

// name with its ASCII capitals lower-cased.
std::string LowerCased(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

// Returns into, with every section of from found there, or added, and each of its lines
// made there: an entry set, its value byte for byte (a stored entry is key=value
// as it was set: its key holds no "=", and its value is not trimmed), a bare line
// added. Throws std::bad_alloc.
std::unique_ptr<TSectionStore> MergedInto(std::unique_ptr<TSectionStore> into,
                                          const TSectionStore& from) {
  for (int32_t i = 0; i < from.Count(); ++i) {
    if (!from.IsLive(i)) continue;
    // As a caller names it, for Find and Append.
    const std::string name = from.ReaderNameAt(i);
    int32_t position = into->Find(name);
    if (position < 0) position = into->Append(name);
    from.ForEachLine(i, [&](std::string_view line) {
      const std::optional<std::string_view> key = KeyOfLine(line);
      if (key) {
        into->SetValue(position, *key, from.Grammar().StoredValue(line, *key));
      } else {
        into->Entries(position).AppendLine(line);
      }
    });
  }
  return into;
}
}  // namespace

TMemIniFile::TMemIniFile(std::string path, TIniAccess access, TIniLayout layout,
                         TIniDialect dialect)
    : TCustomIniFile(std::move(path)),
      Grammar(GrammarOf(dialect)),
      Sections(std::make_unique<TSectionStore>(Grammar)),
      Access(access),
      Layout(Grammar.Faithful ? TIniLayout::Keep : layout) {
  LoadFromBackingFile();
}

TMemIniFile::~TMemIniFile() = default;

bool TMemIniFile::MatchCase() const { return !Grammar.KeysIgnoreCase; }

std::string TMemIniFile::KeyForm(std::string_view key) const { return Grammar.KeyForm(key); }

std::string TMemIniFile::ReaderLine(std::string_view line) const {
  return ReaderLine(line, KeyOfLine(line).value_or(std::string_view()));
}

std::string TMemIniFile::ReaderLine(std::string_view line, std::string_view key) const {
  if (Grammar.MayNameElement(key)) {
    // An element in the reader's own spelling, where that spelling names it too.
    const std::string name = Grammar.ElementName(key);
    if (Grammar.ElementName(name) == name) return name + std::string(line.substr(key.size()));
  }
  std::string listed(line);
  if (Grammar.KeysIgnoreCase && !Grammar.KeysListedAsWritten) {
    for (size_t i = 0; i < key.size(); ++i) listed[i] = AsciiLower(listed[i]);
  }
  return listed;
}

std::string TMemIniFile::ReaderSectionName(std::string_view section) const {
  return Grammar.SectionKey ? Grammar.SectionKey(section) : std::string(section);
}

std::unique_ptr<TBackingFile> TMemIniFile::TakeBackingFile() const {
  return std::make_unique<TBackingFile>(
      BackingPath, TBackingFile::DefaultLockWait,
      Access == TIniAccess::Edit ? TBackingFile::TAccess::Edit : TBackingFile::TAccess::Read);
}

THashedStringList* TMemIniFile::AppendSection(std::string_view name) {
  return &Sections->Entries(Sections->Append(name));
}

void TMemIniFile::DropAll() { Sections->RemoveAll(); }

void TMemIniFile::LoadFromBackingFile() {
  // Let go of the file first: taking it again while holding it would wait for
  // this document's own lock. Once it is let go, others may change it, so what it
  // holds is not known until it is loaded again.
  BackingFile.reset();
  FileUnknown = true;
  BackingFile = TakeBackingFile();
  std::unique_ptr<TSectionStore> loaded = TSectionStore::Load(BackingFile->TakeContent(), Grammar);
  std::unique_ptr<TIncludedFiles> included = TIncludedFiles::Read(Grammar, loaded->LoadedBytes());
  if (included && Access == TIniAccess::Lookup) {
    loaded = TSectionStore::Load(TByteBuffer(included->ReaderText(loaded->LoadedBytes())), Grammar);
  }
  Sections = std::move(loaded);
  Included = std::move(included);
  Superseded.reset();
  FileUnknown = false;
}

void TMemIniFile::ApplyLines(const TStrings& lines) {
  Sections = TSectionStore::Parse(lines, HasByteOrderMark(), Grammar);
  Superseded.reset();
}

bool TMemIniFile::HasByteOrderMark() const { return !Sections->Mark().empty(); }

void TMemIniFile::RenderLines(TStrings& target) {
  TUpdateBracket bracket(target);
  std::string line;
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    if (!Sections->IsLive(i)) continue;
    line.clear();
    Sections->Grammar().PutHeader(Sections->NameAt(i),
                                  [&](std::string_view bytes) { line.append(bytes); });
    target.AppendLine(line);
    Sections->ForEachLine(i, [&](std::string_view stored) { target.AppendLine(stored); });
    target.AppendLine("");
  }
}

void TMemIniFile::WriteBack() {
  // After a reload that failed, the file is no longer held: take it again. The
  // bytes it reads are not this document's, and go at once.
  if (!BackingFile) {
    BackingFile = TakeBackingFile();
    BackingFile->TakeContent();
  }
  const auto save = [&] {
    const int64_t unchanged = FileUnknown ? 0 : Sections->UnchangedSize(Layout);
    return BackingFile->Save(Sections->TextSize(Layout), unchanged,
                             [&](TTextSink& sink, int64_t from) {
                               Sections->AppendText(sink, from, Layout);
                             });
  };
  TBackingFile::TSaveOutcome outcome = save();
  if (outcome == TBackingFile::TSaveOutcome::Appeared) {
    std::unique_ptr<TSectionStore> merged =
        MergedInto(TSectionStore::Load(BackingFile->TakeContent(), Grammar), *Sections);
    // The lists handed out from the old store stay where they are.
    Superseded = std::exchange(Sections, std::move(merged));
    outcome = save();
  }
  Wrote = outcome == TBackingFile::TSaveOutcome::Written;
}

void TMemIniFile::WriteToStream(TStream& stream) const {
  TStreamSink sink(stream);
  Sections->AppendText(sink, 0, Layout);
  sink.Finish();
}

std::vector<std::string> TMemIniFile::IncludedGivers(
    const std::vector<std::pair<std::string, std::string>>& names) const {
  if (!Included) return std::vector<std::string>(names.size());
  TMemoryStream text;
  WriteToStream(text);
  const std::span<const char> bytes = text.Bytes();
  return Included->LastGivers(std::string_view(bytes.data(), bytes.size()), names);
}

std::optional<std::string> TMemIniFile::AlteredDirective() const {
  if (!Included) return std::nullopt;
  TMemoryStream text;
  WriteToStream(text);
  const std::span<const char> bytes = text.Bytes();
  return Included->AlteredDirective(std::string_view(bytes.data(), bytes.size()));
}

bool TMemIniFile::Changed() const { return Sections->Changed(); }

std::string_view TMemIniFile::LoadedBytes() const { return Sections->LoadedBytes(); }

bool TMemIniFile::DiffersFromFile() const {
  if (!Sections->Changed()) return false;
  const std::string_view loaded = Sections->LoadedBytes();
  if (Sections->TextSize(Layout) != static_cast<int64_t>(loaded.size())) return true;
  const int64_t unchanged = Sections->UnchangedSize(Layout);
  std::string_view held = loaded.substr(static_cast<size_t>(unchanged));
  TComparingSink text(static_cast<int64_t>(held.size()), 64 * 1024, [&](size_t count) {
    const std::string_view part = held.substr(0, count);
    held.remove_prefix(count);
    return part;
  });
  Sections->AppendText(text, unchanged, Layout);
  text.Finish();
  return !text.Same();
}

std::vector<int32_t> TMemIniFile::Occurrences(std::string_view section) {
  if (Grammar.RepeatedSections == TRepeatedSections::Merged) return Sections->FindAll(section);
  const int32_t position = Sections->Find(section);
  if (position < 0) return {};
  return {position};
}

std::string TMemIniFile::GetValue(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) {
  return FindValue(section, key).value_or(std::string(defaultValue));
}

std::optional<std::string> TMemIniFile::FindValue(std::string_view section,
                                                  std::string_view key) {
  const std::vector<int32_t> positions = Occurrences(section);
  if (positions.empty() || (Grammar.LeftOut && Grammar.LeftOut(key))) return std::nullopt;
  if (Grammar.ArrayOf) {
    const TArrayReading reading = ReadingOf(*Sections, positions.back(), key);
    if (reading == TArrayReading::Gone) return std::nullopt;
    if (reading == TArrayReading::Array) throw EUnreadableValue("the key names an array");
  }
  // The last occurrence that holds the key has its last value.
  std::optional<std::string_view> value;
  int32_t holder = -1;
  for (auto at = positions.rbegin(); at != positions.rend() && !value; ++at) {
    value = Sections->ValueOf(*at, key);
    holder = *at;
  }
  // The reader's sections inherit what they lack.
  if (!value && !Grammar.DefaultSection.empty()) {
    holder = Sections->Find(Grammar.DefaultSection);
    if (holder >= 0) value = Sections->ValueOf(holder, key);
  }
  if (!value) return std::nullopt;
  std::string found(*value);
  const std::string_view reason = Sections->UnreadableReason(holder, key);
  if (!reason.empty()) throw EUnreadableValue(reason);
  return found;
}

void TMemIniFile::PutValue(std::string_view section, std::string_view key,
                           std::string_view value) {
  if (Grammar.RepeatedSections == TRepeatedSections::Merged) {
    const std::vector<int32_t> positions = Sections->FindAll(section);
    if (!positions.empty()) {
      // The value goes where the reader finds it: in the last occurrence that
      // holds the key, else after the last occurrence's entries.
      const auto holder = std::find_if(positions.rbegin(), positions.rend(), [&](int32_t at) {
        return Sections->ValueOf(at, key).has_value();
      });
      const int32_t position = holder == positions.rend() ? positions.back() : *holder;
      Sections->SetValue(position, key, value);
      if (!Grammar.RepeatedKeys) return;
      for (const int32_t at : positions) {
        if (at != position) Sections->RemoveKey(at, key);
      }
      return;
    }
  }
  int32_t position = Sections->Find(section);
  if (position < 0) position = Sections->Append(section);
  if (Grammar.ArrayOf) MakeWayFor(*Sections, position, key);
  Sections->SetValue(position, key, value);
}

void TMemIniFile::ListKeys(std::string_view section, TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  for (const int32_t position : Occurrences(section)) {
    ForEachKeptLine(*Sections, position, [&](std::string_view line) {
      // A bare line has no key: it lists as the empty text.
      const std::string_view key = KeyOfLine(line).value_or(std::string_view());
      if (!Grammar.LeftOut || !Grammar.LeftOut(key)) target.AppendLine(key);
    });
  }
}

void TMemIniFile::ListSections(TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    if (Sections->IsLive(i)) {
      target.AppendLineWithObject(Sections->ReaderNameAt(i), &Sections->Entries(i));
    }
  }
}

std::vector<std::vector<int32_t>> TMemIniFile::ReaderSections() const {
  std::vector<std::vector<int32_t>> sections;
  // A name that the reader takes as one section lists once, where it first
  // appears: where each such name's positions are.
  std::unordered_map<std::string, size_t> listed;
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    if (!Sections->IsLive(i)) continue;
    if (Grammar.RepeatedSections == TRepeatedSections::Apart) {
      sections.push_back({i});
      continue;
    }
    // A grammar that names sections otherwise lists its reader's names, which
    // compare as they stand.
    std::string name = Sections->ReaderNameAt(i);
    if (Grammar.SectionsIgnoreCase && !Grammar.HeaderName) name = LowerCased(name);
    const auto [at, added] = listed.try_emplace(std::move(name), sections.size());
    if (added) {
      sections.push_back({i});
    } else if (Grammar.RepeatedSections == TRepeatedSections::Merged) {
      sections[at->second].push_back(i);
    } else {
      sections[at->second] = {i};  // the last occurrence replaces the others
    }
  }
  // The reader lists the section that the others inherit from first.
  if (!Grammar.DefaultSection.empty()) {
    const auto defaults = std::find_if(sections.begin(), sections.end(), [&](const auto& at) {
      return Sections->NameAt(at.front()) == Grammar.DefaultSection;
    });
    std::rotate(sections.begin(), defaults, defaults + (defaults != sections.end()));
  }
  return sections;
}

void TMemIniFile::ListSectionNames(TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  for (const std::vector<int32_t>& positions : ReaderSections()) {
    target.AppendLine(Sections->ReaderNameAt(positions.front()));
  }
}

void TMemIniFile::ForEachReaderSection(
    bool asListed,
    const std::function<void(std::optional<std::string_view> name, const TStrings& lines)>& visit) {
  const bool eachEntry = asListed && ListsRepeatedKeys();
  TStringList lines;
  if (!Grammar.Faithful) {
    for (int32_t i = 0; i < Sections->Count(); ++i) {
      if (!Sections->IsLive(i)) continue;
      lines.RemoveAllLines();
      Sections->ForEachLine(i, [&](std::string_view line) { lines.AppendLine(line); });
      visit(Sections->ReaderNameAt(i), lines);
    }
    return;
  }
  if (Grammar.ReadsLeadingEntries) {
    AppendReaderLines({LeadingEntries}, lines, eachEntry);
    if (lines.LineCount() > 0) visit(std::nullopt, lines);
  }
  for (const std::vector<int32_t>& positions : ReaderSections()) {
    lines.RemoveAllLines();
    AppendReaderLines(positions, lines, eachEntry);
    visit(Sections->ReaderNameAt(positions.front()), lines);
  }
}

bool TMemIniFile::HasSection(std::string_view name) { return Sections->Find(name) >= 0; }

void TMemIniFile::ListSectionLines(std::string_view section, TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  if (!Grammar.Faithful) {
    const int32_t position = Sections->Find(section);
    if (position < 0) return;
    Sections->ForEachLine(
        position, [&](std::string_view line) { target.AppendLineWithObject(line, nullptr); });
    return;
  }
  const std::vector<int32_t> positions = Occurrences(section);
  if (!positions.empty()) AppendReaderLines(positions, target, false);
}

void TMemIniFile::ListReaderLines(std::string_view section, TStrings& target) {
  if (Grammar.RepeatedKeysListed == TRepeatedKeyListing::Once) {
    ListSectionLines(section, target);
    return;
  }
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  const std::vector<int32_t> positions = Occurrences(section);
  if (!positions.empty()) AppendReaderLines(positions, target, true);
}

bool TMemIniFile::ListsRepeatedKeys() const {
  return Grammar.RepeatedKeysListed != TRepeatedKeyListing::Once;
}

void TMemIniFile::CheckValuesReadable(std::string_view section) {
  if (!Grammar.Unreadable) return;
  TStringList keys;
  ListKeys(section, keys);
  for (int32_t i = 0; i < keys.LineCount(); ++i) {
    if (!keys.LineAt(i).empty()) FindValue(section, keys.LineAt(i));
  }
}

void TMemIniFile::CheckAllValuesReadable() {
  if (!Grammar.Unreadable) return;
  for (const std::vector<int32_t>& positions : ReaderSections()) {
    CheckValuesReadable(Sections->ReaderNameAt(positions.front()));
  }
}

void TMemIniFile::AppendReaderLines(const std::vector<int32_t>& positions, TStrings& target,
                                    bool eachEntry) {
  std::vector<std::string> lines;
  // Where each key's line that counts is, and of each line listed, that place
  // of its key.
  std::unordered_map<std::string, size_t> keys;
  std::vector<const size_t*> counted;
  const auto append = [&](std::string_view line, bool last) {
    const std::string_view key = KeyOfLine(line).value_or(std::string_view());
    if (Grammar.LeftOut && Grammar.LeftOut(key)) return;
    std::string stored = ReaderLine(line, key);
    // One line a key, keys told apart as the reader tells them.
    const auto [at, added] = keys.try_emplace(Grammar.KeyForm(key), lines.size());
    if (added || (eachEntry && last)) {
      if (!added) at->second = lines.size();
      lines.push_back(std::move(stored));
      counted.push_back(&at->second);
    } else if (last) {
      lines[at->second] = std::move(stored);
    }
  };
  for (const int32_t position : positions) {
    if (position == LeadingEntries) {
      Sections->ForEachLeadingLine([&](std::string_view line) { append(line, true); });
    } else {
      ForEachKeptLine(*Sections, position, [&](std::string_view line) { append(line, true); });
    }
  }
  const int32_t position = positions.back();
  if (!Grammar.DefaultSection.empty() && position != LeadingEntries &&
      Sections->NameAt(position) != Grammar.DefaultSection) {
    const int32_t defaults = Sections->Find(Grammar.DefaultSection);
    if (defaults >= 0) {
      Sections->ForEachLine(defaults, [&](std::string_view line) { append(line, false); });
    }
  }
  if (eachEntry && Grammar.RepeatedKeysListed == TRepeatedKeyListing::EachWithCountedValue) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (*counted[i] != i) lines[i] = lines[*counted[i]];
    }
  }
  for (const std::string& line : lines) target.AppendLineWithObject(line, nullptr);
}

void TMemIniFile::DropSection(std::string_view section) {
  // Every occurrence of a name that the reader takes as one section.
  if (Grammar.RepeatedSections != TRepeatedSections::Apart) {
    // A copy: each removal lets go of what FindAll remembers.
    const std::vector<int32_t> positions = Sections->FindAll(section);
    for (const int32_t position : positions) Sections->Remove(position);
    return;
  }
  const int32_t position = Sections->Find(section);
  if (position >= 0) Sections->Remove(position);
}

void TMemIniFile::DropKey(std::string_view section, std::string_view key) {
  const std::vector<int32_t> positions = Occurrences(section);
  // A name goes with every element of it, and an element does not bring back
  // the value it replaced.
  if (Grammar.ArrayOf) {
    for (const int32_t position : positions) MakeWayForRemoval(*Sections, position, key);
  }
  // The last entry the reader finds, or every one of a key that repeats.
  for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
    if (Sections->RemoveKey(*at, key) && !Grammar.RepeatedKeys) return;
  }
}

}  // namespace iniedit
