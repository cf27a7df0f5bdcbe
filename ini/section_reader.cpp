// The pass keeps a write position inside the current section, which starts at its
// header's first byte and never passes the line being read, since a stored line
// is never longer than the line it comes from plus its line break. Each stored
// line is moved down to the write position (not at all while nothing before it
// in the section has shrunk) and ended with a line feed.
//
// The written text repeats the file as long as every line is stored exactly as it
// stands, ended by a single line feed, and each section is followed by exactly one
// empty line. The first place where that fails is a safe lower bound for where the
// two differ, and that is all a save needs.
#include "ini/section_reader.h"

#include <cstring>
#include <string_view>

#include "ini/ini_line.h"
#include "iniedit/stream_errors.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
class TSectionReader {
 public:
  TSectionReader(char* buffer, size_t offset, size_t size, TSectionSpans& spans)
      : Buffer(buffer), Offset(offset), End(size), Spans(spans) {}

  int64_t Read() {
    TLineSplitter lines(std::string_view(Buffer + Offset, End - Offset));
    std::string_view line;
    while (lines.Next(line)) ReadLine(line);
    // A NUL byte at the start of a line ends the lines.
    if (lines.EndsAtNul()) throw ENulByteError();
    EndSection(End);
    return static_cast<int64_t>((Differs ? SameUpTo : End) - Offset);
  }

 private:
  void ReadLine(std::string_view line) {
    const size_t start = static_cast<size_t>(line.data() - Buffer);
    const size_t stop = start + line.size();
    // A line cut short by a NUL byte: the file is refused, and the NUL must not be
    // written over by the line feed that the line would get.
    if (stop < End && Buffer[stop] == '\0') throw ENulByteError();
    // Ended by a lone line feed, as every written line is.
    const bool lineFeed = stop < End && Buffer[stop] == '\n';
    const TIniLine read = ReadIniLine(line);
    if (read.Kind == TIniLineKind::Header) {
      EndSection(start);
      Write = start;
      Buffer[Write++] = '[';
      Put(read.Text);
      Buffer[Write++] = ']';
      Buffer[Write++] = '\n';
      Spans.PushBack({static_cast<uint32_t>(start), static_cast<uint32_t>(read.Text.size()),
                      static_cast<uint32_t>(Write - start)});
      Separated = false;
      if (!(line.size() == read.Text.size() + 2 && lineFeed)) DifferAt(start);
      return;
    }
    if (read.Kind == TIniLineKind::Skipped || Spans.Size() == 0) {
      // The first empty line after a section's lines may be the one written after it.
      if (line.empty() && lineFeed && Spans.Size() > 0 && !Separated) {
        Separated = true;
        SeparatorAt = start;
      } else {
        // What the written text puts after that empty line is not known yet.
        DifferAt(Separated ? SeparatorAt : start);
      }
      return;
    }
    if (Separated) DifferAt(SeparatorAt);
    const size_t stored = read.StoredSize();
    if (!(line.size() == stored && lineFeed)) DifferAt(start);
    // A line that stands where it is stored, as it is stored, stays untouched.
    if (Write != start || stored != line.size()) read.StoreAt(Buffer + Write);
    Write += stored;
    Buffer[Write++] = '\n';
    Spans.Back().TextSize += static_cast<uint32_t>(stored + 1);
  }

  // Moves bytes, which lie at or after the write position, down to it.
  void Put(std::string_view bytes) {
    if (bytes.data() != Buffer + Write) std::memmove(Buffer + Write, bytes.data(), bytes.size());
    Write += bytes.size();
  }

  // The current section, if any, ends where the line at next starts.
  void EndSection(size_t next) {
    if (Spans.Size() > 0 && !Separated) DifferAt(next);
  }

  void DifferAt(size_t position) {
    if (Differs) return;
    Differs = true;
    SameUpTo = position;
  }

  char* Buffer;
  size_t Offset;  // where the text starts
  size_t End;     // where it ends
  TSectionSpans& Spans;
  size_t Write = 0;        // where the current section's next stored byte goes
  bool Separated = false;  // an empty line has followed the current section's lines
  size_t SeparatorAt = 0;  // where it starts
  bool Differs = false;    // the written text differs from the file from SameUpTo on
  size_t SameUpTo = 0;
};
}  // namespace

int64_t ReadSections(char* buffer, size_t offset, size_t size, TSectionSpans& spans) {
  return TSectionReader(buffer, offset, size, spans).Read();
}

}  // namespace iniedit
