// TBackingFile: the file behind a document, held from its load until the document
// is done with it, so that runs editing one file take turns, and saved so that a
// failed or interrupted save loses nothing.
//
// Taking the file (construction) opens the regular file at the path through one
// descriptor; takes an exclusive flock(2) on it, waiting a bounded time; makes
// sure that the path still names the locked file; and reads the file whole. That
// descriptor serves the lock, the load and every save, and its release frees the
// lock. A save that replaces the file moves the hold, lock included, to the new
// file. A missing file is not created until a save has its whole text: until then
// nothing is held, and nothing appears at the path. Anything but a regular file (a
// device, a pipe, a directory) is refused before it is opened, and so is a
// symbolic link or a regular file that may have been planted (files/final_links.h).
// Once it holds the lock, a take settles what a killed save of the file left
// (files/leftover_mark.h): a save in place's old bytes go back before the load.
//
// A file taken for reading only is opened without creating it and read without
// holding its lock, so that readers never keep a writer waiting: once no writer
// holds the lock, and kept only if the file stayed the same meanwhile, or else
// read again the same way once the writer is done. Nothing stays open or locked,
// and it cannot be saved. A FIFO or a character device is read too, plainly, to its end (a FIFO
// until its writers are done), unless it may have been planted in a shared
// directory (files/final_links.h).
//
// Calling sequence: construct; TakeContent; Save any number of times (after
// Appeared: TakeContent, then Save again); release.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "files/byte_buffer.h"
#include "files/file_handle.h"

namespace iniedit {

class TKeptBytes;
class TTextSink;

class TBackingFile {
 public:
  static constexpr std::chrono::milliseconds DefaultLockWait{10000};

  enum class TAccess {
    Edit,  // held from the load on, under the exclusive lock, for saving
    Read   // loaded once no writer holds the lock, then let go; never created or saved
  };

  // Takes the file at path and loads it. Throws EFLockError when another process
  // holds the lock (for reading only: the exclusive lock, or keeps changing the
  // file) for longer than lockWait; EFOpenError when the file exists but cannot be opened for reading,
  // is a directory or a regular file of more than MaxFileSize bytes, is no
  // regular file at all (for editing), or is reached through a symbolic link, or
  // is a FIFO or device (for editing: a regular file), that may have been
  // planted, and, for editing, when the
  // path ends in "/"; EReadError when fewer bytes arrive than its size, or more
  // than MaxFileSize from a pipe. Nothing stays open or locked after a failure. A
  // missing file is not created.
  explicit TBackingFile(std::string path, std::chrono::milliseconds lockWait = DefaultLockWait,
                        TAccess access = TAccess::Edit);
  // Closes the descriptor, which frees the lock. Never writes.
  ~TBackingFile() = default;
  TBackingFile(const TBackingFile&) = delete;
  TBackingFile& operator=(const TBackingFile&) = delete;

  // Something that appends the bytes of a text from position from (counted from
  // 0) on to the sink it is given; see Save.
  using TRenderText = std::function<void(TTextSink& sink, int64_t from)>;

  // The file's bytes as loaded, handed over: this object keeps no copy, and a
  // second call gives none. Empty when the path named nothing. After a Save that
  // returned Appeared, the bytes of the file that appeared.
  TByteBuffer TakeContent();

  // What a save did.
  enum class TSaveOutcome {
    Written,    // the path holds the text now
    Unchanged,  // it held the text already: nothing was written
    Appeared    // the path named nothing when the text was made, and another run
                // has created the file since: nothing was written, that file is
                // held now, and TakeContent gives its bytes, for the caller to make
                // its change to and save again
  };

  // Makes the file hold exactly the text of size bytes that render appends to the
  // sink it is given, which writes it chunk by chunk as it comes, so that the text
  // is never whole in memory. unchanged says how
  // many of its first bytes are those of the file as loaded (TakeContent); it may
  // be 0, never more than the truth. It is taken only while the file is the one
  // loaded, of the same size and times, and not saved since: otherwise the whole
  // text is compared and written. Where the path no longer names the held file
  // (another program replaced or removed it, ignoring the lock), what it names
  // now is taken first, as construction takes it, so that after a successful Save
  // the path holds exactly the text.
  // Nothing is written when the file holds the text already: when its size is
  // that of the text and its bytes after the unchanged ones equal the text's.
  // A held file is replaced: text goes to a new file in the same directory
  // (files/new_file.h), which gets the old file's owner, group, permission bits and
  // extended attributes (ACLs, security label) and is flushed to the disk
  // (fdatasync), then renamed over the file's name (through a symbolic link, the
  // name it leads to), and the directory is flushed. Readers see the old text or
  // the new one whole, a process killed at any moment leaves one of them, and once
  // Save has returned, so does a power cut. The new file is held from then on; a
  // run waiting for the old one starts over on it.
  // Where replacing would lose something (another hard link, an attribute that
  // cannot be given to a new file, a directory that takes no new file or is
  // append-only, a name that cannot be renamed over such as a mounted file) the
  // held file is rewritten in place, keeping its inode: its bytes after the
  // unchanged ones are kept for putting back (files/kept_bytes.h), by a failed
  // save or, after a kill, by the next take, the space it grows by is reserved
  // first where the file system allows, the text after the unchanged bytes is
  // written over the old ones, and the file is cut to the length of text and
  // flushed to the disk.
  // Where the path names nothing, the text (even the empty one) goes to a new file
  // likewise, which is
  // flushed and then given the name only where nothing has it yet, and the
  // directory is flushed: the path names no file or the whole text at every
  // moment. When another run created the file first, Save returns Appeared.
  // Every save holds back every signal but the four of program faults in the
  // calling thread until the file is whole again (files/save_signal_guard.h).
  // render may be called more than once: to compare the text with the file's
  // bytes when their sizes agree, and again for the in-place save when the rename
  // is refused.
  // Throws EFCreateError when the file was taken or could only be opened for
  // reading (it is untouched then), or when a missing file cannot be created there;
  // EReadError when the file's bytes after the unchanged ones cannot be read for
  // comparing or keeping; and EWriteError when the text does not fit in
  // MaxFileSize bytes, render gives another size than promised, or storing or
  // flushing it fails: a replaced file is then untouched, the new file removed; a
  // file rewritten in place gets its old bytes and length back, or, when that
  // fails too, EFRestoreError says that it may be damaged; a missing file stays
  // missing. Only when the flush of the directory fails does the path name the new
  // text already, which then may not survive a power cut. A failure that render
  // throws passes through unchanged, the file as it was first.
  // When nothing is held, the path is taken again first, so Save can also throw
  // what construction throws (EFOpenError for anything but a regular file).
  TSaveOutcome Save(int64_t size, int64_t unchanged, const TRenderText& render);

 private:
  void Take();
  bool TryTake(std::chrono::steady_clock::time_point deadline);
  // Loads what name holds, found as found and no regular file (or reached through
  // a link that the kernel follows itself), without holding it; false when
  // something else is there by now. Throws EFOpenError when it may not be read.
  bool ReadPlainly(const std::string& name, const struct stat& found, bool kernelLink);
  // Loads the regular file open on handle for reading only, without holding its
  // lock, once no writer holds it, as often as it takes to read bytes that are
  // surely those of one version of the file; false, having loaded nothing, when
  // the path no longer names that file. Throws EFLockError when writers hold the
  // lock, or keep changing the file, until deadline; EFOpenError when it has grown
  // past MaxFileSize; EReadError when it cannot be read.
  bool LoadUnlocked(int32_t handle, std::chrono::steady_clock::time_point deadline);
  // Whether the text that render appends from unchanged on is exactly what the
  // held file, of oldSize bytes, holds from there. Throws EReadError.
  bool HoldsAlready(int64_t oldSize, int64_t unchanged, const TRenderText& render) const;
  // The replacing file's descriptor, which holds its lock, once the text has
  // replaced the file; not open when replacing is refused, nothing having changed.
  TFileHandle SaveByReplacing(int64_t size, const TRenderText& render);
  // Writes the text from unchanged on over the held file, of oldSize bytes.
  void SaveInPlace(int64_t size, int64_t unchanged, int64_t oldSize, const TRenderText& render);
  // Creates the missing file at HeldName with the text and holds it; false, nothing
  // changed, when another run created it first.
  bool Create(int64_t size, const TRenderText& render);
  // Puts the first changed of the old bytes (kept in old; none when none changed)
  // back, and the file's old length. Throws EFRestoreError.
  void PutBack(const TKeptBytes* old, int64_t oldSize, int64_t changed);
  // Whether the path still names the held file.
  bool StillNamed() const;
  static bool SameState(const struct stat& now, const struct stat& then);

  std::string Path;  // as the caller passed it
  std::chrono::milliseconds LockWait;
  TAccess Access;
  TFileHandle Handle;  // the held file (the new one after a replacing save); not open when
                       // nothing is held
  std::string HeldName;  // Path once the links at its end are followed, as of the last take:
                         // the held file's name, where a replacing save puts the new file
                         // and where a missing file is created
  bool Writable = false;  // Handle was opened for reading and writing
  int32_t WriteRefused = 0;  // the errno of the refused open for writing, when not Writable
  int32_t OpenRefused = 0;   // the errno of the last take's refused open, when it held nothing
  bool Found = false;     // the path named something (the file, or what was read plainly)
                          // when what the caller's text is made for was loaded
  TByteBuffer Content;    // as loaded, until handed over
  struct stat Loaded {};      // the held file's status once loaded
  bool LoadedIntact = false;  // no save has written to it since
};

}  // namespace iniedit
