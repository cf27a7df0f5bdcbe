// A line of /proc/locks reads "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF":
// the kind of lock, its mode, its type, the pid, the file as major:minor:inode
// (the device numbers in hexadecimal), and the range. Waiting requests are listed
// too, after "->", and are skipped.
#include "files/lock_holder.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace iniedit {

std::optional<pid_t> LockHolder(const struct stat& status) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, type, file;
    long pid = 0;
    if (!(fields >> number >> kind >> mode >> type >> pid >> file)) continue;
    if (kind != "FLOCK" || pid <= 0) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (makedev(major, minor) == status.st_dev && inode == status.st_ino) {
      return static_cast<pid_t>(pid);
    }
  }
  return std::nullopt;
}

}  // namespace iniedit
