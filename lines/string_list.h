// TStringList: the concrete line list, storing its lines in order. Lines are never
// sorted and equal lines coexist.
//
// Ownership: the list owns its texts. It never owns the objects attached to its
// lines: removing a line, emptying the list or destroying it leaves them alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lines/exception.h"
#include "lines/strings.h"

// A position outside the range of the operation; the message gives the position
// the caller passed.
class EStringListError : public Exception {
 public:
  explicit EStringListError(int32_t position)
      : Exception("List index out of bounds (" + std::to_string(position) + ")") {}
  FAILURE_CLASS_NAME(EStringListError)
};

// One line: its text and the object attached to it, if any (not owned).
struct TStringItem {
  std::string LineText;
  TObject* AttachedObject = nullptr;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;

  std::string_view LineAt(int32_t position) const override;
  int32_t LineCount() const override;
  TObject* ObjectAt(int32_t position) const override;
  void ReplaceLineAt(int32_t position, std::string_view text) override;
  int32_t AppendLineWithObject(std::string_view text, TObject* object) override;
  void RemoveAllLines() override;
  void RemoveLineAt(int32_t position) override;
  void InsertLineAt(int32_t position, std::string_view text, TObject* object) override;

  // Exact-case comparison for the lookups of derived lists. Setting it changes no
  // line and calls no hook.
  bool MatchCase() const { return CaseSensitive; }
  void SetMatchCase(bool matchCase) { CaseSensitive = matchCase; }

 protected:
  void PlaceLine(int32_t position, std::string_view text, TObject* object) override;

 private:
  // Throws EStringListError unless 0 <= position < limit.
  static void CheckPosition(int32_t position, int32_t limit);

  std::vector<TStringItem> Items;
  bool CaseSensitive = false;  // the MatchCase flag
};
