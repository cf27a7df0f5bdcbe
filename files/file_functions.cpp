// Each function is one system call, or as few as it takes to behave like the
// 32-bit calls on this 64-bit platform, where open(2) always allows large files:
// opening is followed by fstat(2) so that a regular file too large for a 32-bit
// offset can be refused, and creation truncates only after that check, so that
// such a file is left whole. Opening also never blocks on a FIFO: a run must not
// hang because the path names a pipe that nobody writes.
#include "files/file_functions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace iniedit {

namespace {
constexpr uint16_t AccessField = 0x0003;
constexpr uint16_t InvalidAccess = 3;

// Handle, waiting again (WaitAgain), or -1 after closing it when that is refused.
int32_t WaitingAgain(int32_t handle) {
  if (WaitAgain(handle) == 0) return handle;
  close(handle);
  return -1;
}

// Opens the FIFO at path for a text to be written into it. With a reader at the
// other end, the descriptor writes only and waits for the reader as usual. Without
// one, opening for writing only is refused; the FIFO is then opened for reading
// too, as creation opens every file, which needs no other end, and the descriptor
// never waits: a text that fits in the pipe is taken, a longer one fails instead
// of waiting for ever for a reader that the run itself would have to be.
int32_t OpenFifoForWriting(const std::string& path) {
  const int32_t handle = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (handle < 0) return errno == ENXIO ? open(path.c_str(), O_RDWR | O_NONBLOCK) : -1;
  return WaitingAgain(handle);
}

// Closes handle and returns -1 with errno EOVERFLOW when it is a regular file
// larger than MaxFileSize; otherwise returns handle. Fills status.
int32_t RefuseLargeFile(int32_t handle, struct stat& status) {
  if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= MaxFileSize) {
    return handle;
  }
  close(handle);
  errno = EOVERFLOW;
  return -1;
}
}  // namespace

bool PathExists(const std::string& path) { return euidaccess(path.c_str(), F_OK) == 0; }

int32_t FileHandleOpen(const std::string& path, uint16_t mode) {
  if (access(path.c_str(), F_OK) != 0) return -1;
  const int access = mode & AccessField;
  if (access == InvalidAccess) return -1;
  const int32_t opened = OpenWithoutBlocking(path, access);
  // Reads wait for data again: a FIFO's writer may still be writing.
  const int32_t handle = opened < 0 ? -1 : WaitingAgain(opened);
  if (handle < 0) return -1;
  struct stat status;
  return RefuseLargeFile(handle, status);
}

int32_t OpenWithoutBlocking(const std::string& path, int flags) {
  const int32_t handle = open(path.c_str(), flags | O_NONBLOCK);
  if (handle >= 0 || errno != EWOULDBLOCK) return handle;
  return open(path.c_str(), flags & ~O_NONBLOCK);
}

int32_t WaitAgain(int32_t handle) {
  const int flags = fcntl(handle, F_GETFL);
  return flags >= 0 && fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) == 0 ? 0 : -1;
}

int32_t FileHandleCreate(const std::string& path, uint32_t rights) {
  struct stat found;
  if (stat(path.c_str(), &found) == 0 && S_ISFIFO(found.st_mode)) return OpenFifoForWriting(path);
  const int32_t opened = open(path.c_str(), O_RDWR | O_CREAT, static_cast<mode_t>(rights));
  if (opened < 0) return -1;
  struct stat status;
  const int32_t handle = RefuseLargeFile(opened, status);
  if (handle < 0) return -1;
  // O_TRUNC cuts only regular files; devices and pipes are left as they are.
  if (S_ISREG(status.st_mode) && status.st_size > 0 && ftruncate(handle, 0) != 0) {
    const int error = errno;
    close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

int32_t FileHandleRead(int32_t handle, void* buffer, int32_t count) {
  if (count < 0) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int32_t>(read(handle, buffer, static_cast<size_t>(count)));
}

int32_t FileHandleWrite(int32_t handle, const void* buffer, int32_t count) {
  if (count < 0) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int32_t>(write(handle, buffer, static_cast<size_t>(count)));
}

int64_t FileHandleSeek(int32_t handle, int64_t offset, SeekOrigin origin) {
  const off_t position = lseek(handle, static_cast<int32_t>(offset), static_cast<int>(origin));
  if (position <= MaxFileSize) return position;
  errno = EOVERFLOW;
  return -1;
}

int32_t FileHandleClose(int32_t handle) { return close(handle); }

}  // namespace iniedit
