// TKeptBytes: the old bytes of a file that a save rewrites in place, from the first
// one it changes to the end, kept so that a failed save can put them back. They
// go into an unnamed file beside it, copied inside the kernel (a shared extent on
// file systems that have them), so that a large file rewritten in place costs no
// second copy in memory; where no such file can be made or filled (a directory
// that takes no new file, a full disk), they are kept in memory instead.
//
// Calling sequence: construct before the first byte is written; PutBack after a failure;
// release.
#pragma once

#include <cstdint>
#include <string>

#include "files/byte_buffer.h"
#include "files/file_handle.h"

namespace iniedit {

class TKeptBytes {
 public:
  // Keeps the size bytes that the file open on handle holds from offset on; name
  // is the file's, for the directory of the unnamed copy. Throws EReadError when
  // they can be neither copied nor read.
  // Requires: size <= MaxFileSize.
  TKeptBytes(int32_t handle, const std::string& name, int64_t offset, int64_t size);
  TKeptBytes(const TKeptBytes&) = delete;
  TKeptBytes& operator=(const TKeptBytes&) = delete;

  // Writes the first count of the kept bytes back into the file open on handle at
  // the offset they came from. False when that fails part-way.
  bool PutBack(int32_t handle, int64_t count) const;

 private:
  int64_t Start;  // where the kept bytes came from in the file
  int64_t Bytes;  // how many there are
  TFileHandle Copy;    // the unnamed copy; not open when they are kept in memory
  TByteBuffer Memory;  // the bytes, when they are kept in memory
};

}  // namespace iniedit
