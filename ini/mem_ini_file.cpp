// Reading rules: ini/ini_line.h, for a file (ini/section_reader.h) and for a list
// of lines (ApplyLines) alike. A file's sections are read into a section store of
// their own, which replaces the document's once all are read: a file refused
// half-way (at a NUL byte) or a failure to obtain memory leaves the content as it
// was.
//
// Writing rules (TSectionStore::AppendText, for WriteBack and WriteToStream, and
// RenderLines). Each section gives its header "[name]", its stored lines exactly
// as stored, then one empty line; the last section too. Comments, blank lines and
// lines before the first header are therefore not written back. A UTF-8 byte-order
// mark that the file began with goes back in front of the first line.
//
// Saving. WriteBack sizes the text, tells the backing file how much of its start
// the file holds already, and hands it the text in chunks, never whole.
#include "iniedit/mem_ini_file.h"

#include "files/backing_file.h"
#include "files/text_sink.h"
#include "ini/section_store.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/stream.h"
#include "iniedit/stream_errors.h"
#include "iniedit/string_list.h"

namespace iniedit {

namespace {
constexpr std::string_view ByteOrderMarkBytes = "\xEF\xBB\xBF";

// A sink that hands each chunk of a text to a stream in one write.
class TStreamSink final : public TTextSink {
 public:
  explicit TStreamSink(TStream& stream) : TTextSink(ChunkSize), Stream(stream) {}

 private:
  static constexpr size_t ChunkSize = 64 * 1024;

  void Flush(std::string_view bytes) override {
    Stream.WriteExactly(bytes.data(), static_cast<int32_t>(bytes.size()));
  }

  TStream& Stream;
};
}  // namespace

TMemIniFile::TMemIniFile(std::string path, TIniAccess access, TIniLayout layout)
    : TCustomIniFile(std::move(path)),
      Sections(std::make_unique<TSectionStore>()),
      Access(access),
      Layout(layout) {
  LoadFromBackingFile();
}

TMemIniFile::~TMemIniFile() = default;

bool TMemIniFile::MatchCase() const { return true; }

std::unique_ptr<TBackingFile> TMemIniFile::TakeBackingFile() const {
  return std::make_unique<TBackingFile>(BackingPath, TBackingFile::DefaultLockWait,
                                        Access == TIniAccess::Read ? TBackingFile::TAccess::Read
                                                                   : TBackingFile::TAccess::Edit);
}

THashedStringList* TMemIniFile::FindSection(std::string_view name) {
  const int32_t position = Sections->Find(name);
  return position < 0 ? nullptr : &Sections->Entries(position);
}

THashedStringList* TMemIniFile::AppendSection(std::string_view name) {
  return &Sections->Entries(Sections->Append(name));
}

void TMemIniFile::DropAll() { Sections = std::make_unique<TSectionStore>(); }

void TMemIniFile::LoadFromBackingFile() {
  // Let go of the file first: taking it again while holding it would wait for
  // this document's own lock. Once it is let go, others may change it, so none of
  // it counts as the document's text any more, even if the reload fails.
  BackingFile.reset();
  Sections->MarkUnknown();
  MarkInFile = false;
  BackingFile = TakeBackingFile();
  TByteBuffer content = BackingFile->TakeContent();
  FileSize = static_cast<int64_t>(content.Size());
  const bool mark = content.View().starts_with(ByteOrderMarkBytes);
  Sections = TSectionStore::Load(std::move(content), mark ? ByteOrderMarkBytes.size() : 0);
  ByteOrderMark = mark;
  MarkInFile = mark;
}

void TMemIniFile::ApplyLines(const TStrings& lines) { Sections = TSectionStore::Parse(lines); }

void TMemIniFile::RenderLines(TStrings& target) {
  TUpdateBracket bracket(target);
  std::string line;
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    line.clear();
    line.push_back('[');
    line.append(Sections->NameAt(i));
    line.push_back(']');
    target.AppendLine(line);
    Sections->ForEachLine(i, [&](std::string_view stored) { target.AppendLine(stored); });
    target.AppendLine("");
  }
}

void TMemIniFile::WriteBack() {
  const bool mark = WritesByteOrderMark();
  const int64_t markSize = mark ? static_cast<int64_t>(ByteOrderMarkBytes.size()) : 0;
  const int64_t size = markSize + Sections->TextSize();
  // The file's first bytes are the written text's only while both begin alike.
  const int64_t unchanged = mark == MarkInFile ? markSize + Sections->UnchangedSize() : 0;
  // After a reload that failed, the file is no longer held: take it again. The
  // bytes it reads are not this document's, and go at once.
  if (!BackingFile) {
    BackingFile = TakeBackingFile();
    BackingFile->TakeContent();
  }
  try {
    Wrote = BackingFile->Save(size, unchanged,
                              [&](TTextSink& sink, int64_t from) { AppendText(sink, from); });
  } catch (...) {
    Sections->MarkUnknown();
    MarkInFile = false;
    throw;
  }
  Sections->MarkSaved();
  MarkInFile = mark;
  FileSize = size;
}

bool TMemIniFile::DiffersFromFile() const {
  const bool mark = WritesByteOrderMark();
  const int64_t markSize = mark ? static_cast<int64_t>(ByteOrderMarkBytes.size()) : 0;
  const int64_t size = markSize + Sections->TextSize();
  return mark != MarkInFile || size != FileSize || Sections->UnchangedSize() + markSize != size;
}

void TMemIniFile::WriteToStream(TStream& stream) const {
  TStreamSink sink(stream);
  AppendText(sink, 0);
  sink.Finish();
}

bool TMemIniFile::WritesByteOrderMark() const {
  // A document without sections has no line, and stays an empty file.
  return ByteOrderMark && Sections->Count() > 0;
}

void TMemIniFile::AppendText(TTextSink& sink, int64_t from) const {
  int64_t markSize = 0;
  if (WritesByteOrderMark()) {
    markSize = static_cast<int64_t>(ByteOrderMarkBytes.size());
    if (from < markSize) sink.Append(ByteOrderMarkBytes.substr(static_cast<size_t>(from)));
  }
  Sections->AppendText(sink, std::max<int64_t>(from - markSize, 0));
}

std::string TMemIniFile::GetValue(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) {
  const int32_t position = Sections->Find(section);
  std::string value(defaultValue);
  if (position < 0) return value;
  if (THashedStringList* entries = Sections->ListForLookups(position)) {
    const int32_t line = entries->IndexOfKey(key);
    if (line >= 0) value.assign(entries->LineAt(line).substr(key.size() + 1));
    return value;
  }
  // The last entry with the key wins; a bare line has no key.
  Sections->ForEachLine(position, [&](std::string_view line) {
    if (KeyOfLine(line) == key) value.assign(line.substr(key.size() + 1));
  });
  return value;
}

void TMemIniFile::PutValue(std::string_view section, std::string_view key,
                           std::string_view value) {
  THashedStringList* entries = FindSection(section);
  if (entries == nullptr) entries = AppendSection(section);
  std::string line(key);
  line.push_back('=');
  line.append(value);
  const int32_t position = entries->IndexOfKey(key);
  if (position >= 0) {
    entries->ReplaceLineAt(position, line);
  } else {
    entries->AppendLine(line);
  }
}

void TMemIniFile::ListKeys(std::string_view section, TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  const int32_t position = Sections->Find(section);
  if (position < 0) return;
  Sections->ForEachLine(position, [&](std::string_view line) {
    // A bare line has no key: it lists as the empty text.
    target.AppendLine(KeyOfLine(line).value_or(std::string_view()));
  });
}

void TMemIniFile::ListSections(TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    target.AppendLineWithObject(Sections->NameAt(i), &Sections->Entries(i));
  }
}

void TMemIniFile::ListSectionNames(TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  for (int32_t i = 0; i < Sections->Count(); ++i) target.AppendLine(Sections->NameAt(i));
}

bool TMemIniFile::HasSection(std::string_view name) { return Sections->Find(name) >= 0; }

void TMemIniFile::ListSectionLines(std::string_view section, TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  const int32_t position = Sections->Find(section);
  if (position < 0) return;
  Sections->ForEachLine(position,
                        [&](std::string_view line) { target.AppendLineWithObject(line, nullptr); });
}

void TMemIniFile::DropSection(std::string_view section) {
  const int32_t position = Sections->Find(section);
  if (position >= 0) Sections->Remove(position);
}

void TMemIniFile::DropKey(std::string_view section, std::string_view key) {
  THashedStringList* entries = FindSection(section);
  if (entries == nullptr) return;
  const int32_t position = entries->IndexOfKey(key);
  if (position >= 0) entries->RemoveLineAt(position);
}

}  // namespace iniedit
