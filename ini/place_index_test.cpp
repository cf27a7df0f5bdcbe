// The place index: after any run of puts, every name finds the place it was put
// with last, and no other name finds anything, through every growth of the table.
#include "ini/place_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace iniedit {

namespace {

TEST(TPlaceIndexTest, FindsTheLastPlaceOfEachName) {
  // Places index a table of names, as a section's position or a line's start
  // gives back the name that lies there.
  std::vector<std::string> names;
  const auto nameAt = [&](uint32_t place) { return std::string_view(names[place]); };
  std::map<std::string, uint32_t> expected;
  TPlaceIndex index;
  EXPECT_EQ(index.Find("a", nameAt), std::nullopt);
  std::mt19937 random(7);
  for (int put = 0; put < 5000; ++put) {
    // Few distinct names, so that most puts replace a place, and the empty one.
    const std::string name = put % 97 == 0 ? std::string() : std::to_string(random() % 1500);
    names.push_back(name);
    const auto place = static_cast<uint32_t>(names.size() - 1);
    index.Put(name, place, nameAt);
    expected[name] = place;
    if (put % 250 == 0 || put == 4999) {
      for (const auto& [wanted, where] : expected) {
        ASSERT_EQ(index.Find(wanted, nameAt), where) << wanted;
      }
      EXPECT_EQ(index.Find("missing", nameAt), std::nullopt);
    }
  }
}

// Ignoring ASCII case, names that differ in it alone are one name, whichever case
// they were put or are looked for in; other bytes still differ.
TEST(TPlaceIndexTest, IgnoringCaseFindsANameInAnyCase) {
  std::vector<std::string> names;
  const auto nameAt = [&](uint32_t place) { return std::string_view(names[place]); };
  TPlaceIndex index(true);
  std::mt19937 random(7);
  std::map<std::string, uint32_t> expected;  // by the name in lower case
  for (int put = 0; put < 3000; ++put) {
    std::string name = "Key" + std::to_string(random() % 500);
    for (char& c : name) {
      if (random() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    names.push_back(name);
    const auto place = static_cast<uint32_t>(names.size() - 1);
    index.Put(name, place, nameAt);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    expected[name] = place;
  }
  for (const auto& [wanted, where] : expected) {
    std::string upper = wanted;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(index.Find(wanted, nameAt), where) << wanted;
    ASSERT_EQ(index.Find(upper, nameAt), where) << upper;
  }
  names.push_back("\xC9t\xE9");
  index.Put(names.back(), static_cast<uint32_t>(names.size() - 1), nameAt);
  EXPECT_EQ(index.Find("\xE9t\xE9", nameAt), std::nullopt);
  EXPECT_EQ(index.Find("\xC9T\xE9", nameAt), names.size() - 1);
  EXPECT_EQ(index.Find("key", nameAt), std::nullopt);
}

}  // namespace

}  // namespace iniedit
