// Pending files form an intrusive list, so that listing one allocates nothing and
// the process end action, registered once, can walk them without allocating.
#include "files/created_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/process_end.h"

namespace iniedit {

namespace {
TCreatedFile* FirstPending = nullptr;
bool EndActionRegistered = false;

void RemovePendingFiles() noexcept {
  while (FirstPending != nullptr) FirstPending->Remove();
}
}  // namespace

TCreatedFile::TCreatedFile(std::string path, int32_t handle)
    : Path(std::move(path)), Handle(handle), Next(FirstPending) {
  if (!EndActionRegistered) {
    RegisterProcessEndAction(RemovePendingFiles);
    EndActionRegistered = true;
  }
  if (Next != nullptr) Next->Previous = this;
  FirstPending = this;
}

TCreatedFile::~TCreatedFile() { Remove(); }

void TCreatedFile::Keep() noexcept { Unlist(); }

void TCreatedFile::Remove() noexcept {
  if (!Pending) return;
  Unlist();
  struct stat named;
  struct stat held;
  if (lstat(Path.c_str(), &named) == 0 && fstat(Handle, &held) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
    unlink(Path.c_str());
  }
}

void TCreatedFile::Unlist() noexcept {
  if (!Pending) return;
  Pending = false;
  if (Previous != nullptr) {
    Previous->Next = Next;
  } else {
    FirstPending = Next;
  }
  if (Next != nullptr) Next->Previous = Previous;
}

}  // namespace iniedit
