// Upper-casing by the rules of the process's locale, for the lookups of a hashed
// list that ignores case. A text is converted from the locale's character set
// (LC_CTYPE) to UTF-16, each 16-bit unit is mapped with towupper, and the result is
// converted back.
//
// Calling sequence: create a TLocaleUpperCase (it selects the locale if that is
// still to be done, ini/locale_selection.h, and opens the two conversions for the
// character set current at that moment); UpperCase any number of texts, checking
// Current first where the locale may have changed since; release, which closes the
// conversions.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace iniedit {

class TLocaleUpperCase {
 public:
  TLocaleUpperCase();
  ~TLocaleUpperCase();
  TLocaleUpperCase(const TLocaleUpperCase&) = delete;
  TLocaleUpperCase& operator=(const TLocaleUpperCase&) = delete;

  // text upper-cased. A text that the conversions cannot carry through whole (bytes
  // that are no character of the locale's set, or a set the C library cannot
  // convert) is returned unchanged, so it still compares exactly with itself.
  // Throws nothing but a failed allocation.
  std::string UpperCase(std::string_view text);

  // Whether the conversions are for the character set of the locale now in force.
  bool Current() const;

 private:
  std::string Charset;  // the locale's character set when the conversions were opened
  iconv_t ToWide;    // locale character set to UTF-16LE, or (iconv_t)-1
  iconv_t FromWide;  // UTF-16LE to the locale character set, or (iconv_t)-1
};

}  // namespace iniedit
