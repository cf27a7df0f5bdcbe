// The failures of the stream layer. Each class builds its own message, so the
// text of every message is written once, here.
#pragma once

#include <string>
#include <string_view>

#include "iniedit/exception.h"

namespace iniedit {

INIEDIT_DECLARE_FAILURE_CLASS(EStreamError, Exception);
INIEDIT_DECLARE_FAILURE_CLASS(EFilerError, EStreamError);

// Opening an existing file by path was refused. The path is shown as passed.
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(std::string_view path)
      : EStreamError(std::string("Cannot open file ").append(path)) {}
  INIEDIT_FAILURE_CLASS_NAME(EFOpenError)
};

// Creating (or truncating) a file by path was refused. The path is shown as passed.
class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(std::string_view path)
      : EStreamError(std::string("Cannot create file ").append(path)) {}
  INIEDIT_FAILURE_CLASS_NAME(EFCreateError)
};

// Another process held the file's exclusive lock for longer than the wait allows.
// The path is shown as passed.
class EFLockError : public EStreamError {
 public:
  explicit EFLockError(std::string_view path)
      : EStreamError(std::string("Cannot lock file ").append(path)) {}
  INIEDIT_FAILURE_CLASS_NAME(EFLockError)
};

// An exact read delivered fewer bytes than asked for.
class EReadError : public EFilerError {
 public:
  EReadError() : EFilerError("Stream read error") {}
  INIEDIT_FAILURE_CLASS_NAME(EReadError)

 protected:
  using EFilerError::EFilerError;
};

// An exact write stored fewer bytes than asked for.
class EWriteError : public EFilerError {
 public:
  EWriteError() : EFilerError("Stream write error") {}
  INIEDIT_FAILURE_CLASS_NAME(EWriteError)

 protected:
  using EFilerError::EFilerError;
};

// A save that failed half-way in place could not put the old bytes back either:
// the file may hold part of the new text. A write failure like any other to those
// who catch EWriteError, but with its own message, since the file is not as it
// was. The path is shown as passed.
class EFRestoreError : public EWriteError {
 public:
  explicit EFRestoreError(std::string_view path)
      : EWriteError(
            std::string("Cannot restore file ").append(path).append(", which may now be damaged")) {
  }
  INIEDIT_FAILURE_CLASS_NAME(EFRestoreError)
};

// A stream meant to hold text held a NUL byte. Such content is binary, and a line
// cannot carry it, so it is refused whole rather than cut at the NUL.
class ENulByteError : public EReadError {
 public:
  ENulByteError() : EReadError("Stream holds a NUL byte") {}
  INIEDIT_FAILURE_CLASS_NAME(ENulByteError)
};

// The failure of a refused resize of a stream's content.
inline EStreamError SizeRefused() { return EStreamError("Error setting stream size"); }

}  // namespace iniedit
