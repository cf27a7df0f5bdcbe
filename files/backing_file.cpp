// Taking the file. One attempt follows the symbolic links at the end of the path,
// judging each (files/final_links.h); looks at what the name they lead to holds;
// and, for a regular file, opens it for reading and writing (for reading only when
// writing is refused, so that a read-only file still loads and takes its turn), or
// creates it exclusively when it is missing, so that of several runs exactly one
// creates it and knows that it did. Only a regular file is locked. While
// a run waits for the lock, the file it opened may be replaced or removed by the
// run that holds it; so once the lock is granted the path must still name the same
// device and inode, or the attempt starts over. All attempts share one deadline.
//
// Saving in place. The new text goes over the old bytes before the file is cut to
// its new length, so until the cut the file is never shorter than its old content,
// and a failed write can put the old bytes back: they are kept from the load (or
// the last save), and the same buffer serves the document's lines. The text is
// written in chunks as it is rendered, so a save needs memory for one chunk rather
// than for a second copy of the file; the price is that after such a save the
// file's bytes are in memory nowhere, and a later save reads them back first.
#include "files/backing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "files/file_lock.h"
#include "files/final_links.h"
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
  TFileHandle Handle;       // not open: nothing at the path can be held
  bool Writable = false;    // opened for reading and writing
  std::string CreatedPath;  // the file that the attempt created, when it did
  bool Retry = false;       // the path changed under the attempt: start over
};

// Whether the open of name that has just failed met a symbolic link put there
// after the name was resolved: the next attempt judges that link.
bool LinkPutAt(const std::string& name) {
  struct stat status;
  return errno == ELOOP && lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Creates the missing file at name exclusively, so that of several runs exactly
// one creates it and knows that it did. Something found there since (another run's
// file, a link) makes the attempt start over.
TOpened CreateForHolding(const std::string& name) {
  TOpened opened;
  opened.Handle = TFileHandle(open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | HoldFlags,
                                   static_cast<mode_t>(NewFileRights)));
  if (!opened.Handle.IsOpen()) {
    // Refused otherwise (no permission, no such directory): left to the plain save.
    opened.Retry = errno == EEXIST;
    return opened;
  }
  opened.Writable = true;
  opened.CreatedPath = name;
  return opened;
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
  if (errno == ENOENT) return CreateForHolding(name);
  if (LinkPutAt(name)) {
    opened.Retry = true;
    return opened;
  }
  opened.Handle = TFileHandle(OpenWithoutBlocking(name, O_RDONLY | HoldFlags));
  opened.Retry = !opened.Handle.IsOpen() && (errno == ENOENT || LinkPutAt(name));
  return opened;
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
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
std::string ReadFromStart(int32_t handle, int64_t size) {
  THandleStream stream(handle);
  if (stream.Seek(0, SeekOrigin::FromBeginning) != 0) throw EReadError();
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.ReadExactly(bytes.data(), static_cast<int32_t>(size));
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
}  // namespace

// One save in place: the sink that writes the text over the old bytes, and, until
// it is committed, the way back: on any other path out, a failed write or a
// failure thrown while the text was rendered, its release puts the old bytes back
// and removes a file that the backing file created.
class TBackingFile::TInPlaceSave final : public TTextSink {
 public:
  TInPlaceSave(TBackingFile& file, int64_t size) : TTextSink(ChunkCapacity(size)), File(file) {}
  ~TInPlaceSave() {
    if (Committed) return;
    File.PutBack(Written);
    // A file that this run created goes again while signals are still held back,
    // so that no interrupt can leave it behind empty.
    if (File.Created) File.Drop();
  }
  TInPlaceSave(const TInPlaceSave&) = delete;
  TInPlaceSave& operator=(const TInPlaceSave&) = delete;

  // How many bytes of the text reached the file.
  int64_t WrittenBytes() const { return Written; }
  // The save is complete: the old bytes stay overwritten.
  void Commit() { Committed = true; }

 protected:
  // Throws EWriteError when the file stores fewer bytes than given.
  void Flush(std::string_view bytes) override {
    const ssize_t stored = pwrite(File.Handle.Get(), bytes.data(), bytes.size(), Written);
    if (stored > 0) Written += stored;
    if (stored != static_cast<ssize_t>(bytes.size())) throw EWriteError();
  }

 private:
  TBackingFile& File;
  int64_t Written = 0;
  bool Committed = false;
};

TBackingFile::TBackingFile(std::string path, std::chrono::milliseconds lockWait, TAccess access)
    : Path(std::move(path)), LockWait(lockWait), Access(access) {
  Take();
  if (!Bytes && PathExists(Path)) {
    Bytes = std::make_shared<const std::string>(ReadRestOfStream(*OpenForReading(Path)));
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
  if (!name) throw EFOpenError(Path);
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
  std::string bytes = ReadFromStart(opened.Handle.Get(), named.st_size);
  if (Access == TAccess::Read) {
    // Loaded: closing the descriptor lets go of the shared lock.
    Bytes = std::make_shared<const std::string>(std::move(bytes));
    return true;
  }

  Handle = std::move(opened.Handle);
  Writable = opened.Writable;
  Bytes = std::make_shared<const std::string>(std::move(bytes));
  Unread = false;
  // Only a file that is still empty is this run's to remove: another run may have
  // locked and filled it between its creation and this lock. Without the lock it
  // is never removed.
  if (!opened.CreatedPath.empty() && lock == TLockOutcome::Locked && Bytes->empty()) {
    Created = std::make_unique<TCreatedFile>(std::move(opened.CreatedPath), Handle.Get());
  }
  return true;
}

std::shared_ptr<const std::string> TBackingFile::Content() {
  if (Unread) ReadBack();
  return Bytes;
}

void TBackingFile::Save(std::string text) {
  Save(static_cast<int64_t>(text.size()), [&](TTextSink& sink) { sink.Append(text); });
  Bytes = std::make_shared<const std::string>(std::move(text));
  Unread = false;
}

void TBackingFile::Save(int64_t size, const TRenderText& render) {
  if (Access == TAccess::Read) throw EFCreateError(Path);
  if (size > MaxFileSize) throw EWriteError();
  if (!Handle.IsOpen()) Take();
  if (!Handle.IsOpen()) {
    SavePlainly(size, render);
    return;
  }
  if (!Writable) throw EFCreateError(Path);
  if (Unread) ReadBack();
  const TSaveSignalGuard signals;
  TInPlaceSave save(*this, size);
  if (!ReserveGrowth(Handle.Get(), static_cast<int64_t>(Bytes->size()), size)) {
    throw EWriteError();
  }
  render(save);
  save.Finish();
  if (save.WrittenBytes() != size || ftruncate(Handle.Get(), size) != 0) throw EWriteError();
  save.Commit();
  if (Created) Created->Keep();
  Created.reset();
  Bytes.reset();
  Unread = true;
}

void TBackingFile::SavePlainly(int64_t size, const TRenderText& render) {
  TStringSink text(size);
  render(text);
  text.Finish();
  if (static_cast<int64_t>(text.Text.size()) != size) throw EWriteError();
  CreateForWriting(Path)->WriteExactly(text.Text.data(), static_cast<int32_t>(size));
  Bytes = std::make_shared<const std::string>(std::move(text.Text));
}

// Reads the bytes of the last rendered save back from the held file.
void TBackingFile::ReadBack() {
  struct stat status;
  if (fstat(Handle.Get(), &status) != 0 || status.st_size > MaxFileSize) throw EReadError();
  Bytes = std::make_shared<const std::string>(ReadFromStart(Handle.Get(), status.st_size));
  Unread = false;
}

// Puts the old bytes back over the written ones, and the old length, which also
// frees blocks reserved beyond it. When this fails too, nothing more can be done
// here; the save's failure is reported either way.
void TBackingFile::PutBack(int64_t written) {
  const std::string& old = *Bytes;
  const size_t due = std::min(static_cast<size_t>(written), old.size());
  size_t done = 0;
  while (done < due) {
    const ssize_t stored =
        pwrite(Handle.Get(), old.data() + done, due - done, static_cast<off_t>(done));
    if (stored <= 0) break;
    done += static_cast<size_t>(stored);
  }
  if (ftruncate(Handle.Get(), static_cast<off_t>(old.size())) != 0) {
    // Ignored like a failed put-back write: the save's failure follows.
  }
}

// Removes the file that this object created and lets go of it: the path names
// nothing again, and a later save takes it anew.
void TBackingFile::Drop() {
  Created.reset();
  Handle.Close();
  Writable = false;
  Bytes.reset();
  Unread = false;
}

}  // namespace iniedit
