#include "files/text_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace iniedit {

namespace {

// A sink of four bytes that records what it hands on.
class TRecordingSink final : public TTextSink {
 public:
  TRecordingSink() : TTextSink(4) {}

  std::vector<std::string> Flushes;

 protected:
  void Flush(std::string_view bytes) override { Flushes.emplace_back(bytes); }
};

// Pieces are handed on in full buffers, in order, split wherever the buffer fills,
// and the rest at the end; a piece at least as large as the buffer goes whole,
// uncopied, after what the buffer holds; nothing is handed on empty.
TEST(TTextSinkTest, HandsOnFullBuffersThenTheRest) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Pieces;  // a piece of one byte is appended as a byte
    std::vector<std::string> Flushes;
  };
  const TCase cases[] = {
      {"nothing", {}, {}},
      {"empty pieces", {"", ""}, {}},
      {"less than a buffer", {"ab", "c"}, {"abc"}},
      {"exactly a buffer", {"ab", "cd"}, {"abcd"}},
      {"a byte into a full buffer", {"abcd", "e"}, {"abcd", "e"}},
      {"a piece across two buffers", {"abc", "de"}, {"abcd", "e"}},
      {"a piece larger than the buffer", {"a", "bcdefghij", "k"}, {"a", "bcdefghij", "k"}},
      {"a piece of the buffer's size", {"abcd", "efgh"}, {"abcd", "efgh"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingSink sink;
    for (const std::string& piece : c.Pieces) {
      if (piece.size() == 1) {
        sink.Append(piece[0]);
      } else {
        sink.Append(std::string_view(piece));
      }
    }
    sink.Finish();
    EXPECT_EQ(sink.Flushes, c.Flushes);
  }
}

}  // namespace

}  // namespace iniedit
