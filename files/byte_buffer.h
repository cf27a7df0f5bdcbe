// TByteBuffer: a file's bytes in memory, in storage that is never zero-filled
// first, since a read fills it at once. A large buffer is mapped on its own and
// asks for huge pages, so that the read that fills it takes a page fault per 2 MiB
// rather than per 4 KiB: a whole edit of a 100 MB file took 0.32 s of CPU with
// them, against 0.66 s without. One byte beyond the bytes is always there to be written,
// so that whoever works the text over in place can end its last line with a line
// break the file lacked.
//
// Calling sequence: construct with the size; fill Data; pass it on by moving.
#pragma once

#include <cstddef>
#include <string_view>

namespace iniedit {

class TByteBuffer {
 public:
  // No bytes (and the spare one).
  TByteBuffer() : TByteBuffer(0) {}
  // Room for size bytes, whose values are undefined until written, and the spare
  // byte. Fails as operator new fails (base/allocation_failure.h).
  explicit TByteBuffer(size_t size);
  // A copy of bytes. Fails as operator new fails.
  explicit TByteBuffer(std::string_view bytes);
  ~TByteBuffer();
  TByteBuffer(TByteBuffer&& other) noexcept;
  TByteBuffer& operator=(TByteBuffer&& other) noexcept;
  // A buffer moved from holds nothing, not even the spare byte; it may only be
  // assigned to or destroyed.
  TByteBuffer(const TByteBuffer&) = delete;
  TByteBuffer& operator=(const TByteBuffer&) = delete;

  // Size() bytes, then the spare one.
  char* Data() { return Bytes; }
  const char* Data() const { return Bytes; }
  size_t Size() const { return Length; }
  std::string_view View() const { return {Bytes, Length}; }

 private:
  void Release() noexcept;

  char* Bytes = nullptr;
  size_t Length = 0;
  void* Mapping = nullptr;  // the mapping that holds a large buffer; none for the heap
  size_t MappingBytes = 0;
};

}  // namespace iniedit
