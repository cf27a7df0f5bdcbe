// TCustomIniFile: the abstract INI document. It holds the path of its backing
// file and declares the text operations that every document offers; TMemIniFile
// (ini/mem_ini_file.h) implements them in memory.
//
// Sections and keys are byte strings compared exactly. A missing section or key is
// never a failure: readers give their default, removals do nothing, writers add
// what is missing.
#pragma once

#include <string>
#include <string_view>

#include "lines/object.h"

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
  // (EFCreateError, EWriteError); the document is unchanged either way.
  virtual void WriteBack() = 0;

  const std::string& GetBackingPath() const { return BackingPath; }

 protected:
  std::string BackingPath;
};
