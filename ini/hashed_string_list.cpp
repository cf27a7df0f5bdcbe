// Index rebuild. A stale or absent index is emptied (or created, see Growth) and
// filled by adding every line it covers, in increasing position, each under its
// position. Since a table puts each new item at the head of its chain and a lookup
// stops at the first equal key, the highest position among equal texts is found:
// the last matching line wins, which is what the INI document relies on for
// repeated sections and keys. The index is marked fresh only once it is complete,
// so a rebuild cut short by a failed allocation is simply redone next time.
//
// Appends. An appended line takes the highest position, so adding its item at
// the head of its chain keeps the rule above: a fresh index stays fresh for the
// lines it covers, and a lookup adds those appended since before it looks. This
// keeps adding N entries to a section, each after a lookup of its key, at O(N):
// rebuilt at every lookup, 40,000 new keys took 9 s.
//
// Growth. An index starts with 256 slots and the table's own hash. Appends that
// take the list past two lines a slot rebuild it with about one slot a line, and
// such a larger table mixes every byte into its hash: the table's own hash gives
// few distinct values for names that differ in a few characters (200,000 keys
// "k0" to "k199999" fall on 7,070 values), so that more slots alone shorten no
// chain. With 256 slots for ever, adding 800,000 keys one lookup at a time took
// 41 s of CPU; grown, the cost stays linear.
//
// A line's key ends at its first "=" byte. In the character sets the C library
// offers as locales, "=" is never part of a multi-byte character, so the first "="
// byte is the first "=" character as well.
#include "iniedit/hashed_string_list.h"

#include <bit>

#include "ini/locale_upper_case.h"

namespace iniedit {

namespace {
constexpr int32_t SlotCount = 256;

// A table of more slots, whose hash (32-bit FNV-1a with a final mix) spreads
// names that the table's own hash puts on one value.
class TWideStringHash final : public TStringHash {
 public:
  using TStringHash::TStringHash;
  uint32_t HashText(std::string_view text) const override {
    uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    return hash;
  }
};

// The slots of an index over count lines: 256 up to two lines a slot, and one a
// line, rounded up to a power of two, beyond.
size_t SlotsFor(int32_t count) {
  return count <= 2 * SlotCount ? size_t{SlotCount} : std::bit_ceil(static_cast<size_t>(count));
}

std::optional<std::string_view> WholeLine(std::string_view line) { return line; }
}  // namespace

std::optional<std::string_view> KeyOfLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

THashedStringList::THashedStringList() = default;
THashedStringList::~THashedStringList() = default;

int32_t THashedStringList::IndexOfLine(std::string_view text) {
  return LookUp(LineLookup, WholeLine, text);
}

int32_t THashedStringList::IndexOfKey(std::string_view name) {
  return LookUp(KeyLookup, KeyOfLine, name);
}

template <typename TChange>
void THashedStringList::ChangeOfKind(TChangeKind kind, TChange change) {
  PendingChange = kind;
  // A change that fails reaches no AfterChange: the next one must not pass for it.
  struct TReset {
    TChangeKind& Kind;
    ~TReset() { Kind = TChangeKind::Other; }
  } reset{PendingChange};
  change();
}

void THashedStringList::PlaceText(int32_t position, TLineText text, TObject* object) {
  ChangeOfKind(position == LineCount() ? TChangeKind::Append : TChangeKind::Other,
               [&] { TStringList::PlaceText(position, std::move(text), object); });
}

void THashedStringList::ReplaceText(int32_t position, TLineText text) {
  const bool sameKey = KeyOfLine(LineAt(position)) == KeyOfLine(text.Text());
  ChangeOfKind(sameKey ? TChangeKind::SameKey : TChangeKind::Other,
               [&] { TStringList::ReplaceText(position, std::move(text)); });
}

void THashedStringList::AfterChange() {
  TStringList::AfterChange();
  if (PendingChange == TChangeKind::Append) return;
  LineLookup.Fresh = false;
  if (PendingChange != TChangeKind::SameKey) KeyLookup.Fresh = false;
}

int32_t THashedStringList::LookUp(TLookup& lookup, TIndexedText indexedText,
                                  std::string_view wanted) {
  // Setting MatchCase calls no hook, so an index built under the other setting
  // has to be caught here: its texts are cased differently.
  if (lookup.BuiltMatchCase != MatchCase()) lookup.Fresh = false;
  TLocaleUpperCase* upperCase = MatchCase() ? nullptr : &UpperCaseMapping();
  if (lookup.Fresh && LineCount() <= 2 * static_cast<int64_t>(lookup.Table->Slots().size())) {
    AddAppended(lookup, indexedText, upperCase);
  } else {
    Rebuild(lookup, indexedText, upperCase);
  }
  if (upperCase == nullptr) return lookup.Table->LookUpKey(wanted);
  return lookup.Table->LookUpKey(upperCase->UpperCase(wanted));
}

TLocaleUpperCase& THashedStringList::UpperCaseMapping() {
  if (!UpperCase || !UpperCase->Current()) {
    UpperCase = std::make_unique<TLocaleUpperCase>();
    // Texts upper-cased under the old character set may not compare with the new.
    LineLookup.Fresh = false;
    KeyLookup.Fresh = false;
  }
  return *UpperCase;
}

void THashedStringList::Rebuild(TLookup& lookup, TIndexedText indexedText,
                                TLocaleUpperCase* upperCase) {
  const size_t slots = SlotsFor(LineCount());
  if (lookup.Table && lookup.Table->Slots().size() == slots) {
    lookup.Table->RemoveAllKeys();
  } else if (slots == SlotCount) {
    lookup.Table = std::make_unique<TStringHash>(SlotCount);
  } else {
    lookup.Table = std::make_unique<TWideStringHash>(static_cast<int32_t>(slots));
  }
  lookup.Covered = 0;
  lookup.BuiltMatchCase = upperCase == nullptr;
  AddAppended(lookup, indexedText, upperCase);
  lookup.Fresh = true;
}

void THashedStringList::AddAppended(TLookup& lookup, TIndexedText indexedText,
                                    TLocaleUpperCase* upperCase) {
  const int32_t count = LineCount();
  for (int32_t& i = lookup.Covered; i < count; ++i) {
    const std::optional<std::string_view> text = indexedText(LineAt(i));
    if (!text) continue;
    if (upperCase == nullptr) {
      lookup.Table->AddKey(*text, i);
    } else {
      lookup.Table->AddKey(upperCase->UpperCase(*text), i);
    }
  }
}

}  // namespace iniedit
