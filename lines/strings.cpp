// The text form of a line list.
//
// Joining writes every line followed by a single LF: no CR is ever written, and a
// CR or LF inside a line goes out unchanged. The text is sized in a first pass so
// that it is allocated once.
//
// Splitting follows the line breaks of lines/line_splitter.h: CR LF, a lone LF and
// a lone CR; the first NUL byte ends the text, as it would end a C string.
//
// Loading reads the rest of a stream (ReadRestOfStream): a file of known size in
// one request, a pipe chunk by chunk to its end. A file that delivers fewer
// bytes than its size, or that holds a NUL byte, is refused: loading it as text
// would silently lose what follows, and a save would then write the loss back.
#include "iniedit/strings.h"

#include <cstring>

#include "iniedit/file_stream.h"
#include "iniedit/stream_errors.h"
#include "lines/line_splitter.h"

namespace iniedit {

std::string TStrings::JoinLinesIntoText() const {
  const int32_t count = LineCount();
  size_t size = 0;
  for (int32_t i = 0; i < count; ++i) size += LineAt(i).size() + 1;
  std::string text;
  text.reserve(size);
  for (int32_t i = 0; i < count; ++i) {
    text.append(LineAt(i));
    text.push_back('\n');
  }
  return text;
}

void TStrings::SplitTextIntoLines(std::string_view text) {
  TUpdateBracket bracket(*this);
  RemoveAllLines();
  TLineSplitter lines(text);
  std::string_view line;
  while (lines.Next(line)) AppendLine(line);
}

int32_t TStrings::AppendLine(std::string_view text) { return AppendLineWithObject(text, nullptr); }

void TStrings::LoadLinesFromFile(const std::string& path) {
  const auto stream = OpenForReading(path);
  LoadLinesFromStream(*stream);
}

void TStrings::LoadLinesFromStream(TStream& stream) {
  TUpdateBracket bracket(*this);
  LoadLinesFromText(ReadRestOfStream(stream));
}

void TStrings::LoadLinesFromText(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) throw ENulByteError();
  SplitTextIntoLines(text);
}

void TStrings::SaveLinesToFile(const std::string& path) const {
  const auto stream = CreateForWriting(path);
  SaveLinesToStream(*stream);
}

void TStrings::SaveLinesToStream(TStream& stream) const {
  const std::string text = JoinLinesIntoText();
  // One request carries at most MaxFileSize bytes; a longer text would otherwise be
  // cut to the low bits of its length and stored short without a word.
  if (text.size() > static_cast<size_t>(MaxFileSize)) throw EWriteError();
  stream.WriteExactly(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::OpenUpdate() {
  if (OpenBrackets == 0) BeforeChange();
  ++OpenBrackets;
}

void TStrings::CloseUpdate() {
  --OpenBrackets;
  if (OpenBrackets == 0) AfterChange();
}

void TStrings::AfterChange() {}

void TStrings::BeforeChange() {}

}  // namespace iniedit
