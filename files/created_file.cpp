// Pending files form an intrusive list, so that listing one allocates nothing and
// the process end action, registered once, can walk them without allocating.
// Documents in several threads list and unlist their files at once, so one mutex
// guards the list and the registration; it is never held while a file is removed.
#include "files/created_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "files/process_end.h"

namespace iniedit {

namespace {
std::mutex ListMutex;
TCreatedFile* FirstPending = nullptr;  // guarded by ListMutex
bool EndActionRegistered = false;      // guarded by ListMutex

TCreatedFile* FirstPendingFile() noexcept {
  const std::lock_guard lock(ListMutex);
  return FirstPending;
}

void RemovePendingFiles() noexcept {
  while (TCreatedFile* file = FirstPendingFile()) file->Remove();
}
}  // namespace

TCreatedFile::TCreatedFile(std::string path, int32_t handle)
    : Path(std::move(path)), Handle(handle) {
  const std::lock_guard lock(ListMutex);
  if (!EndActionRegistered) {
    RegisterProcessEndAction(RemovePendingFiles);
    EndActionRegistered = true;
  }
  Next = FirstPending;
  if (Next != nullptr) Next->Previous = this;
  FirstPending = this;
}

TCreatedFile::~TCreatedFile() { Remove(); }

void TCreatedFile::Keep() noexcept { Unlist(); }

void TCreatedFile::Remove() noexcept {
  if (!Unlist()) return;
  struct stat named;
  struct stat held;
  if (lstat(Path.c_str(), &named) == 0 && fstat(Handle, &held) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
    unlink(Path.c_str());
  }
}

bool TCreatedFile::Unlist() noexcept {
  const std::lock_guard lock(ListMutex);
  if (!Pending) return false;
  Pending = false;
  if (Previous != nullptr) {
    Previous->Next = Next;
  } else {
    FirstPending = Next;
  }
  if (Next != nullptr) Next->Previous = Previous;
  return true;
}

}  // namespace iniedit
