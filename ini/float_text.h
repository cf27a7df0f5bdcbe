// 64-bit floating-point numbers as the INI document reads and writes them. Both
// directions are the same whatever the process locale (LANG, LC_NUMERIC): the
// decimal sign is always "." and digits are never grouped, so a file reads the
// same on every machine.
//
// Written: the shortest text that reads back as the very same value, in plain or
// exponent notation, whichever is shorter: 0.1 is "0.1", 100 is "100", 1e20 is
// "1e+20", 0.0001 is "1e-04", -0.0 is "-0". NaN is written "nan" ("-nan" when its
// sign bit is set) and the infinities "inf" and "-inf".
// Read: an optional "+" or "-", then decimal digits with an optional "." (".5" and
// "1." too) and an optional exponent ("e" or "E", an optional sign, digits); or
// "inf", "infinity" or "nan" (optionally "nan(" letters, digits, "_" ")") in any
// case. Nothing may stand before or after: no blanks, no "," as decimal sign, no
// hexadecimal form. A number whose magnitude a double cannot hold, too large
// ("1e400") or too small and not zero ("1e-400"), is refused rather than rounded to
// an infinity or to 0.
// Round trip: every value but NaN reads back bit for bit; NaN reads back as a NaN
// of the same sign, without its payload.
#pragma once

#include <string>
#include <string_view>

namespace iniedit {

// The value of text. Throws EConvertError "'text' is not a valid floating point
// value" for any other text, the empty one included.
double TextToFloat(std::string_view text);

// The shortest round-trip text of value.
std::string FloatToText(double value);

}  // namespace iniedit
