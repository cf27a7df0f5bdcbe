// The place index: after any run of puts, every name finds the place it was put
// with last, and no other name finds anything, through every growth of the table.
#include "ini/place_index.h"

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace iniedit
