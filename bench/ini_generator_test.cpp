#include "bench/ini_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "iniedit/mem_ini_file.h"
#include "iniedit/string_list.h"

using namespace iniedit;

namespace {
// Every section of text as the document reads it: name and stored lines.
struct TParsedSection {
  std::string Name;
  std::vector<std::string> Lines;
};

std::vector<TParsedSection> ParseSections(const std::string& text) {
  TStringList lines;
  lines.SplitTextIntoLines(text);
  TMemIniFile document("");
  document.ApplyLines(lines);
  TStringList names;
  document.ListSections(names);
  std::vector<TParsedSection> sections;
  for (int32_t i = 0; i < names.LineCount(); ++i) {
    TParsedSection& section = sections.emplace_back();
    section.Name = names.LineAt(i);
    TStringList stored;
    document.ListSectionLines(section.Name, stored);
    for (int32_t j = 0; j < stored.LineCount(); ++j) section.Lines.emplace_back(stored.LineAt(j));
  }
  return sections;
}

// The file has exactly the size asked for, in whole lines, and reads as sections
// of 5 to 50 unique keys of 3 to 20 bytes with values of 0 to 80 bytes; only the
// last section may be cut short. LastSection and EditKey name the last section and
// its first key.
TEST(TIniGeneratorTest, FileHasTheSizeAndTheShapeAsked) {
  for (const size_t size : {size_t{300}, size_t{1024}, size_t{1000003}}) {
    SCOPED_TRACE(size);
    TIniGenerator generator(5);
    const std::string text = generator.FileText(size);
    ASSERT_EQ(text.size(), size);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("\n;"), std::string::npos);

    const std::vector<TParsedSection> sections = ParseSections(text);
    ASSERT_FALSE(sections.empty());
    for (size_t i = 0; i < sections.size(); ++i) {
      const TParsedSection& section = sections[i];
      SCOPED_TRACE(section.Name);
      EXPECT_LE(section.Lines.size(), 50u);
      if (i + 1 < sections.size()) {
        EXPECT_GE(section.Lines.size(), 5u);
      }
      std::vector<std::string> keys;
      for (const std::string& line : section.Lines) {
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        EXPECT_GE(equals, 3u) << line;
        EXPECT_LE(equals, 20u) << line;
        EXPECT_LE(line.size() - equals - 1, 80u) << line;
        const std::string key = line.substr(0, equals);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << line;
        keys.push_back(key);
      }
    }
    const std::string& firstLine = sections.back().Lines.front();
    EXPECT_EQ(generator.LastSection(), sections.back().Name);
    EXPECT_EQ(generator.EditKey(), firstLine.substr(0, firstLine.find('=')));
  }
}

TEST(TIniGeneratorTest, SeedDecidesTheBytes) {
  TIniGenerator first(9);
  TIniGenerator again(9);
  TIniGenerator other(10);
  const std::string text = first.FileText(4096);
  EXPECT_EQ(again.FileText(4096), text);
  EXPECT_NE(other.FileText(4096), text);
}

// Too small a size still gives exactly that many bytes, and names no section. The
// smallest file with a section has 39 bytes: two short comments, a blank line,
// "[auth-0]" and an entry "abc=".
TEST(TIniGeneratorTest, SizeWithoutRoomForASectionGivesOnlyComments) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{38}}) {
    SCOPED_TRACE(size);
    TIniGenerator generator(5);
    const std::string text = generator.FileText(size);
    EXPECT_EQ(text.size(), size);
    EXPECT_TRUE(ParseSections(text).empty());
    EXPECT_EQ(generator.LastSection(), "");
    EXPECT_EQ(generator.EditKey(), "");
  }
}
}  // namespace
