/*
 * Checks both directions of the hexadecimal conversion and the error for malformed pairs, from
 * tables of rows whose text is traced to tell which row failed.
 */
#include "ini/hex_text.h"

#include <gtest/gtest.h>

#include <string>

#include "iniedit/convert_error.h"
#include "tests/expect_failure.h"

namespace iniedit {

namespace {

using namespace std::string_literals;

TEST(HexTextTest, WritesTwoUppercaseDigitsEachHighHalfFirst) {
  struct TRow {
    std::string Bytes;
    std::string Text;
  };
  // The s suffix keeps a NUL byte; a plain "\0" would convert to an empty std::string.
  const TRow rows[] = {
      {"", ""},
      {"\0"s, "00"},
      {"\x01\x10\x7F\x80\xAB\xFF", "01107F80ABFF"},
      {"Hi!", "486921"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(BytesToHexText(row.Bytes), row.Text);
  }
}

TEST(HexTextTest, ReadsPairsOfEitherCase) {
  struct TRow {
    const char* Text;
    std::string Bytes;
  };
  const TRow rows[] = {
      {"", ""},        {"00", "\0"s}, {"00FF7f", "\x00\xFF\x7F"s}, {"aBcD", "\xAB\xCD"},
      {"ABC", "\xAB"},  // an odd final character is ignored...
      {"ABz", "\xAB"},  // ...whatever it is
      {"4", ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    const size_t count = HexTextByteCount(row.Text);
    // HexTextToBytes asserts this exact size, and a '?' it failed to overwrite would show in the
    // comparison.
    std::string bytes(count, '?');
    HexTextToBytes(row.Text, bytes);
    EXPECT_EQ(bytes, row.Bytes);
  }
}

TEST(HexTextTest, RefusesPairsThatAreNotDigits) {
  // Each text has a bad character inside a full pair: "41-42" splits into "41" and "-4", and its
  // odd final "2" is never looked at.
  const char* const texts[] = {"0G", "G0", " 00", "00 0", "0x41", "41-42", "4\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ExpectFailure([&] { HexTextByteCount(text); }, "EConvertError",
                  std::string("'") + text + "' is not a valid byte block");
  }
}

}  // namespace

}  // namespace iniedit
