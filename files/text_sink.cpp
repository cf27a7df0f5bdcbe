#include "files/text_sink.h"

namespace iniedit {

TTextSink::TTextSink(size_t capacity)
    : Buffer(std::make_unique_for_overwrite<char[]>(capacity)),
      Start(Buffer.get()),
      Cursor(Start),
      End(Start + capacity) {}

void TTextSink::Finish() {
  if (Cursor != Start) FlushBuffer();
}

void TTextSink::AppendAcross(std::string_view bytes) {
  // A piece that would fill the buffer anyway goes on as it is, uncopied: a large
  // stretch of a file's text costs one write of its own.
  if (bytes.size() >= static_cast<size_t>(End - Start)) {
    if (Cursor != Start) FlushBuffer();
    Flush(bytes);
    return;
  }
  while (!bytes.empty()) {
    if (Cursor == End) FlushBuffer();
    const size_t part = std::min(bytes.size(), static_cast<size_t>(End - Cursor));
    Cursor = std::copy_n(bytes.begin(), part, Cursor);
    bytes.remove_prefix(part);
  }
}

void TTextSink::FlushBuffer() {
  const std::string_view filled(Start, static_cast<size_t>(Cursor - Start));
  Cursor = Start;
  Flush(filled);
}

}  // namespace iniedit
