// TSectionStore: the sections of an INI document, and what changed since the load.
// A section read from a file stays in the file's bytes, which are kept exactly as
// loaded: the store knows where its header line starts (four bytes a section), and
// reads its name and its lines from the bytes whenever it is asked (ini/ini_line.h).
// The changes are recorded beside the bytes: a removed section is marked; a section
// whose lines changed has a record of the lines whose value was set or that were
// removed, by where they start, and of the entries added after its lines. Sections
// added, and those of a parsed list of lines, hold their lines in an entry list
// (THashedStringList). A read section gets such a list, which then stands for all
// its lines, only when a caller is handed the list (Entries): setting, removing or
// reading a key scans the section's bytes and makes no record per line.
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
  // No sections and no bytes: written as the empty text.
  TSectionStore();
  ~TSectionStore();
  TSectionStore(const TSectionStore&) = delete;
  TSectionStore& operator=(const TSectionStore&) = delete;

  // A store of the sections that bytes hold from offset on (what comes before, a
  // byte-order mark, is written back in front of the text), keeping the bytes.
  // Throws ENulByteError when they hold a NUL byte, std::bad_alloc.
  static std::unique_ptr<TSectionStore> Load(TByteBuffer bytes, size_t offset);
  // A store of the sections that lines hold by the reading rules, all added ones.
  // Its text is always written anew. Throws std::bad_alloc.
  static std::unique_ptr<TSectionStore> Parse(const TStrings& lines);

  // Positions run from 0 to Count() - 1 in document order. A read section that was
  // removed keeps its position and is not live; every other position is.
  int32_t Count() const { return static_cast<int32_t>(Starts.size() + Added.size()); }
  // The number of live sections.
  int32_t LiveCount() const { return Count() - RemovedCount; }
  bool IsLive(int32_t position) const;
  // Requires, here and below: 0 <= position < Count() and the position is live.
  std::string_view NameAt(int32_t position) const;
  // The position of the last live section named name, byte for byte, or -1. A run
  // of lookups without changes between them builds an index at the second, which
  // appends keep up to date and removals make stale.
  int32_t Find(std::string_view name);
  // Calls visit with each stored line of the section at position, in order, as
  // the normal form writes it.
  void ForEachLine(int32_t position, const std::function<void(std::string_view)>& visit) const;

  // The value of the last entry with key in the section at position, or none.
  // Asked twice in a row about one section, the store indexes that section's keys,
  // so that a run of lookups there costs one scan. The view lasts until the next
  // change. Throws std::bad_alloc.
  std::optional<std::string_view> ValueOf(int32_t position, std::string_view key);
  // Sets the last entry with key in the section at position to value, or adds the
  // entry key=value after the section's lines. Returns false, changing nothing,
  // when the entry holds value already. Throws std::bad_alloc, the store as it was.
  bool SetValue(int32_t position, std::string_view key, std::string_view value);
  // Removes the last entry with key from the section at position; false when there
  // is none.
  bool RemoveKey(int32_t position, std::string_view key);
  // The entry list of the section at position, which the store owns and which
  // stands for the section's lines from then on: the caller may change it. Counts
  // as a change. Throws std::bad_alloc, the section as it was.
  THashedStringList& Entries(int32_t position);
  // Adds an empty section named name after all others and returns its position.
  // Throws std::bad_alloc, the store as it was.
  int32_t Append(std::string_view name);
  // Removes the section at position.
  void Remove(int32_t position);

  // The bytes as loaded; none for a store that loaded none.
  std::string_view LoadedBytes() const { return Bytes ? Bytes->View() : std::string_view(); }
  // Whether anything changed since the load; always true for a store of no bytes.
  bool Changed() const { return Modified || !Bytes; }
  // The size of the text in layout.
  int64_t TextSize(TIniLayout layout) const;
  // Appends the text in layout from position from on to sink. Throws what the sink
  // throws.
  void AppendText(TTextSink& sink, int64_t from, TIniLayout layout) const;
  // How many of the first bytes of the text in layout are those loaded, at most.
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
  // one).
  struct TAnchor {
    size_t End;                  // after the line's break
    std::string_view LineBreak;  // none for the file's last line without one
  };
  TAnchor HeaderEnd(int32_t position) const;
  // Whether position is that of a read section (as against an added one).
  bool IsRead(int32_t position) const { return position < static_cast<int32_t>(Starts.size()); }
  // The entry list that stands for the section's lines, or none when its lines
  // are those of the bytes.
  THashedStringList* ListOf(int32_t position) const;
  // The changes of the read section at position, made when missing.
  TSectionChanges& ChangesOf(int32_t position);
  const TSectionChanges* FindChanges(int32_t position) const;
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
    while (lines.Next(line)) {
      const size_t at = static_cast<size_t>(line.data() - bytes.data());
      visit(line, at, BreakSize(bytes, at + line.size()));
    }
  }
  // The end of the last line of the read section at position that is neither
  // blank nor a comment, with its break (the header when there is none): where
  // added entries go, and where the comments and blank lines that end the section
  // start. Found from the section's end, so it costs only those lines.
  TAnchor AnchorOf(int32_t position) const;
  // Fills the index, a table of the last position of each name.
  void BuildIndex();
  // Something changed the text: lookups built since are stale, and so is the
  // index when positions or names changed.
  void Change(bool positions);

  std::shared_ptr<TByteBuffer> Bytes;  // as loaded; none for a store that loaded none
  size_t Offset = 0;                   // where the text after a byte-order mark starts
  size_t SameUpTo = 0;                 // the normal form repeats the bytes up to here
  bool AllSame = false;                // the bytes are in the normal form
  uint64_t NormalSize = 0;             // of the normal form of the read sections as loaded
  int32_t RemovedCount = 0;            // read sections removed
  // Where each read section's header starts, with RemovedBit set once it is removed.
  std::vector<uint32_t> Starts;
  static constexpr uint32_t RemovedBit = 0x80000000U;
  std::vector<std::unique_ptr<TAddedSection>> Added;  // after the read sections
  std::unordered_map<int32_t, std::unique_ptr<TSectionChanges>> Changes;  // by position
  bool Modified = false;
  std::unordered_map<std::string_view, int32_t> Index;  // empty when stale
  int32_t Lookups = 0;    // lookups since the last change of positions or names
  int32_t LastAsked = -1;  // the section of the last key lookup
  // The key index of LastAsked, once it was asked about twice in a row: where the
  // last line with each key starts.
  std::unordered_map<std::string_view, uint32_t> KeyIndex;
  bool KeyIndexFresh = false;
};

}  // namespace iniedit
