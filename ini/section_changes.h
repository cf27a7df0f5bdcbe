// The records of what changed in a document's sections since the load
// (ini/section_store.h): a section added since, and the changes of a section read
// from the file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "iniedit/hashed_string_list.h"

namespace iniedit {

// A section added after the load; its lines are those of its entry list.
struct TAddedSection {
  std::string Name;
  THashedStringList Entries;  // MatchCase, as every list of the document
  bool Removed = false;       // removed since: only the kept layout's blank line stays
  bool Followed = false;      // a live section followed it when it was removed
  int32_t PreviousLive = -1;  // the last live section before it when it was added
  // The kept layout: the order of the change that added it, among the store's
  // additions and removals; whether a blank line sets it off from the text
  // before it, and its line break, as that text was when it was added.
  uint32_t AddedAt = 0;
  bool AfterBlank = false;
  std::string_view LineBreak = "\n";
  uint32_t RemovedAt = 0;  // the order of the change that removed it

  explicit TAddedSection(std::string_view name) : Name(name) { Entries.SetMatchCase(true); }
};

// The entry list handed out for a read section, which stands for its lines from
// then on: until it changes, the section's bytes still are its text. Each line
// remembers where the line it was made from starts in the file's bytes, so that
// the kept layout can write what the list's changes concern and keep the rest; a
// replaced line keeps its origin. A line placed since remembers instead the line
// of the bytes it was placed after, as a run placing it would put it there
// whatever becomes of that line later.
class TEntryList final : public THashedStringList {
 public:
  // Set in the origin of a line placed since: the rest is the start of the line
  // of the bytes it follows, or 0 for the header.
  static constexpr uint32_t PlacedBit = 0x80000000U;

  // Lines are stored entries, key and value apart by delimiter.
  explicit TEntryList(char delimiter) : Delimiter(delimiter) { SetMatchCase(true); }
  // Whether the list changed since it was handed out (or an update bracket on it
  // was closed).
  bool Touched() const { return Changes; }
  // Sets whether the list differs from the section's bytes.
  void SetTouched(bool touched) { Changes = touched; }
  // Appends line, made from the line that starts at origin in the file's bytes,
  // or placed (PlacedBit) after one. Throws std::bad_alloc, the list as it was.
  void AppendFrom(std::string_view line, uint32_t origin) {
    AppendLine(line);
    if (KnowsOrigins()) Origins.back() = origin;
  }
  // Whether OriginAt knows where each line comes from: lines added past the
  // list's own operations (AppendSharedLines) leave it knowing nothing until the
  // list is emptied.
  bool KnowsOrigins() const {
    return !OriginsLost && Origins.size() == static_cast<size_t>(LineCount());
  }
  // Where the line at position was made from, or, with PlacedBit, what it follows.
  // Requires: KnowsOrigins(), 0 <= position < LineCount().
  uint32_t OriginAt(int32_t position) const { return Origins[position]; }
  // Whether the value of the line made from the line of the bytes that starts at
  // origin was empty once and has been given another since. A run on the text of
  // that empty value finds it at the line's end, after the blanks that followed
  // the old one, and puts the next one there; the list's lines keep no trace of it.
  bool FilledAfterEmptied(uint32_t origin) const { return Filled.contains(origin); }
  // Records that the value of the line made from the line at origin was emptied
  // and filled again before the list was handed out. Throws std::bad_alloc.
  void SetFilledAfterEmptied(uint32_t origin) { Filled.insert(origin); }

  void RemoveLineAt(int32_t position) override {
    const bool known = KnowsOrigins();
    THashedStringList::RemoveLineAt(position);
    if (known) Origins.erase(Origins.begin() + position);
    OriginsLost = !known;
  }
  void RemoveAllLines() override {
    THashedStringList::RemoveAllLines();
    Origins.clear();
    Filled.clear();
    OriginsLost = false;
  }

 protected:
  void AfterChange() override {
    THashedStringList::AfterChange();
    Changes = true;
  }
  void PlaceText(int32_t position, TLineText text, TObject* object) override {
    // Room first, so that a placed line always gets its origin; by doubling, so
    // that appends stay linear.
    const bool known = KnowsOrigins();
    if (known && Origins.size() == Origins.capacity()) {
      Origins.reserve(std::max<size_t>(16, 2 * Origins.capacity()));
    }
    THashedStringList::PlaceText(position, std::move(text), object);
    if (known) {
      // What the line before it follows, or that line itself.
      const uint32_t before = position == 0 ? 0 : Origins[position - 1];
      Origins.insert(Origins.begin() + position, PlacedBit | before);
    }
    OriginsLost = !known;
  }
  void ReplaceText(int32_t position, TLineText text) override {
    // Recorded first: if the replacement fails, the mark of a line whose value is
    // still empty changes nothing that is written.
    if (KnowsOrigins() && !(Origins[position] & PlacedBit)) {
      const std::string_view old = LineAt(position);
      if (!old.empty() && old.find(Delimiter) == old.size() - 1) Filled.insert(Origins[position]);
    }
    THashedStringList::ReplaceText(position, std::move(text));
  }

 private:
  char Delimiter;
  bool Changes = false;
  std::vector<uint32_t> Origins;  // of each line, while they are known
  bool OriginsLost = false;       // lines came and went past the list's operations
  std::unordered_set<uint32_t> Filled;  // FilledAfterEmptied
};

// What became of one line of a read section.
struct TLineChange {
  bool Removed = false;
  std::string Value;  // the entry's new value as written, unless Removed
  // The value was emptied since the load: a run after that finds the empty value
  // at the line's end, after the blanks that followed the old one, and puts the
  // next one there.
  bool AtLineEnd = false;
};

// The changes of a section read from the file.
struct TSectionChanges {
  // The lines changed or removed, by where they start in the file's bytes.
  std::map<uint32_t, TLineChange> Lines;
  // The entries added after the section's lines, in order.
  THashedStringList Added;
  // An entry was added after the section's last line, the file's last, which had
  // no line break: the line keeps the one it got then, whatever becomes of the
  // entry.
  bool LastLineBroken = false;
  // Where the added entries go, found when the first of them was added, as a run
  // that added it would: after the section's last line then that was neither
  // blank nor a comment nor removed, or its header (UINT32_MAX before); and where
  // that line's entry starts, for a grammar whose new entries copy it.
  uint32_t AddedAfter = UINT32_MAX;
  uint32_t AddedNeighbour = UINT32_MAX;
  // Once a caller was handed the section's entry list: the list, which stands for
  // all the section's lines from then on (Lines and Added are empty).
  std::unique_ptr<TEntryList> List;

  TSectionChanges() { Added.SetMatchCase(true); }

  // The change of the line that starts at start, or none.
  const TLineChange* LineAt(size_t start) const {
    const auto found = Lines.find(static_cast<uint32_t>(start));
    return found == Lines.end() ? nullptr : &found->second;
  }
};

}  // namespace iniedit
