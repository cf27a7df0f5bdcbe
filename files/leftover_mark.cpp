// The mark's value is text: "new NAME" or "kept START NAME". It lives in the
// user namespace of extended attributes, which anyone who may write the file may
// set; so a mark is only ever taken as a hint: what it names must be one of this
// file's hidden names and pass the checks of a save's own file before anything
// is done with it.
#include "files/leftover_mark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "files/file_names.h"
#include "files/kept_bytes.h"
#include "files/new_file.h"
#include "iniedit/stream.h"

namespace iniedit {

namespace {
constexpr const char* MarkName = "user.iniedit.leftover";
constexpr std::string_view NewWord = "new ";
constexpr std::string_view KeptWord = "kept ";
// Longer than any mark: a name of NAME_MAX bytes and a start of 19 digits.
constexpr size_t MostMarkBytes = 512;

std::optional<TLeftoverMark> ReadLeftoverMark(int32_t file) {
  char bytes[MostMarkBytes];
  const ssize_t size = fgetxattr(file, MarkName, bytes, sizeof bytes);
  if (size <= 0) return std::nullopt;
  std::string_view text(bytes, static_cast<size_t>(size));
  TLeftoverMark mark;
  if (text.starts_with(NewWord)) {
    text.remove_prefix(NewWord.size());
  } else if (text.starts_with(KeptWord)) {
    text.remove_prefix(KeptWord.size());
    mark.Kind = TLeftoverMark::TKind::KeptBytes;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mark.Start);
    if (error != std::errc() || mark.Start < 0 || end == text.data() + text.size() || *end != ' ') {
      return std::nullopt;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
  } else {
    return std::nullopt;
  }
  mark.Name = text;
  return mark;
}

// The file that mark names at place, open for reading, when it is one that a
// save of held made and no run is working with: one of held's hidden names, a
// regular file with one link, whose lock is free, and, where it is to be removed
// (owned), the caller's (or, for root, which gives a new file the owner of the
// file it replaces, the owner of held).
TFileHandle LeftoverFile(int32_t held, const TPlace& place, const TLeftoverMark& mark, bool owned) {
  struct stat heldStatus;
  if (!TNewFile::IsHiddenNameOf(mark.Name, place.Base) || fstat(held, &heldStatus) != 0) {
    return {};
  }
  TFileHandle file(openat(place.Directory.Get(), mark.Name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status;
  if (!file.IsOpen() || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_nlink != 1) {
    return {};
  }
  const bool ownersFile =
      status.st_uid == geteuid() || (geteuid() == 0 && status.st_uid == heldStatus.st_uid);
  if ((owned && !ownersFile) || flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return {};
  return file;
}
}  // namespace

bool SetLeftoverMark(int32_t file, const TLeftoverMark& mark) {
  std::string text(mark.Kind == TLeftoverMark::TKind::NewFile ? NewWord : KeptWord);
  if (mark.Kind == TLeftoverMark::TKind::KeptBytes) text.append(std::to_string(mark.Start) + " ");
  text.append(mark.Name);
  return fsetxattr(file, MarkName, text.data(), text.size(), 0) == 0;
}

void ClearLeftoverMark(int32_t file) {
  // Ignored: see the header.
  fremovexattr(file, MarkName);
}

bool IsLeftoverMarkName(std::string_view attribute) { return attribute == MarkName; }

bool SettleLeftovers(int32_t held, const std::string& name) {
  const std::optional<TLeftoverMark> mark = ReadLeftoverMark(held);
  if (!mark) return true;
  const TPlace place = PlaceOf(name);
  const TFileHandle left = LeftoverFile(held, place, *mark, true);
  if (left.IsOpen()) {
    if (mark->Kind == TLeftoverMark::TKind::KeptBytes &&
        !TKeptBytes::PutBackLeftover(left.Get(), held, mark->Start)) {
      return false;
    }
    unlinkat(place.Directory.Get(), mark->Name.c_str(), 0);
  }
  ClearLeftoverMark(held);
  return true;
}

std::optional<TByteBuffer> TextBeforeKilledSave(int32_t held, const std::string& name,
                                                const TByteBuffer& bytes) {
  const std::optional<TLeftoverMark> mark = ReadLeftoverMark(held);
  if (!mark || mark->Kind != TLeftoverMark::TKind::KeptBytes) return std::nullopt;
  const TPlace place = PlaceOf(name);
  const TFileHandle kept = LeftoverFile(held, place, *mark, false);
  struct stat status;
  if (!kept.IsOpen() || fstat(kept.Get(), &status) != 0 ||
      mark->Start > static_cast<int64_t>(bytes.Size()) ||
      status.st_size > MaxFileSize - mark->Start) {
    return std::nullopt;
  }
  TByteBuffer text(static_cast<size_t>(mark->Start + status.st_size));
  std::copy_n(bytes.Data(), mark->Start, text.Data());
  for (int64_t done = 0; done < status.st_size;) {
    const ssize_t got = pread(kept.Get(), text.Data() + mark->Start + done,
                              static_cast<size_t>(status.st_size - done), done);
    if (got <= 0) return std::nullopt;
    done += got;
  }
  return text;
}

}  // namespace iniedit
