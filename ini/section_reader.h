// Reading a file's sections in one pass over its bytes, without a record per line:
// each section's text is worked over in place, within the bytes its lines took,
// into the text that the section is written as ("[name]", then its stored lines,
// each ended by a line feed, by the reading rules of ini/ini_line.h), and the
// section becomes one span over it. That text is never longer than the lines it
// comes from, except by the line feed that a last line without one gains, for
// which the buffer keeps a spare byte. A file already in the written form is not
// changed at all.
//
// On the way the pass finds how far the written text (each section's text then an
// empty line) repeats the file's bytes exactly, so that a save can leave that
// part of the file alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ini/section_spans.h"

namespace iniedit {

// Appends to spans, which must be empty, the sections of the text that buffer holds
// from offset to size, reworking those bytes in place; buffer[size] may be
// written. Returns how many of the text's first bytes the written text repeats.
// Throws ENulByteError when the text holds a NUL byte, std::bad_alloc; spans then
// hold part of the sections, over bytes partly reworked.
// Requires: size <= UINT32_MAX - 1.
int64_t ReadSections(char* buffer, size_t offset, size_t size, TSectionSpans& spans);

}  // namespace iniedit
