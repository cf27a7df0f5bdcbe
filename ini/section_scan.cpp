// The normal form repeats the file as long as every line is stored exactly as it
// stands, ended by a single line feed, and each section is followed by exactly one
// empty line. The first place where that fails is a safe lower bound for where the
// two differ, and that is all a save needs.
#include "ini/section_scan.h"

#include "ini/ini_line.h"
#include "ini/name_repeats.h"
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
    if (Continuing && Entries.Continues(line, read.Kind)) {
      DifferAt(start);
      if (!Entries.InComment()) EntryStop = ReaderLineEnd(stop);
      // Its spaces and tabs only: a control byte there, which the reader takes
      // for text, would start each written line.
      if (!Grammar.ValueLineIndent.empty() && Result.ContinuationIndent.data() == nullptr) {
        Result.ContinuationIndent = line.substr(0, line.find_first_not_of(" \t"));
      }
      return;
    }
    if (Grammar.Strict || Grammar.RefusesStrayLines) Check(read);
    const bool inSection = !Result.Starts.empty();
    if (Grammar.Refusal) CheckLine(line, read, start, ReaderLineEnd(stop), inSection);
    if (read.Kind == TIniLineKind::Header) {
      // An entry after the header on its line is the section's first.
      if (!read.EntryAfter.empty() && Continuing) {
        Entries.Continues(read.EntryAfter, TIniLineKind::Entry);
      }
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

  // Where the reader's line that ends at stop for the splitter ends: a lone CR
  // that ends the text ends no line for a reader that takes none as a line's
  // end (git), and is the last line's.
  size_t ReaderLineEnd(size_t stop) const {
    const bool loneCrLast = stop + 1 == Bytes.size() && Bytes[stop] == '\r';
    return !Grammar.LoneCrEndsLine && loneCrLast ? stop + 1 : stop;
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

  // Refuses what the grammar's reader refuses: the entry or bare line before
  // line, now that line shows where it ends; a header line at once. An entry or
  // bare line, the one after a header on its line too, waits for its end.
  void CheckLine(std::string_view line, const TIniLine& read, size_t start, size_t stop,
                 bool inSection) {
    CheckEntry();
    if (read.Kind == TIniLineKind::Header) {
      const std::string_view reason = Grammar.Refusal(read, line, inSection);
      if (!reason.empty()) Refuse(reason, LineNumber);
      if (read.EntryAfter.empty()) return;
      Pend(Grammar.Read(read.EntryAfter),
           static_cast<size_t>(read.EntryAfter.data() - Bytes.data()), stop, true);
    } else if (read.Kind != TIniLineKind::Skipped) {
      Pend(read, start, stop, inSection);
    }
  }

  // Keeps the entry or bare line read, whose text starts at start, for the
  // reader to judge once its end is known: where no line continues another,
  // that is its line's end, stop, and it is judged at once.
  void Pend(const TIniLine& read, size_t start, size_t stop, bool inSection) {
    if (!Continuing) {
      const std::string_view reason =
          Grammar.Refusal(read, Bytes.substr(start, stop - start), inSection);
      if (!reason.empty()) Refuse(reason, LineNumber);
      return;
    }
    Pending = read;
    EntryStart = start;
    EntryStop = stop;
    EntryLine = LineNumber;
    PendingInSection = inSection;
  }

  void CheckEntry() {
    if (EntryStart == std::string_view::npos) return;
    const std::string_view reason = Grammar.Refusal(
        Pending, Bytes.substr(EntryStart, EntryStop - EntryStart), PendingInSection);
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
  // Some line of the text may continue an entry: lines are followed through
  // Entries (a text where none does is spared that, line by line).
  bool Continuing = Grammar.MayContinue() &&
                    (!Grammar.MayContinueIn || Grammar.MayContinueIn(Bytes.substr(Offset)));
  size_t LineNumber = 0;
  // The entry or bare line whose text the grammar's reader may refuse, once its
  // end is known: how its first line reads, where its text starts and ends, its
  // first line's number, and whether a header came before it; npos for none.
  TIniLine Pending;
  size_t EntryStart = std::string_view::npos;
  size_t EntryStop = 0;
  size_t EntryLine = 0;
  bool PendingInSection = false;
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
