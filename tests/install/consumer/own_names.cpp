// Names that iniedit uses too, defined by the consumer at global scope in a file of
// their own: they must neither clash at compile or link time nor take the place of
// iniedit's own (a shared table of virtual operations would crash its catches).
#include <string>

#include "lines/exception.h"

class TObject {
 public:
  virtual ~TObject() = default;
  virtual int Kind() const { return 7; }
};

bool PathExists(const std::string& path) { return path == "consumer"; }

// Raises and catches the consumer's own Exception through its table.
std::string OwnNamesAnswer() {
  TObject object;
  try {
    throw Exception("own");
  } catch (const Exception& failure) {
    return failure.Message() + std::to_string(object.Kind()) +
           (PathExists("consumer") ? "+" : "-");
  }
}
