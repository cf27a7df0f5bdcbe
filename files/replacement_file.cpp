// The hidden name is fixed for each file rather than unique: only the run that
// holds the file's lock makes a new file for it, so no one else uses the name at
// the same time, and a file left under it by a run that was killed between
// linking its new file in and renaming it (or, without O_TMPFILE, while writing
// it) is removed by the next save instead of piling up.
//
// An unnamed file is given its name through /proc/self/fd, which works for any
// caller; linkat(2) with AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
#include "files/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "files/file_attributes.h"
#include "files/file_lock.h"
#include "files/file_names.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
constexpr std::string_view HiddenPrefix = ".";
constexpr std::string_view HiddenSuffix = ".iniedit-new";
// Only the owner may touch the new file until it has the old file's attributes.
constexpr mode_t NewFileMode = 0600;

// The hidden name beside name; empty when it would be too long for a name.
std::string HiddenNameOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (name.size() - start + HiddenPrefix.size() + HiddenSuffix.size() > NAME_MAX) return {};
  return name.substr(0, start)
      .append(HiddenPrefix)
      .append(name, start, std::string::npos)
      .append(HiddenSuffix);
}

// Whether a refusal means that the file system is full, or the caller's quota
// used up. Then the save fails rather than going in place: rewriting a file in
// place needs new space too where the file system copies on write, and there a
// failed rewrite could not even be put back.
bool NoSpace(int error) { return error == ENOSPC || error == EDQUOT; }

// Whether name is the regular file open on held, with no other hard link.
bool ReplaceableFile(const std::string& name, int32_t held) {
  struct stat named;
  struct stat open;
  return lstat(name.c_str(), &named) == 0 && fstat(held, &open) == 0 && SameFile(named, open) &&
         S_ISREG(open.st_mode) && open.st_nlink == 1;
}
}  // namespace

std::unique_ptr<TReplacementFile> TReplacementFile::Begin(const std::string& name, int32_t held) {
  std::string hiddenName = HiddenNameOf(name);
  if (hiddenName.empty() || !ReplaceableFile(name, held)) return nullptr;
  TFileHandle newFile(open(DirectoryOf(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, NewFileMode));
  const bool named = !newFile.IsOpen() && !NoSpace(errno);
  if (named) {
    // No unnamed files here: the hidden name it is, cleared of a leftover first.
    unlink(hiddenName.c_str());
    newFile =
        TFileHandle(open(hiddenName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, NewFileMode));
  }
  if (!newFile.IsOpen()) {
    if (NoSpace(errno)) throw EWriteError();
    return nullptr;
  }
  std::unique_ptr<TReplacementFile> replacement(
      new TReplacementFile(name, std::move(hiddenName), std::move(newFile), named));
  // Nobody else can hold the new file's lock yet; where there is no lock at all,
  // the save goes on without it, as it did with the old file.
  const int32_t handle = replacement->Handle();
  if (LockFile(handle, TLockKind::Exclusive, std::chrono::steady_clock::now()) ==
          TLockOutcome::TimedOut ||
      !CarryOverAttributes(held, handle)) {
    return nullptr;
  }
  return replacement;
}

TReplacementFile::TReplacementFile(std::string name, std::string hiddenName, TFileHandle newFile,
                                   bool named)
    : Name(std::move(name)),
      HiddenName(std::move(hiddenName)),
      NewFile(std::move(newFile)),
      Named(named) {}

TReplacementFile::~TReplacementFile() {
  if (Named) unlink(HiddenName.c_str());
}

bool TReplacementFile::Replace() {
  if (fdatasync(NewFile.Get()) != 0) throw EWriteError();
  if (!Named && !LinkIn()) return false;
  if (rename(HiddenName.c_str(), Name.c_str()) != 0) return false;
  Named = false;
  return true;
}

// Gives the unnamed new file the hidden name, right before the rename, so that it
// has a name for as short a time as possible.
bool TReplacementFile::LinkIn() {
  const std::string self = "/proc/self/fd/" + std::to_string(NewFile.Get());
  unlink(HiddenName.c_str());
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, HiddenName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return false;
  }
  Named = true;
  return true;
}

}  // namespace iniedit
