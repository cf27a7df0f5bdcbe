// Test support: a text sink that keeps what it is given; a small capacity makes
// the writer cross many of its chunk boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/text_sink.h"

namespace iniedit {

class TStringSink final : public TTextSink {
 public:
  explicit TStringSink(size_t capacity = 64) : TTextSink(capacity) {}
  std::string Text;

 protected:
  void Flush(std::string_view bytes) override { Text.append(bytes); }
};

}  // namespace iniedit
