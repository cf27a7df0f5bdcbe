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

  // Appends a line without an object, of size bytes that fill(char* start)
  // writes in place, and returns its position: a long line built for the list is
  // held once, not built and then copied. Throws as AppendLine.
  template <typename TFill>
  int32_t AppendBuiltLine(size_t size, TFill fill) {
    const int32_t position = LineCount();
    PlaceText(position, TLineText::Build(size, fill), nullptr);
    return position;
  }
  // Replaces the text of the line at position, keeping its object, by size bytes
  // that fill writes in place. Throws as ReplaceLineAt.
  template <typename TFill>
  void ReplaceBuiltLine(int32_t position, size_t size, TFill fill) {
    CheckPosition(position, LineCount());
    ReplaceText(position, TLineText::Build(size, fill));
  }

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
  // Copies text, then places it (PlaceText).
  void PlaceLine(int32_t position, std::string_view text, TObject* object) override;
  // Stores text at position, which the caller has checked (0..LineCount), between
  // the change hooks: every placement ends here, copied or built.
  virtual void PlaceText(int32_t position, TLineText text, TObject* object);
  // Makes text that of the line at position, which the caller has checked, between
  // the change hooks: every replacement ends here.
  virtual void ReplaceText(int32_t position, TLineText text);

 private:
  // Throws EStringListError unless 0 <= position < limit.
  static void CheckPosition(int32_t position, int32_t limit) {
    if (position < 0 || position >= limit) throw EStringListError(position);
  }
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
