// Taking the file. One attempt follows the symbolic links at the end of the path,
// judging each (files/final_links.h); looks at what the name they lead to holds;
// and, for a regular file, opens it for reading and writing (for reading only when
// writing is refused, so that a read-only file still loads and takes its turn).
// Only a regular file is locked. While a run waits for the lock, the file it opened
// may be replaced or removed by the run that holds it; so once the lock is granted
// the path must still name the same device and inode, or the attempt starts over.
// All attempts share one deadline. The run that holds the lock is the only one that
// saves the file, so it settles what a killed save of it left, which the file's
// mark names (files/leftover_mark.h), before it reads the file.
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
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "files/comparing_sink.h"
#include "files/file_lock.h"
#include "files/file_names.h"
#include "files/final_links.h"
#include "files/interrupt_check.h"
#include "files/kept_bytes.h"
#include "files/leftover_mark.h"
#include "files/lock_holder.h"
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
  int32_t Refused = 0;    // the errno of the open refused last: for writing, or for
                          // reading too when Handle is not open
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
  opened.Refused = opened.Handle.IsOpen() ? 0 : errno;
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
  opened.Refused = errno;
  // Missing: nothing to hold until a save creates it.
  if (errno == ENOENT) return opened;
  if (LinkPutAt(name)) {
    opened.Retry = true;
    return opened;
  }
  opened.Handle = TFileHandle(OpenWithoutBlocking(name, O_RDONLY | HoldFlags));
  if (!opened.Handle.IsOpen()) opened.Refused = errno;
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

// Why the name of a file to edit, name, ends in "/": it names a directory, or
// nothing that could be made a file (a file with "/" after it is no directory).
TReason TrailingSlashReason(const std::string& name) {
  struct stat status;
  if (stat(name.c_str(), &status) != 0 && errno != ENOENT) return TReason::OfError(errno);
  return TReason::OfError(EISDIR);
}

// Why something that is not a regular file, found as found, cannot be used.
TReason NotRegularReason(const struct stat& found) {
  return S_ISDIR(found.st_mode) ? TReason::OfError(EISDIR) : TReason::NotRegularFile();
}

// Fills bytes with as many bytes of the file open on handle, read from its start
// (one pread(2) hands over at most 0x7ffff000 bytes, so it may take more than
// one); whether they all arrived. A file cut short meanwhile gives fewer. Never
// throws.
bool ReadWhole(int32_t handle, TByteBuffer& bytes) {
  size_t done = 0;
  while (done < bytes.Size()) {
    const ssize_t got =
        pread(handle, bytes.Data() + done, bytes.Size() - done, static_cast<off_t>(done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// The size bytes of the file open on handle, read from its start. Throws EReadError
// when fewer arrive, or the failure of a signal that cut the read short.
// Requires: size <= MaxFileSize.
TByteBuffer ReadFromStart(int32_t handle, int64_t size) {
  TByteBuffer bytes(static_cast<size_t>(size));
  errno = 0;
  if (!ReadWhole(handle, bytes)) {
    CheckInterruptedCall();
    throw EReadError(TReason::OfError(errno));
  }
  return bytes;
}

// Whether every change made to a file from now on gives it another change time
// than status, taken just after now on the coarse clock, from which the kernel
// stamps changes: its change time lies before now. A file changed within the
// present tick could be changed again within it without a new change time. A file
// system that keeps whole seconds (no nanoseconds), or FAT's two, stamps a change
// with the time it had up to two seconds before.
bool ChangesShow(const struct stat& status, const timespec& now) {
  constexpr int64_t NanosecondsPerSecond = 1000000000;
  const int64_t changed = status.st_ctim.tv_sec * NanosecondsPerSecond + status.st_ctim.tv_nsec;
  const int64_t present = now.tv_sec * NanosecondsPerSecond + now.tv_nsec;
  return status.st_ctim.tv_nsec == 0 ? changed + 2 * NanosecondsPerSecond <= present
                                     : changed < present;
}

// Takes the status of the file open on handle where any later change to it would
// show (ChangesShow): at once, or, for a file changed within the present tick (as
// every file is just after a save), once the next tick has begun, a wait shorter
// than a lock's. False when no such status could be taken.
bool StatusThatShowsChanges(int32_t handle, struct stat& status) {
  timespec tick;
  if (clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) return false;
  for (int look = 0; look < 2; ++look) {
    if (look > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(tick.tv_nsec));
    timespec now;
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || fstat(handle, &status) != 0) {
      return false;
    }
    if (ChangesShow(status, now)) return true;
  }
  return false;
}

// Writes a text into the file open on handle, from offset on, as it comes.
class TFileSink final : public TTextSink {
 public:
  TFileSink(int32_t handle, int64_t offset, int64_t size)
      : TTextSink(ChunkCapacity(size)), Handle(handle), Offset(offset) {}

  // How many bytes of the text reached the file.
  int64_t WrittenBytes() const { return Written; }

 protected:
  // Throws EWriteError when the file stores fewer bytes than given. A write that
  // stores only part is continued, so that the failure comes with the reason that
  // the next one gives (a full disk, a file-size limit).
  void Flush(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t stored = pwrite(Handle, bytes.data(), bytes.size(), Offset + Written);
      if (stored <= 0) throw EWriteError(TReason::OfError(stored < 0 ? errno : ENOSPC));
      Written += stored;
      bytes.remove_prefix(static_cast<size_t>(stored));
    }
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

}  // namespace

TBackingFile::TBackingFile(std::string path, std::chrono::milliseconds lockWait, TAccess access)
    : Path(std::move(path)), LockWait(lockWait), Access(access) {
  Take();
  // Where the take held nothing, the path is looked at once more: a regular file
  // there came after the take looked (another run created it) and is taken in
  // turn too, since read without its lock it could be half-written; anything
  // still there then could not be opened (no permission to read it). Where nothing
  // is, the content is none, even should another run create the file right after
  // (the save finds it).
  struct stat there;
  if (!Found && stat(Path.c_str(), &there) == 0) {
    if (S_ISREG(there.st_mode)) Take();
    if (!Found) throw EFOpenError(Path, TReason::OfError(OpenRefused));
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
  if (!name) {
    throw EFOpenError(Path, errno == ELOOP ? TReason::OfError(ELOOP) : TReason::Untrusted());
  }
  if (Access == TAccess::Edit && name->ends_with('/')) {
    throw EFOpenError(Path, TrailingSlashReason(*name));
  }
  HeldName = *name;
  // What is there is decided before anything is opened: opening a FIFO would
  // complete the open of a writer waiting on it, and closing it again would leave
  // that writer without a reader.
  struct stat found;
  const bool kernelLink = KernelLink(*name);
  if (stat(name->c_str(), &found) == 0 && (!S_ISREG(found.st_mode) || kernelLink)) {
    return ReadPlainly(*name, found, kernelLink);
  }
  TOpened opened = Access == TAccess::Read ? OpenForReadingOnly(*name) : OpenForHolding(*name);
  if (opened.Retry) return false;
  OpenRefused = opened.Refused;
  struct stat opening;
  if (!opened.Handle.IsOpen() || fstat(opened.Handle.Get(), &opening) != 0) return true;
  // Put there since the look: the next attempt judges it.
  if (!S_ISREG(opening.st_mode)) return false;
  // Another user's file in a shared directory may have been put there for this
  // run to write into: it would keep its planter as owner, who could read what
  // the run wrote and had put entries of their own in it. The kernel refuses such
  // a file to an open that may create it (fs.protected_regular), as an edit's
  // save is.
  if (Access == TAccess::Edit && !TrustedEntry(*name, opening.st_uid)) {
    throw EFOpenError(Path, TReason::Untrusted());
  }
  if (Access == TAccess::Read) return LoadUnlocked(opened.Handle.Get(), deadline);
  // Where the file system cannot lock at all (Unsupported), the run goes on
  // without the lock.
  const TLockOutcome lock = LockFile(opened.Handle.Get(), TLockKind::Exclusive, deadline);
  if (lock == TLockOutcome::TimedOut) throw EFLockError(Path, LockHolder(opening));
  struct stat named;
  if (stat(Path.c_str(), &named) != 0 || !SameFile(named, opening)) return false;
  // What a killed save left is settled first: with its kept bytes put back, the
  // file holds the text from before it, which is what is loaded.
  if (lock == TLockOutcome::Locked && opened.Writable &&
      !SettleLeftovers(opened.Handle.Get(), *name)) {
    throw EFRestoreError(Path);
  }
  if (fstat(opened.Handle.Get(), &named) != 0) throw EFOpenError(Path, TReason::OfError(errno));
  if (named.st_size > MaxFileSize) throw EFOpenError(Path, TReason::OfError(EFBIG));
  Content = ReadFromStart(opened.Handle.Get(), named.st_size);
  Found = true;
  LoadedIntact = fstat(opened.Handle.Get(), &Loaded) == 0;
  Handle = std::move(opened.Handle);
  Writable = opened.Writable;
  WriteRefused = opened.Refused;
  return true;
}

// Only a FIFO or a character device is read this way (and a file that only such a
// link still reaches, a deleted one on standard input), and only to read: an edit
// must not open anything but a regular file for writing, and would write into a
// pipe or a device what it never read back. One that anyone could have put in a
// shared directory is refused, as the kernel refuses to open it for creating where
// fs.protected_fifos is set: another user's FIFO would stall the run for ever, or
// feed it a text of their choosing. It is opened without waiting for a writer, so
// that without one it reads as empty at once, and then read to its end.
bool TBackingFile::ReadPlainly(const std::string& name, const struct stat& found, bool kernelLink) {
  const bool readable =
      S_ISFIFO(found.st_mode) || S_ISCHR(found.st_mode) || (kernelLink && S_ISREG(found.st_mode));
  if (Access == TAccess::Edit || !readable) throw EFOpenError(Path, NotRegularReason(found));
  if (!TrustedEntry(name, found.st_uid)) throw EFOpenError(Path, TReason::Untrusted());
  const int noFollow = kernelLink ? 0 : O_NOFOLLOW;
  const TFileHandle opened(OpenWithoutBlocking(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | noFollow));
  if (!opened.IsOpen()) {
    const int32_t refused = errno;
    if (errno == ENOENT || LinkPutAt(name)) return false;
    throw EFOpenError(Path, TReason::OfError(refused));
  }
  // What was judged is what is read: anything put there since starts over.
  struct stat opening;
  if (fstat(opened.Get(), &opening) != 0 || !SameFile(opening, found)) return false;
  if (WaitAgain(opened.Get()) != 0) throw EFOpenError(Path, TReason::OfError(errno));
  THandleStream stream(opened.Get());
  Content = TByteBuffer(ReadRestOfStream(stream));
  Found = true;
  return true;
}

// A save replaces the file, never touching the bytes of the one a reader has open;
// only a save in place writes over them, under the exclusive lock, and each write
// changes the file's change time. So bytes read where no writer held the lock
// when the file's status was taken, and the file stayed the same file, of the
// same size and change time, that the path names, are those of one version of it.
// Where the change time cannot show a change (a clock behind the file system's,
// whole seconds), two such reads that agree byte for byte are: a writer cutting
// into both would have had to leave the same mix twice.
// A reader never holds the lock while it reads, only for the instant of asking
// whether a writer has it, so that a reader stopped or slowed at any point holds
// no writer off; a read that a writer spoiled is made again, once that writer is
// done, until the deadline.
bool TBackingFile::LoadUnlocked(int32_t handle, std::chrono::steady_clock::time_point deadline) {
  std::optional<TByteBuffer> previous;  // the last read, where changes did not show
  for (;;) {
    // The lock is asked for after the status is taken: a writer that took it
    // before may have written part of its text, and one that takes it later
    // changes the change time with its first write.
    struct stat before;
    const bool shows = StatusThatShowsChanges(handle, before);
    if (!shows && fstat(handle, &before) != 0) throw EReadError(TReason::OfError(errno));
    if (before.st_size > MaxFileSize) throw EFOpenError(Path, TReason::OfError(EFBIG));
    if (!WaitForWriters(handle, std::chrono::steady_clock::now())) {
      if (!WaitForWriters(handle, deadline)) throw EFLockError(Path, LockHolder(before));
      continue;
    }
    TByteBuffer bytes(static_cast<size_t>(before.st_size));
    errno = 0;
    const bool whole = ReadWhole(handle, bytes);
    if (!whole && errno != 0) {
      CheckInterruptedCall();
      throw EReadError(TReason::OfError(errno));
    }
    struct stat after;
    struct stat named;
    if (fstat(handle, &after) != 0) throw EReadError(TReason::OfError(errno));
    // Replaced or removed meanwhile: the next attempt takes what the path names.
    if (stat(Path.c_str(), &named) != 0 || !SameFile(named, after)) return false;
    const bool agrees = shows || (previous && previous->View() == bytes.View());
    if (whole && SameState(after, before) && agrees) {
      // A save in place that was killed left the file with part of its text: the
      // one before it is what the next edit puts back.
      std::optional<TByteBuffer> old = TextBeforeKilledSave(handle, HeldName, bytes);
      Content = old ? std::move(*old) : std::move(bytes);
      Found = true;
      return true;
    }
    previous.reset();
    if (whole && !shows) previous.emplace(std::move(bytes));
    if (std::chrono::steady_clock::now() >= deadline) throw EFLockError(Path);
  }
}

TByteBuffer TBackingFile::TakeContent() { return std::exchange(Content, TByteBuffer()); }

TBackingFile::TSaveOutcome TBackingFile::Save(int64_t size, int64_t unchanged,
                                              const TRenderText& render) {
  if (Access == TAccess::Read) throw EFCreateError(Path);
  if (size > MaxFileSize) throw EWriteError(TReason::OfError(EFBIG));
  // A program that ignores the lock may have put another file at the path, or
  // removed it: the text goes to whatever the path names now, taken in turn.
  if (Handle.IsOpen() && !StillNamed()) Handle.Close();
  if (!Handle.IsOpen()) {
    const bool madeForNothing = !Found;
    Take();
    if (!Handle.IsOpen()) {
      struct stat there;
      const bool something = stat(Path.c_str(), &there) == 0;
      if (!something && Create(size, render)) return TSaveOutcome::Written;
      // A file is there now, put there by another run since the take looked, or
      // created by one first; or it cannot be opened. Taking it refuses anything
      // but a regular file.
      Take();
      if (!Handle.IsOpen()) throw EFCreateError(Path, TReason::OfError(OpenRefused));
    }
    // Its bytes are handed over as loaded: the caller's change is to be made to them.
    if (madeForNothing) return TSaveOutcome::Appeared;
    // What it holds now is not what the caller loaded.
    Content = TByteBuffer();
    LoadedIntact = false;
  }
  struct stat status;
  if (fstat(Handle.Get(), &status) != 0) throw EReadError(TReason::OfError(errno));
  if (status.st_size > MaxFileSize) throw EReadError(TReason::OfError(EFBIG));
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
  if (!Writable) throw EFCreateError(Path, TReason::OfError(WriteRefused));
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
  // The file's bytes after the unchanged ones, read a chunk at a time alongside.
  THandleStream file(Handle.Get());
  if (file.Seek(unchanged, SeekOrigin::FromBeginning) != unchanged) {
    throw EReadError(TReason::OfError(errno));
  }
  const size_t capacity = ChunkCapacity(oldSize - unchanged);
  const auto held = std::make_unique_for_overwrite<char[]>(capacity);
  TComparingSink text(oldSize - unchanged, capacity, [&](size_t count) {
    file.ReadExactly(held.get(), static_cast<int32_t>(count));
    return std::string_view(held.get(), count);
  });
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
    if (!ReserveGrowth(Handle.Get(), oldSize, size)) throw EWriteError(TReason::OfError(errno));
    old.emplace(Handle.Get(), HeldName, unchanged, oldSize - unchanged);
    render(text, unchanged);
    text.Finish();
    if (text.WrittenBytes() != size - unchanged) throw EWriteError();
    cut = true;
    // Flushed before the lock is let go: an input/output error that the disk
    // reports only now is still a failed save, and the old bytes go back.
    if (ftruncate(Handle.Get(), size) != 0 || fdatasync(Handle.Get()) != 0) {
      throw EWriteError(TReason::OfError(errno));
    }
  } catch (...) {
    // Not a guard's work: when the old bytes cannot be put back, the failure to
    // report is another one, EFRestoreError, which no destructor may throw.
    PutBack(old ? &*old : nullptr, oldSize, cut ? oldSize : text.WrittenBytes());
    // Its old bytes are back, so a file that was as loaded is so again, with
    // other times, once the copy's mark is gone too.
    old.reset();
    if (LoadedIntact) LoadedIntact = fstat(Handle.Get(), &Loaded) == 0;
    throw;
  }
}

bool TBackingFile::Create(int64_t size, const TRenderText& render) {
  const TSaveSignalGuard signals;
  const std::unique_ptr<TNewFile> file =
      TNewFile::Make(PlaceOf(HeldName), static_cast<mode_t>(NewFileRights), {});
  if (!file && NoSpace(errno)) throw EWriteError(TReason::OfError(errno));
  if (!file) throw EFCreateError(Path, TReason::OfError(errno));
  WriteNewFile(file->Handle(), size, render);
  switch (file->Link()) {
    case TNewFile::TLinked::Linked:
      break;
    case TNewFile::TLinked::Taken:
      return false;
    case TNewFile::TLinked::Refused:
      throw EFCreateError(Path, TReason::OfError(errno));
  }
  Handle = file->TakeHandle();
  Writable = true;
  Found = true;
  LoadedIntact = false;
  return true;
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
  if (!restored && changed > 0) throw EFRestoreError(Path, TReason::OfError(errno));
}

bool TBackingFile::StillNamed() const {
  struct stat named;
  struct stat held;
  return stat(Path.c_str(), &named) == 0 && fstat(Handle.Get(), &held) == 0 &&
         SameFile(named, held);
}

}  // namespace iniedit
