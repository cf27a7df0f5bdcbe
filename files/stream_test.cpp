#include "iniedit/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "files/file_handle.h"
#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace iniedit {

namespace {

// A stream over a file of the test's own.
class THandleStreamTest : public ::testing::Test {
 protected:
  // A stream over the file holding bytes, opened with flags.
  THandleStream& StreamOver(std::string_view bytes, int flags) {
    WriteFileBytes(Path, bytes);
    Handle = TFileHandle(open(Path.c_str(), flags));
    EXPECT_TRUE(Handle.IsOpen());
    Stream = std::make_unique<THandleStream>(Handle.Get());
    return *Stream;
  }

  TTempDir Dir;
  const std::string Path = Dir.PathOf("a.ini");
  TFileHandle Handle;
  std::unique_ptr<THandleStream> Stream;
};

// A stream over no descriptor: any system call it made would fail, so a call
// that succeeds on it made none.
TEST_F(THandleStreamTest, ExactTransfersOfNothingMakeNoCall) {
  THandleStream none(-1);
  char byte = 0;
  EXPECT_EQ(Outcome([&] { none.ReadExactly(&byte, 0); }), "");
  EXPECT_EQ(Outcome([&] { none.WriteExactly(&byte, 0); }), "");
  EXPECT_EQ(Outcome([&] { none.ReadExactly(&byte, 1); }), "EReadError: Stream read error");
  EXPECT_EQ(Outcome([&] { none.WriteExactly(&byte, 1); }), "EWriteError: Stream write error");
  EXPECT_EQ(none.ReadUpTo(&byte, 1), 0);
  EXPECT_EQ(none.WriteUpTo(&byte, 1), 0);
  EXPECT_EQ(none.StreamSize(), -1);
  EXPECT_EQ(none.StreamPosition(), -1);
}

TEST_F(THandleStreamTest, ShortTransfersFailAndWhatWasStoredStays) {
  THandleStream& stream = StreamOver("abc", O_RDONLY);
  char buffer[8];
  EXPECT_EQ(Outcome([&] { stream.ReadExactly(buffer, 8); }), "EReadError: Stream read error");
  EXPECT_EQ(Outcome([&] { stream.WriteExactly("x", 1); }), "EWriteError: Stream write error");
  EXPECT_EQ(ReadFileBytes(Path), "abc");
}

TEST_F(THandleStreamTest, ReadRestOfStreamReadsFromThePosition) {
  THandleStream& stream = StreamOver("[S]\nk=v\n", O_RDONLY);
  EXPECT_EQ(ReadRestOfStream(stream), "[S]\nk=v\n");
  stream.Seek(4, SeekOrigin::FromBeginning);
  EXPECT_EQ(ReadRestOfStream(stream), "k=v\n");
  EXPECT_EQ(ReadRestOfStream(stream), "");
}

// A stream that cannot seek has no size: it is read until its writer is done,
// across as many reads as the writer's pieces take.
TEST_F(THandleStreamTest, ReadRestOfStreamReadsAPipeToItsEnd) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const TFileHandle reading(ends[0]);
  TFileHandle writing(ends[1]);
  const std::string text = "[S]\n" + std::string(100000, 'k') + "=v\n";
  std::thread writer([&] {
    for (size_t done = 0; done < text.size(); done += 4096) {
      const size_t piece = std::min<size_t>(4096, text.size() - done);
      if (write(writing.Get(), text.data() + done, piece) != static_cast<ssize_t>(piece)) return;
    }
    writing.Close();
  });
  THandleStream pipeStream(reading.Get());
  const std::string read = ReadRestOfStream(pipeStream);
  writer.join();
  EXPECT_EQ(read, text);
}

// A read that fails is no end of the stream: the rest is not there, and saving
// what arrived would lose it.
TEST_F(THandleStreamTest, ReadRestOfStreamFailsWhenAReadFails) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const TFileHandle reading(ends[0]);
  const TFileHandle writing(ends[1]);
  THandleStream writeEnd(writing.Get());  // cannot seek; every read fails (EBADF)
  EXPECT_EQ(Outcome([&] { ReadRestOfStream(writeEnd); }), "EReadError: Stream read error");
}

TEST_F(THandleStreamTest, SetStreamSizeCutsAndExtends) {
  THandleStream& stream = StreamOver("abcdef", O_RDWR);
  stream.SetStreamSize(int32_t{3});
  EXPECT_EQ(ReadFileBytes(Path), "abc");
  stream.SetStreamSize(int64_t{5});
  EXPECT_EQ(ReadFileBytes(Path), std::string("abc\0\0", 5));
  THandleStream none(-1);
  EXPECT_EQ(Outcome([&] { none.SetStreamSize(int64_t{0}); }),
            "EStreamError: Error setting stream size");
}

}  // namespace

}  // namespace iniedit
