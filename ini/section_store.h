// TSectionStore: the sections of an INI document, and what changed since the load.
// A section read from a file stays in the file's bytes, which are kept exactly as
// loaded: the store knows where its header line starts (four bytes a section), and
// reads its name and its lines from the bytes whenever it is asked, by the grammar
// it is given (ini/ini_line.h).
// The changes are recorded beside the bytes: a removed section is marked; a section
// whose lines changed has a record of the lines whose value was set or that were
// removed, by where they start, and of the entries added after its lines. Sections
// added, and those of a parsed list of lines, hold their lines in an entry list
// (THashedStringList). A read section gets such a list, which then stands for all
// its lines, only when a caller is handed the list (Entries); a section that had
// not changed is still written as its bytes until the list changes, and each line
// of the list knows the line of the bytes it stands for, so that the kept layout
// writes only what the list changed. Every list, those handed out and those kept
// inside alike, holds an entry as key=value with the value as the grammar's
// reader gives it: the text writes it as the grammar writes values
// (TIniGrammar::WriteValue), refusing one that the grammar cannot hold, and only
// the record of a changed line of the bytes holds its value as written. Setting,
// removing or reading a key scans the section's bytes; an index of its keys, one
// record per entry, is built only once the scans have cost more than building it
// would.
//
// The text is written in either layout (TIniLayout): the normal form, or the bytes
// as loaded with the changed lines written anew.
//
// Calling sequence: Load or Parse; any lookups and changes; TextSize, then
// AppendText, to write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/byte_buffer.h"
#include "ini/ini_line.h"
#include "ini/place_index.h"
#include "iniedit/mem_ini_file.h"
#include "lines/line_splitter.h"

namespace iniedit {

class THashedStringList;
class TStrings;
class TTextSink;
struct TAddedSection;
struct TSectionChanges;

class TSectionStore {
 public:
  // No sections and no bytes, read and written by grammar: the empty text.
  explicit TSectionStore(const TIniGrammar& grammar = IniGrammar());
  ~TSectionStore();
  TSectionStore(const TSectionStore&) = delete;
  TSectionStore& operator=(const TSectionStore&) = delete;

  // A store of the sections that bytes hold after the byte-order mark they may
  // start with (written back in front of the text), keeping the bytes.
  // Throws ENulByteError when they hold a NUL byte, std::bad_alloc.
  static std::unique_ptr<TSectionStore> Load(TByteBuffer bytes,
                                             const TIniGrammar& grammar = IniGrammar());
  // A store of the sections that lines hold by the reading rules, all added ones,
  // with a byte-order mark in front of its text when asked; an entry's value is
  // that of its line alone, as the reader gives it. Its text is always written
  // anew, in the normal form. Throws std::bad_alloc.
  static std::unique_ptr<TSectionStore> Parse(const TStrings& lines, bool byteOrderMark,
                                              const TIniGrammar& grammar = IniGrammar());

  // Positions run from 0 to Count() - 1 in document order. A section that was
  // removed keeps its position and is not live; every other position is.
  int32_t Count() const { return static_cast<int32_t>(Starts.size() + Added.size()); }
  // The number of live sections.
  int32_t LiveCount() const { return Count() - RemovedCount; }
  bool IsLive(int32_t position) const;
  // Requires, here and below: 0 <= position < Count() and the position is live.
  // The text of the section's header: its name, where the grammar has no
  // HeaderText (TIniGrammar).
  std::string_view NameAt(int32_t position) const;
  // The name of the section at position as its reader names it: NameAt, or for
  // a grammar that names sections otherwise (TIniGrammar::HeaderName), the name
  // that its header's text gives, in the form that compares.
  std::string ReaderNameAt(int32_t position) const;
  // The position of the last live section named name, compared as the grammar
  // compares section names (TIniGrammar::SameSection: byte for byte, without
  // ASCII case, or by the reader's own rule), or -1. The
  // section found last is remembered; other names are looked for by a scan from
  // the last section, until the scans since the last removal have cost more than
  // an index of every name would: then the index is built, which appends keep up
  // to date and removals make stale.
  int32_t Find(std::string_view name);
  // The positions of every live section named name, in order, by a scan; the
  // last name's are remembered until a section is added or removed.
  const std::vector<int32_t>& FindAll(std::string_view name);
  // Calls visit with each stored line of the section at position, in order, as
  // the normal form writes it.
  void ForEachLine(int32_t position, const std::function<void(std::string_view)>& visit) const;
  // Calls visit with each entry of the bytes as loaded before the first header,
  // in order, stored as key=value with the value as the grammar's reader gives
  // it; none for a store that loaded no bytes. Edits never reach these lines.
  void ForEachLeadingLine(const std::function<void(std::string_view)>& visit) const;

  // The value of the last entry with key in the section at position, as the
  // grammar's reader gives it (TIniGrammar::JoinValue), or none.
  // A run of lookups in one read section indexes its keys once their scans have
  // cost more than the index would; a lookup in another section, or a removed
  // entry, lets the index go. The view lasts until the next change. Throws
  // std::bad_alloc.
  std::optional<std::string_view> ValueOf(int32_t position, std::string_view key);
  // Why the grammar's reader refuses to give the value of the last entry with
  // key in the section at position (TIniGrammar::Unreadable), or the empty text.
  // A value set by the store reads back as written. Throws std::bad_alloc.
  std::string_view UnreadableReason(int32_t position, std::string_view key);
  // Sets the last entry with key in the section at position to value, written as
  // the grammar writes it (TIniGrammar::WriteValue), or adds the entry after the
  // section's lines; where keys repeat, the other entries with key go. Returns
  // false, changing nothing, when there is nothing to change. Throws
  // EUnwritableValue when the grammar cannot hold value, std::bad_alloc, the store
  // as it was.
  bool SetValue(int32_t position, std::string_view key, std::string_view value);
  // Removes the last entry with key from the section at position, or, where keys
  // repeat, every one; false when there is none.
  bool RemoveKey(int32_t position, std::string_view key);
  // The entry list of the section at position, which the store owns and which
  // stands for the section's lines from then on: the caller may change it. It
  // lives until the section is removed or the store destroyed. Counts as a change,
  // but the text changes only once the list does. Throws std::bad_alloc, the
  // section as it was.
  THashedStringList& Entries(int32_t position);
  // Adds an empty section named name after all others, its header written as
  // the grammar writes it (TIniGrammar::HeaderText), and returns its position.
  // Throws std::bad_alloc, the store as it was.
  int32_t Append(std::string_view name);
  // Removes the section at position, which keeps its position, not live. The
  // entry list of a read section goes; an added section's stays, with a mark
  // that the kept layout needs.
  void Remove(int32_t position);
  // Removes every section; the byte-order mark and, in the kept layout, the lines
  // before the first header stay.
  void RemoveAll();

  // The bytes as loaded; none for a store that loaded none.
  std::string_view LoadedBytes() const { return Bytes ? Bytes->View() : std::string_view(); }
  // The bytes as loaded of the lines after the header of the section at position,
  // up to the next header; none for a section added since.
  std::string_view LoadedLinesOf(int32_t position) const;
  // The byte-order mark written in front of the text, or none.
  std::string_view Mark() const { return MarkText; }
  // How the store reads its lines and writes them.
  const TIniGrammar& Grammar() const { return LineGrammar; }
  // Whether anything changed since the load; always true for a store of no bytes.
  bool Changed() const { return Modified || !Bytes; }
  // The size of the text in layout. Throws EUnwritableValue when a list holds a
  // value that the grammar cannot hold (one put there by a caller).
  int64_t TextSize(TIniLayout layout) const;
  // Appends the text in layout from position from on to sink. Throws what the sink
  // throws, and as TextSize.
  void AppendText(TTextSink& sink, int64_t from, TIniLayout layout) const;
  // A number of first bytes of the text in layout that are those loaded: never
  // more than are, possibly fewer.
  int64_t UnchangedSize(TIniLayout layout) const;

 private:
  struct TFoundKey;
  class TWriter;

  // Where the bytes of the read section at position start and end: its header
  // line, the lines after it, up to the next header or the end of the bytes.
  size_t HeaderStart(int32_t position) const;
  size_t SectionEnd(int32_t position) const;
  // The end of the header line of the read section at position, where the lines
  // after it start, and its break (none where it is the file's last line without
  // one). Where an entry follows the header on its line (TIniLine::EntryAfter),
  // the section's lines start with that entry, and there is no break.
  struct TAnchor {
    size_t End;                  // after the line's break
    std::string_view LineBreak;  // none for the file's last line without one
    // Where the entry that ends there starts, for a grammar whose new entries
    // copy their neighbour's form; none for a header or another grammar.
    size_t EntryStart = std::string_view::npos;
  };
  TAnchor HeaderEnd(int32_t position) const;
  // Whether the entry that starts at start in the read section at position is
  // the one after its header, on the header's line.
  bool OnHeaderLine(int32_t position, size_t start) const;
  // Whether position is that of a read section (as against an added one).
  bool IsRead(int32_t position) const { return position < static_cast<int32_t>(Starts.size()); }
  // The entry list that stands for the section's lines, or none when its lines
  // are those of the bytes.
  THashedStringList* ListOf(int32_t position) const;
  // The changes of the read section at position, made when missing.
  TSectionChanges& ChangesOf(int32_t position);
  const TSectionChanges* FindChanges(int32_t position) const;
  // The changes of the read section at position that its text shows: none for
  // none, or for a list handed out and not changed since.
  const TSectionChanges* WrittenChanges(int32_t position) const;
  // Calls visit(line, origin) with each stored line of the read section at
  // position whose lines are those of the bytes, as the normal form writes it,
  // its value as the reader reads it;
  // origin is where the line starts in the bytes, or, for an added entry,
  // TEntryList::PlacedBit and where the line it follows starts (0: the header).
  template <typename TVisit>
  void ForEachStoredLine(int32_t position, TVisit visit) const;
  // The last live entry with key in the section at position.
  std::optional<TFoundKey> FindKey(int32_t position, std::string_view key);
  // Calls visit(line, start, breakSize) for each line after the header of the read
  // section at position; start is where the line starts in the bytes.
  // A template, as the writer calls it for every line of a file.
  template <typename TVisit>
  void ForEachBodyLine(int32_t position, TVisit visit) const {
    const std::string_view bytes = Bytes->View();
    const size_t start = HeaderEnd(position).End;
    TLineSplitter lines(bytes.substr(start, SectionEnd(position) - start));
    std::string_view line;
    TEntryTracker entries(LineGrammar);
    while (lines.Next(line)) {
      // A continuation line is visited with its entry's first line, never alone.
      if (LineGrammar.MayContinue() && entries.Continues(line, LineGrammar.Read(line).Kind)) {
        continue;
      }
      const size_t at = static_cast<size_t>(line.data() - bytes.data());
      visit(line, at, BreakSize(bytes, at + line.size()));
    }
  }
  // Where the text of the entry whose first line starts at start, in the read
  // section at position, ends: the end of its last continuation line, without
  // its break.
  size_t EntryEnd(int32_t position, size_t start) const;
  // The value of the entry read from the line at start in the read section at
  // position, its continuation lines joined; a view of read or of storage.
  std::string_view EntryValue(int32_t position, size_t start, const TIniLine& read,
                              std::string& storage) const;
  // The value that a changed entry line of key, its value written as written
  // (TLineChange), gives its reader; a view of written or of storage.
  std::string_view ChangedValue(std::string_view key, std::string_view written,
                                std::string& storage) const;
  // Removes the last live entry with key from the section at position; false
  // when there is none.
  bool RemoveLastKey(int32_t position, std::string_view key);
  // Removes every live entry with key in the section at position but kept, the
  // last; true when there were any.
  bool RemoveOthers(int32_t position, std::string_view key, const TFoundKey& kept);
  // The end of the last line of the read section at position that is neither
  // blank nor a comment nor removed, with its break (the header when there is
  // none): where added entries go, and where the comments and blank lines that
  // end the section start. Found from the section's end, so it costs only those
  // lines.
  TAnchor AnchorOf(int32_t position) const { return AnchorOf(position, FindChanges(position)); }
  // The same with the lines that changes removes (none for none), the lines of
  // an entry list that changes holds left aside.
  TAnchor AnchorOf(int32_t position, const TSectionChanges* changes) const;
  // Calls use with the function that gives the name at a position as the index
  // holds it: NameAt, or for a grammar that names sections otherwise, the
  // reader's name (ReaderNameAt), which a caller's name is in once it is that
  // grammar's SectionKey.
  template <typename TUse>
  decltype(auto) WithNames(TUse use) const {
    if (!LineGrammar.HeaderName) {
      return use([this](uint32_t at) { return NameAt(static_cast<int32_t>(at)); });
    }
    return use([this](uint32_t at) { return ReaderNameAt(static_cast<int32_t>(at)); });
  }
  // Fills the index, a table of the last position of each name.
  void BuildIndex();
  // The key of the entry line that starts at start in the bytes.
  std::string_view KeyAt(uint32_t start) const;
  // Calls visit(line, start) with each line after the header of the read section
  // at position that may be an entry with key, in order, start being where it
  // starts in the bytes: every line but continuation lines, or, where no line
  // there continues another (TIniGrammar::MayContinueIn) and keys compare by
  // their bytes, with or without ASCII case, only the lines where the key's bytes
  // stand.
  template <typename TVisit>
  void ForEachLineWithKey(int32_t position, std::string_view key, TVisit visit) const;
  // The last line with key among the body lines of the read section at position,
  // read through the key index when it pays.
  std::optional<TFoundKey> FindKeyInBytes(int32_t position, std::string_view key,
                                          const TSectionChanges* changes);
  // The key index lets go of the section it was for.
  void DropKeyIndex();
  // A removal made sections dead: what lookups remember goes.
  void ForgetPositions();
  // Marks the live section at position removed.
  void MarkRemoved(int32_t position);
  // Whether a live section followed the removed read section at position when it
  // was removed.
  bool FollowedWhenRemovedAt(int32_t position) const {
    return !FollowedWhenRemoved.empty() && FollowedWhenRemoved[position];
  }
  // Where the comments and blank lines that end the removed read section at
  // position start: after its last line that was neither blank nor a comment nor
  // removed when it was removed.
  size_t RemovedAnchorEnd(int32_t position) const;
  // Where the bytes that the removal of the read section at position takes start
  // in the kept layout: its header, or, for a grammar whose edits keep the form,
  // the comment lines directly above it, which introduce it (CommentBlockStart
  // over the lines before it, without the entries removed from there), below any
  // directive among them (TIniGrammar::Directive).
  size_t RemovedFrom(int32_t position) const;
  // Where the comment lines directly above end start, among the lines from from
  // (where no entry continues) to end: end where there are none. A blank line
  // ends them, and so does an entry that starts before keptUpTo, with its
  // continuation lines and a comment line that continues it (one the reader takes
  // into its value, or indented as its continuation lines would be); entries
  // from keptUpTo on are removed, and go with the comments around them.
  size_t CommentBlockStart(size_t from, size_t end, size_t keptUpTo) const;
  // Where the entries that changes adds to the read section at position go: where
  // they went when the first of them was added.
  TAnchor AddedAnchorOf(int32_t position, const TSectionChanges& changes) const;
  // Where the line that those entries follow starts, or 0 for the header.
  uint32_t AddedAfterLine(int32_t position, const TSectionChanges& changes) const;
  // Where the comments and blank lines that end the read section at position
  // start, with its changes: after its last line of the bytes that changes keep.
  size_t KeptAnchorEnd(int32_t position, const TSectionChanges& changes) const;
  // Sets how section, about to be added, stands in the kept layout to the text
  // before it as that text is now (section_text.cpp).
  void PlaceAfterText(TAddedSection& section) const;

  const TIniGrammar& LineGrammar;
  std::shared_ptr<TByteBuffer> Bytes;  // as loaded; none for a store that loaded none
  std::string_view MarkText;           // the byte-order mark in front of the text, or none
  size_t SameUpTo = 0;                 // the normal form repeats the bytes up to here
  bool AllSame = false;                // the bytes are in the normal form
  uint64_t NormalSize = 0;             // of the normal form of the read sections as loaded
  // The blanks that indent the bytes' first continuation line, for a grammar that
  // writes values on continuation lines (TIniGrammar::ValueLineIndent), or none.
  std::string_view ContinuationIndent;
  int32_t RemovedCount = 0;            // read sections removed
  // Where each read section's header starts, with RemovedBit set once it is removed.
  std::vector<uint32_t> Starts;
  static constexpr uint32_t RemovedBit = 0x80000000U;
  // Of each removed read section, whether a live section followed it then: the
  // kept layout keeps the comments and blank lines that end it only then, as the
  // run that removed it would have. Sized at the first removal.
  std::vector<bool> FollowedWhenRemoved;
  // Of the removed read sections whose lines had changed, where their ending
  // comments and blank lines started then (RemovedAnchorEnd), when that differs.
  std::unordered_map<int32_t, uint32_t> RemovedAnchors;
  // The kept layout: additions and removals of sections counted in order, and the
  // count at the last removal of a read section that no live section followed,
  // which took every line after its header with it.
  uint32_t Structure = 0;
  uint32_t ReadCutAt = 0;
  int32_t LastLive = -1;  // the position of the last live section, or none
  std::vector<std::unique_ptr<TAddedSection>> Added;  // after the read sections
  std::unordered_map<int32_t, std::unique_ptr<TSectionChanges>> Changes;  // by position
  bool Modified = false;
  TPlaceIndex Index{LineGrammar.SectionsIgnoreCase};  // of each name, its last live position
  bool Indexed = false;         // Index is built and up to date
  int64_t ScannedSections = 0;  // looked at by scans since the index went stale
  int32_t LastFound = -1;       // the section that Find found last, or none
  std::string AllName;          // the name FindAll found last
  std::vector<int32_t> AllPositions;  // and its positions
  bool AllFresh = false;              // AllPositions are up to date
  int32_t LastAsked = -1;       // the section of the last key lookup in the bytes
  uint64_t ScannedBytes = 0;    // of LastAsked, by its scans since its index went stale
  std::string JoinedValue;      // the value of the last entry found whose lines continue
  // The key index of LastAsked, once built: where the last live line with each
  // key starts.
  TPlaceIndex KeyIndex;
  bool KeyIndexFresh = false;
};

}  // namespace iniedit
