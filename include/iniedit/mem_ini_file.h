// TMemIniFile: the INI document in memory, read whole from its backing file when
// constructed and written back whole by WriteBack. TIniFile (iniedit/ini_file.h) is the
// same class under the name the command uses.
//
// The document is a list of sections in document order, each with a name and its
// stored lines: entries "key=value" and bare lines without "=". Names may repeat;
// every lookup finds the last match. A document read from a file keeps the file's
// bytes as loaded and records its changes beside them, so that it can be written
// in either layout (TIniLayout): the normal form, the default, or the file as it
// was with only the changed lines written anew. Changed() tells whether anything
// changed since the load: the command saves only then.
//
// Calling sequence: construct with the path; any operations; WriteBack to save;
// destroy (which never writes).
//
// What the document holds: from construction to destruction, saves included, one
// descriptor open on its backing file and, through it, the file's exclusive
// flock(2) lock (files/backing_file.h), so that other runs of the command, edits
// and queries alike, and other documents on the same file even in this process,
// wait for it (at most 10 seconds: then the command fails with "Error: Lock Ini
// File", a document with EFLockError); a save that replaces the file moves the
// hold to the new file. Keep an editing document only while it edits. A file that
// does not exist is held by nobody, and nothing appears at its path until
// WriteBack creates it whole. A path that names no regular file (a device, a
// pipe, a directory) is refused (EFOpenError).
// A document opened for reading only (TIniAccess::Read) holds nothing: it waits
// for a writer that holds the lock, then loads the file without holding it (under
// the shared lock only when the file changed while it was read), so that it never
// keeps a writer waiting; it never creates a missing file, and cannot be written
// back. It reads a FIFO or a character device too (standard input as /dev/stdin),
// unless that may have been planted by another user in a sticky directory that
// anyone may write.
// In memory, the document keeps the file's bytes plus 4 bytes a section, and what
// changed; a section whose entry list was handed out (ListSections,
// AppendSection) costs about 114 bytes a line more (its copy, its record, where
// its line lies in the file, and the list's hash indexes once it is looked up). Setting, removing or reading a key
// scans its section's bytes; only a run of lookups that has cost more than an
// index would builds one, of the section names or of one section's keys, 11 to
// 21 bytes a name. WriteBack needs a
// further 512 KiB (a chunk of the text and one of the file's bytes, to compare
// them), and a save in place whose directory takes no copy of the old bytes the
// file's bytes after the first one that it changes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "iniedit/custom_ini_file.h"
#include "iniedit/dialect.h"

namespace iniedit {

class TBackingFile;
class THashedStringList;
class TIncludedFiles;
class TSectionStore;
class TTextSink;
struct TIniGrammar;

// What a document does with its backing file.
enum class TIniAccess {
  Edit,  // hold the file and its lock from the load on, to save it (the default)
  Read,  // load it and let it go; WriteBack is refused
  // As Read, and hold what the dialect's reader reads for the file: with the
  // files that its directives include at their place (MySQL's !include), for
  // lookups; its text (LoadedBytes, WriteToStream) is then that reading, not the
  // file's
  Lookup
};

// How a changed document is written. Both read alike: only the bytes differ.
enum class TIniLayout {
  Normal,  // the whole file in the normal form (the default)
  Keep     // the file as it was, but for the lines that the changes concern
};

class TMemIniFile : public TCustomIniFile {
 public:
  // Stores path and loads the document from it (LoadFromBackingFile), to be
  // read in dialect (iniedit/dialect.h) and written in layout; every dialect but
  // Ini keeps the layout, whatever layout says. A missing file, or the empty path,
  // gives an empty document. Throws whatever loading throws (EFLockError,
  // EFOpenError, EReadError, EDialectRefusal for a file the dialect's reader
  // refuses, ...); nothing is left behind then.
  explicit TMemIniFile(std::string path, TIniAccess access = TIniAccess::Edit,
                       TIniLayout layout = TIniLayout::Normal,
                       TIniDialect dialect = TIniDialect::Ini);
  // Releases every entry list and the section table; never writes the file.
  ~TMemIniFile() override;

  std::string GetValue(std::string_view section, std::string_view key,
                       std::string_view defaultValue) override;
  void PutValue(std::string_view section, std::string_view key, std::string_view value) override;
  void ListKeys(std::string_view section, TStrings& target) override;
  void ListSections(TStrings& target) override;
  void ListSectionLines(std::string_view section, TStrings& target) override;
  void DropSection(std::string_view section) override;
  void DropKey(std::string_view section, std::string_view key) override;
  // Saves through the held file (TBackingFile::Save): writes nothing when the file
  // holds the text already (as it does when nothing changed and nobody else wrote
  // to it); otherwise replaces the file with a new one that has
  // its owner, mode and attributes, or, where that would lose something (a hard
  // link), rewrites it in place; a missing file is created with the whole text
  // (the empty one too), or not at all. When the file was missing at the load and another run
  // created it since, the document first takes that file's content and merges its own into it: each
  // of its sections found there or added, each entry set, each bare line added. The entry lists
  // handed out before stay valid, but no longer stand for their sections; they go at the next load.
  // On a failure the file keeps its old bytes (EWriteError; EFRestoreError when putting them back
  // failed too), or a missing file stays missing. May be called any number of times; the lock stays
  // held. Throws EFCreateError, writing nothing, for a document opened for reading only.
  void WriteBack() override;
  // Writes to stream, at its position, the bytes that WriteBack would write to the
  // file (a byte-order mark that the file began with included), in chunks, so that the text is
  // never whole in memory. Any document may do so; the file is not touched. Throws
  // EWriteError when the stream stores fewer bytes than it is given (what it stored
  // stays).
  void WriteToStream(TStream& stream) const;
  // Whether an operation changed the content since it was loaded: a value set to
  // another, an entry or section added or removed, an entry list handed out. A
  // document that did not change has nothing to save.
  bool Changed() const;
  // The bytes of the file as loaded (none for a document of parsed lines); valid
  // until the next load.
  std::string_view LoadedBytes() const;
  // Whether the document changed and the text that WriteBack would write differs
  // from the bytes of the file as loaded.
  bool DiffersFromFile() const;
  // Whether the last WriteBack wrote to the file; false when it held the text
  // already, and before any WriteBack.
  bool WroteFile() const { return Wrote; }
  // The path of the file, included by the loaded file's directives (MySQL's
  // !include), from which the dialect's reader would read key in section last
  // (with an empty key, any entry of section), after the document's own text as
  // it is now: the file that would hide the value the document gives, or give
  // one it lacks. The empty text where the document's own entry is the last, or
  // nothing gives one; always for a file that includes none. For each of
  // names, a section and a key, after one writing of the text. Throws what
  // WriteToStream throws.
  std::vector<std::string> IncludedGivers(
      const std::vector<std::pair<std::string, std::string>>& names) const;
  // Whether the file's directives include other files (MySQL's !include), which
  // IncludedGivers and AlteredDirective look at.
  bool IncludesFiles() const { return Included != nullptr; }
  // The first directive line (MySQL's !include) whose reader would read other
  // files in the document's text as it is now than in the file as loaded, or
  // none: a change that ends the file's last line, a directive without a line
  // break, changes what the reader takes for its path. Throws what WriteToStream
  // throws, and EFOpenError for an included directory that cannot be listed.
  std::optional<std::string> AlteredDirective() const;

  // Adds an empty section named name after all others; returns its entry list,
  // which the document owns and which stands for the section's lines. An entry
  // list handed out (here or by ListSections) lives until its section is removed
  // (DropSection, DropAll), the content is replaced (ApplyLines,
  // LoadFromBackingFile) or the document is destroyed. Its entries are key=value
  // with the value as the dialect's reader gives it, and are written as the
  // dialect writes values (quoted or escaped where it must be); a value put there
  // that the dialect cannot hold makes the next write or sizing of the text
  // (WriteBack, WriteToStream, DiffersFromFile, or adding the first section
  // after it) throw EUnwritableValue, the file untouched.
  THashedStringList* AppendSection(std::string_view name);
  // Removes every section; a byte-order mark stays, and in the kept layout so do
  // the lines before the first header.
  void DropAll();
  // Fills the document from BackingPath when it names an existing object,
  // otherwise empties it; nothing counts as changed then. A UTF-8 byte-order mark
  // at the start of the file is not part of the content, and is written back in
  // front of it.
  // The file is let go and taken again, lock included. Throws as construction
  // does (ENulByteError when the file holds a NUL byte); the content is then
  // unchanged, and the next WriteBack takes the file.
  void LoadFromBackingFile();
  // Replaces the whole content by parsing lines with the reading rules; the
  // document is written anew from them, in the normal form in either layout, after
  // the byte-order mark it had. The new content is complete before the old is
  // released, so a failure to obtain memory leaves the content unchanged; lines may
  // be one of this document's own lists.
  void ApplyLines(const TStrings& lines);
  // Appends the document's lines to target with the writing rules; target is not
  // emptied first.
  void RenderLines(TStrings& target);

  // Empties target, then lists every section name, in order, without handing out
  // the entry lists as ListSections does. Where the dialect's reader takes
  // several sections as one, their name is listed once, and the section that
  // the others inherit from comes first, as the reader lists them.
  void ListSectionNames(TStrings& target);
  // Calls visit with the name and the lines of each section in turn, in order,
  // as the dialect's reader reads the whole file. In the Ini dialect that is
  // every section as stored, the repeated ones apart. In the others: first,
  // without a name, the entries before the first header, where the reader
  // reads any (git); then each name once, as ListSectionNames lists it, with
  // the lines that ListReaderLines gives for it where asListed, else
  // ListSectionLines. lines lasts until visit returns.
  void ForEachReaderSection(bool asListed,
                            const std::function<void(std::optional<std::string_view> name,
                                                     const TStrings& lines)>& visit);
  // Whether a section named name exists.
  bool HasSection(std::string_view name);
  // The value of key in section, keys compared as the dialect's reader compares
  // them, or none where either is missing or the reader leaves the key out. GetValue
  // without the default. Throws EUnreadableValue where the reader refuses to give
  // the value.
  std::optional<std::string> FindValue(std::string_view section, std::string_view key);

  // Empties target, then lists the lines of section as ListSectionLines does, but
  // for a key given more than once that the dialect's reader lists at each of its
  // entries (GLib, my_print_defaults, git, systemd): in order, each entry, with
  // its own value or with the one that counts, as that reader gives them.
  void ListReaderLines(std::string_view section, TStrings& target);
  // Whether ListReaderLines lists a key given more than once at each of its
  // entries.
  bool ListsRepeatedKeys() const;
  // Throws EUnreadableValue, with the first such key's reason, where the
  // dialect's reader refuses to give the value of some key of section that it
  // lists (FindValue), so that no list of values shows what the reader would not
  // give; does nothing where it refuses none.
  void CheckValuesReadable(std::string_view section);
  // CheckValuesReadable for every section.
  void CheckAllValuesReadable();

  // Whether keys compare exactly, as they do but in dialects whose readers ignore
  // their case; section names always do.
  bool MatchCase() const;
  // key in the one form in which the keys that the dialect's reader takes for
  // one key are equal bytes (lower-cased where keys ignore case, MySQL's "-" as
  // "_", PHP's element with its offset as read).
  std::string KeyForm(std::string_view key) const;
  // line, a stored line of this document, with its key as the dialect's reader
  // lists it: lower-cased where keys compare without case, an array's element
  // with its offset as the reader reads it (PHP's a["x"] as a[x]) where that
  // spelling names the element too.
  std::string ReaderLine(std::string_view line) const;
  // The name by which the dialect's reader lists the section that a caller
  // names section: section itself, or the reader's own form of it (git's
  // "core.Sub" for "Core.Sub").
  std::string ReaderSectionName(std::string_view section) const;
  // Whether the text is written after a UTF-8 byte-order mark: the loaded file
  // began with one (kept by ApplyLines and DropAll).
  bool HasByteOrderMark() const;

 private:
  // ReaderLine of line, whose key (KeyOfLine) is key, or empty for a line without
  // one.
  std::string ReaderLine(std::string_view line, std::string_view key) const;
  // The backing file at BackingPath, taken for Access (TBackingFile's failures).
  std::unique_ptr<TBackingFile> TakeBackingFile() const;

  // The lines of the section at the positions, in order (the occurrences of a
  // name that the reader merges), as its dialect's reader lists them: each key
  // once, in the case it gives them, at its first place with its last value; then
  // the entries of the section that every section inherits from, unless the
  // section has them. With eachEntry, a key given more than once lists as
  // TIniGrammar::RepeatedKeysListed says.
  void AppendReaderLines(const std::vector<int32_t>& positions, TStrings& target, bool eachEntry);
  // The positions of the sections where the reader looks for section's entries,
  // in order: every occurrence of a name that it merges, else the last one.
  std::vector<int32_t> Occurrences(std::string_view section);
  // For each section as the reader lists it, in the order in which it lists
  // them (the section that the others inherit from first, then the first
  // appearance of each name it takes as one section), the positions where it
  // reads that section's entries, as Occurrences gives them.
  std::vector<std::vector<int32_t>> ReaderSections() const;
  // In a list of positions for AppendReaderLines: the entries before the first
  // header (TIniGrammar::ReadsLeadingEntries).
  static constexpr int32_t LeadingEntries = -1;

  const TIniGrammar& Grammar;  // of the dialect
  std::unique_ptr<TSectionStore> Sections;
  // What the loaded file's directives include, read at the load; none where
  // it has no directive.
  std::unique_ptr<TIncludedFiles> Included;
  // The sections that a save merged into a file created meanwhile: kept, so that
  // the entry lists handed out from them stay valid, until the next load.
  std::unique_ptr<TSectionStore> Superseded;
  TIniAccess Access;
  TIniLayout Layout;
  bool Wrote = false;  // the last WriteBack wrote to the file
  // The held backing file; none only after a reload failed.
  std::unique_ptr<TBackingFile> BackingFile;
  // The held file's bytes are not those that the document loaded (it was taken
  // again after a failed reload).
  bool FileUnknown = false;
};

}  // namespace iniedit
