// The normal form repeats the file as long as every line is stored exactly as it
// stands, ended by a single line feed, and each section is followed by exactly one
// empty line. The first place where that fails is a safe lower bound for where the
// two differ, and that is all a save needs.
#include "ini/section_scan.h"

#include "ini/ini_line.h"
#include "ini/name_repeats.h"
#include "ini/trim.h"
#include "iniedit/dialect.h"
#include "iniedit/stream_errors.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
class TSectionScan {
 public:
  TSectionScan(std::string_view bytes, size_t offset, const TIniGrammar& grammar)
      : Bytes(bytes), Offset(offset), Grammar(grammar) {}

  TScannedSections Scan() {
    TLineSplitter lines(Bytes.substr(Offset));
    std::string_view line;
    while (lines.Next(line)) ScanLine(line);
    // A NUL byte at the start of a line ends the lines.
    if (lines.EndsAtNul()) throw ENulByteError();
    CheckEntry();
    if (Grammar.Strict) RefuseRepeatedSection();
    EndSection(Bytes.size());
    Result.SameUpTo = Differs ? SameUpTo : Bytes.size();
    Result.AllSame = !Differs;
    return std::move(Result);
  }

 private:
  void ScanLine(std::string_view line) {
    const size_t start = static_cast<size_t>(line.data() - Bytes.data());
    const size_t stop = start + line.size();
    // A line cut short by a NUL byte: the file is refused.
    if (stop < Bytes.size() && Bytes[stop] == '\0') throw ENulByteError();
    // Ended by a lone line feed, as every line of the normal form is.
    const bool lineFeed = stop < Bytes.size() && Bytes[stop] == '\n';
    const TIniLine read = Grammar.Read(line);
    ++LineNumber;
    // A continuation line is part of its entry, whatever it looks like.
    if (Grammar.MayContinue() && Entries.Continues(line, read.Kind)) {
      DifferAt(start);
      EntryStop = stop;
      if (!Grammar.ValueLineIndent.empty() && Result.ContinuationIndent.data() == nullptr) {
        Result.ContinuationIndent = line.substr(0, line.size() - TrimLeft(line).size());
      }
      return;
    }
    if (Grammar.Strict || Grammar.RefusesStrayLines) Check(read);
    if (Grammar.Fault) CheckLine(line, read.Kind, start, stop);
    const bool inSection = !Result.Starts.empty();
    if (Grammar.Refusal) {
      const std::string_view reason = Grammar.Refusal(read, inSection);
      if (!reason.empty()) Refuse(reason, LineNumber);
    }
    if (read.Kind == TIniLineKind::Header) {
      EndSection(start);
      Result.Starts.push_back(static_cast<uint32_t>(start));
      // The header, its line feed, and the empty line that ends the section.
      const size_t header = Grammar.HeaderSize(read.Text);
      Result.NormalSize += header + 2;
      Separated = false;
      if (!(line.size() == header && lineFeed)) DifferAt(start);
      return;
    }
    if (read.Kind == TIniLineKind::Skipped || !inSection) {
      // The first empty line after a section's lines may be the one written after it.
      if (line.empty() && lineFeed && inSection && !Separated) {
        Separated = true;
        SeparatorAt = start;
      } else {
        // What the normal form puts after that empty line is not known yet.
        DifferAt(Separated ? SeparatorAt : start);
      }
      return;
    }
    if (Separated) DifferAt(SeparatorAt);
    const size_t stored = Grammar.StoredSize(read);
    Result.NormalSize += stored + 1;
    if (!(line.size() == stored && lineFeed)) DifferAt(start);
  }

  // Refuses what a strict reader refuses; repeats only where it refuses them.
  void Check(const TIniLine& read) {
    if (read.Kind == TIniLineKind::Header) {
      if (Grammar.Strict) Sections.Add(read.Text);
      Keys.Clear();
    } else if (read.Kind == TIniLineKind::Bare) {
      Refuse("a line that is neither comment nor header nor entry", LineNumber);
    } else if (read.Kind == TIniLineKind::Entry) {
      if (Result.Starts.empty()) Refuse("an entry before the first section header", LineNumber);
      if (read.Key.empty()) Refuse("an empty key", LineNumber);
      if (Grammar.Strict && !Keys.Add(read.Key)) {
        Refuse("key repeated in its section", LineNumber);
      }
    }
  }

  // Refuses what the grammar's reader refuses in a header line, or in the entry
  // before line once line shows where it ends.
  void CheckLine(std::string_view line, TIniLineKind kind, size_t start, size_t stop) {
    CheckEntry();
    if (kind == TIniLineKind::Header) {
      const std::string_view reason = Grammar.Fault(line);
      if (!reason.empty()) Refuse(reason, LineNumber);
    } else if (kind != TIniLineKind::Skipped) {
      EntryStart = start;
      EntryStop = stop;
      EntryLine = LineNumber;
    }
  }

  void CheckEntry() {
    if (EntryStart == std::string_view::npos) return;
    const std::string_view reason = Grammar.Fault(Bytes.substr(EntryStart, EntryStop - EntryStart));
    if (!reason.empty()) Refuse(reason, EntryLine);
    EntryStart = std::string_view::npos;
  }

  // The reader refuses the file for the first of its faults: a repeated section
  // before lineNumber, which is found only when asked, comes first.
  [[noreturn]] void Refuse(std::string_view reason, size_t lineNumber) {
    if (Grammar.Strict) RefuseRepeatedSection();
    throw EDialectRefusal(reason, lineNumber);
  }

  // Refuses the file for a repeated section among those read so far.
  void RefuseRepeatedSection() const {
    const int64_t repeat = Sections.FirstRepeat([this](uint32_t position) {
      return Grammar.Read(LineFrom(Bytes, Result.Starts[position])).Text;
    });
    if (repeat >= 0) throw EDialectRefusal("section repeated", LineNumberAt(Result.Starts[repeat]));
  }

  // The number of the line that starts at start.
  size_t LineNumberAt(size_t start) const {
    TLineSplitter lines(Bytes.substr(Offset));
    std::string_view line;
    size_t number = 0;
    while (lines.Next(line) && line.data() < Bytes.data() + start) ++number;
    return number + 1;
  }

  // The current section, if any, ends where the line at next starts.
  void EndSection(size_t next) {
    if (!Result.Starts.empty() && !Separated) DifferAt(next);
  }

  void DifferAt(size_t position) {
    if (Differs) return;
    Differs = true;
    SameUpTo = position;
  }

  std::string_view Bytes;
  size_t Offset;  // where the text starts
  const TIniGrammar& Grammar;
  TScannedSections Result;
  bool Separated = false;  // an empty line has followed the current section's lines
  size_t SeparatorAt = 0;  // where it starts
  bool Differs = false;    // the normal form differs from the bytes from SameUpTo on
  size_t SameUpTo = 0;
  TEntryTracker Entries{Grammar};  // the grammars whose entries continue
  size_t LineNumber = 0;
  // The entry whose text the grammar's reader may refuse, once its end is known:
  // where it starts and ends, and its first line's number; npos for none.
  size_t EntryStart = std::string_view::npos;
  size_t EntryStop = 0;
  size_t EntryLine = 0;
  // A strict grammar's sections so far, and the keys of the current one.
  // A header takes three bytes at least.
  TSectionRepeats Sections{Grammar.Strict ? Bytes.size() / 3 + 1 : 0};
  TKeyRepeats Keys{Grammar, Bytes};
};
}  // namespace

TScannedSections ScanSections(std::string_view bytes, size_t offset, const TIniGrammar& grammar) {
  return TSectionScan(bytes, offset, grammar).Scan();
}

}  // namespace iniedit
