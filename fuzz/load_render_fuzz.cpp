// Fuzz target over loading and rendering an INI file. Every input is checked for
// the properties that users of the command rely on:
//   1. Loading refuses a file exactly when it holds a NUL byte, and nothing
//      crashes or trips a sanitizer.
//   2. Rendering is a fixed point after one load: load, render, load, render gives
//      the bytes of load, render. So does removing a section from a loaded file.
//   3. For arguments that the command accepts (CheckArguments), PutValue then
//      GetValue gives the value back: as given, in memory, and trimmed as the
//      reading rules trim it, once the file is written and loaded again, where
//      the section and the key are found by the names as given.
//   4. A save writes the document's whole text, the one its lines give
//      (RenderLines): whether it replaces the file or, for the input's file,
//      which has a second hard link, rewrites it in place from the first byte
//      that the document takes to differ from the file's.
//   5. For those arguments, the text written with the file's layout kept reads
//      back as the same document as the normal form does, and a change that
//      changes nothing keeps every byte of the file.
// A broken property prints what broke and aborts, which libFuzzer reports as a
// finding; so does a failure thrown where none may be.
//
// Input: the file's bytes, optionally followed by SECTION, KEY and VALUE, each
// after a NUL byte, the way they sit in the command's argument vector (which can
// hold no NUL). An input holding a NUL is also loaded whole, for property 1.
//
// Loading goes through a real file rather than SplitTextIntoLines and ApplyLines,
// so that the loader's own steps are fuzzed too: the NUL refusal, the size check,
// and the byte-order mark that loading strips and writing puts back. A document
// may hold its file locked while it lives, so each of the two documents alive at
// once has a scratch file of its own: the input's, and the one that reloads what
// the first wrote.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/command.h"
#include "ini/trim.h"
#include "iniedit/exception.h"
#include "iniedit/mem_ini_file.h"
#include "iniedit/memory_stream.h"
#include "iniedit/string_list.h"

using namespace iniedit;

namespace {

// A file for this fuzzing process, removed at exit. It lives in $TMPDIR when that
// is set, else in memory (/dev/shm) where there is one: on a disk file system,
// cutting a file that was just written waits for its data to reach the disk,
// which slows fuzzing down a hundredfold.
class TScratchFile {
 public:
  explicit TScratchFile(std::string_view role) {
    const char* directory = std::getenv("TMPDIR");
    if (directory == nullptr || *directory == '\0') {
      directory = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }
    Path = std::string(directory) + "/iniedit-fuzz-" + std::to_string(getpid()) + "-" +
           std::string(role) + ".ini";
  }
  // A file already gone is no reason to complain at exit.
  ~TScratchFile() { unlink(Path.c_str()); }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  std::string Path;
};

struct TArguments {
  std::string_view Section;
  std::string_view Key;
  std::string_view Value;
};

[[noreturn]] void Broken(const char* property, std::string_view expected, std::string_view actual) {
  std::fprintf(stderr, "Broken: %s\nExpected (%zu bytes): %.*s\nActual (%zu bytes): %.*s\n",
               property, expected.size(), static_cast<int>(expected.size()), expected.data(),
               actual.size(), static_cast<int>(actual.size()), actual.data());
  std::abort();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Broken("the scratch file can be written", path, "a write failure");
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Broken("the scratch file can be read", path, "an open failure");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fields after the first NUL, as the command's arguments 2 to 4; a missing
// one is empty, and further ones are ignored as the command ignores them.
TArguments SplitArguments(std::string_view fields) {
  TArguments arguments;
  std::string_view* slots[] = {&arguments.Section, &arguments.Key, &arguments.Value};
  for (std::string_view* slot : slots) {
    const size_t end = fields.find('\0');
    *slot = fields.substr(0, end);
    if (end == fields.npos) break;
    fields.remove_prefix(end + 1);
  }
  return arguments;
}

void ExpectRefused(const std::string& path, std::string_view input) {
  WriteBytes(path, input);
  try {
    TMemIniFile document(path);
  } catch (const Exception&) {
    return;
  }
  Broken("a file holding a NUL byte is refused", "a failure", "a document");
}

// The text that document is written as, by its lines: the byte-order mark that it
// keeps, in front of the first line, then each line ended by a line feed.
std::string TextOf(TMemIniFile& document) {
  TStringList lines;
  document.RenderLines(lines);
  std::string text = document.HasByteOrderMark() && lines.LineCount() > 0 ? "\xEF\xBB\xBF" : "";
  for (int32_t i = 0; i < lines.LineCount(); ++i) {
    text.append(lines.LineAt(i));
    text.push_back('\n');
  }
  return text;
}

// What document writes back, which must be its whole text.
std::string Written(TMemIniFile& document) {
  const std::string expected = TextOf(document);
  document.WriteBack();
  const std::string written = ReadBytes(document.GetBackingPath());
  if (written != expected) Broken("a save writes the document's whole text", expected, written);
  return written;
}

// Writes document back, then checks that loading those bytes (from reloadPath)
// and writing them again gives the same bytes.
void ExpectFixedPoint(TMemIniFile& document, const std::string& reloadPath) {
  const std::string rendered = Written(document);
  WriteBytes(reloadPath, rendered);
  TMemIniFile reloaded(reloadPath);
  const std::string again = Written(reloaded);
  if (again != rendered) Broken("rendering is a fixed point after one load", rendered, again);
}

// Makes the command's one change to the loaded document, when the command
// accepts the arguments, and checks what can be read back, in memory and from
// what the document wrote, loaded from reloadPath.
void CheckChange(TMemIniFile& document, const TArguments& arguments,
                 const std::string& reloadPath) {
  if (CheckArguments(document.GetBackingPath(), arguments.Section, arguments.Key,
                     arguments.Value)) {
    return;
  }
  if (arguments.Key.empty()) {
    document.DropSection(arguments.Section);
    ExpectFixedPoint(document, reloadPath);
    return;
  }
  // No accepted value holds a line feed, so this default is never a value.
  constexpr std::string_view absent = "\n";
  document.PutValue(arguments.Section, arguments.Key, arguments.Value);
  const std::string stored = document.GetValue(arguments.Section, arguments.Key, absent);
  if (stored != arguments.Value) {
    Broken("GetValue gives back what PutValue set", arguments.Value, stored);
  }
  WriteBytes(reloadPath, Written(document));
  TMemIniFile reloaded(reloadPath);
  const std::string read = reloaded.GetValue(arguments.Section, arguments.Key, absent);
  if (read != Trim(arguments.Value)) {
    Broken("a value set and written back is read again, trimmed", Trim(arguments.Value), read);
  }
}

// The documents here are editing ones, though they never save: a document that
// only reads waits for the clock's next tick after a file was just written, which
// would slow fuzzing down a hundredfold.

// The text of the document in the file at path, as the normal form writes it.
std::string ReadBack(const std::string& path, std::string_view bytes) {
  WriteBytes(path, bytes);
  TMemIniFile document(path);
  return TextOf(document);
}

// Makes the command's change to the file at path with its layout kept and in the
// normal form, and checks that both read back alike (through reloadPath).
void CheckKeptLayout(const std::string& path, const TArguments& arguments,
                     const std::string& reloadPath) {
  if (CheckArguments(path, arguments.Section, arguments.Key, arguments.Value)) return;
  std::string texts[2];
  bool changed = false;
  const TIniLayout layouts[] = {TIniLayout::Keep, TIniLayout::Normal};
  for (int i = 0; i < 2; ++i) {
    TMemIniFile document(path, TIniAccess::Edit, layouts[i]);
    if (arguments.Key.empty()) {
      document.DropSection(arguments.Section);
    } else {
      document.PutValue(arguments.Section, arguments.Key, arguments.Value);
    }
    TMemoryStream stream;
    document.WriteToStream(stream);
    texts[i].assign(stream.Bytes().begin(), stream.Bytes().end());
    changed = document.Changed();
  }
  const std::string old = ReadBytes(path);
  if (!changed && texts[0] != old) Broken("a change that changes nothing keeps the file", old, texts[0]);
  const std::string kept = ReadBack(reloadPath, texts[0]);
  const std::string normal = ReadBack(reloadPath, texts[1]);
  if (kept != normal) Broken("the kept layout reads back as the normal form does", normal, kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TScratchFile inputFile("input");
  static const TScratchFile reloadFile("reload");
  // A second name for the input's file, so that its saves go in place. Writing the
  // scratch file keeps its inode, and so the link.
  static const TScratchFile inputLink("input-link");
  static const bool linked = [] {
    WriteBytes(inputFile.Path, "");
    return link(inputFile.Path.c_str(), inputLink.Path.c_str()) == 0;
  }();
  if (!linked) Broken("the input's file gets a second name", inputLink.Path, "a failed link");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  if (nul != input.npos) ExpectRefused(inputFile.Path, input);

  // A file without NUL must load: a failure here escapes and is a finding.
  WriteBytes(inputFile.Path, input.substr(0, nul));
  if (nul != input.npos) {
    CheckKeptLayout(inputFile.Path, SplitArguments(input.substr(nul + 1)), reloadFile.Path);
  }
  TMemIniFile document(inputFile.Path);
  ExpectFixedPoint(document, reloadFile.Path);
  if (nul != input.npos) {
    CheckChange(document, SplitArguments(input.substr(nul + 1)), reloadFile.Path);
  }
  return 0;
}
