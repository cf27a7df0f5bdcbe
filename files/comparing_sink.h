// TComparingSink: compares a text, as it comes, with bytes held elsewhere (a
// file's, read alongside, or bytes in memory), asking for them part by part as
// the text arrives, so that neither is ever whole in memory for the comparison.
// Tells a save whether the file holds its text already, and a preview whether it
// would change the file as loaded.
//
// Calling sequence: construct; hand to whatever appends the text; Finish; Same.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "files/text_sink.h"

namespace iniedit {

class TComparingSink final : public TTextSink {
 public:
  // Gives the next count held bytes; count is at most capacity and never more
  // than are left. May throw (a read that fails), which passes out of Append.
  using THeldBytes = std::function<std::string_view(size_t count)>;

  // Compares with the size bytes that held gives, in parts of at most capacity.
  // Requires: capacity > 0.
  TComparingSink(int64_t size, size_t capacity, THeldBytes held)
      : TTextSink(capacity), Size(size), Capacity(capacity), Held(std::move(held)) {}

  // Whether the text, once finished, is exactly the held bytes.
  bool Same() const { return !Differs && Compared == Size; }

 protected:
  void Flush(std::string_view bytes) override;

 private:
  int64_t Size;
  size_t Capacity;
  THeldBytes Held;
  int64_t Compared = 0;  // bytes found equal
  bool Differs = false;
};

}  // namespace iniedit
