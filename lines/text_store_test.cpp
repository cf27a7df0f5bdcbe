#include "lines/text_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace iniedit {

namespace {

// A text within the adopted bytes is kept where it is; any other is copied, and
// every copy stays in place, unchanged, however many blocks the store grows by.
TEST(TTextStoreTest, KeepsAdoptedTextsAndCopiesOthersForGood) {
  const auto bytes = std::make_shared<const std::string>("[S]\nk=v\n");
  TTextStore store(bytes);
  EXPECT_EQ(store.Adopted().data(), bytes->data());
  EXPECT_EQ(store.Adopted(), "[S]\nk=v\n");
  const std::string_view inside = std::string_view(*bytes).substr(4, 3);
  EXPECT_EQ(store.Keep(inside).data(), inside.data());

  const std::string outside = "k=w";
  const std::string_view kept = store.Keep(outside);
  EXPECT_NE(kept.data(), outside.data());
  EXPECT_EQ(kept, "k=w");

  // Many small copies, and some larger than any block.
  std::vector<std::pair<std::string_view, std::string>> copies;
  for (int i = 0; i < 20000; ++i) {
    const std::string key = "key" + std::to_string(i);
    const std::string value = i % 5000 == 0 ? std::string(3 << 20, 'v') : std::to_string(i);
    copies.emplace_back(store.Copy({key, "=", value}), key + "=" + value);
  }
  for (const auto& [copy, expected] : copies) ASSERT_EQ(copy, expected);
  EXPECT_EQ(kept, "k=w");
  EXPECT_EQ(store.Copy({}), "");
}

TEST(TTextStoreTest, AdoptingNothingCopiesEverything) {
  TTextStore store(nullptr);
  EXPECT_EQ(store.Adopted(), "");
  const std::string text = "bare";
  const std::string_view kept = store.Keep(text);
  EXPECT_NE(kept.data(), text.data());
  EXPECT_EQ(kept, "bare");
}

}  // namespace

}  // namespace iniedit
