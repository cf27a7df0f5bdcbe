// Copying goes through copy_file_range(2), which stays inside the kernel and lets
// the file system share the blocks instead of copying them; where it cannot be
// used (across file systems, on an old kernel, a file system without it) the
// bytes go through a small buffer of the process. Neither needs memory for the
// whole copy.
#include "files/kept_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "files/file_names.h"
#include "iniedit/stream.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
constexpr size_t BufferBytes = 256 * 1024;

// Copies count bytes from offset from of from to offset to of to. False when
// that fails part-way.
bool CopyBytes(int32_t from, int64_t fromOffset, int32_t to, int64_t toOffset, int64_t count) {
  off_t in = fromOffset;
  off_t out = toOffset;
  int64_t left = count;
  while (left > 0) {
    const ssize_t copied = copy_file_range(from, &in, to, &out, static_cast<size_t>(left), 0);
    if (copied > 0) {
      left -= copied;
      continue;
    }
    if (copied < 0 && errno == EINTR) continue;
    // Nothing more through the kernel (no such call for these files, or the end of
    // the source): the rest goes through the buffer, where a short read is a failure.
    if (copied < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
        errno != EOPNOTSUPP) {
      return false;
    }
    break;
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(BufferBytes);
  while (left > 0) {
    const ssize_t got = pread(from, buffer.get(), std::min<int64_t>(left, BufferBytes), in);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(to, buffer.get() + done, static_cast<size_t>(got - done), out);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
      out += put;
    }
    in += got;
    left -= got;
  }
  return true;
}
}  // namespace

TKeptBytes::TKeptBytes(int32_t handle, const std::string& name, int64_t offset, int64_t size)
    : Start(offset), Bytes(size) {
  // Kept even when empty: a file that only grows is cut back to its old end.
  Copy = TNewFile::Make(PlaceOf(name), 0600, {handle, TLeftoverMark::TKind::KeptBytes, offset});
  if (Copy && CopyBytes(handle, offset, Copy->Handle(), 0, size)) {
    // Unnamed where it cannot be kept, the copy still serves a failed save.
    Copy->Keep();
    return;
  }
  Copy.reset();
  Memory = TByteBuffer(static_cast<size_t>(size));
  THandleStream file(handle);
  if (file.Seek(offset, SeekOrigin::FromBeginning) != offset) throw EReadError();
  file.ReadExactly(Memory.Data(), static_cast<int32_t>(size));
}

bool TKeptBytes::PutBack(int32_t handle, int64_t count) const {
  count = std::min(count, Bytes);
  if (Copy) return CopyBytes(Copy->Handle(), 0, handle, Start, count);
  for (int64_t done = 0; done < count;) {
    const ssize_t stored = pwrite(handle, Memory.Data() + done, static_cast<size_t>(count - done),
                                  static_cast<off_t>(Start + done));
    if (stored < 0 && errno == EINTR) continue;
    if (stored <= 0) return false;
    done += stored;
  }
  return true;
}

bool TKeptBytes::PutBackLeftover(int32_t copy, int32_t handle, int64_t start) {
  struct stat kept;
  return fstat(copy, &kept) == 0 && kept.st_size <= MaxFileSize - start &&
         CopyBytes(copy, 0, handle, start, kept.st_size) &&
         ftruncate(handle, start + kept.st_size) == 0 && fdatasync(handle) == 0;
}

}  // namespace iniedit
