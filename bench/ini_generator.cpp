// The file is built in chunks, each a few whole lines: the top comments, a section
// header with its first entry, one further entry, the blank line after a section.
// A chunk that no longer fits ends the text, and one comment line of dashes (or a
// lone line feed) fills the bytes left, so that the size is exact and every line is
// whole. A header never goes in without an entry, so the last section always has a
// key to edit.
//
// The random sequence is splitmix64: a few lines, good enough for test data, and
// fully defined, unlike the standard library's distributions.
#include "bench/ini_generator.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {
constexpr std::array<std::string_view, 24> Words = {
    "server",  "database", "cache",   "logging", "network", "storage", "worker",  "queue",
    "auth",    "proxy",    "backup",  "metrics", "mail",    "session", "cluster", "node",
    "default", "local",    "primary", "remote",  "timeout", "enabled", "path",    "user"};

constexpr std::string_view KeyLetters = "abcdefghijklmnopqrstuvwxyz";
// Letters weigh more than digits and "-", as in real keys. No "_": git config, one
// of the peers measured, refuses it in a key.
constexpr std::string_view KeyBytes =
    "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789-";
constexpr std::string_view ValueSeparators = "  //.,:-";
}  // namespace

TIniGenerator::TIniGenerator(uint64_t seed) : State(seed) {}

uint64_t TIniGenerator::Below(uint64_t limit) {
  uint64_t z = (State += 0x9E3779B97F4A7C15);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  return (z ^ (z >> 31)) % limit;
}

size_t TIniGenerator::Between(size_t low, size_t high) {
  return low + static_cast<size_t>(Below(high - low + 1));
}

std::string TIniGenerator::SectionName() {
  std::string name(Words[Below(Words.size())]);
  name.push_back('-');
  name.append(std::to_string(SectionsMade++));
  return name;
}

std::string TIniGenerator::EntryKey() {
  std::string key(1, KeyLetters[Below(KeyLetters.size())]);
  const size_t length = Between(3, 20);
  while (key.size() < length) key.push_back(KeyBytes[Below(KeyBytes.size())]);
  return key;
}

std::string TIniGenerator::EntryValue() {
  const size_t length = Between(0, 80);
  std::string value;
  while (value.size() < length) {
    if (!value.empty()) value.push_back(ValueSeparators[Below(ValueSeparators.size())]);
    if (Below(3) == 0) {
      value.append(std::to_string(Below(100000)));
    } else {
      value.append(Words[Below(Words.size())]);
    }
  }
  value.resize(length);
  if (!value.empty() && value.back() == ' ') value.back() = 'x';
  return value;
}

std::string TIniGenerator::CommentLine() {
  std::string line = ";";
  const size_t words = Between(2, 8);
  for (size_t i = 0; i < words; ++i) {
    line.push_back(' ');
    line.append(Words[Below(Words.size())]);
  }
  return line;
}

std::string TIniGenerator::FileText(size_t size) {
  LastSectionName.clear();
  EditKeyName.clear();
  std::string text;
  text.reserve(size);
  std::string chunk;
  // Appends chunk when it fits; false when the text is full.
  const auto place = [&] {
    if (chunk.size() > size - text.size()) return false;
    text.append(chunk);
    chunk.clear();
    return true;
  };
  std::vector<std::string> keys;
  // Adds to chunk an entry whose key the section does not have yet; returns the key.
  const auto addEntry = [&]() -> const std::string& {
    std::string key = EntryKey();
    while (std::find(keys.begin(), keys.end(), key) != keys.end()) key = EntryKey();
    keys.push_back(std::move(key));
    chunk.append(keys.back()).append(Below(5) == 0 ? " = " : "=").append(EntryValue());
    chunk.push_back('\n');
    return keys.back();
  };

  const size_t topComments = Between(2, 4);
  for (size_t i = 0; i < topComments; ++i) chunk.append(CommentLine()).push_back('\n');
  chunk.push_back('\n');
  bool room = place();
  while (room) {
    keys.clear();
    const std::string name = SectionName();
    if (Below(4) == 0) chunk.append(CommentLine()).push_back('\n');
    chunk.append("[").append(name).append("]\n");
    const std::string firstKey = addEntry();
    if (!place()) break;
    LastSectionName = name;
    EditKeyName = firstKey;
    const size_t entries = Between(5, 50);
    for (size_t i = 1; room && i < entries; ++i) {
      if (Below(20) == 0) chunk.append(CommentLine()).push_back('\n');
      addEntry();
      room = place();
    }
    if (room) {
      chunk.push_back('\n');
      room = place();
    }
  }

  const size_t left = size - text.size();
  if (left == 1) text.push_back('\n');
  if (left >= 2) text.append(";").append(left - 2, '-').push_back('\n');
  return text;
}
