// Case is mapped one UTF-16 unit at a time, so only characters of the Basic
// Multilingual Plane change: the halves of a surrogate pair map to themselves, and a
// unit whose upper case lies beyond 0xFFFF is kept. Characters without a single
// upper-case character (such as the sharp s) stay as they are.
#include "ini/locale_upper_case.h"

#include <langinfo.h>

#include <cerrno>
#include <cwctype>

#include "ini/locale_selection.h"

namespace iniedit {

namespace {
const iconv_t NoConversion = reinterpret_cast<iconv_t>(-1);
constexpr const char* WideCharset = "UTF-16LE";

// The character set of the locale, selected first if it is still to be: every
// use of the locale here (the conversions, towupper) comes after this call.
std::string SelectedCharset() {
  EnsureLocaleSelected();
  return nl_langinfo(CODESET);
}

// Converts text through conversion into result. False when the text holds bytes
// the conversion cannot take; result is then unspecified.
bool Convert(iconv_t conversion, std::string_view text, std::string& result) {
  if (conversion == NoConversion) return false;
  iconv(conversion, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  // Any character set in, UTF-16 out, or back: four bytes per input byte suffice
  // in practice; a longer result grows the buffer below.
  result.resize(text.size() * 4 + 16);
  // iconv takes its input through a pointer to non-const; it only reads it.
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  size_t done = 0;
  bool flushing = false;
  for (;;) {
    char* out = result.data() + done;
    size_t outLeft = result.size() - done;
    // After the input, a null input asks a stateful set for its closing sequence.
    const size_t status = flushing ? iconv(conversion, nullptr, nullptr, &out, &outLeft)
                                   : iconv(conversion, &in, &inLeft, &out, &outLeft);
    done = result.size() - outLeft;
    if (status != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
    } else if (errno == E2BIG) {
      result.resize(result.size() * 2);
    } else {
      return false;  // EILSEQ or EINVAL: no character, or an incomplete one
    }
  }
  result.resize(done);
  return true;
}

// Upper-cases every UTF-16LE unit of wide in place.
void UpperCaseUnits(std::string& wide) {
  for (size_t i = 0; i + 1 < wide.size(); i += 2) {
    const auto low = static_cast<unsigned char>(wide[i]);
    const auto high = static_cast<unsigned char>(wide[i + 1]);
    const wint_t unit = static_cast<wint_t>(low | high << 8);
    const wint_t upper = std::towupper(unit);
    if (upper > 0xFFFF) continue;
    wide[i] = static_cast<char>(upper & 0xFF);
    wide[i + 1] = static_cast<char>(upper >> 8);
  }
}
}  // namespace

TLocaleUpperCase::TLocaleUpperCase()
    : Charset(SelectedCharset()),
      ToWide(iconv_open(WideCharset, Charset.c_str())),
      FromWide(iconv_open(Charset.c_str(), WideCharset)) {}

TLocaleUpperCase::~TLocaleUpperCase() {
  // Closing a conversion only releases memory; a failure there has no consequence.
  if (ToWide != NoConversion) iconv_close(ToWide);
  if (FromWide != NoConversion) iconv_close(FromWide);
}

bool TLocaleUpperCase::Current() const { return Charset == nl_langinfo(CODESET); }

std::string TLocaleUpperCase::UpperCase(std::string_view text) {
  std::string wide;
  std::string upper;
  if (!Convert(ToWide, text, wide)) return std::string(text);
  UpperCaseUnits(wide);
  if (!Convert(FromWide, wide, upper)) return std::string(text);
  return upper;
}

}  // namespace iniedit
