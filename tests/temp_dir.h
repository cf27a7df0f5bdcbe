// Test support: a temporary directory that lives as long as its owner, and a count
// of the process's open descriptors for checking that a failure leaked none.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

class TTempDir {
 public:
  // Creates a fresh directory under the system's temporary directory, or under
  // base.
  TTempDir();
  explicit TTempDir(const std::string& base);
  // Removes the directory with everything in it.
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return Root; }
  // The path of name inside the directory.
  std::string PathOf(std::string_view name) const;

 private:
  std::string Root;
};

// Writes bytes to the file at path, creating or replacing it.
void WriteFileBytes(const std::string& path, std::string_view bytes);
// The whole content of the file at path. Fails the test when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The status of the object at path, links followed. Fails the test when there is
// none.
struct stat StatOf(const std::string& path);

// The names in the directory at path, sorted.
std::vector<std::string> NamesIn(const std::string& path);

// Dates the file at path back to long ago, waits past the granularity of the clock
// that stamps a change, and returns the file's status then, for ExpectUnwritten.
struct stat StatusLongUnchanged(const std::string& path);
// The file at path is the one of before, neither written nor changed since: the
// same inode, modification time and change time.
void ExpectUnwritten(const std::string& path, const struct stat& before);

// The number of descriptors this process has open.
int OpenDescriptorCount();
