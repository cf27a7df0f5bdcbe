// The typed accessors. The text forms belong to the conversion modules; here is
// only how each accessor reaches its text and what it makes of one that does not
// convert. A reader that promises a default absorbs EConvertError and nothing
// else: a failure of the document or of a stream is the caller's to see.
#include "iniedit/custom_ini_file.h"

#include <algorithm>

#include "ini/float_text.h"
#include "ini/hex_text.h"
#include "ini/integer_text.h"
#include "iniedit/convert_error.h"
#include "iniedit/memory_stream.h"

namespace iniedit {

namespace {

// text read by convert, or defaultValue when text is empty or does not convert.
template <typename TValue>
TValue ConvertOrDefault(const std::string& text, TValue (*convert)(std::string_view),
                        TValue defaultValue) {
  if (text.empty()) return defaultValue;
  try {
    return convert(text);
  } catch (const EConvertError&) {
    return defaultValue;
  }
}

// Reads stream from its position to its end into target. ReadUpTo gives 0 both
// at the end and on a failure, so a failing stream ends the bytes there.
void CopyToEnd(TStream& stream, TMemoryStream& target) {
  char chunk[64 * 1024];
  for (int32_t got; (got = stream.ReadUpTo(chunk, sizeof chunk)) > 0;) {
    target.WriteExactly(chunk, got);
  }
}

}  // namespace

int32_t TCustomIniFile::GetAsInteger(std::string_view section, std::string_view key,
                                     int32_t defaultValue) {
  return ConvertOrDefault(GetValue(section, key, ""), TextToInteger, defaultValue);
}

void TCustomIniFile::PutAsInteger(std::string_view section, std::string_view key, int32_t value) {
  PutValue(section, key, IntegerToText(value));
}

bool TCustomIniFile::GetAsBoolean(std::string_view section, std::string_view key,
                                  bool defaultValue) {
  return GetAsInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::PutAsBoolean(std::string_view section, std::string_view key, bool value) {
  PutValue(section, key, value ? "1" : "0");
}

int32_t TCustomIniFile::GetAsBytes(std::string_view section, std::string_view key,
                                   TStream& stream) {
  const std::string text = GetValue(section, key, "");
  if (text.empty()) return 0;
  // Counting checks every pair, so a refused text leaves the stream as it was.
  const auto count = static_cast<int64_t>(HexTextByteCount(text));
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    HexTextToBytes(text, memory->SpanAtPosition(count));
  } else {
    TMemoryStream bytes;
    HexTextToBytes(text, bytes.SpanAtPosition(count));
    stream.WriteExactly(bytes.Bytes().data(), static_cast<int32_t>(count));
  }
  // SpanAtPosition refuses more than TMemoryStream::MaxSize bytes, so count fits.
  return static_cast<int32_t>(count);
}

TDateTime TCustomIniFile::GetAsDate(std::string_view section, std::string_view key,
                                    TDateTime defaultValue) {
  return ConvertOrDefault(GetValue(section, key, ""), TextToDate, defaultValue);
}

TDateTime TCustomIniFile::GetAsDateTime(std::string_view section, std::string_view key,
                                        TDateTime defaultValue) {
  return ConvertOrDefault(GetValue(section, key, ""), TextToDateTime, defaultValue);
}

double TCustomIniFile::GetAsFloat(std::string_view section, std::string_view key,
                                  double defaultValue) {
  return ConvertOrDefault(GetValue(section, key, ""), TextToFloat, defaultValue);
}

TDateTime TCustomIniFile::GetAsTime(std::string_view section, std::string_view key,
                                    TDateTime defaultValue) {
  return ConvertOrDefault(GetValue(section, key, ""), TextToTime, defaultValue);
}

void TCustomIniFile::PutAsBytes(std::string_view section, std::string_view key, TStream& stream) {
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    const std::span<const char> bytes = memory->Bytes();
    const auto position = static_cast<uint64_t>(memory->StreamPosition());
    PutValue(section, key,
             BytesToHexText(bytes.subspan(std::min<uint64_t>(position, bytes.size()))));
    return;
  }
  TMemoryStream bytes;
  CopyToEnd(stream, bytes);
  PutValue(section, key, BytesToHexText(bytes.Bytes()));
}

void TCustomIniFile::PutAsDate(std::string_view section, std::string_view key, TDateTime value) {
  PutValue(section, key, DateToText(value));
}

void TCustomIniFile::PutAsDateTime(std::string_view section, std::string_view key,
                                   TDateTime value) {
  PutValue(section, key, DateTimeToText(value));
}

void TCustomIniFile::PutAsFloat(std::string_view section, std::string_view key, double value) {
  PutValue(section, key, FloatToText(value));
}

void TCustomIniFile::PutAsTime(std::string_view section, std::string_view key, TDateTime value) {
  PutValue(section, key, TimeToText(value));
}

}  // namespace iniedit
