// Hidden names are made fresh for each file rather than fixed: a fixed name can be
// taken in advance by anyone who may write the directory, with a directory or a
// file of their own, and then blocks or redirects the save. A random part makes the
// name unknown in advance, and the exclusive create (of a named file) or linkat(2),
// which never replaces (for an unnamed one), makes sure the name is the maker's own;
// a name found taken is tried again with new random letters.
//
// An unnamed file is given a name through /proc/self/fd, which works for any
// caller; linkat(2) with AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
//
// Flushing: the file's data before it takes the name, so that the name never
// stands for bytes still in memory; the directory after, so that the name itself is
// on the disk: until then a power cut can bring back the old file under the name
// (or no file, for a created one), although the rename or link has returned.
#include "files/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "files/file_lock.h"
#include "files/file_names.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
constexpr std::string_view RandomLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t RandomPartSize = 10;
// How many fresh names a save tries: a name is taken only where someone guessed
// 59 random bits, so a few failures in a row mean that something else is wrong.
constexpr int NameTries = 8;

// Whether a refusal means that the file system is full, or the caller's quota
// used up.
bool NoSpace(int error) { return error == ENOSPC || error == EDQUOT; }

// Whether a refused rename or link means that the new file cannot take the name
// here at all (another file system, a file mounted there, a directory or a file
// that forbids it), as against a failure of the moment.
bool CannotHere(int error) {
  return error == EXDEV || error == EBUSY || error == EPERM || error == EACCES;
}

// Where the name of the object at name starts.
size_t BaseStart(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// What every hidden name beside name starts with, directory included:
// ".NAME.iniedit-". Empty when a hidden name would be too long for a name.
std::string HiddenStart(const std::string& name) {
  const size_t start = BaseStart(name);
  constexpr std::string_view Prefix = ".";
  constexpr std::string_view Suffix = ".iniedit-";
  if (name.size() - start + Prefix.size() + Suffix.size() + RandomPartSize > NAME_MAX) return {};
  return name.substr(0, start).append(Prefix).append(name, start).append(Suffix);
}

// A hidden name that starts with start and ends with fresh random letters.
std::string FreshName(const std::string& start) {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
    // The kernel has no random bytes yet, early in the boot: the clock to the
    // nanosecond and the process are not known in advance either.
    bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<uint64_t>(getpid()) << 40);
  }
  std::string name = start;
  for (size_t i = 0; i < RandomPartSize; ++i) {
    name.push_back(RandomLetters[bits % RandomLetters.size()]);
    bits /= RandomLetters.size();
  }
  return name;
}

// Whether entry, a name in the directory, is one of the hidden names whose part
// before the random letters is prefix.
bool IsHiddenName(std::string_view entry, std::string_view prefix) {
  return entry.size() == prefix.size() + RandomPartSize && entry.starts_with(prefix) &&
         std::all_of(entry.begin() + static_cast<ptrdiff_t>(prefix.size()), entry.end(),
                     [](char letter) { return RandomLetters.find(letter) != std::string_view::npos; });
}

// Whether the regular file at entry of the directory open on directory, of status
// found, is no run's any more: its lock is free.
bool Abandoned(int directory, const char* entry, const struct stat& found) {
  const TFileHandle file(
      openat(directory, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  return file.IsOpen() && fstat(file.Get(), &opened) == 0 && SameFile(opened, found) &&
         flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
}

// Flushes the directory of name to the disk, so that the name is there after a
// power cut. A directory that the caller may write but not read cannot be opened
// to be flushed: then the whole file system that holds the file open on file is.
// False when that fails; a file system that cannot flush a directory (EINVAL) has
// nothing to flush.
bool SyncDirectoryOf(const std::string& name, int32_t file) {
  const TFileHandle directory(OpenDirectoryOf(name));
  if (!directory.IsOpen()) return syncfs(file) == 0;
  return fsync(directory.Get()) == 0 || errno == EINVAL;
}
}  // namespace

std::unique_ptr<TNewFile> TNewFile::Make(const std::string& name, mode_t mode) {
  TFileHandle file(open(DirectoryOf(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  std::string hiddenName;
  if (!file.IsOpen() && !NoSpace(errno)) {
    // No unnamed files here: a fresh hidden name it is.
    const std::string start = HiddenStart(name);
    if (start.empty()) errno = ENAMETOOLONG;
    for (int tries = 0; tries < NameTries && !start.empty(); ++tries) {
      hiddenName = FreshName(start);
      file = TFileHandle(open(hiddenName.c_str(),
                              O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode));
      if (file.IsOpen() || errno != EEXIST) break;
    }
  }
  if (!file.IsOpen()) {
    if (NoSpace(errno)) throw EWriteError(TReason::OfError(errno));
    return nullptr;
  }
  std::unique_ptr<TNewFile> made(new TNewFile(name, std::move(hiddenName), std::move(file)));
  // Nobody else can hold the lock of a file this new; where there is no lock at
  // all, the save goes on without it, as it does with the file that it saves.
  if (LockFile(made->Handle(), TLockKind::Exclusive, std::chrono::steady_clock::now()) ==
      TLockOutcome::TimedOut) {
    return nullptr;
  }
  return made;
}

TNewFile::TNewFile(std::string name, std::string hiddenName, TFileHandle file)
    : Name(std::move(name)), HiddenName(std::move(hiddenName)), File(std::move(file)) {}

TNewFile::~TNewFile() {
  if (!HiddenName.empty()) unlink(HiddenName.c_str());
}

bool TNewFile::Replace() {
  if (fdatasync(File.Get()) != 0) throw EWriteError(TReason::OfError(errno));
  if (HiddenName.empty() && !NameHidden()) return false;
  if (rename(HiddenName.c_str(), Name.c_str()) != 0) {
    if (CannotHere(errno)) return false;
    throw EWriteError(TReason::OfError(errno));
  }
  HiddenName.clear();
  if (!SyncDirectoryOf(Name, File.Get())) throw EWriteError(TReason::OfError(errno));
  return true;
}

TNewFile::TLinked TNewFile::Link() {
  if (fdatasync(File.Get()) != 0) throw EWriteError(TReason::OfError(errno));
  int linked;
  if (HiddenName.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(File.Get());
    linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW);
  } else {
    linked = renameat2(AT_FDCWD, HiddenName.c_str(), AT_FDCWD, Name.c_str(), RENAME_NOREPLACE);
    if (linked != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // The file system cannot rename without replacing (NFS): a second link, then
      // the hidden name goes. A run killed in between leaves the hidden name as a
      // second link of the file, which RemoveLeftovers knows.
      linked = link(HiddenName.c_str(), Name.c_str());
      if (linked == 0) unlink(HiddenName.c_str());
    }
  }
  if (linked != 0) {
    const int error = errno;
    // Taken by another run; also when that run, holding the file, removed this
    // hidden file as a leftover before this run had locked it.
    struct stat there;
    if (error == EEXIST || lstat(Name.c_str(), &there) == 0) return TLinked::Taken;
    if (NoSpace(error)) throw EWriteError(TReason::OfError(error));
    // Why, for the caller's report.
    errno = error;
    return TLinked::Refused;
  }
  HiddenName.clear();
  if (!SyncDirectoryOf(Name, File.Get())) throw EWriteError(TReason::OfError(errno));
  return TLinked::Linked;
}

bool TNewFile::NameHidden() {
  const std::string self = "/proc/self/fd/" + std::to_string(File.Get());
  const std::string start = HiddenStart(Name);
  if (start.empty()) return false;
  for (int tries = 0; tries < NameTries; ++tries) {
    std::string hiddenName = FreshName(start);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hiddenName.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      HiddenName = std::move(hiddenName);
      return true;
    }
    if (errno != EEXIST) break;
  }
  // Without /proc (ENOENT) an unnamed file can get no name at all.
  if (CannotHere(errno) || errno == ENOENT) return false;
  throw EWriteError(TReason::OfError(errno));
}

void TNewFile::RemoveLeftovers(const std::string& name) {
  const std::string start = HiddenStart(name);
  if (start.empty()) return;
  const std::string_view prefix = std::string_view(start).substr(BaseStart(start));
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(DirectoryOf(name).c_str()),
                                                      closedir);
  if (!directory) return;
  struct stat file;
  const bool fileThere = stat(name.c_str(), &file) == 0;
  while (const dirent* entry = readdir(directory.get())) {
    struct stat found;
    if (!IsHiddenName(entry->d_name, prefix) ||
        fstatat(dirfd(directory.get()), entry->d_name, &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(found.st_mode) || found.st_uid != geteuid()) {
      continue;
    }
    // A second name of the file itself has the lock that the caller holds.
    if ((fileThere && SameFile(found, file)) ||
        Abandoned(dirfd(directory.get()), entry->d_name, found)) {
      unlinkat(dirfd(directory.get()), entry->d_name, 0);
    }
  }
}

}  // namespace iniedit
