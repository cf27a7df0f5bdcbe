// TCreatedFile: a file that this process created empty, only so that it had
// something to lock, and has not filled yet. Unless Keep is called, the file is
// removed when the object is released; and because the process may end without
// running destructors, every such file still pending is also removed by the
// process end actions (files/process_end.h). A run that never saved and ends
// normally or through a failure report thus leaves no empty file behind; one killed
// by a signal it does not handle (SIGTERM, SIGHUP, SIGKILL) before its save does.
//
// Calling sequence: construct right after the lock on the new file is granted;
// Keep once the file holds what it should; or Remove, or release. Objects in
// different threads may be used at once; one object, by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace iniedit {

class TCreatedFile {
 public:
  // Requires: handle is open on the file at path, holds its exclusive lock, and
  // stays open while the object lives. Removing the file without holding the lock
  // could lose the save of another run that has it open and waits for the lock.
  TCreatedFile(std::string path, int32_t handle);
  // Removes the file unless it was kept or already removed.
  ~TCreatedFile();
  TCreatedFile(const TCreatedFile&) = delete;
  TCreatedFile& operator=(const TCreatedFile&) = delete;

  // The file is wanted: it will not be removed.
  void Keep() noexcept;
  // Removes the file now, when the path still names the file open on the handle
  // (something else put there in the meantime stays). Later calls, and the
  // release, do nothing. Never fails: a file that cannot be removed stays.
  void Remove() noexcept;

 private:
  // Takes the object off the pending list; false when it was off already.
  bool Unlist() noexcept;

  std::string Path;
  int32_t Handle;
  // Links in the list of files still pending removal, walked at process end; all
  // three guarded by the list's mutex.
  TCreatedFile* Previous = nullptr;
  TCreatedFile* Next = nullptr;
  bool Pending = true;
};

}  // namespace iniedit
