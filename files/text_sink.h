// TTextSink: takes a text in order, piece by piece, through a buffer of its own:
// each piece is copied in, and whenever the buffer is full its bytes are handed on
// (Flush) and it fills again from the start; a piece at least as large as the
// buffer is handed on as it is, after what the buffer holds. So a text can be produced and written
// in bounded chunks, without ever being whole in memory. A derived sink decides
// where the bytes go.
//
// Calling sequence: Append any number of times; Finish, which hands on the rest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace iniedit {

class TTextSink {
 public:
  TTextSink(const TTextSink&) = delete;
  TTextSink& operator=(const TTextSink&) = delete;

  // Adds bytes to the text. Throws what Flush throws.
  void Append(std::string_view bytes) {
    if (bytes.size() <= static_cast<size_t>(End - Cursor)) {
      Cursor = std::copy(bytes.begin(), bytes.end(), Cursor);
    } else {
      AppendAcross(bytes);
    }
  }
  void Append(char byte) {
    if (Cursor == End) FlushBuffer();
    *Cursor++ = byte;
  }
  // Hands on what the buffer holds, if anything. Throws what Flush throws.
  void Finish();

 protected:
  // A sink whose buffer holds capacity bytes. Throws std::bad_alloc.
  // Requires: capacity > 0.
  explicit TTextSink(size_t capacity);
  ~TTextSink() = default;

  // Takes the next bytes of the text, never none. Once it returns, the buffer that
  // holds them is filled anew.
  virtual void Flush(std::string_view bytes) = 0;

 private:
  void AppendAcross(std::string_view bytes);
  void FlushBuffer();

  std::unique_ptr<char[]> Buffer;
  char* Start;
  char* Cursor;  // where the next byte goes
  char* End;
};

}  // namespace iniedit
