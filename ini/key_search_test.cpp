// The key search finds every place where the key stands, in order, and no other,
// with and without case, against a plain search of every place.
#include "ini/key_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ini/ini_line.h"

namespace iniedit {

namespace {

std::vector<size_t> AllPlaces(std::string_view text, std::string_view key, bool ignoreCase) {
  std::vector<size_t> places;
  TKeySearch search(text, key, ignoreCase);
  for (size_t at = search.Next(0); at != text.npos; at = search.Next(at + 1)) places.push_back(at);
  return places;
}

TEST(TKeySearchTest, FindsEveryPlaceOfTheKeyAndNoOther) {
  std::mt19937 random(3);
  // Few bytes, so that keys and near misses stand everywhere, and either case.
  const std::string bytes = "kKpP5=\n_";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (size_t i = random() % 60; i > 0; --i) text.push_back(bytes[random() % bytes.size()]);
    std::string key;
    for (size_t i = 1 + random() % 3; i > 0; --i) key.push_back(bytes[random() % 5]);
    for (const bool ignoreCase : {false, true}) {
      std::vector<size_t> expected;
      for (size_t at = 0; at + key.size() <= text.size(); ++at) {
        const std::string_view there = std::string_view(text).substr(at, key.size());
        if (ignoreCase ? SameIgnoringCase(there, key) : there == key) expected.push_back(at);
      }
      ASSERT_EQ(AllPlaces(text, key, ignoreCase), expected)
          << "text " << text << " key " << key << " ignoring case " << ignoreCase;
    }
  }
}

TEST(TKeySearchTest, FindsKeysAroundSixteenBytesAndBytesThatFoldAlike) {
  // Places at every offset of texts longer than the 16 places tried together;
  // "@" and "`" fold alike but are not the same key byte.
  for (size_t size = 1; size <= 40; ++size) {
    for (size_t place = 0; place + 2 <= size; ++place) {
      std::string text(size, 'x');
      text.replace(place, 2, "K@");
      ASSERT_EQ(AllPlaces(text, "k@", true), std::vector<size_t>{place}) << size << " " << place;
      ASSERT_TRUE(AllPlaces(text, "k`", true).empty()) << size << " " << place;
    }
  }
}

}  // namespace

}  // namespace iniedit
