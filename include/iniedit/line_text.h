// TLineText: the text of one line of a line list, kept in one of two ways: a copy
// that the line owns, or a view into a buffer that the list holding the line
// co-owns (TStringList::AppendSharedLines). Sharing lets a list of many lines
// point into one buffer instead of copying every line, so that parsing a
// document's lines (TMemIniFile::ApplyLines) costs no allocation per line.
//
// Either way the bytes stay where they are while the line lives: a view's buffer
// is immutable and outlives the list's reference to it, and an owned copy moves
// only its pointer when the line moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace iniedit {

class TLineText {
 public:
  // The empty text.
  TLineText() = default;
  // A copy of text, owned. Fails as operator new fails when it cannot be stored,
  // also for a text of 4 GiB or more.
  static TLineText Copy(std::string_view text);
  // A text of size bytes, owned, that fill(char* start) writes where it stays:
  // a long text built for a line is then held once, not built and copied. Fails
  // as Copy does.
  template <typename TFill>
  static TLineText Build(size_t size, TFill fill) {
    TLineText text = Allocate(size);
    if (size > 0) fill(const_cast<char*>(text.Start));
    return text;
  }
  // A view of text, not owned.
  // Requires: text stays valid and unchanged for as long as the line keeps it.
  static TLineText View(std::string_view text);

  TLineText(TLineText&& other) noexcept
      : Start(std::exchange(other.Start, nullptr)),
        Length(std::exchange(other.Length, 0)),
        Owned(std::exchange(other.Owned, false)) {}
  TLineText& operator=(TLineText&& other) noexcept {
    TLineText taken(std::move(other));
    std::swap(Start, taken.Start);
    std::swap(Length, taken.Length);
    std::swap(Owned, taken.Owned);
    return *this;
  }
  // Releases an owned copy.
  ~TLineText();

  std::string_view Text() const { return {Start, Length}; }

 private:
  TLineText(const char* start, uint32_t length, bool owned)
      : Start(start), Length(length), Owned(owned) {}
  // An owned text of size bytes, not yet written; the empty text for none.
  static TLineText Allocate(size_t size);

  const char* Start = nullptr;  // none for the empty text
  uint32_t Length = 0;
  bool Owned = false;  // Start was allocated for this text, with new[]
};

}  // namespace iniedit
