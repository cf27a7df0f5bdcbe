// TFileHandle: the one owner of a descriptor opened by this code, so that every
// path out of a function, a failure included, closes it. Closing a descriptor also
// frees the flock(2) lock taken through it.
#pragma once

#include <cstdint>
#include <utility>

#include "files/file_functions.h"

namespace iniedit {

class TFileHandle {
 public:
  TFileHandle() = default;
  // Takes ownership of handle; a negative one means no descriptor.
  explicit TFileHandle(int32_t handle) : Handle(handle) {}
  TFileHandle(TFileHandle&& other) noexcept : Handle(std::exchange(other.Handle, -1)) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      Handle = std::exchange(other.Handle, -1);
    }
    return *this;
  }
  ~TFileHandle() { Close(); }

  // The descriptor, or -1; ownership stays here.
  int32_t Get() const { return Handle; }
  bool IsOpen() const { return Handle >= 0; }

  // Closes the descriptor, if any. A failure of close(2) is ignored: the
  // descriptor is gone either way, and nothing written through it is pending in
  // this process.
  void Close() noexcept {
    if (Handle >= 0) FileHandleClose(std::exchange(Handle, -1));
  }

 private:
  int32_t Handle = -1;
};

}  // namespace iniedit
