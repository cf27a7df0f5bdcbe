// TFileStream: a handle stream that opens or creates a file by path and owns the
// descriptor. OpenForReading and CreateForWriting are the two ways the line list
// uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "iniedit/stream.h"

namespace iniedit {

// Permission bits for files created by name, before the umask: 0666.
extern uint32_t NewFileRights;

// OpenMode words. CreateMode selects creation; any other value opens an existing
// file, bits 0-1 giving the access.
constexpr uint16_t ReadDenyWriteMode = 0x0020;
constexpr uint16_t CreateMode = 0xFFFF;

class TFileStream : public THandleStream {
 public:
  // Opens (or, with CreateMode, creates or truncates) the file at path.
  // Throws EFOpenError or EFCreateError, with the path as passed; nothing stays
  // open then.
  TFileStream(const std::string& path, uint16_t openMode, uint32_t rights = NewFileRights);
  // Closes the descriptor; a close failure is ignored, as nothing could be done
  // about it here.
  ~TFileStream() override;
};

// A stream reading the existing file at path. Throws EFOpenError.
std::unique_ptr<TFileStream> OpenForReading(const std::string& path);
// A stream over the file at path, created or cut to length 0. Throws EFCreateError.
std::unique_ptr<TFileStream> CreateForWriting(const std::string& path);

}  // namespace iniedit
