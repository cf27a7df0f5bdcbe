// The records of what changed in a document's sections since the load
// (ini/section_store.h): a section added since, and the changes of a section read
// from the file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "iniedit/hashed_string_list.h"

namespace iniedit {

// A section added after the load; its lines are those of its entry list.
struct TAddedSection {
  std::string Name;
  THashedStringList Entries;  // MatchCase, as every list of the document
  bool Removed = false;       // removed since: only the kept layout's blank line stays
  bool Followed = false;      // a live section followed it when it was removed
  int32_t PreviousLive = -1;  // the last live section before it when it was added

  explicit TAddedSection(std::string_view name) : Name(name) { Entries.SetMatchCase(true); }
};

// The entry list handed out for a read section, which stands for its lines from
// then on: until it changes, the section's bytes still are its text.
class TEntryList final : public THashedStringList {
 public:
  TEntryList() { SetMatchCase(true); }
  // Whether the list changed since it was handed out (or an update bracket on it
  // was closed).
  bool Touched() const { return Changes; }
  // Sets whether the list differs from the section's bytes.
  void SetTouched(bool touched) { Changes = touched; }

 protected:
  void AfterChange() override {
    THashedStringList::AfterChange();
    Changes = true;
  }

 private:
  bool Changes = false;
};

// What became of one line of a read section.
struct TLineChange {
  bool Removed = false;
  std::string Value;  // the entry's new value, unless Removed
};

// The changes of a section read from the file.
struct TSectionChanges {
  // The lines changed or removed, by where they start in the file's bytes.
  std::map<uint32_t, TLineChange> Lines;
  // The entries added after the section's lines, in order.
  THashedStringList Added;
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
