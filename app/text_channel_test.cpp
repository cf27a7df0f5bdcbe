#include "app/text_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/packets.h"

namespace iniedit {

namespace {

// A channel over one end of a packet socket pair: every write call arrives at the
// other end as one packet, so the packets show how the bytes were handed over.
class TextChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, Ends), 0);
    PendingIoResult = 0;
  }
  void TearDown() override {
    close(Ends[0]);
    close(Ends[1]);
    PendingIoResult = 0;
  }

  // Every packet written so far.
  std::vector<std::string> Packets() {
    return ReceivePackets(Ends[1]);
  }

  int Ends[2] = {-1, -1};
};

TEST_F(TextChannelTest, HandsOverAtEveryLineEndAndWhenTheBufferFills) {
  struct TRow {
    const char* Name;
    size_t Length;
    std::vector<size_t> Calls;
  };
  const TRow rows[] = {
      {"short line: one call", 30, {31}},
      {"127 bytes and the line feed fill the buffer: one call", 127, {128}},
      {"128 bytes: handed over as they are, then the line feed", 128, {128, 1}},
      {"300 bytes: one call, not one per buffer", 300, {300, 1}},
      {"empty line", 0, {1}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TextChannel channel(Ends[0]);
    std::string line;
    for (size_t i = 0; i < row.Length; ++i) line.push_back(static_cast<char>('a' + i % 26));
    WriteText(channel, line);
    WriteLineEnd(channel);
    std::vector<std::string> expected;
    const std::string all = line + "\n";
    size_t start = 0;
    for (const size_t length : row.Calls) {
      expected.push_back(all.substr(start, length));
      start += length;
    }
    EXPECT_EQ(Packets(), expected);
    EXPECT_EQ(PendingIoResult, 0);
  }
}

TEST_F(TextChannelTest, TextWaitsUntilTheChannelIsFlushedOrClosed) {
  TextChannel channel(Ends[0]);
  WriteText(channel, "Error: ");
  WriteText(channel, "waiting");
  EXPECT_EQ(Packets(), std::vector<std::string>{});
  CloseChannel(channel);
  EXPECT_EQ(Packets(), std::vector<std::string>{"Error: waiting"});
  EXPECT_EQ(channel.ChannelMode, TChannelMode::Closed);
  FlushChannel(channel);  // closed: nothing to hand over, and no failure
  EXPECT_EQ(Packets(), std::vector<std::string>{});
  EXPECT_EQ(PendingIoResult, 0);
}

TEST_F(TextChannelTest, AFailedWriteLosesItsBytesAndTheRestOfTheTextAndStaysPending) {
  TextChannel channel(Ends[0]);
  // Fill the socket until it refuses more: the next write fails with EAGAIN.
  const std::string filler(128, 'f');
  while (send(Ends[0], filler.data(), filler.size(), 0) > 0) {
  }
  WriteText(channel, std::string(300, 'x'));
  EXPECT_EQ(PendingIoResult, EAGAIN);
  EXPECT_EQ(channel.FillCount, 0u);  // the text of the failed call was dropped
  while (recv(Ends[1], nullptr, 0, MSG_TRUNC) > 0) {
  }
  WriteText(channel, "later");
  WriteLineEnd(channel);
  EXPECT_EQ(Packets(), std::vector<std::string>{"later\n"});
  EXPECT_EQ(PendingIoResult, EAGAIN);  // a later success leaves the failure in place
}

TEST_F(TextChannelTest, TextAfterWaitingBytesKeepsItsOrder) {
  TextChannel channel(Ends[0]);
  WriteText(channel, "[a]\n");
  WriteText(channel, std::string(200, 'k'));
  WriteLineEnd(channel);
  EXPECT_EQ(Packets(), (std::vector<std::string>{"[a]\n", std::string(200, 'k'), "\n"}));
}

// A pipe with room for part of a write takes that part (a short write). The rest
// must follow, and where it cannot, that is a failure to report, not lost text.
TEST(TextChannelShortWriteTest, ContinuesAfterAShortWriteAndReportsWhatFails) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  const int room = fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(room, 100);
  const std::string filler(static_cast<size_t>(room) - 100, 'f');
  ASSERT_EQ(write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  PendingIoResult = 0;
  TextChannel channel(ends[1]);
  WriteText(channel, std::string(5000, 'x'));  // 100 bytes go, then the pipe is full
  EXPECT_EQ(PendingIoResult, EAGAIN);
  close(ends[1]);
  close(ends[0]);
  PendingIoResult = 0;
}

}  // namespace

}  // namespace iniedit
