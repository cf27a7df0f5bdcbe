// TCustomIniFile: the abstract INI document. It holds the path of its backing
// file and declares the text operations that every document offers; TMemIniFile
// (iniedit/mem_ini_file.h) implements them in memory. The typed accessors (integers,
// truth values, byte blocks, dates, times, floating-point numbers) are built here
// on the two text operations GetValue and PutValue, once for every document.
//
// Sections and keys are byte strings compared exactly. A missing section or key is
// never a failure: readers give their default, removals do nothing, writers add
// what is missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "iniedit/date_time_text.h"
#include "iniedit/object.h"

namespace iniedit {

class TStream;
class TStrings;

class TCustomIniFile : public TObject {
 public:
  // Stores path byte for byte (not made absolute, not checked; may be empty).
  explicit TCustomIniFile(std::string path) : BackingPath(std::move(path)) {}

  // Overridable operations, in the order of the class's table.

  // The value of key in section (everything after the entry's first "="), or
  // defaultValue when either is missing. An empty value is returned as such.
  virtual std::string GetValue(std::string_view section, std::string_view key,
                               std::string_view defaultValue) = 0;
  // Sets key to value in section, adding the section and the entry when missing.
  // Key and value are stored byte for byte.
  virtual void PutValue(std::string_view section, std::string_view key,
                        std::string_view value) = 0;

  // The typed accessors, built here once on GetValue and PutValue. A reader takes
  // the entry's text, the empty text when the entry is missing, so a missing entry
  // and an empty value read alike; a writer stores its text with PutValue, adding
  // what is missing. The text forms are those of ini/integer_text.h,
  // ini/float_text.h, iniedit/date_time_text.h (which also defines TDateTime) and
  // ini/hex_text.h.

  // The entry as an integer; defaultValue when the text is empty or is not one.
  virtual int32_t GetAsInteger(std::string_view section, std::string_view key,
                               int32_t defaultValue);
  // Stores value in decimal.
  virtual void PutAsInteger(std::string_view section, std::string_view key, int32_t value);
  // True when the entry reads as an integer other than 0. Any other text (even
  // "true" or "yes") gives defaultValue, as GetAsInteger gives its default.
  virtual bool GetAsBoolean(std::string_view section, std::string_view key, bool defaultValue);
  // Stores "1" for true, "0" for false.
  virtual void PutAsBoolean(std::string_view section, std::string_view key, bool value);
  // Writes the bytes of the entry (two hexadecimal digits each) into stream at its
  // position, over what stands there, and returns their number; an empty text gives
  // 0 and leaves the stream alone. A TMemoryStream is filled in place and keeps its
  // position, which then points at the new bytes; any other stream receives them in
  // one write and ends after them. Throws EConvertError "'text' is not a valid
  // byte block" (the stream untouched), EStreamError when a memory stream cannot
  // hold them (the stream untouched), and EWriteError when the stream stores fewer
  // (what it stored stays).
  virtual int32_t GetAsBytes(std::string_view section, std::string_view key, TStream& stream);
  // The entry as a date, a date and time, a floating-point number or a time;
  // defaultValue when the text is empty or is not one. Only EConvertError is taken
  // for "not one": any other failure passes to the caller.
  virtual TDateTime GetAsDate(std::string_view section, std::string_view key,
                              TDateTime defaultValue);
  virtual TDateTime GetAsDateTime(std::string_view section, std::string_view key,
                                  TDateTime defaultValue);
  virtual double GetAsFloat(std::string_view section, std::string_view key, double defaultValue);
  virtual TDateTime GetAsTime(std::string_view section, std::string_view key,
                              TDateTime defaultValue);
  // Stores the bytes from the stream's position to its end, two uppercase
  // hexadecimal digits each; a stream at or past its end stores the empty value. A
  // TMemoryStream is read in place and keeps its position; any other stream is read
  // to its end. Throws EWriteError when the bytes are more than a TMemoryStream
  // holds; nothing is stored then.
  virtual void PutAsBytes(std::string_view section, std::string_view key, TStream& stream);
  // Store the date, the date and time, or the time of day of value. Throw
  // EConvertError when value is NaN, infinite or outside the years 0000 to 9999;
  // nothing is stored then.
  virtual void PutAsDate(std::string_view section, std::string_view key, TDateTime value);
  virtual void PutAsDateTime(std::string_view section, std::string_view key, TDateTime value);
  // Stores the shortest text that reads back as value; NaN and the infinities too.
  virtual void PutAsFloat(std::string_view section, std::string_view key, double value);
  virtual void PutAsTime(std::string_view section, std::string_view key, TDateTime value);

  // Empties target, then lists the key of each stored line of section (the empty
  // text for a line without "="). target stays empty when the section is missing.
  virtual void ListKeys(std::string_view section, TStrings& target) = 0;
  // Empties target, then lists every section name with that section's entry list
  // attached. The entry lists remain the document's.
  virtual void ListSections(TStrings& target) = 0;
  // Empties target, then lists the stored lines of section exactly as stored.
  virtual void ListSectionLines(std::string_view section, TStrings& target) = 0;
  // Removes the section with all its lines; nothing when it is missing.
  virtual void DropSection(std::string_view section) = 0;
  // Removes the entry for key in section; nothing when either is missing.
  virtual void DropKey(std::string_view section, std::string_view key) = 0;
  // Writes the whole document to BackingPath. Throws what saving throws
  // (EFCreateError, EWriteError). The content stays as it is, except where a
  // document says otherwise (TMemIniFile: a file created meanwhile).
  virtual void WriteBack() = 0;

  const std::string& GetBackingPath() const { return BackingPath; }

 protected:
  std::string BackingPath;
};

}  // namespace iniedit
