// TSectionStore: the sections of an INI document, in order, each in one of two
// forms. A section read from a file stays where the load left it, as the text it
// is written as inside the file's bytes (ini/section_reader.h): it costs a span
// of twelve bytes, and its lines nothing. A section becomes a listed one, a name
// and an entry list (THashedStringList) of its own whose lines share those bytes,
// once something needs its list: a change, or a caller that is handed the list.
// Sections added, and those parsed from a list of lines, are listed from the
// start. Reading a section's lines or its name never makes it listed.
//
// The store also knows how much of the text it writes is the file's already: the
// part that the load found repeated, up to the first section that is listed or
// that moved because one before it was removed. A save leaves that part alone.
//
// Calling sequence: construct empty; Load or Parse; any operations; AppendText to
// write, then MarkSaved (or MarkUnknown when the save failed).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/byte_buffer.h"
#include "ini/section_spans.h"

namespace iniedit {

class THashedStringList;
class TStrings;
class TTextSink;

class TSectionStore {
 public:
  // No sections.
  TSectionStore();
  ~TSectionStore();
  TSectionStore(const TSectionStore&) = delete;
  TSectionStore& operator=(const TSectionStore&) = delete;

  // A store of the sections that bytes hold from offset on, by the reading rules;
  // the store keeps bytes, reworked in place. Their written text is taken to be
  // the file's from offset on. Throws ENulByteError when they hold a NUL byte,
  // std::bad_alloc.
  static std::unique_ptr<TSectionStore> Load(TByteBuffer bytes, size_t offset);
  // A store of the sections that lines hold by the reading rules, all listed.
  // Nothing of its text is taken to be the file's. Throws std::bad_alloc.
  static std::unique_ptr<TSectionStore> Parse(const TStrings& lines);

  int32_t Count() const { return static_cast<int32_t>(Spans.Size()); }
  // Requires, here and below: 0 <= position < Count().
  std::string_view NameAt(int32_t position) const;
  // The position of the last section named name, byte for byte, or -1. A run of
  // lookups without changes between them builds an index at the second, which
  // appends keep up to date and removals make stale.
  int32_t Find(std::string_view name);
  // Calls visit with each stored line of the section at position, in order.
  void ForEachLine(int32_t position, const std::function<void(std::string_view)>& visit) const;
  // The entry list of the section at position, which becomes listed if it is not.
  // The store owns the list. Throws std::bad_alloc, the section as it was.
  THashedStringList& Entries(int32_t position);
  // The entry list of the section at position when looking keys up through its
  // index pays: the section is listed, or it is the one the previous call asked
  // about, so that a run of lookups in one section makes its list once and finds
  // every later key at once. Otherwise none, and the caller scans the section's
  // lines (ForEachLine). Throws std::bad_alloc.
  THashedStringList* ListForLookups(int32_t position);
  // Adds an empty listed section named name after all others and returns its
  // position. Throws std::bad_alloc, the store as it was.
  int32_t Append(std::string_view name);
  // Removes the section at position, releasing its list.
  void Remove(int32_t position);

  // The size of the written text: each section's header "[name]", its stored
  // lines and an empty line, each followed by a line feed.
  int64_t TextSize() const;
  // Appends the written text from position from on to sink. Throws what the sink
  // throws.
  void AppendText(TTextSink& sink, int64_t from) const;
  // How many of the first bytes of the written text are the file's already.
  int64_t UnchangedSize() const;
  // The file now holds the written text.
  void MarkSaved();
  // What the file holds is not known (a save failed): none of it counts as
  // unchanged.
  void MarkUnknown();

 private:
  struct TListedSection;

  // Whether the section at position is named name.
  bool IsNamed(int32_t position, std::string_view name) const;
  // The stored lines of a section that is not listed: its text after the header.
  std::string_view LinesOf(const TSectionSpan& span) const;
  // The size of the written text of the section at position, empty line included.
  int64_t WrittenSizeAt(int32_t position) const;
  // Fills the index, a table of the last position of each name.
  void BuildIndex();
  // The slot of the index that holds name, or the free one where it would go.
  size_t SlotFor(std::string_view name) const;
  // Something changed the positions or the names: the index is stale.
  void Changed();

  std::shared_ptr<TByteBuffer> Bytes;  // the file's bytes, reworked; the listed lines share them
  TSectionSpans Spans;                 // one per section, in order
  std::vector<std::unique_ptr<TListedSection>> Listed;  // by TSectionSpan::Start
  int64_t SameSize = 0;           // bytes of the written text that the file holds already,
                                  // as far as the sections that were not listed or moved go
  int32_t FirstMoved = INT32_MAX;  // the first section moved since the load or the save
  std::vector<int32_t> Index;     // open addressing, -1 for a free slot; empty when stale
  int32_t Lookups = 0;            // lookups since the last change
  int32_t LastAsked = -1;         // the section of the last ListForLookups
};

}  // namespace iniedit
