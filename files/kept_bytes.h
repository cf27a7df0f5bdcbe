// TKeptBytes: the old bytes of a file that a save rewrites in place, from the first
// one it changes to the end, kept so that a failed save can put them back, and so
// that a run killed while it writes leaves them for the next run to put back. They
// go into a new file beside it (files/new_file.h), copied inside the kernel (a
// shared extent on file systems that have them), so that a large file rewritten
// in place costs no second copy in memory; the copy is flushed and given a hidden
// name that the file is marked with (files/leftover_mark.h) before the first byte
// is written over. Where no such file can be made or filled (a directory that
// takes no new file, a full disk), they are kept in memory instead, and where it
// cannot be named or marked (no extended attributes) it stays unnamed: a failed
// save still puts them back, but a killed run leaves what it wrote.
//
// Calling sequence: construct before the first byte is written; PutBack after a failure;
// release, which removes the copy and then the mark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/byte_buffer.h"
#include "files/new_file.h"

namespace iniedit {

class TKeptBytes {
 public:
  // Keeps the size bytes that the file open on handle holds from offset on, its
  // end; name is the file's, for the directory of the copy. Throws EReadError when
  // they can be neither copied nor read.
  // Requires: size <= MaxFileSize.
  TKeptBytes(int32_t handle, const std::string& name, int64_t offset, int64_t size);
  TKeptBytes(const TKeptBytes&) = delete;
  TKeptBytes& operator=(const TKeptBytes&) = delete;

  // Writes the first count of the kept bytes back into the file open on handle at
  // the offset they came from. False when that fails part-way.
  bool PutBack(int32_t handle, int64_t count) const;

  // Puts the bytes of a copy that a killed run left, open on copy, back into the
  // file open on handle from start on, cuts the file after them and flushes it.
  // False when that fails part-way.
  static bool PutBackLeftover(int32_t copy, int32_t handle, int64_t start);

 private:
  int64_t Start;  // where the kept bytes came from in the file
  int64_t Bytes;  // how many there are
  std::unique_ptr<TNewFile> Copy;  // null when they are kept in memory
  TByteBuffer Memory;  // the bytes, when they are kept in memory
};

}  // namespace iniedit
