// Taking the file. One attempt follows the symbolic links at the end of the path,
// judging each (files/final_links.h); looks at what the name they lead to holds;
// and, for a regular file, opens it for reading and writing (for reading only when
// writing is refused, so that a read-only file still loads and takes its turn).
// Only a regular file is locked. While a run waits for the lock, the file it opened
// may be replaced or removed by the run that holds it; so once the lock is granted
// the path must still name the same device and inode, or the attempt starts over.
// All attempts share one deadline. The run that holds the lock is the only one that
// saves the file, so it removes what killed runs left beside it (files/new_file.h).
//
// A missing file is not created at the load: a run killed before its save would
// leave an empty file behind. Its save writes the whole text to a new file first,
// and links it in under the name only where nothing has the name yet, so that of
// several runs creating it at once exactly one does. The others find the file when
// they save: the text they made for no file is not the text for that one, so Save
// takes the file in turn, as any run takes it, and hands its bytes to the caller
// to make its change to (Appeared). Runs creating a file at once do not take turns
// on anything before one of them has created it: a lock on the directory would
// serve, but anyone who may read the directory could hold it and stall them.
//
// Saving. Nothing is written when the file holds the text already. Otherwise the
// text goes to a new file that is renamed over the old one (files/replacement_file.h),
// which has its own lock before it has the name, so the turn goes on through the
// rename; a run waiting on the old file finds, once it gets the lock, that the
// path names another file, and starts over on the new one. Where replacing would
// lose something (see BeginReplacement) the file is rewritten in place
// instead: the new text goes over the old bytes before the file is cut to its new
// length, so until the cut the file is never shorter than its old content, and a
// failed write can put the old bytes back: those after the bytes that the caller
// knows to be unchanged are kept just before (files/kept_bytes.h), and only those
// are written over. An edit near the end of a large file therefore writes, keeps and
// flushes a few pages rather than the whole file.
//
// The text is written in chunks as it is rendered, so a save needs memory for one
// chunk rather than for a second copy of the file. The file's bytes as loaded are
// handed to the caller, which works them into its document: this object keeps
// none, and reads what it needs of the file when it saves.
#include "files/backing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "files/file_lock.h"
#include "files/file_names.h"
#include "files/final_links.h"
#include "files/kept_bytes.h"
#include "files/new_file.h"
#include "files/replacement_file.h"
#include "files/save_signal_guard.h"
#include "files/text_sink.h"
#include "iniedit/file_stream.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
// Flags of a descriptor taken for holding, opened without blocking: the name has
// been resolved (files/final_links.h), so a symbolic link found there now was put
// there since and must not be followed; a terminal must not become the controlling
// one; and a program that forks and executes must not pass the lock on to the child.
constexpr int HoldFlags = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
// The most bytes a save writes in one request. Small enough that a chunk is still
// in the processor's cache when the kernel copies it into the file.
constexpr int64_t ChunkBytes = 256 * 1024;

// The buffer for saving a text of size bytes: one chunk, or less for a small text.
size_t ChunkCapacity(int64_t size) {
  return static_cast<size_t>(std::clamp<int64_t>(size, 1, ChunkBytes));
}

// One attempt at opening the file for holding.
struct TOpened {
  TFileHandle Handle;     // not open: nothing at the path can be held
  bool Writable = false;  // opened for reading and writing
  bool Retry = false;     // the path changed under the attempt: start over
};

// Whether the open of name that has just failed met a symbolic link put there
// after the name was resolved: the next attempt judges that link.
bool LinkPutAt(const std::string& name) {
  struct stat status;
  return errno == ELOOP && lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Opens name for reading only; a missing file is not created.
TOpened OpenForReadingOnly(const std::string& name) {
  TOpened opened;
  opened.Handle = TFileHandle(OpenWithoutBlocking(name, O_RDONLY | HoldFlags));
  opened.Retry = !opened.Handle.IsOpen() && LinkPutAt(name);
  return opened;
}

TOpened OpenForHolding(const std::string& name) {
  TOpened opened;
  opened.Handle = TFileHandle(OpenWithoutBlocking(name, O_RDWR | HoldFlags));
  if (opened.Handle.IsOpen()) {
    opened.Writable = true;
    return opened;
  }
  // Missing: nothing to hold until a save creates it.
  if (errno == ENOENT) return opened;
  if (LinkPutAt(name)) {
    opened.Retry = true;
    return opened;
  }
  opened.Handle = TFileHandle(OpenWithoutBlocking(name, O_RDONLY | HoldFlags));
  opened.Retry = !opened.Handle.IsOpen() && (errno == ENOENT || LinkPutAt(name));
  return opened;
}

// Reserves the blocks that the file grows by, keeping its size, so that a full
// disk or quota is found before anything is written; the old bytes have their
// blocks already. False only when the space is not there: a file system that
// cannot reserve is written without.
bool ReserveGrowth(int32_t handle, int64_t oldSize, int64_t newSize) {
  if (newSize <= oldSize) return true;
  if (fallocate(handle, FALLOC_FL_KEEP_SIZE, oldSize, newSize - oldSize) == 0) return true;
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

// The size bytes of the file open on handle, read from its start in one request.
// Throws EReadError when fewer arrive.
// Requires: size <= MaxFileSize.
TByteBuffer ReadFromStart(int32_t handle, int64_t size) {
  THandleStream stream(handle);
  if (stream.Seek(0, SeekOrigin::FromBeginning) != 0) throw EReadError();
  TByteBuffer bytes(static_cast<size_t>(size));
  stream.ReadExactly(bytes.Data(), static_cast<int32_t>(size));
  return bytes;
}

// Collects a text whole, for a file that is written plainly in one request.
class TStringSink final : public TTextSink {
 public:
  explicit TStringSink(int64_t size) : TTextSink(ChunkCapacity(size)) {
    Text.reserve(static_cast<size_t>(size));
  }

  std::string Text;

 protected:
  void Flush(std::string_view bytes) override { Text.append(bytes); }
};

// Writes a text into the file open on handle, from offset on, as it comes.
class TFileSink final : public TTextSink {
 public:
  TFileSink(int32_t handle, int64_t offset, int64_t size)
      : TTextSink(ChunkCapacity(size)), Handle(handle), Offset(offset) {}

  // How many bytes of the text reached the file.
  int64_t WrittenBytes() const { return Written; }

 protected:
  // Throws EWriteError when the file stores fewer bytes than given.
  void Flush(std::string_view bytes) override {
    const ssize_t stored = pwrite(Handle, bytes.data(), bytes.size(), Offset + Written);
    if (stored > 0) Written += stored;
    if (stored != static_cast<ssize_t>(bytes.size())) throw EWriteError();
  }

 private:
  int32_t Handle;
  int64_t Offset;
  int64_t Written = 0;
};

// Writes the text of size bytes that render appends into the new, empty file open
// on handle. Throws EWriteError when the file stores fewer bytes than given, or
// render gives another size.
void WriteNewFile(int32_t handle, int64_t size, const TBackingFile::TRenderText& render) {
  TFileSink text(handle, 0, size);
  render(text, 0);
  text.Finish();
  if (text.WrittenBytes() != size) throw EWriteError();
}

// Compares a text, as it comes, with the size bytes that the file open on handle
// holds from offset on, read chunk by chunk alongside. Throws EReadError when the
// file cannot be read from there.
class TComparingSink final : public TTextSink {
 public:
  TComparingSink(int32_t handle, int64_t offset, int64_t size)
      : TTextSink(ChunkCapacity(size)),
        File(handle),
        Size(size),
        Held(std::make_unique_for_overwrite<char[]>(ChunkCapacity(size))) {
    if (File.Seek(offset, SeekOrigin::FromBeginning) != offset) throw EReadError();
  }

  // Whether the text so far, once finished, is exactly the held bytes. (Flush
  // throws EReadError when they cannot be read.)
  bool Same() const { return Differs == false && Compared == Size; }

 protected:
  void Flush(std::string_view bytes) override {
    while (!Differs && !bytes.empty()) {
      const size_t part = std::min(bytes.size(), ChunkCapacity(Size));
      if (static_cast<int64_t>(part) > Size - Compared) {
        Differs = true;
        return;
      }
      File.ReadExactly(Held.get(), static_cast<int32_t>(part));
      Differs = std::memcmp(bytes.data(), Held.get(), part) != 0;
      Compared += static_cast<int64_t>(part);
      bytes.remove_prefix(part);
    }
  }

 private:
  THandleStream File;  // at the next byte to compare
  int64_t Size;
  std::unique_ptr<char[]> Held;  // the file's bytes of one chunk
  int64_t Compared = 0;          // bytes found equal
  bool Differs = false;
};

}  // namespace

TBackingFile::TBackingFile(std::string path, std::chrono::milliseconds lockWait, TAccess access)
    : Path(std::move(path)), LockWait(lockWait), Access(access) {
  Take();
  // Where the take held nothing, the path is looked at once more: a regular file
  // there came after the take looked (another run created it) and is taken in
  // turn too, since read plainly it would be read without its lock; anything else
  // is read plainly; and where nothing is, the content is none, even should another
  // run create the file right after (the save finds it).
  struct stat there;
  const bool something = !Found && stat(Path.c_str(), &there) == 0;
  if (something && S_ISREG(there.st_mode)) Take();
  if (something && !Found) {
    Content = TByteBuffer(ReadRestOfStream(*OpenForReading(Path)));
    Found = true;
  }
}

void TBackingFile::Take() {
  const auto deadline = std::chrono::steady_clock::now() + LockWait;
  while (!TryTake(deadline)) {
    if (std::chrono::steady_clock::now() >= deadline) throw EFLockError(Path);
  }
}

// One attempt; false when it must start over. Holds nothing when the path names
// nothing that can be held.
bool TBackingFile::TryTake(std::chrono::steady_clock::time_point deadline) {
  const std::optional<std::string> name = FollowFinalLinks(Path);
  // A name that ends in "/" names a directory or nothing: no file can be made there.
  if (!name || (Access == TAccess::Edit && name->ends_with('/'))) throw EFOpenError(Path);
  HeldName = *name;
  // What is there is decided before anything is opened: opening a FIFO would
  // complete the open of a writer waiting on it, and closing it again would leave
  // that writer without a reader.
  struct stat found;
  if (stat(name->c_str(), &found) == 0 && !S_ISREG(found.st_mode)) {
    if (S_ISDIR(found.st_mode)) throw EFOpenError(Path);
    return true;
  }
  TOpened opened = Access == TAccess::Read ? OpenForReadingOnly(*name) : OpenForHolding(*name);
  if (opened.Retry) return false;
  struct stat opening;
  if (!opened.Handle.IsOpen() || fstat(opened.Handle.Get(), &opening) != 0 ||
      !S_ISREG(opening.st_mode)) {
    return true;
  }
  // Where the file system cannot lock at all (Unsupported), the run goes on
  // without the lock.
  const TLockOutcome lock = LockFile(
      opened.Handle.Get(), Access == TAccess::Read ? TLockKind::Shared : TLockKind::Exclusive,
      deadline);
  if (lock == TLockOutcome::TimedOut) throw EFLockError(Path);
  struct stat named;
  if (stat(Path.c_str(), &named) != 0 || !SameFile(named, opening)) return false;
  if (named.st_size > MaxFileSize) throw EFOpenError(Path);
  Content = ReadFromStart(opened.Handle.Get(), named.st_size);
  Found = true;
  LoadedIntact = fstat(opened.Handle.Get(), &Loaded) == 0;
  // Loaded for reading only: closing the descriptor lets go of the shared lock.
  if (Access == TAccess::Read) return true;

  Handle = std::move(opened.Handle);
  Writable = opened.Writable;
  if (lock == TLockOutcome::Locked) TNewFile::RemoveLeftovers(*name);
  return true;
}

TByteBuffer TBackingFile::TakeContent() { return std::exchange(Content, TByteBuffer()); }

TBackingFile::TSaveOutcome TBackingFile::Save(int64_t size, int64_t unchanged,
                                              const TRenderText& render) {
  if (Access == TAccess::Read) throw EFCreateError(Path);
  if (size > MaxFileSize) throw EWriteError();
  // A program that ignores the lock may have put another file at the path, or
  // removed it: the text goes to whatever the path names now, taken in turn.
  if (Handle.IsOpen() && !StillNamed()) Handle.Close();
  if (!Handle.IsOpen()) {
    const bool madeForNothing = !Found;
    Take();
    if (!Handle.IsOpen()) {
      struct stat there;
      const bool something = stat(Path.c_str(), &there) == 0;
      if (something && !S_ISREG(there.st_mode)) return SavePlainly(size, render);
      // Nothing at the path, and nothing to write: there is nothing to create.
      if (!something && size == 0) return TSaveOutcome::Unchanged;
      if (!something && Create(size, render)) return TSaveOutcome::Written;
      // A regular file is there now, put there by another run since the take
      // looked, or created by one first; or it cannot be opened.
      Take();
      if (!Handle.IsOpen()) throw EFCreateError(Path);
    }
    // Its bytes are handed over as loaded: the caller's change is to be made to them.
    if (madeForNothing) return TSaveOutcome::Appeared;
    // What it holds now is not what the caller loaded.
    Content = TByteBuffer();
    LoadedIntact = false;
  }
  struct stat status;
  if (fstat(Handle.Get(), &status) != 0 || status.st_size > MaxFileSize) throw EReadError();
  const int64_t oldSize = status.st_size;
  // What the caller knows of the file is what it loaded: it holds only while the
  // file is that one, not written since by this object or by anyone else (as far
  // as its size and times tell).
  LoadedIntact = LoadedIntact && SameState(status, Loaded);
  if (!LoadedIntact) unchanged = 0;
  unchanged = std::clamp<int64_t>(unchanged, 0, std::min(size, oldSize));
  if (size == oldSize && HoldsAlready(oldSize, unchanged, render)) {
    return TSaveOutcome::Unchanged;
  }
  if (!Writable) throw EFCreateError(Path);
  const TSaveSignalGuard signals;
  TFileHandle replacing = SaveByReplacing(size, render);
  if (!replacing.IsOpen()) SaveInPlace(size, unchanged, oldSize, render);
  LoadedIntact = false;
  // Letting go of the old file lets a run waiting for it go on, to find the new one.
  if (replacing.IsOpen()) Handle = std::move(replacing);
  return TSaveOutcome::Written;
}

bool TBackingFile::HoldsAlready(int64_t oldSize, int64_t unchanged,
                                const TRenderText& render) const {
  TComparingSink text(Handle.Get(), unchanged, oldSize - unchanged);
  render(text, unchanged);
  text.Finish();
  return text.Same();
}

TFileHandle TBackingFile::SaveByReplacing(int64_t size, const TRenderText& render) {
  const std::unique_ptr<TNewFile> replacement = BeginReplacement(HeldName, Handle.Get());
  if (!replacement) return {};
  WriteNewFile(replacement->Handle(), size, render);
  if (!replacement->Replace()) return {};
  return replacement->TakeHandle();
}

void TBackingFile::SaveInPlace(int64_t size, int64_t unchanged, int64_t oldSize,
                               const TRenderText& render) {
  TFileSink text(Handle.Get(), unchanged, size - unchanged);
  std::optional<TKeptBytes> old;
  bool cut = false;
  try {
    // The space comes first, so that keeping the old bytes in a copy beside the
    // file never takes what the file needs to grow.
    if (!ReserveGrowth(Handle.Get(), oldSize, size)) throw EWriteError();
    old.emplace(Handle.Get(), HeldName, unchanged, oldSize - unchanged);
    render(text, unchanged);
    text.Finish();
    if (text.WrittenBytes() != size - unchanged) throw EWriteError();
    cut = true;
    // Flushed before the lock is let go: an input/output error that the disk
    // reports only now is still a failed save, and the old bytes go back.
    if (ftruncate(Handle.Get(), size) != 0 || fdatasync(Handle.Get()) != 0) throw EWriteError();
  } catch (...) {
    // Not a guard's work: when the old bytes cannot be put back, the failure to
    // report is another one, EFRestoreError, which no destructor may throw.
    PutBack(old ? &*old : nullptr, oldSize, cut ? oldSize : text.WrittenBytes());
    // Its old bytes are back, so a file that was as loaded is so again, with
    // other times.
    if (LoadedIntact) LoadedIntact = fstat(Handle.Get(), &Loaded) == 0;
    throw;
  }
}

bool TBackingFile::Create(int64_t size, const TRenderText& render) {
  const TSaveSignalGuard signals;
  const std::unique_ptr<TNewFile> file =
      TNewFile::Make(HeldName, static_cast<mode_t>(NewFileRights));
  if (!file) throw EFCreateError(Path);
  WriteNewFile(file->Handle(), size, render);
  switch (file->Link()) {
    case TNewFile::TLinked::Linked:
      break;
    case TNewFile::TLinked::Taken:
      return false;
    case TNewFile::TLinked::Refused:
      throw EFCreateError(Path);
  }
  Handle = file->TakeHandle();
  Writable = true;
  Found = true;
  LoadedIntact = false;
  TNewFile::RemoveLeftovers(HeldName);
  return true;
}

TBackingFile::TSaveOutcome TBackingFile::SavePlainly(int64_t size, const TRenderText& render) {
  TStringSink text(size);
  render(text, 0);
  text.Finish();
  if (static_cast<int64_t>(text.Text.size()) != size) throw EWriteError();
  CreateForWriting(Path)->WriteExactly(text.Text.data(), static_cast<int32_t>(size));
  Found = true;
  return TSaveOutcome::Written;
}

// The same file, of the same size, not written to or changed since: identity,
// size, and modification and change times to the nanosecond.
bool TBackingFile::SameState(const struct stat& now, const struct stat& then) {
  return SameFile(now, then) && now.st_size == then.st_size &&
         now.st_mtim.tv_sec == then.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == then.st_mtim.tv_nsec &&
         now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
}

// Puts the first changed bytes of the old ones back, and the old length, which
// also frees blocks reserved beyond it, and flushes them to the disk. When any of
// that fails after bytes were changed, the file holds neither text for sure; with
// none changed it is whole (on a full copy-on-write file system even a cut to
// the same length can fail).
void TBackingFile::PutBack(const TKeptBytes* old, int64_t oldSize, int64_t changed) {
  const bool restored = (changed == 0 || old->PutBack(Handle.Get(), changed)) &&
                        ftruncate(Handle.Get(), oldSize) == 0 && fdatasync(Handle.Get()) == 0;
  if (!restored && changed > 0) throw EFRestoreError(Path);
}

bool TBackingFile::StillNamed() const {
  struct stat named;
  struct stat held;
  return stat(Path.c_str(), &named) == 0 && fstat(Handle.Get(), &held) == 0 &&
         SameFile(named, held);
}

}  // namespace iniedit
