// The failures of the stream layer. Each class builds its own message, so the
// text of every message is written once, here. Each also carries, beside its
// message, why the file could not be used (TReason) and the file's path where the
// thrower knew it, for a program to tell its user; the messages never show them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "iniedit/exception.h"

namespace iniedit {

// Why a file could not be opened, created, locked, read or written: the operating
// system's error number, taken where its call failed, or else a reason found
// without a failed call (a file that is no regular file, a lock another process
// holds), in words. Neither when nothing is known.
class TReason {
 public:
  TReason() = default;
  // The reason of errno value error; none for 0.
  static TReason OfError(int32_t error) { return TReason(error, {}); }
  // The reason when the file's name does not name a regular file.
  static TReason NotRegularFile() { return TReason(0, "Not a regular file"); }
  // The reason when the file, or a symbolic link to it, lies in a directory that
  // anyone may write, and may have been put there by another user.
  static TReason Untrusted() { return TReason(0, "Owned by another user in a shared directory"); }
  // The reason when the program that reads the file would refuse it: words
  // name why, and where.
  static TReason ReaderRefusal(std::string words) { return TReason(0, std::move(words)); }
  // The reason when a file meant to hold text holds a NUL byte.
  static TReason NulByte() { return TReason(0, "File holds a NUL byte"); }
  // The reason when another process keeps the file's lock: holder is that
  // process, when it could be found.
  static TReason Locked(std::optional<pid_t> holder);

  // The error number; 0 when the reason is not one.
  int32_t ErrorNumber() const { return Error; }
  // The reason in words, as the C library gives an error number's in English
  // ("Permission denied", whatever the locale); empty when none is known.
  std::string_view Text() const;

 private:
  TReason(int32_t error, std::string text) : Error(error), Words(std::move(text)) {}

  int32_t Error = 0;
  std::string Words;  // the reason when Error is 0
};

// The root of the stream failures.
class EStreamError : public Exception {
 public:
  explicit EStreamError(std::string message, std::string path = {}, TReason reason = {})
      : Exception(std::move(message)), FilePath(std::move(path)), Why(std::move(reason)) {}
  INIEDIT_FAILURE_CLASS_NAME(EStreamError)

  // The path of the file, as the caller passed it; empty when the thrower had only
  // a descriptor.
  const std::string& Path() const noexcept { return FilePath; }
  const TReason& Reason() const noexcept { return Why; }

 private:
  std::string FilePath;
  TReason Why;
};

INIEDIT_DECLARE_FAILURE_CLASS(EFilerError, EStreamError);

// Opening an existing file by path was refused. The path is shown as passed.
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(std::string_view path, TReason reason = {})
      : EStreamError(std::string("Cannot open file ").append(path), std::string(path),
                     std::move(reason)) {}
  INIEDIT_FAILURE_CLASS_NAME(EFOpenError)
};

// Creating (or truncating) a file by path was refused. The path is shown as passed.
class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(std::string_view path, TReason reason = {})
      : EStreamError(std::string("Cannot create file ").append(path), std::string(path),
                     std::move(reason)) {}
  INIEDIT_FAILURE_CLASS_NAME(EFCreateError)
};

// Another process held the file's exclusive lock for longer than the wait allows.
// The path is shown as passed.
class EFLockError : public EStreamError {
 public:
  explicit EFLockError(std::string_view path, std::optional<pid_t> holder = std::nullopt)
      : EStreamError(std::string("Cannot lock file ").append(path), std::string(path),
                     TReason::Locked(holder)) {}
  INIEDIT_FAILURE_CLASS_NAME(EFLockError)
};

// An exact read delivered fewer bytes than asked for.
class EReadError : public EFilerError {
 public:
  explicit EReadError(TReason reason = {})
      : EFilerError("Stream read error", {}, std::move(reason)) {}
  INIEDIT_FAILURE_CLASS_NAME(EReadError)

 protected:
  using EFilerError::EFilerError;
};

// An exact write stored fewer bytes than asked for.
class EWriteError : public EFilerError {
 public:
  explicit EWriteError(TReason reason = {})
      : EFilerError("Stream write error", {}, std::move(reason)) {}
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
  explicit EFRestoreError(std::string_view path, TReason reason = {})
      : EWriteError(
            std::string("Cannot restore file ").append(path).append(", which may now be damaged"),
            std::string(path), std::move(reason)) {}
  INIEDIT_FAILURE_CLASS_NAME(EFRestoreError)
};

// A stream meant to hold text held a NUL byte. Such content is binary, and a line
// cannot carry it, so it is refused whole rather than cut at the NUL.
class ENulByteError : public EReadError {
 public:
  ENulByteError() : EReadError("Stream holds a NUL byte", {}, TReason::NulByte()) {}
  INIEDIT_FAILURE_CLASS_NAME(ENulByteError)
};

// The failure of a refused resize of a stream's content.
inline EStreamError SizeRefused() { return EStreamError("Error setting stream size"); }

}  // namespace iniedit
