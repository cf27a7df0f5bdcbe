// Small buffers come from the heap. From a few megabytes up, a buffer gets an
// anonymous mapping of its own, aligned to the 2 MiB of a huge page by mapping a
// little more and starting inside it, and marked for transparent huge pages, which
// systems commonly grant only to mappings that ask (the "madvise" setting). Where
// they are not granted the buffer works the same, with small pages.
#include "files/byte_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "base/allocation_failure.h"

namespace iniedit {

namespace {
constexpr size_t HugePageBytes = size_t{2} << 20;
// Below this a buffer is not worth a mapping of its own.
constexpr size_t MappedFrom = size_t{4} << 20;
}  // namespace

TByteBuffer::TByteBuffer(size_t size) : Length(size) {
  const size_t needed = size + 1;
  if (needed < MappedFrom) {
    Bytes = new char[needed];
    return;
  }
  MappingBytes = needed + HugePageBytes;
  Mapping = mmap(nullptr, MappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapping == MAP_FAILED) {
    Mapping = nullptr;
    FailAllocation();
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(Mapping);
  const uintptr_t aligned = (start + HugePageBytes - 1) & ~(HugePageBytes - 1);
  Bytes = reinterpret_cast<char*>(aligned);
  // Only a hint: without huge pages the buffer is the same, only slower to fill.
  madvise(Bytes, needed, MADV_HUGEPAGE);
}

TByteBuffer::TByteBuffer(std::string_view bytes) : TByteBuffer(bytes.size()) {
  if (!bytes.empty()) std::memcpy(Bytes, bytes.data(), bytes.size());
}

TByteBuffer::~TByteBuffer() { Release(); }

TByteBuffer::TByteBuffer(TByteBuffer&& other) noexcept
    : Bytes(std::exchange(other.Bytes, nullptr)),
      Length(std::exchange(other.Length, 0)),
      Mapping(std::exchange(other.Mapping, nullptr)),
      MappingBytes(std::exchange(other.MappingBytes, 0)) {}

TByteBuffer& TByteBuffer::operator=(TByteBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    Bytes = std::exchange(other.Bytes, nullptr);
    Length = std::exchange(other.Length, 0);
    Mapping = std::exchange(other.Mapping, nullptr);
    MappingBytes = std::exchange(other.MappingBytes, 0);
  }
  return *this;
}

void TByteBuffer::Release() noexcept {
  if (Mapping != nullptr) {
    munmap(Mapping, MappingBytes);
  } else {
    delete[] Bytes;
  }
  Bytes = nullptr;
  Mapping = nullptr;
}

}  // namespace iniedit
