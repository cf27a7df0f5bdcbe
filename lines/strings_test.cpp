// The text form of a line list (splitting and joining), and loading and saving it
// through real files and through streams that misbehave.
#include "iniedit/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "iniedit/stream.h"
#include "iniedit/string_list.h"
#include "tests/expect_failure.h"
#include "tests/line_lists.h"
#include "tests/temp_dir.h"

namespace iniedit {

using namespace std::string_literals;

namespace {

// A stream over bytes in memory that can deliver fewer bytes than asked (as a pipe
// does), claim more than it holds (as a file that shrank after its size was taken)
// or store fewer than given (as a full disk).
class TFakeStream : public TStream {
 public:
  explicit TFakeStream(std::string content = {}) : Content(std::move(content)) {}

  using TStream::Seek;
  using TStream::SetStreamSize;
  void SetStreamSize(int64_t size) override { Content.resize(static_cast<size_t>(size)); }
  int32_t ReadUpTo(void* buffer, int32_t count) override {
    // Requires that Position is not beyond the content: the subtraction is unsigned and would wrap
    // to a huge count.
    const size_t left = Content.size() - static_cast<size_t>(Position);
    // The smallest of the three decides: with 4 bytes of content and a ReadLimit of 3, the first
    // read delivers 3 bytes and the second the 1 that is left.
    const size_t got = std::min({static_cast<size_t>(count), left, ReadLimit});
    Content.copy(static_cast<char*>(buffer), got, static_cast<size_t>(Position));
    Position += static_cast<int64_t>(got);
    return static_cast<int32_t>(got);
  }
  int32_t WriteUpTo(const void* buffer, int32_t count) override {
    ++WriteCalls;
    const size_t stored = std::min(static_cast<size_t>(count), WriteLimit);
    // Written bytes go to the end of Content whatever Position is, and Position does not move.
    Content.append(static_cast<const char*>(buffer), stored);
    return static_cast<int32_t>(stored);
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    if (origin == SeekOrigin::FromCurrent) offset += Position;
    // The size seen by seeking to the end includes Missing, while reads still stop at the real
    // content.
    if (origin == SeekOrigin::FromEnd) offset += static_cast<int64_t>(Content.size()) + Missing;
    Position = offset;
    return Position;
  }

  std::string Content;
  int64_t Position = 0;
  size_t ReadLimit = std::numeric_limits<size_t>::max();   // most bytes one read delivers
  int64_t Missing = 0;  // bytes that its size counts beyond its content
  size_t WriteLimit = std::numeric_limits<size_t>::max();  // most bytes one write stores
  int WriteCalls = 0;
};

TEST(TStringsTest, SplitsTextAtEachLineBreakAndJoinsWithLineFeeds) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Lines;
    // Differs from Text wherever a break was not a lone LF, the last line had no break, or a NUL
    // cut the text short.
    std::string JoinedAgain;
  };
  const TCase cases[] = {
      {"empty text", "", {}, ""},
      {"lone LF", "\n", {""}, "\n"},
      {"lone CR", "\r", {""}, "\n"},
      {"lone CR LF", "\r\n", {""}, "\n"},
      {"LF, no break at the end", "x\ny", {"x", "y"}, "x\ny\n"},
      {"break at the end adds no line", "x\ny\n", {"x", "y"}, "x\ny\n"},
      {"CR LF", "x\r\ny\r\n", {"x", "y"}, "x\ny\n"},
      {"lone CR", "x\ry\r", {"x", "y"}, "x\ny\n"},
      {"LF CR is two breaks", "x\n\ry", {"x", "", "y"}, "x\n\ny\n"},
      {"CR CR LF is two breaks", "x\r\r\ny", {"x", "", "y"}, "x\n\ny\n"},
      {"empty lines kept", "\n\nx\n\n", {"", "", "x", ""}, "\n\nx\n\n"},
      {"blanks and bytes from 0x80 kept",
       " a\t\n\x80\xFF \n",
       {" a\t", "\x80\xFF "},
       " a\t\n\x80\xFF \n"},
      {"NUL ends the text", "xy\0z\nw"s, {"xy"}, "xy\n"},
      {"NUL after a break", "x\n\0y\n"s, {"x"}, "x\n"},
      {"NUL first", "\0x\n"s, {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringList list;
    // The earlier line must be gone after the split, which replaces the lines instead of adding to
    // them.
    list.AppendLine("old");
    list.SplitTextIntoLines(c.Text);
    EXPECT_EQ(LinesOf(list), c.Lines);
    EXPECT_EQ(list.JoinLinesIntoText(), c.JoinedAgain);
    EXPECT_EQ(list.UpdateDepth(), 0);
  }
}

TEST(TStringsTest, JoinCopiesLinesUnchanged) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::string Text;
  };
  const TCase cases[] = {
      {"no lines", {}, ""},
      {"one empty line", {""}, "\n"},
      {"empty line between", {"x", "", "y"}, "x\n\ny\n"},
      {"breaks inside lines", {"a\rb", "c\nd", "e\r\n"}, "a\rb\nc\nd\ne\r\n\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringList list;
    // The lines are put in directly instead of being split from a text, since splitting would take
    // apart those that hold a break. Such a text does not split back into the same lines: "a\rb"
    // would come back as two.
    AppendLines(list, c.Lines);
    EXPECT_EQ(list.JoinLinesIntoText(), c.Text);
  }
}

TEST(TStringsTest, LoadsFileBytesAsLines) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {"empty file", "", {}},
      {"LF", "[a]\nb=c\n", {"[a]", "b=c"}},
      {"CR LF, no break at the end", "x\r\n\r\ny", {"x", "", "y"}},
      {"byte-order mark and bytes from 0x80 kept",
       "\xEF\xBB\xBFx\n\xFF",
       {"\xEF\xBB\xBFx", "\xFF"}},
  };
  TTempDir dir;
  const std::string path = dir.PathOf("f");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(path, c.Bytes);
    TStringList list;
    list.AppendLine("old");
    list.LoadLinesFromFile(path);
    EXPECT_EQ(LinesOf(list), c.Lines);
    EXPECT_EQ(list.UpdateDepth(), 0);
    // Loading must leave the file alone, even where its breaks differ from the LF that a save
    // would write.
    EXPECT_EQ(ReadFileBytes(path), c.Bytes);
  }
}

TEST(TStringsTest, LoadsFromTheStreamPositionToTheEnd) {
  TFakeStream stream("skip\nx\r\ny");
  // Position 5 is just past "skip\n", so the first line of the content must not appear.
  stream.Position = 5;
  TStringList list;
  list.LoadLinesFromStream(stream);
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"x", "y"}));
}

TEST(TStringsTest, SavesJoinedLinesOverWhateverTheFileHeld) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    const char* OldBytes;  // nullptr: no file before
    std::string Bytes;
  };
  const TCase cases[] = {
      {"new file", {"x", "", "y"}, nullptr, "x\n\ny\n"},
      {"longer file cut", {"a"}, "0123456789\n0123456789\n", "a\n"},
      {"empty list, new file", {}, nullptr, ""},
      {"empty list cuts the file", {}, "data\n", ""},
  };
  TTempDir dir;
  const std::string path = dir.PathOf("f");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts without a file, whatever the case before it left; removing a path that does
    // not exist is no error.
    std::filesystem::remove(path);
    if (c.OldBytes != nullptr) WriteFileBytes(path, c.OldBytes);
    TStringList list;
    AppendLines(list, c.Lines);
    list.SaveLinesToFile(path);
    // Comparing the whole file shows that nothing of longer old content is left behind the new
    // lines.
    EXPECT_EQ(ReadFileBytes(path), c.Bytes);
  }
}

TEST(TStringsTest, SavesToAStreamInOneWriteAndAnEmptyListInNone) {
  TFakeStream stream;
  TStringList list;
  // An empty list joins to an empty text, and WriteExactly returns on a count of 0 before it
  // reaches the stream.
  list.SaveLinesToStream(stream);
  EXPECT_EQ(stream.WriteCalls, 0);
  AppendLines(list, {"a", "b"});
  list.SaveLinesToStream(stream);
  // Both lines go out in one request, because the text is joined in full before it is written.
  EXPECT_EQ(stream.WriteCalls, 1);
  EXPECT_EQ(stream.Content, "a\nb\n");
}

// A failed load leaves the list as it was, no bracket open and no descriptor open.
TEST(TStringsTest, RefusesFilesItCannotLoadWhole) {
  struct TCase {
    const char* Name;
    bool Exists;
    std::string Bytes;
    std::string ClassName;
    std::string Message;
  };
  TTempDir dir;
  // Set up before the cases, since the message expected for the missing file contains this path.
  const std::string path = dir.PathOf("f");
  const TCase cases[] = {
      {"missing file", false, "", "EFOpenError", "Cannot open file " + path},
      {"NUL inside", true, "[a]\n\0b=c\n"s, "ENulByteError", "Stream holds a NUL byte"},
      {"NUL at the end", true, "[a]\n\0"s, "ENulByteError", "Stream holds a NUL byte"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(path);
    if (c.Exists) WriteFileBytes(path, c.Bytes);
    TStringList list;
    list.AppendLine("old");
    // Counted just before the load, so that a descriptor the failed call left open shows as a
    // difference.
    const int descriptors = OpenDescriptorCount();
    ExpectFailure([&] { list.LoadLinesFromFile(path); }, c.ClassName, c.Message);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // The text is searched for a NUL before the split removes any line, so the old one survives
    // even where the NUL comes after a complete line.
    EXPECT_EQ(LinesOf(list), std::vector<std::string>{"old"});
    // For the NUL cases the exception passes through an open update bracket, which must be closed
    // on the way out.
    EXPECT_EQ(list.UpdateDepth(), 0);
    if (c.Exists) {
      EXPECT_EQ(ReadFileBytes(path), c.Bytes);
    }
  }
}

// Reads that deliver less than asked are repeated until the size is reached; a
// stream that ends before it is refused, and the list keeps its lines.
TEST(TStringsTest, ReadsAStreamInPiecesAndRefusesOneThatEndsEarly) {
  TFakeStream pieces("x\ny\n");
  // The 4 bytes need two reads, of 3 and 1. The first ends right after "y", so a reader that
  // stopped there would give the same lines; the case mainly shows that a short read is not taken
  // for an error.
  pieces.ReadLimit = 3;
  TStringList list;
  list.LoadLinesFromStream(pieces);
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"x", "y"}));

  TFakeStream shrunk("x\ny\n");
  // The stream now claims 6 bytes but holds 4, so reading ends 2 bytes short of the size.
  shrunk.Missing = 2;
  list.AppendLine("old");
  ExpectFailure([&] { list.LoadLinesFromStream(shrunk); }, "EReadError", "Stream read error");
  // The line added after the first load is still there, so the failed load removed nothing.
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"x", "y", "old"}));
  EXPECT_EQ(list.UpdateDepth(), 0);
}

// A failed save leaves no descriptor open.
TEST(TStringsTest, SaveFailuresCloseTheFile) {
  TTempDir dir;
  // The directory "missing" is never made, so creating the file in it fails before anything is
  // written.
  const std::string missingDirectory = dir.PathOf("missing/f");
  TStringList list;
  list.AppendLine("x");
  // One count serves both saves: the first fails while creating the file, the second after opening
  // it.
  const int descriptors = OpenDescriptorCount();
  ExpectFailure([&] { list.SaveLinesToFile(missingDirectory); }, "EFCreateError",
                "Cannot create file " + missingDirectory);
  // Every write to /dev/full fails as on a full disk.
  ExpectFailure([&] { list.SaveLinesToFile("/dev/full"); }, "EWriteError", "Stream write error");
  EXPECT_EQ(OpenDescriptorCount(), descriptors);

  TFakeStream stream;
  // The joined text is "x\n": 1 of its 2 bytes is stored, and WriteExactly turns the shortfall
  // into an error instead of trying the rest again.
  stream.WriteLimit = 1;
  ExpectFailure([&] { list.SaveLinesToStream(stream); }, "EWriteError", "Stream write error");
}

}  // namespace

}  // namespace iniedit
