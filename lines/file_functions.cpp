/*
 * Hands each request to a POSIX call and returns its result as a fixed-width integer. Opening
 * first probes the path and checks the mode. The descriptor it yields serves the other calls until
 * closed.
 */
#include "lines/file_functions.h"

#include <fcntl.h>
#include <unistd.h>

#include "lines/interrupt_check.h"

namespace {
constexpr uint16_t AccessField = 0x0003;
constexpr uint16_t InvalidAccess = 3;
}  // namespace

bool PathExists(const std::string& path) { return euidaccess(path.c_str(), F_OK) == 0; }

int32_t FileHandleOpen(const std::string& path, uint16_t mode) {
  if (access(path.c_str(), F_OK) != 0) return -1;
  // Mode 0x0042 gives 0x0042 & 3 = 2, which is O_RDWR on Linux; higher bits never reach open.
  const int access = mode & AccessField;
  if (access == InvalidAccess) return -1;
  const int32_t handle = open(path.c_str(), access);
  if (handle < 0) CheckInterruptedCall();
  return handle;
}

int32_t FileHandleCreate(const std::string& path, uint32_t rights) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, static_cast<mode_t>(rights));
}

int32_t FileHandleRead(int32_t handle, void* buffer, int32_t count) {
  const auto got = static_cast<int32_t>(read(handle, buffer, static_cast<size_t>(count)));
  if (got < 0) CheckInterruptedCall();
  return got;
}

// May write fewer bytes than count without failing, so the caller must compare the result.
int32_t FileHandleWrite(int32_t handle, const void* buffer, int32_t count) {
  return static_cast<int32_t>(write(handle, buffer, static_cast<size_t>(count)));
}

int64_t FileHandleSeek(int32_t handle, int64_t offset, SeekOrigin origin) {
  return lseek(handle, static_cast<off_t>(offset), static_cast<int>(origin));
}

int32_t FileHandleClose(int32_t handle) { return close(handle); }
