#include "iniedit/file_stream.h"

#include "files/file_functions.h"
#include "files/interrupt_check.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

uint32_t NewFileRights = 0666;

namespace {
int32_t OpenOrCreate(const std::string& path, uint16_t openMode, uint32_t rights) {
  if (openMode == CreateMode) return FileHandleCreate(path, rights);
  return FileHandleOpen(path, openMode);
}
}  // namespace

TFileStream::TFileStream(const std::string& path, uint16_t openMode, uint32_t rights)
    : THandleStream(OpenOrCreate(path, openMode, rights)) {
  if (Handle >= 0) return;
  // An open that a signal interrupted (one waiting for another program to give up
  // its lease on the file) ends as the signal's failure.
  CheckInterruptedCall();
  if (openMode == CreateMode) throw EFCreateError(path);
  throw EFOpenError(path);
}

TFileStream::~TFileStream() {
  if (Handle >= 0) FileHandleClose(Handle);
}

std::unique_ptr<TFileStream> OpenForReading(const std::string& path) {
  return std::make_unique<TFileStream>(path, ReadDenyWriteMode);
}

std::unique_ptr<TFileStream> CreateForWriting(const std::string& path) {
  return std::make_unique<TFileStream>(path, CreateMode);
}

}  // namespace iniedit
