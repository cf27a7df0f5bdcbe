/*
 * Runs the handle stream over real files, a pipe and an invalid descriptor. Exact transfers must
 * throw when fewer bytes move than were asked for, while the plain ones only return a smaller
 * count. Files are compared byte for byte afterwards, so that a failed or resizing call shows what
 * it left on disk.
 */
#include "lines/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "lines/file_handle.h"
#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace {

// A stream over no descriptor: any system call it made would fail, so a call
// that succeeds on it made none.
TEST(THandleStreamTest, ExactTransfersOfNothingMakeNoCall) {
  THandleStream none(-1);
  char byte = 0;
  EXPECT_EQ(Outcome([&] { none.ReadExactly(&byte, 0); }), "");
  EXPECT_EQ(Outcome([&] { none.WriteExactly(&byte, 0); }), "");
  // One byte does reach the handle; the failed call counts as 0 bytes, which differs from the 1
  // asked for.
  EXPECT_EQ(Outcome([&] { none.ReadExactly(&byte, 1); }), "EReadError: Stream read error");
  EXPECT_EQ(Outcome([&] { none.WriteExactly(&byte, 1); }), "EWriteError: Stream write error");
  EXPECT_EQ(none.ReadUpTo(&byte, 1), 0);
  EXPECT_EQ(none.WriteUpTo(&byte, 1), 0);
  // The seeks fail with -1, and that value is passed on as the size instead of an exception.
  EXPECT_EQ(none.StreamSize(), -1);
  EXPECT_EQ(none.StreamPosition(), -1);
}

TEST(THandleStreamTest, ShortTransfersFailAndWhatWasStoredStays) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  WriteFileBytes(path, "abc");
  const TFileHandle handle(open(path.c_str(), O_RDONLY));
  THandleStream stream(handle.Get());
  char buffer[8];
  EXPECT_EQ(Outcome([&] { stream.ReadExactly(buffer, 8); }), "EReadError: Stream read error");
  // The descriptor is open for reading only, so nothing is stored and the file keeps its three
  // bytes.
  EXPECT_EQ(Outcome([&] { stream.WriteExactly("x", 1); }), "EWriteError: Stream write error");
  EXPECT_EQ(ReadFileBytes(path), "abc");
}

TEST(THandleStreamTest, ReadRestOfStreamReadsFromThePosition) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  WriteFileBytes(path, "[S]\nk=v\n");
  const TFileHandle handle(open(path.c_str(), O_RDONLY));
  THandleStream stream(handle.Get());
  EXPECT_EQ(ReadRestOfStream(stream), "[S]\nk=v\n");
  // Offset 4 is just past "[S]\n", so only the second line is left; reading it moves the position
  // to the end, where the next call finds nothing.
  stream.Seek(4, SeekOrigin::FromBeginning);
  EXPECT_EQ(ReadRestOfStream(stream), "k=v\n");
  EXPECT_EQ(ReadRestOfStream(stream), "");
  // A stream that cannot seek has no size: nothing is read.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const TFileHandle reading(ends[0]);
  const TFileHandle writing(ends[1]);
  ASSERT_EQ(write(writing.Get(), "x", 1), 1);
  THandleStream pipeStream(reading.Get());
  EXPECT_EQ(ReadRestOfStream(pipeStream), "");
}

TEST(THandleStreamTest, SetStreamSizeCutsAndExtends) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  WriteFileBytes(path, "abcdef");
  const TFileHandle handle(open(path.c_str(), O_RDWR));
  THandleStream stream(handle.Get());
  stream.SetStreamSize(int32_t{3});
  EXPECT_EQ(ReadFileBytes(path), "abc");
  stream.SetStreamSize(int64_t{5});
  // The length is given because the literal holds NUL bytes: growing from 3 to 5 fills the gap
  // with zeros.
  EXPECT_EQ(ReadFileBytes(path), std::string("abc\0\0", 5));
  THandleStream none(-1);
  EXPECT_EQ(Outcome([&] { none.SetStreamSize(int64_t{0}); }),
            "EStreamError: Error setting stream size");
}

}  // namespace
