// TStringList: the concrete line list, storing its lines in order. Lines are never
// sorted and equal lines coexist.
//
// Ownership: the list owns its texts, each either as its own copy or as a view
// into a buffer that the list co-owns (AppendSharedLines), such as one that holds
// the parsed lines of a whole document; a shared buffer is let go when the list is emptied or
// destroyed. The list never owns the objects attached to its lines: removing a line, emptying the
// list or destroying it leaves them alone.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "iniedit/exception.h"
#include "iniedit/line_text.h"
#include "iniedit/strings.h"

namespace iniedit {

// A position outside the range of the operation; the message gives the position
// the caller passed.
class EStringListError : public Exception {
 public:
  explicit EStringListError(int32_t position)
      : Exception("List index out of bounds (" + std::to_string(position) + ")") {}
  INIEDIT_FAILURE_CLASS_NAME(EStringListError)
};

// One line: its text and the object attached to it, if any (not owned).
struct TStringItem {
  TLineText LineText;
  TObject* AttachedObject = nullptr;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;

  // Final and defined here, so that the many reads through a list of this class or
  // a derived one cost no call.
  std::string_view LineAt(int32_t position) const final {
    CheckPosition(position, LineCount());
    return Items[position].LineText.Text();
  }
  int32_t LineCount() const final { return static_cast<int32_t>(Items.size()); }
  TObject* ObjectAt(int32_t position) const final {
    CheckPosition(position, LineCount());
    return Items[position].AttachedObject;
  }
  void ReplaceLineAt(int32_t position, std::string_view text) override;
  int32_t AppendLineWithObject(std::string_view text, TObject* object) override;
  void RemoveAllLines() override;
  void RemoveLineAt(int32_t position) override;
  void InsertLineAt(int32_t position, std::string_view text, TObject* object) override;

  // Appends a line without an object for each of texts, whose text is not copied:
  // each points into the buffer that owner keeps alive, and the list holds on to
  // owner until it is emptied or destroyed, even when the lines themselves go
  // earlier. Meant for many lines sharing a few buffers: each new owner costs a
  // search through those the list holds. One change: BeforeChange runs once before
  // the first and AfterChange once after the last (none for no texts). Room for
  // all is made first, so a failure (std::bad_alloc) leaves the list unchanged.
  // Requires: texts stay valid and unchanged while owner lives.
  void AppendSharedLines(std::span<const std::string_view> texts,
                         const std::shared_ptr<const void>& owner);

  // Exact-case comparison for the lookups of derived lists. Setting it changes no
  // line and calls no hook.
  bool MatchCase() const { return CaseSensitive; }
  void SetMatchCase(bool matchCase) { CaseSensitive = matchCase; }

 protected:
  void PlaceLine(int32_t position, std::string_view text, TObject* object) override;

 private:
  // Throws EStringListError unless 0 <= position < limit.
  static void CheckPosition(int32_t position, int32_t limit) {
    if (position < 0 || position >= limit) throw EStringListError(position);
  }
  // Stores item at position, which the caller has checked (0..LineCount), between
  // the change hooks.
  void PlaceItem(int32_t position, TStringItem item);
  // Holds owner among the shared buffers, unless it is held already.
  void HoldSharedBuffer(const std::shared_ptr<const void>& owner);
  // Lets go of every shared buffer.
  void DropSharedBuffers();

  std::vector<TStringItem> Items;
  // The buffers that shared lines point into, each held once: the first here, as
  // a list rarely shares more than one, and the others after it.
  std::shared_ptr<const void> SharedBuffer;
  std::vector<std::shared_ptr<const void>> MoreSharedBuffers;
  bool CaseSensitive = false;  // the MatchCase flag
};

}  // namespace iniedit
