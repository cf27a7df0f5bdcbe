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

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "files/file_lock.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
constexpr std::string_view RandomLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t RandomPartSize = 10;
// How many fresh names a save tries: a name is taken only where someone guessed
// 59 random bits, so a few failures in a row mean that something else is wrong.
constexpr int NameTries = 8;
constexpr std::string_view Prefix = ".";
constexpr std::string_view Suffix = ".iniedit-";
// The most bytes of a name that a hidden name shows whole.
constexpr size_t NameRoom = NAME_MAX - Prefix.size() - Suffix.size() - RandomPartSize;
// A longer one shows its first bytes, then "~" and these many hexadecimal digits
// of a hash of the whole name, so that two long names that start alike still have
// hidden names of their own.
constexpr size_t HashDigits = 8;

// Whether a refused rename or link means that the new file cannot take the name
// here at all (another file system, a file mounted there, a directory or a file
// that forbids it), as against a failure of the moment.
bool CannotHere(int error) {
  return error == EXDEV || error == EBUSY || error == EPERM || error == EACCES;
}

// The part of base that its hidden names show: base itself, or for a long one
// its first bytes, cut where no UTF-8 character is split, and the hash (32-bit
// FNV-1a).
std::string VisiblePart(const std::string& base) {
  if (base.size() <= NameRoom) return base;
  size_t cut = NameRoom - 1 - HashDigits;
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  uint32_t hash = 2166136261u;
  for (const char byte : base) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  char digits[HashDigits + 1];
  snprintf(digits, sizeof digits, "%08x", hash);
  return base.substr(0, cut).append("~").append(digits);
}

// What every hidden name beside base starts with: ".NAME.iniedit-".
std::string HiddenStart(const std::string& base) {
  return std::string(Prefix).append(VisiblePart(base)).append(Suffix);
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
}  // namespace

bool NoSpace(int error) { return error == ENOSPC || error == EDQUOT; }

std::unique_ptr<TNewFile> TNewFile::Make(TPlace name, mode_t mode, TMarking marking) {
  if (!name.Directory.IsOpen()) return nullptr;
  TFileHandle file(openat(name.Directory.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  const int error = errno;
  std::unique_ptr<TNewFile> made(new TNewFile(std::move(name), {}, std::move(file), marking));
  // No unnamed files here: a fresh hidden name it is.
  const auto create = [&](const std::string& hidden) {
    made->File = TFileHandle(openat(made->Place.Directory.Get(), hidden.c_str(),
                                    O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode));
    return made->File.IsOpen();
  };
  if (!made->File.IsOpen() && (NoSpace(error) || !made->GiveHiddenName(create))) {
    const int refusal = NoSpace(error) ? error : errno;
    made.reset();
    errno = refusal;
    return nullptr;
  }
  // Nobody else can hold the lock of a file this new; where there is no lock at
  // all, the save goes on without it, as it does with the file that it saves.
  if (LockFile(made->Handle(), TLockKind::Exclusive, std::chrono::steady_clock::now()) ==
      TLockOutcome::TimedOut) {
    return nullptr;
  }
  return made;
}

TNewFile::TNewFile(TPlace place, std::string hiddenName, TFileHandle file, TMarking marking)
    : Place(std::move(place)),
      HiddenName(std::move(hiddenName)),
      File(std::move(file)),
      Marking(marking) {}

TNewFile::~TNewFile() {
  if (!HiddenName.empty()) unlinkat(Place.Directory.Get(), HiddenName.c_str(), 0);
  if (Marked) ClearLeftoverMark(Marking.File);
}

bool TNewFile::Replace() {
  if (fdatasync(File.Get()) != 0) throw EWriteError(TReason::OfError(errno));
  if (HiddenName.empty() && !NameHidden()) return false;
  if (renameat(Place.Directory.Get(), HiddenName.c_str(), Place.Directory.Get(),
               Place.Base.c_str()) != 0) {
    if (CannotHere(errno)) return false;
    throw EWriteError(TReason::OfError(errno));
  }
  HiddenName.clear();
  // The mark went with the file replaced.
  Marked = false;
  if (!SyncDirectory(Place, File.Get())) throw EWriteError(TReason::OfError(errno));
  return true;
}

TNewFile::TLinked TNewFile::Link() {
  if (fdatasync(File.Get()) != 0) throw EWriteError(TReason::OfError(errno));
  const int directory = Place.Directory.Get();
  const char* base = Place.Base.c_str();
  int linked;
  if (HiddenName.empty()) {
    linked = LinkAs(Place.Base) ? 0 : -1;
  } else {
    linked = renameat2(directory, HiddenName.c_str(), directory, base, RENAME_NOREPLACE);
    if (linked != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // The file system cannot rename without replacing (NFS): a second link, then
      // the hidden name goes. A run killed in between leaves the hidden name as a
      // second link of the file.
      linked = linkat(directory, HiddenName.c_str(), directory, base, 0);
      if (linked == 0) unlinkat(directory, HiddenName.c_str(), 0);
    }
  }
  if (linked != 0) {
    const int error = errno;
    // Taken by another run.
    struct stat there;
    if (error == EEXIST || fstatat(directory, base, &there, AT_SYMLINK_NOFOLLOW) == 0) {
      return TLinked::Taken;
    }
    if (NoSpace(error)) throw EWriteError(TReason::OfError(error));
    // Why, for the caller's report.
    errno = error;
    return TLinked::Refused;
  }
  HiddenName.clear();
  if (!SyncDirectory(Place, File.Get())) throw EWriteError(TReason::OfError(errno));
  return TLinked::Linked;
}

// The name comes before the flushes, which then take the file's data and its name
// to the disk together: where the file system journals (ext4), the flush of the
// file commits the name and the mark with it, and the directory's has nothing
// left to do. Nothing relies on the copy before both have returned.
bool TNewFile::Keep() {
  // A name in an append-only directory could never be removed again.
  if (AppendOnlyDirectory(Place)) return false;
  if (HiddenName.empty() &&
      !GiveHiddenName([this](const std::string& name) { return LinkAs(name); })) {
    return false;
  }
  return Marked && fdatasync(File.Get()) == 0 && SyncDirectory(Place, File.Get());
}

bool TNewFile::IsHiddenNameOf(std::string_view entry, const std::string& base) {
  const std::string start = HiddenStart(base);
  return entry.size() == start.size() + RandomPartSize && entry.starts_with(start) &&
         std::all_of(
             entry.begin() + static_cast<ptrdiff_t>(start.size()), entry.end(),
             [](char letter) { return RandomLetters.find(letter) != std::string_view::npos; });
}

bool TNewFile::NameHidden() {
  if (GiveHiddenName([this](const std::string& name) { return LinkAs(name); })) return true;
  // Without /proc (ENOENT) an unnamed file can get no name at all.
  if (CannotHere(errno) || errno == ENOENT) return false;
  throw EWriteError(TReason::OfError(errno));
}

bool TNewFile::GiveHiddenName(const std::function<bool(const std::string&)>& give) {
  const std::string start = HiddenStart(Place.Base);
  for (int tries = 0; tries < NameTries; ++tries) {
    std::string name = FreshName(start);
    if (Marking.File >= 0) {
      Marked = SetLeftoverMark(Marking.File, {Marking.Kind, name, Marking.Start});
      if (!Marked && Marking.Kind == TLeftoverMark::TKind::KeptBytes) return false;
    }
    if (give(name)) {
      HiddenName = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TNewFile::LinkAs(const std::string& name) const {
  const std::string self = "/proc/self/fd/" + std::to_string(File.Get());
  return linkat(AT_FDCWD, self.c_str(), Place.Directory.Get(), name.c_str(), AT_SYMLINK_FOLLOW) ==
         0;
}

}  // namespace iniedit
