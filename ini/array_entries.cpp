#include "ini/array_entries.h"

#include <functional>
#include <optional>
#include <unordered_map>

#include "ini/ini_line.h"
#include "ini/section_store.h"
#include "iniedit/hashed_string_list.h"

namespace iniedit {

namespace {
// The name that key gives a value or an element of.
std::string_view NameOf(std::string_view key, const TIniGrammar& grammar) {
  const std::string_view array = grammar.ArrayOf(key);
  return array.empty() ? key : array;
}

// Of each name, the index of its last value line and of its last element line,
// or -1.
struct TLastLines {
  int64_t Value = -1;
  int64_t Element = -1;
};

std::unordered_map<std::string, TLastLines> LastLinesOf(const std::vector<std::string>& lines,
                                                        const TIniGrammar& grammar) {
  std::unordered_map<std::string, TLastLines> last;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string_view> key = KeyOfLine(lines[i]);
    if (!key) continue;
    TLastLines& of = last[std::string(NameOf(*key, grammar))];
    (grammar.ArrayOf(*key).empty() ? of.Value : of.Element) = static_cast<int64_t>(i);
  }
  return last;
}

// Whether the section at position in store may hold an element of the array
// name: a scan of a section's every line costs a whole read of it, so it is left
// out where the section's bytes as loaded, in a store that has not changed, hold
// no name followed by blanks and "[". Only the section's own bytes are searched:
// in the whole file a short name such as "k5", found in every section, made a
// set cost 1.7 times the -k set of a file of short lines.
bool MayHoldElementOf(const TSectionStore& store, int32_t position, std::string_view name) {
  if (store.Changed()) return true;
  const std::string_view bytes = store.LoadedLinesOf(position);
  for (size_t at = bytes.find(name); at != bytes.npos; at = bytes.find(name, at + 1)) {
    const size_t next = bytes.find_first_not_of(" \t", at + name.size());
    if (next != bytes.npos && bytes[next] == '[') return true;
  }
  return false;
}

// Whether any section may hold an element: the bytes as loaded, in a store
// that has not changed, hold a "[" after some other text on its line.
bool MayHoldElements(const TSectionStore& store) {
  if (store.Changed()) return true;
  const std::string_view bytes = store.LoadedBytes();
  for (size_t at = bytes.find('['); at != bytes.npos; at = bytes.find('[', at + 1)) {
    const size_t lineStart = bytes.find_last_of("\r\n", at);
    const size_t first =
        bytes.find_first_not_of(" \t", lineStart == bytes.npos ? 0 : lineStart + 1);
    if (first != at) return true;
  }
  return false;
}

// Whether what a line of key gives can depend on other lines of its name: for a
// value, where an element may follow; for an element, where a value line is.
bool MayDependOnOthers(TSectionStore& store, int32_t position, std::string_view key) {
  const std::string_view array = store.Grammar().ArrayOf(key);
  if (array.empty()) return MayHoldElementOf(store, position, key);
  return store.ValueOf(position, array).has_value();
}
}  // namespace

std::vector<std::string> StoredLines(const TSectionStore& store, int32_t position) {
  std::vector<std::string> lines;
  store.ForEachLine(position, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

void ForEachKeptLine(const TSectionStore& store, int32_t position,
                     const std::function<void(std::string_view)>& visit) {
  if (!store.Grammar().ArrayOf || !MayHoldElements(store)) {
    store.ForEachLine(position, visit);
    return;
  }
  const std::vector<std::string> lines = StoredLines(store, position);
  const std::vector<bool> kept = KeptLines(lines, store.Grammar());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (kept[i]) visit(lines[i]);
  }
}

std::vector<bool> KeptLines(const std::vector<std::string>& lines, const TIniGrammar& grammar) {
  const std::unordered_map<std::string, TLastLines> last = LastLinesOf(lines, grammar);
  std::vector<bool> kept(lines.size(), true);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string_view> key = KeyOfLine(lines[i]);
    if (!key) continue;
    const TLastLines& of = last.at(std::string(NameOf(*key, grammar)));
    kept[i] =
        grammar.ArrayOf(*key).empty() ? of.Element < of.Value : static_cast<int64_t>(i) > of.Value;
  }
  return kept;
}

TArrayReading ReadingOf(TSectionStore& store, int32_t position, std::string_view key) {
  if (!MayDependOnOthers(store, position, key)) return TArrayReading::Kept;
  const TIniGrammar& grammar = store.Grammar();
  const std::vector<std::string> lines = StoredLines(store, position);
  const std::unordered_map<std::string, TLastLines> last = LastLinesOf(lines, grammar);
  const auto of = last.find(std::string(NameOf(key, grammar)));
  if (of == last.end()) return TArrayReading::Kept;
  if (grammar.ArrayOf(key).empty()) {
    return of->second.Element > of->second.Value ? TArrayReading::Array : TArrayReading::Kept;
  }
  // An element is kept where its last line follows the name's last value line.
  for (size_t i = lines.size(); i-- > 0;) {
    const std::optional<std::string_view> other = KeyOfLine(lines[i]);
    if (other && grammar.SameKey(*other, key)) {
      return static_cast<int64_t>(i) > of->second.Value ? TArrayReading::Kept : TArrayReading::Gone;
    }
  }
  return TArrayReading::Kept;
}

void MakeWayFor(TSectionStore& store, int32_t position, std::string_view key) {
  if (!MayDependOnOthers(store, position, key)) return;
  const TIniGrammar& grammar = store.Grammar();
  const std::string name(NameOf(key, grammar));
  const bool element = !grammar.ArrayOf(key).empty();
  const std::vector<std::string> lines = StoredLines(store, position);
  const std::unordered_map<std::string, TLastLines> last = LastLinesOf(lines, grammar);
  const auto of = last.find(name);
  if (of == last.end()) return;
  const int64_t lastValue = of->second.Value;
  // Each element key of the name once, in order: where its first line is, and
  // the value of its last line after the last value line, if any.
  struct TElement {
    std::string Key;
    int64_t First;
    std::optional<std::string> Kept;
  };
  std::vector<TElement> elements;
  std::unordered_map<std::string, size_t> seen;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string_view> other = KeyOfLine(lines[i]);
    if (!other || grammar.ArrayOf(*other) != name) continue;
    const auto [at, added] = seen.try_emplace(grammar.KeyForm(*other), elements.size());
    if (added) elements.push_back({std::string(*other), static_cast<int64_t>(i), std::nullopt});
    if (static_cast<int64_t>(i) > lastValue) {
      elements[at->second].Kept = std::string(grammar.StoredValue(lines[i], *other));
    }
  }
  for (const TElement& each : elements) {
    // A value replaces the whole array; an element leaves the others that are
    // kept where they are.
    if (element && each.First > lastValue) continue;
    store.RemoveKey(position, each.Key);
    if (element && each.Kept && !grammar.SameKey(each.Key, key)) {
      store.SetValue(position, each.Key, *each.Kept);
    }
  }
  if (element && lastValue >= 0) store.RemoveKey(position, name);
}

void MakeWayForRemoval(TSectionStore& store, int32_t position, std::string_view key) {
  // An element the reader does not keep, or that is not there, hides nothing.
  if (!store.Grammar().ArrayOf(key).empty() &&
      (!store.ValueOf(position, key) || ReadingOf(store, position, key) != TArrayReading::Kept)) {
    return;
  }
  MakeWayFor(store, position, key);
}

}  // namespace iniedit
