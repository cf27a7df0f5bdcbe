// Arrays among a reader's entries (TIniGrammar::ArrayOf), as PHP reads them:
// "a = v" gives the name a a value, replacing the array it held; "a[x] = v" sets
// the element x of the array a, replacing the value it held. Of the lines that
// name a, the reader keeps the last value line where no element line follows it,
// else the element lines after it. An element is named by its key as written
// ("a[x]"). These functions keep lookups, lists and edits of one section to
// what the reader keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace iniedit {

class TSectionStore;
struct TIniGrammar;

// What the reader makes of key in the section at position of store.
enum class TArrayReading {
  Kept,   // key's last line, if any, is what the reader gives
  Gone,   // key is an element of an array that a later value replaced
  Array,  // key names an array, which has no one value
};
// Requires, here and below but where said: store's grammar has ArrayOf; the
// position is live.
// Reads every line of the section only where a lookup of the name's value line,
// or a search of the bytes as loaded for its elements, finds it may matter.
TArrayReading ReadingOf(TSectionStore& store, int32_t position, std::string_view key);

// Of lines, the stored lines of a section in order, whether the reader keeps
// each: a bare line always.
std::vector<bool> KeptLines(const std::vector<std::string>& lines, const TIniGrammar& grammar);

// The stored lines of the section at position, in order.
std::vector<std::string> StoredLines(const TSectionStore& store, int32_t position);

// Calls visit with each stored line of the section at position that the reader
// keeps, in order: every line, for a grammar without arrays.
// Requires (not here alone): the position is live.
void ForEachKeptLine(const TSectionStore& store, int32_t position,
                     const std::function<void(std::string_view)>& visit);

// Removes from the section at position what a set of key is to replace: for a
// value, every element of its name; for an element, the value lines of its name
// and the elements that such a value had replaced, which would otherwise come
// back (an element of them set after that value stays, moved to the end). Reads
// the section as ReadingOf does.
// Throws std::bad_alloc, EUnwritableValue where a kept element cannot be written
// again (never, for values read from the section).
void MakeWayFor(TSectionStore& store, int32_t position, std::string_view key);

// Removes from the section at position what a removal of key would otherwise
// leave or bring back: for a value, every element of its name; for an element
// the reader keeps, the value lines of its name and the elements they had
// replaced, which come back once no element follows them (as MakeWayFor).
void MakeWayForRemoval(TSectionStore& store, int32_t position, std::string_view key);

}  // namespace iniedit
