// TStrings: the abstract line list. It owns the text form of a list (joining
// lines into one text, splitting a text into lines), loading from and saving to
// files and streams, and the update bracket; TStringList (iniedit/string_list.h)
// stores the lines.
//
// Calling sequence of a bulk change: OpenUpdate, any number of changes,
// CloseUpdate (or hold a TUpdateBracket). Every change calls BeforeChange before
// it touches anything and AfterChange once it is complete; the outermost edges of
// a bracket call them too, so a derived list can react to each change.
//
// Positions count from 0. Texts are byte strings: no character set, no byte-order
// mark, and no line-break translation beyond the text form below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "iniedit/object.h"

namespace iniedit {

class TStream;

class TStrings : public TObject {
 public:
  // Overridable operations, in the order of the class's table.

  // The text of the line at position. Throws EStringListError when position is
  // outside 0..LineCount-1. The view stays valid until the line is changed or
  // removed.
  virtual std::string_view LineAt(int32_t position) const = 0;
  virtual int32_t LineCount() const = 0;
  // The object attached to the line at position, or none. Throws EStringListError.
  virtual TObject* ObjectAt(int32_t position) const = 0;
  // All lines, each followed by one LF (the last one too); the empty list gives
  // the empty text.
  virtual std::string JoinLinesIntoText() const;
  // Replaces the text of the line at position, keeping its object.
  // Throws EStringListError.
  virtual void ReplaceLineAt(int32_t position, std::string_view text) = 0;
  // Replaces all lines by those of text: CR LF, LF and a lone CR each end a line;
  // a break at the very end adds no empty line; the first NUL byte ends the text.
  virtual void SplitTextIntoLines(std::string_view text);
  // Appends a line without an object; returns its position.
  virtual int32_t AppendLine(std::string_view text);
  // Appends a line carrying object (not owned by the list); returns its position.
  virtual int32_t AppendLineWithObject(std::string_view text, TObject* object) = 0;
  // Removes every line (their objects are not released). No hook runs when the
  // list is already empty.
  virtual void RemoveAllLines() = 0;
  // Removes the line at position; its object is not released. Throws EStringListError.
  virtual void RemoveLineAt(int32_t position) = 0;
  // Inserts a line at position 0..LineCount. Throws EStringListError.
  virtual void InsertLineAt(int32_t position, std::string_view text, TObject* object) = 0;
  // Replaces all lines by those of the file at path (see SplitTextIntoLines).
  // Throws EFOpenError when the file cannot be opened (the list is then
  // unchanged), EReadError when fewer bytes arrive than the file's size, and
  // ENulByteError when the file holds a NUL byte.
  virtual void LoadLinesFromFile(const std::string& path);
  // The same from the stream's position to its end.
  virtual void LoadLinesFromStream(TStream& stream);
  // Writes JoinLinesIntoText to the file at path, creating it when missing.
  // Throws EFCreateError when the file cannot be created or opened for writing,
  // EWriteError when the text cannot be stored.
  virtual void SaveLinesToFile(const std::string& path) const;
  // Writes JoinLinesIntoText to the stream in one request; an empty text writes
  // nothing. Throws EWriteError when not all of it is stored, or when it is longer
  // than MaxFileSize bytes (nothing is written then).
  virtual void SaveLinesToStream(TStream& stream) const;

  // Replaces all lines by those of text, the whole content of a file as loaded
  // (see SplitTextIntoLines). Throws ENulByteError when text holds a NUL byte; the
  // list is then unchanged.
  void LoadLinesFromText(std::string_view text);

  // Opens an update bracket; the outermost one calls BeforeChange.
  void OpenUpdate();
  // Closes an update bracket; the outermost one calls AfterChange.
  // Requires: a bracket is open.
  void CloseUpdate();
  // The number of open update brackets.
  int32_t UpdateDepth() const { return OpenBrackets; }

 protected:
  // Change hooks; the plain list's do nothing.
  virtual void AfterChange();
  virtual void BeforeChange();
  // Stores a line at position, which the caller has checked (0..LineCount).
  virtual void PlaceLine(int32_t position, std::string_view text, TObject* object) = 0;

 private:
  int32_t OpenBrackets = 0;
};

// Holds an update bracket open for its lifetime, so that every path closes it.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TStrings& list) : List(list) { List.OpenUpdate(); }
  ~TUpdateBracket() { List.CloseUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TStrings& List;
};

}  // namespace iniedit
