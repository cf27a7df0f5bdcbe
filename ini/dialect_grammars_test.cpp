// The line rules and value escapes of the glib, systemd and python dialects, and
// PHP's element names, where a mistake would only show on files the differential
// tests seldom draw: each reader's judge settled the rows.
#include <gtest/gtest.h>

#include <string>

#include "ini/ini_line.h"
#include "iniedit/dialect.h"

namespace iniedit {

namespace {

struct TLineCase {
  TIniDialect Dialect;
  std::string Line;
  TIniLineKind Kind;
  std::string Text;   // Header: the name; Entry: the key
  std::string Value;  // Entry: as the reader gives it
};

TEST(DialectGrammarsTest, LinesReadAsTheirReaderReadsThem) {
  const TLineCase rows[] = {
      {TIniDialect::Glib, "  # note", TIniLineKind::Skipped, "", ""},
      {TIniDialect::Glib, "; x = 1", TIniLineKind::Entry, "; x", "1"},
      {TIniDialect::Glib, "k = \\sa\\tb\\\\  ", TIniLineKind::Entry, "k", " a\tb\\  "},
      {TIniDialect::Glib, "Name[de]=x", TIniLineKind::Entry, "Name[de]", "x"},
      {TIniDialect::Glib, "[Seat:*] \t", TIniLineKind::Header, "Seat:*", ""},
      {TIniDialect::Glib, "[a]x", TIniLineKind::Bare, "", ""},
      {TIniDialect::Glib, "[]", TIniLineKind::Bare, "", ""},
      {TIniDialect::Glib, "a[b=1", TIniLineKind::Bare, "", ""},
      {TIniDialect::Glib, "=x", TIniLineKind::Bare, "", ""},
      {TIniDialect::Systemd, "; note", TIniLineKind::Skipped, "", ""},
      {TIniDialect::Systemd, "no delimiter", TIniLineKind::Skipped, "", ""},
      {TIniDialect::Systemd, "[ Unit ] # x", TIniLineKind::Header, " Unit ", ""},
      {TIniDialect::Systemd, "\tExecStart = /bin/a  ", TIniLineKind::Entry, "ExecStart", "/bin/a"},
      {TIniDialect::Systemd, "A=x\\\\", TIniLineKind::Entry, "A", "x\\\\"},
  };
  for (const TLineCase& row : rows) {
    SCOPED_TRACE(row.Line);
    const TIniGrammar& grammar = GrammarOf(row.Dialect);
    const TIniLine read = grammar.Read(row.Line);
    EXPECT_EQ(read.Kind, row.Kind);
    if (read.Kind == TIniLineKind::Header) {
      EXPECT_EQ(read.Text, row.Text);
    }
    if (read.Kind == TIniLineKind::Entry) {
      EXPECT_EQ(read.Key, row.Text);
      EXPECT_EQ(grammar.JoinValue(grammar, row.Line), row.Value);
    }
  }
}

// An element's offset as PHP reads it: the rows' keys name one element where
// their forms are equal.
TEST(DialectGrammarsTest, PhpNamesAnElementByItsOffsetAsRead) {
  const struct {
    std::string Key;
    std::string Form;
  } rows[] = {
      {"a[x]", "a[x]"},
      {"a[ x]", "a[x]"},
      {"a[x ]", "a[x ]"},
      {"a[\"x\"]", "a[x]"},
      {"a['x']", "a[x]"},
      {"a[ \"x\" ]", "a[x]"},
      {"a [x]", "a[x]"},
      {"a[x \"y\" z ]", "a[x yz ]"},
      {"a['x'\"y\"]", "a[xy]"},
      {"a[\"x\\\"y\"]", "a[x\"y]"},
      {"a[\"x\\\\y\"]", "a[x\\y]"},
      {"a[\"x\\ny\"]", "a[x\\ny]"},
      {"a[TRUE]", "a[1]"},
      {"a[\"true\"]", "a[true]"},
      {"a[true ]", "a[true ]"},
      {"a[ null]", "a[]"},
      {"a[false]", "a[]"},
      {"a[x&y]", "a[x&y]"},
      {"k", "k"},
  };
  const TIniGrammar& grammar = GrammarOf(TIniDialect::Php);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Key);
    const TIniLine read = grammar.Read(row.Key + " = v");
    EXPECT_EQ(read.Kind, TIniLineKind::Entry);
    EXPECT_EQ(grammar.KeyForm(row.Key), row.Form);
    // A form names the element too, unless it reads otherwise (true reads 1).
    if (grammar.KeyForm(row.Form) == row.Form) {
      EXPECT_TRUE(grammar.SameKey(row.Key, row.Form));
    }
  }
  EXPECT_FALSE(grammar.SameKey("a[\"true\"]", "a[true]"));
  EXPECT_FALSE(grammar.SameKey("a[x]", "a[x ]"));
  EXPECT_FALSE(grammar.SameKey("a[x]", "b[x]"));
  // Offsets that the reader refuses, or reads from its environment, and the
  // bytes it refuses in a name.
  for (const std::string key : {"a['x]", "a[\"x]", "a[x\"y]", "a[${X}]", "a&[x]", "a\"[x]"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(grammar.Read(key + " = v").Kind, TIniLineKind::Bare);
  }
}

TEST(DialectGrammarsTest, SystemdJoinsContinuedLines) {
  const TIniGrammar& grammar = GrammarOf(TIniDialect::Systemd);
  EXPECT_TRUE(grammar.ContinuesAfter("A=x \\", "[B]"));
  EXPECT_FALSE(grammar.ContinuesAfter("A=x \\", "  # note"));
  EXPECT_FALSE(grammar.ContinuesAfter("A=x \\\\", "y"));
  EXPECT_EQ(grammar.JoinValue(grammar, "A=x \\\n  # note\n  y \\\n\tz"), "x  y  z");
}

// configparser counts indentation in characters: U+00A0 (2 bytes) and U+3000
// (3 bytes) are one each.
TEST(DialectGrammarsTest, PythonContinuesLinesIndentedDeeperInCharacters) {
  const TIniGrammar& grammar = GrammarOf(TIniDialect::Python);
  const struct {
    std::string EntryLine;
    std::string Line;
    bool Continues;
  } rows[] = {
      {"k = v", " x", true},
      {"  k = v", "  x", false},
      {"  k = v", "\u3000x", false},
      {"  k = v", "\u3000 x", false},
      {"  k = v", "\u3000\u00a0 x", true},
      {"\u3000k = v", "  x", true},
      {"\u00a0k = v", "\u3000x", false},
      {"\u00a0k = v", "x", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.EntryLine + " / " + row.Line);
    EXPECT_EQ(grammar.Continues(row.EntryLine, row.Line), row.Continues);
  }
}

// A load follows python's entries line by line only where some line may be
// indented, which a block search tells: an indented line after a break at any
// place of a block, or on its edge, is seen.
TEST(DialectGrammarsTest, PythonSeesAnIndentedLineAnywhere) {
  const TIniGrammar& grammar = GrammarOf(TIniDialect::Python);
  for (const std::string indent : {" ", "\t", "\u3000"}) {
    for (const std::string lineBreak : {"\n", "\r\n", "\r"}) {
      for (size_t size = 0; size < 40; ++size) {
        const std::string before = "k=" + std::string(size, 'x') + lineBreak;
        SCOPED_TRACE(before);
        EXPECT_TRUE(grammar.MayContinueIn(before + indent + "y" + lineBreak + "z=1"));
        EXPECT_FALSE(grammar.MayContinueIn(indent + before + "y" + lineBreak + lineBreak + "z=1"));
      }
    }
  }
}

TEST(DialectGrammarsTest, ValuesReadBackExactlyOrAreRefused) {
  const struct {
    TIniDialect Dialect;
    std::string Value;
    std::string Written;  // none: refused
  } rows[] = {
      {TIniDialect::Glib, "  lead and trail  ", "\\s lead and trail  "},
      {TIniDialect::Glib, "a\nb\tc\rd\\e;f#g", "a\\nb\\tc\\rd\\\\e;f#g"},
      {TIniDialect::Glib, "\tx", "\\tx"},
      {TIniDialect::Glib, "ünï", "ünï"},
      {TIniDialect::Glib, "\xC3", ""},
      {TIniDialect::Glib, "\xE0\x80\x80", ""},
      {TIniDialect::Glib, "\fx", ""},
      {TIniDialect::Systemd, "a b\tc", "a b\tc"},
      {TIniDialect::Systemd, "a\\\\b", "a\\\\b"},
      {TIniDialect::Systemd, " a", ""},
      {TIniDialect::Systemd, "a\t", ""},
      {TIniDialect::Systemd, "a\nb", ""},
      {TIniDialect::Systemd, "a\\\\", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Value);
    const TIniGrammar& grammar = GrammarOf(row.Dialect);
    std::string written;
    const std::string_view reason = grammar.WriteValue(row.Value, written);
    EXPECT_EQ(reason.empty(), !row.Written.empty() || row.Value.empty());
    if (!reason.empty()) continue;
    EXPECT_EQ(written, row.Written);
    EXPECT_EQ(grammar.JoinValue(grammar, grammar.Entry("k", written)), row.Value);
  }
}

}  // namespace

}  // namespace iniedit
