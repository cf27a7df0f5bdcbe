// THashedStringList: a line list that answers two lookups through hash indexes,
// IndexOfLine (by whole line) and IndexOfKey (by key, the text before a line's
// first "="). Where several lines match, the one at the highest position is found.
// With MatchCase set, texts compare byte for byte; without it, both sides are
// upper-cased by the process's locale first, through a mapping that the list
// opens at its first such lookup and keeps until the locale's character set
// changes (which also makes both indexes stale). The list uses the locale the
// program selected with setlocale ("C" when it selected none) and never selects
// one itself.
//
// Each index is a TStringHash, absent until the first lookup of its kind and built
// from all lines then: of 256 slots, or of about one slot a line, with a hash that
// mixes every byte, for a list of more than 512 lines; a lookup that finds the list
// grown past two lines a slot rebuilds it larger. An appended line leaves both indexes as they
// are, and the next lookup adds the lines appended since; a replaced line that
// keeps its key leaves the key index alone. Every other change marks the index it
// concerns stale, and the next lookup of its kind rebuilds it. Appending N lines
// with a lookup after each therefore costs O(N), and a list that is never looked
// up costs nothing beyond a plain TStringList.
//
// Lookups change the object (they build indexes), so even a reading caller needs a
// non-const list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "iniedit/string_hash.h"
#include "iniedit/string_list.h"

namespace iniedit {

class TLocaleUpperCase;

// The key of a line: the bytes before its first "=", exactly as stored (possibly
// empty); none for a line without "=".
std::optional<std::string_view> KeyOfLine(std::string_view line);

class THashedStringList : public TStringList {
 public:
  // An empty list without indexes.
  THashedStringList();
  // Releases the indexes, then the lines; attached objects are not released.
  ~THashedStringList() override;

  // The position of the last line whose whole text equals text, or -1. Throws
  // nothing but a failed allocation while rebuilding, which leaves the index stale.
  virtual int32_t IndexOfLine(std::string_view text);
  // The position of the last line whose key equals name exactly, or -1. Keys are
  // taken as stored, untrimmed and possibly empty; lines without "=" have no key,
  // so a name holding "=" never matches. Throws as IndexOfLine.
  virtual int32_t IndexOfKey(std::string_view name);

  // The index over whole lines, or none before the first IndexOfLine.
  const TStringHash* LineIndex() const { return LineLookup.Table.get(); }
  // The index over keys, or none before the first IndexOfKey.
  const TStringHash* KeyIndex() const { return KeyLookup.Table.get(); }
  // Whether each index answers for the current lines, once the lookup of its kind
  // has added the lines appended since. A stale index keeps its items until the
  // next lookup of its kind rebuilds it.
  bool LineIndexFresh() const { return LineLookup.Fresh; }
  bool KeyIndexFresh() const { return KeyLookup.Fresh; }

 protected:
  // Marks the indexes that the change leaves behind stale (an append none, a
  // replacement with the same key only the line index); runs after every change
  // and at the close of the outermost update bracket, which marks both.
  void AfterChange() override;
  void PlaceText(int32_t position, TLineText text, TObject* object) override;
  void ReplaceText(int32_t position, TLineText text) override;

 private:
  struct TLookup {
    std::unique_ptr<TStringHash> Table;
    bool Fresh = false;          // Table holds exactly the first Covered lines
    int32_t Covered = 0;         // the lines after these were appended since
    bool BuiltMatchCase = true;  // the MatchCase setting Table was built under
  };
  // What an index holds for a line: its whole text, or its key; none for a line
  // that the index leaves out.
  using TIndexedText = std::optional<std::string_view> (*)(std::string_view line);

  // LookUpKey of wanted on lookup's table, rebuilt first when stale.
  int32_t LookUp(TLookup& lookup, TIndexedText indexedText, std::string_view wanted);
  // Empties lookup's table (creating it when absent) and fills it from every line,
  // upper-casing through upperCase when it is given.
  void Rebuild(TLookup& lookup, TIndexedText indexedText, TLocaleUpperCase* upperCase);
  // Adds to lookup's table the lines from Covered on.
  void AddAppended(TLookup& lookup, TIndexedText indexedText, TLocaleUpperCase* upperCase);
  // The upper-case mapping for the locale now in force, opened when there is none
  // or the one held is for another character set.
  TLocaleUpperCase& UpperCaseMapping();

  // What the change under way leaves of the indexes; any change but those two
  // leaves nothing.
  enum class TChangeKind { Other, Append, SameKey };
  // Calls change, a change of the list of kind, so that AfterChange knows it.
  template <typename TChange>
  void ChangeOfKind(TChangeKind kind, TChange change);

  TLookup LineLookup;
  TLookup KeyLookup;
  TChangeKind PendingChange = TChangeKind::Other;
  std::unique_ptr<TLocaleUpperCase> UpperCase;  // none before the first lookup ignoring case
};

}  // namespace iniedit
