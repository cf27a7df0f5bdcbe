// The repeat checks of a strict reader's load: the first repeat is found, keys
// compare as the grammar compares them, and nothing else counts as a repeat,
// however many names there are (the key table grows, the section check narrows
// many names down to a few shared hashes).
#include "ini/name_repeats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iniedit/dialect.h"

namespace iniedit {

namespace {

TEST(NameRepeatsTest, KeysRepeatWithinASectionAsTheGrammarCompares) {
  // Keys are views into one text, as into a file's bytes.
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "key" + std::to_string(i) + "\n";
  text += "KEY0\nKey999\nother\n";
  std::vector<std::string_view> keys;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    keys.emplace_back(text.data() + at, end - at);
    at = end + 1;
  }
  TKeyRepeats repeats(GrammarOf(TIniDialect::Python), text);
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(repeats.Add(keys[i])) << keys[i];
  EXPECT_FALSE(repeats.Add(keys[1000]));  // KEY0: keys ignore case
  EXPECT_FALSE(repeats.Add(keys[1001]));
  EXPECT_TRUE(repeats.Add(keys[1002]));
  repeats.Clear();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(repeats.Add(keys[1000 + i])) << "after Clear";
  EXPECT_FALSE(repeats.Add(keys[0]));

  TKeyRepeats exact(GrammarOf(TIniDialect::Ini), text);
  EXPECT_TRUE(exact.Add(keys[0]));
  EXPECT_TRUE(exact.Add(keys[1000]));
}

TEST(NameRepeatsTest, TheFirstRepeatedSectionIsFound) {
  struct TCase {
    std::vector<std::string> Names;
    int64_t FirstRepeat;
  };
  // Many distinct names share bits of the first pass's table, and some their
  // hash: none of them is a repeat.
  std::vector<std::string> many;
  for (int i = 0; i < 300000; ++i) many.push_back("s" + std::to_string(i));
  std::vector<std::string> repeatedLate = many;
  repeatedLate.push_back("s123");
  repeatedLate.push_back("s7");
  const TCase cases[] = {
      {{}, -1},
      {{"a", "b", "A", "a b"}, -1},
      {{"a", "b", "b", "a"}, 2},
      {{"a", "b", "c", "a", "b"}, 3},
      {many, -1},
      {repeatedLate, 300000},
  };
  for (const TCase& row : cases) {
    TSectionRepeats repeats(row.Names.size());
    for (const std::string& name : row.Names) repeats.Add(name);
    EXPECT_EQ(repeats.FirstRepeat([&](uint32_t at) { return std::string_view(row.Names[at]); }),
              row.FirstRepeat)
        << row.Names.size() << " names";
  }
}

}  // namespace

}  // namespace iniedit
