// Writing a section store's text, in either layout; one writer serves for sizing
// (no sink) and for writing from a position on.
//
// The normal form: a byte-order mark that the file began with, when there is a
// section; then for each section its header "[name]", its stored lines (comments,
// blank lines and lines before the first header are not stored), and one empty
// line, each ended by a line feed. Sections that the load found in the normal form
// already and that did not change go out as the run of bytes they are.
//
// The kept layout: the bytes as loaded, except
//   a changed value     replaces the value as the reading rules trim it, in its line;
//   a removed entry     its line goes, with its break;
//   added entries       go right after the section's last line that is neither
//                       blank nor a comment nor removed, each ended by that line's
//                       break (the file's line end, where that line is the file's
//                       last and has none, and then gets one);
//   a removed section   its header and the lines after it go, up to the next header,
//                       except the comments and blank lines right before that header;
//   a section whose list was handed out and changed since: its header line stays,
//                       the list's lines follow it, then the comments and blank
//                       lines that ended it;
//   an added section    goes at the end, after a blank line unless the text (after
//                       the byte-order mark) is empty or ends with one, its lines
//                       ended by the file's line end; one removed since leaves that
//                       blank line behind, and the one that the next section gets,
//                       as a run that removed it would.
// The file's line end is the break of its last line, or of its first where the
// last has none, or a line feed in a file without any.
#include <algorithm>

#include "files/text_sink.h"
#include "ini/ini_line.h"
#include "ini/section_changes.h"
#include "ini/section_store.h"
#include "ini/trim.h"
#include "iniedit/hashed_string_list.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
constexpr std::string_view LineFeed = "\n";

// Whether text holds blanks only, by the reading rules, or nothing.
bool AllBlank(std::string_view text) { return TrimLeft(text).empty(); }

bool IsContent(TIniLineKind kind) {
  return kind == TIniLineKind::Bare || kind == TIniLineKind::Entry;
}

// What the end of a text looks like, kept up to date piece by piece, looking only
// at each piece's last two lines.
class TTextEnd {
 public:
  void Update(std::string_view piece) {
    if (piece.empty()) return;
    Empty = false;
    const size_t open = LineStartBefore(piece, piece.size());
    if (open == 0) {
      OpenLineBlank = OpenLineBlank && AllBlank(piece);
      EndsWithBreak = false;
      return;
    }
    const TLineSpan last = LineBefore(piece, open);
    LastLineBlank = AllBlank(last.Text(piece)) && (last.Start > 0 || OpenLineBlank);
    OpenLineBlank = AllBlank(piece.substr(open));
    EndsWithBreak = open == piece.size();
  }

  // As if a line that is not blank, with its break, had been written.
  void UpdateByLine() {
    Empty = false;
    EndsWithBreak = true;
    LastLineBlank = false;
    OpenLineBlank = true;
  }

  bool Empty = true;
  bool EndsWithBreak = false;  // the text ends with a line break
  bool LastLineBlank = false;  // the last line that a break ends is blank
  bool OpenLineBlank = true;   // the bytes after the last break are blanks, or none
};
}  // namespace

class TSectionStore::TWriter {
 public:
  // Writes to sink, when given, the text from position from on.
  TWriter(const TSectionStore& store, TTextSink* sink, int64_t from)
      : Store(store), Sink(sink), From(from) {
    if (Store.Bytes) Bytes = Store.Bytes->View();
  }

  void Write(TIniLayout layout) {
    // A store of parsed lines has no layout to keep.
    if (layout == TIniLayout::Keep && Store.Bytes) {
      WriteKept();
    } else {
      WriteNormal();
    }
  }

  // The size of the text written so far.
  int64_t Size() const { return At; }

 private:
  void Put(std::string_view piece) {
    EndRun();
    Emit(piece);
  }

  void Emit(std::string_view piece) {
    if (TrackEnd) End.Update(piece);
    const int64_t end = At + static_cast<int64_t>(piece.size());
    if (Sink && end > From) {
      if (At < From) piece.remove_prefix(static_cast<size_t>(From - At));
      Sink->Append(piece);
    }
    At = end;
  }

  void PutLine(std::string_view line, std::string_view lineBreak) {
    Put(line);
    Put(lineBreak);
  }

  void PutList(const THashedStringList& list, std::string_view lineBreak) {
    for (int32_t i = 0; i < list.LineCount(); ++i) PutLine(list.LineAt(i), lineBreak);
  }

  void PutHeader(std::string_view name, std::string_view lineBreak) {
    Store.LineGrammar.PutHeader(name, [&](std::string_view bytes) { Put(bytes); });
    Put(lineBreak);
  }

  int32_t ReadCount() const { return static_cast<int32_t>(Store.Starts.size()); }

  void WriteNormal() {
    if (Store.LiveCount() > 0) Put(Store.MarkText);
    for (int32_t i = 0; i < ReadCount(); ++i) {
      if (!Store.IsLive(i)) continue;
      const TSectionChanges* changes = Store.WrittenChanges(i);
      // A section that the next one's header follows at once differs where that
      // header starts, so a section whose bytes repeat its normal form ends before
      // the first difference, unless there is none.
      if (!changes && (Store.SectionEnd(i) < Store.SameUpTo || Store.AllSame)) {
        PutLoaded(Store.HeaderStart(i), Store.SectionEnd(i));
      } else {
        PutNormalSection(i, changes);
      }
    }
    WriteAdded();
    EndRun();
  }

 public:
  // The sections added, in the normal form.
  void WriteAdded() {
    for (const auto& section : Store.Added) {
      if (section->Removed) continue;
      PutHeader(section->Name, LineFeed);
      PutList(section->Entries, LineFeed);
      Put(LineFeed);
    }
  }

  // The read section at position in the normal form, with changes when given;
  // lines that are in that form already go out as the bytes they are.
  void PutNormalSection(int32_t position, const TSectionChanges* changes) {
    const size_t start = Store.HeaderStart(position);
    const std::string_view header = LineFrom(Bytes, start);
    const std::string_view name = Store.NameAt(position);
    if (header.size() == Store.LineGrammar.HeaderSize(name) &&
        IsLineFeedAt(start + header.size())) {
      PutLoaded(start, start + header.size() + 1);
    } else {
      PutHeader(name, LineFeed);
    }
    if (changes && changes->List) {
      PutList(*changes->List, LineFeed);
      Put(LineFeed);
      return;
    }
    Store.ForEachBodyLine(position, [&](std::string_view line, size_t at, size_t) {
      const TIniLine read = Store.LineGrammar.Read(line);
      if (!IsContent(read.Kind)) return;
      const TLineChange* change = changes ? changes->LineAt(at) : nullptr;
      if (change && change->Removed) return;
      if (!change && Store.LineGrammar.StoredSize(read) == line.size() &&
          IsLineFeedAt(at + line.size())) {
        PutLoaded(at, at + line.size() + 1);
      } else if (read.Kind == TIniLineKind::Bare) {
        PutLine(read.Text, LineFeed);
      } else {
        Store.LineGrammar.PutEntry(read.Key, change ? std::string_view(change->Value) : read.Value,
                                   [&](std::string_view bytes) { Put(bytes); });
        Put(LineFeed);
      }
    });
    if (changes) PutList(changes->Added, LineFeed);
    Put(LineFeed);
  }

 private:
  bool IsLineFeedAt(size_t at) const { return at < Bytes.size() && Bytes[at] == '\n'; }

  // Writes the loaded bytes from start to end, joined to those before when they
  // follow them, so that a run of lines in the normal form goes out in one piece.
  void PutLoaded(size_t start, size_t end) {
    if (start != RunEnd) {
      EndRun();
      RunStart = start;
    }
    RunEnd = end;
  }

  void EndRun() {
    if (RunEnd > RunStart) Emit(Bytes.substr(RunStart, RunEnd - RunStart));
    RunStart = RunEnd = 0;
  }

  // Writes the loaded bytes up to to that are not written yet.
  void PutBytesTo(size_t to) {
    if (to > Cursor) Put(Bytes.substr(Cursor, to - Cursor));
    Cursor = std::max(Cursor, to);
  }

  void WriteKept() {
    // The byte-order mark is no text: a file of the mark alone counts as empty.
    PutBytesTo(Store.MarkText.size());
    TrackEnd = !Store.Added.empty();
    for (int32_t i = 0; i < ReadCount(); ++i) {
      if (!Store.IsLive(i)) {
        PutBytesTo(Store.HeaderStart(i));
        // The comments and blank lines before the next header are that section's.
        Cursor = Store.FollowedWhenRemovedAt(i) ? Store.AnchorOf(i).End : Store.SectionEnd(i);
        continue;
      }
      const TSectionChanges* changes = Store.WrittenChanges(i);
      if (!changes) continue;
      if (changes->List) {
        PutLinesAfter(Store.HeaderEnd(i), *changes->List);
        Cursor = std::max(Cursor, Store.AnchorOf(i).End);
      } else {
        PutKeptLines(i, *changes);
      }
    }
    PutBytesTo(Bytes.size());
    if (Store.Added.empty()) return;
    const std::string_view lineBreak = FileLineBreak();
    for (const auto& section : Store.Added) {
      if (!End.Empty && !End.EndsWithBreak) Put(lineBreak);
      if (!End.Empty && !End.LastLineBlank) Put(lineBreak);
      if (section->Removed) {
        // The blank line that the section after it got then stays too.
        if (section->Followed) End.UpdateByLine();
        continue;
      }
      PutHeader(section->Name, lineBreak);
      PutEntries(section->Entries, lineBreak, std::string_view::npos);
    }
  }

  // Only the recorded lines are looked at: the rest of the section goes out with
  // the bytes around them. Added entries go at the anchor, which removed lines
  // may follow.
  void PutKeptLines(int32_t position, const TSectionChanges& changes) {
    const bool adding = changes.Added.LineCount() > 0;
    const TAnchor anchor = adding ? Store.AnchorOf(position) : TAnchor{};
    bool added = !adding;
    for (const auto& [start, change] : changes.Lines) {
      if (!added && start >= anchor.End) {
        PutLinesAfter(anchor, changes.Added);
        added = true;
      }
      const std::string_view line = LineFrom(Bytes, start);
      // The entry's text, continuation lines included.
      const size_t end = Store.EntryEnd(position, start);
      PutBytesTo(start);
      if (change.Removed) {
        Cursor = end + BreakSize(Bytes, end);
        continue;
      }
      const TIniLine read = Store.LineGrammar.Read(line);
      const std::string_view value = read.Value;
      const size_t valueStart = static_cast<size_t>(value.data() - Bytes.data());
      PutBytesTo(valueStart);
      if (Store.LineGrammar.Faithful && AwaitsBlank(read)) Put(" ");
      // An entry without a delimiter gets one with its value.
      if (!read.HasDelimiter()) Put(Store.LineGrammar.NewEntrySeparator);
      Put(change.Value);
      // The value's continuation lines go with it; a line's trailing blanks stay.
      const size_t lineEnd = start + line.size();
      Cursor = end > lineEnd ? end : valueStart + value.size();
    }
    if (!added) PutLinesAfter(anchor, changes.Added);
  }

  // Whether read, an entry without a value written "key =", stands for "key =
  // value": its owner would put a blank before the value it gets.
  static bool AwaitsBlank(const TIniLine& read) {
    const std::string_view between(
        read.Key.data() + read.Key.size(),
        static_cast<size_t>(read.Value.data() - read.Key.data()) - read.Key.size());
    return read.Value.empty() && between.size() >= 2 && IsBlank(between.front()) &&
           !IsBlank(between.back());
  }

  // Writes the bytes up to the anchor, then the lines of list, each ended by the
  // anchor's break.
  void PutLinesAfter(const TAnchor& anchor, const THashedStringList& list) {
    PutBytesTo(anchor.End);
    if (list.LineCount() == 0) return;
    std::string_view anchorBreak = anchor.LineBreak;
    if (anchorBreak.empty()) {
      // The file's last line, which has no break: it gets one, as the new lines do.
      anchorBreak = FileLineBreak();
      Put(anchorBreak);
    }
    PutEntries(list, anchorBreak, anchor.EntryStart);
  }

  // Writes the entries of list, each ended by lineBreak. A grammar whose edits
  // keep the file's form writes each as the entry that starts at neighbour is
  // written (its indentation, and the bytes between its key and its value), or,
  // without one, with the grammar's separator; others write the stored lines.
  void PutEntries(const THashedStringList& list, std::string_view lineBreak, size_t neighbour) {
    const TIniGrammar& grammar = Store.LineGrammar;
    if (!grammar.Faithful) {
      PutList(list, lineBreak);
      return;
    }
    std::string_view indent;
    std::string separator(grammar.NewEntrySeparator);
    if (neighbour != std::string_view::npos) {
      const std::string_view line = LineFrom(Bytes, neighbour);
      const TIniLine read = grammar.Read(line);
      // Without a delimiter, the neighbour has no form of one to copy.
      const size_t keyStart = static_cast<size_t>(read.Key.data() - line.data());
      indent = line.substr(0, keyStart);
      if (read.HasDelimiter()) {
        const size_t valueStart = static_cast<size_t>(read.Value.data() - line.data());
        separator =
            line.substr(keyStart + read.Key.size(), valueStart - keyStart - read.Key.size());
        if (AwaitsBlank(read)) separator.push_back(' ');
      }
    }
    for (int32_t i = 0; i < list.LineCount(); ++i) {
      const std::string_view stored = list.LineAt(i);
      const std::string_view key = KeyOfLine(stored).value_or(stored);
      Put(indent);
      Put(key);
      Put(separator);
      Put(grammar.StoredValue(stored, key));
      Put(lineBreak);
    }
  }

  // The line break of the bytes' last line, or of the first where the last has
  // none, or a line feed.
  std::string_view FileLineBreak() const {
    if (!Bytes.empty() && IsLineBreak(Bytes.back())) {
      const TLineSpan last = LineBefore(Bytes, Bytes.size());
      return Bytes.substr(last.Stop, last.End - last.Stop);
    }
    const size_t stop = Bytes.find_first_of("\r\n");
    if (stop == Bytes.npos) return LineFeed;
    return Bytes.substr(stop, BreakSize(Bytes, stop));
  }

  const TSectionStore& Store;
  TTextSink* Sink;
  int64_t From;
  std::string_view Bytes;  // as loaded
  int64_t At = 0;          // the size of the text so far
  size_t Cursor = 0;       // the kept layout: the loaded bytes before this are written or left out
  size_t RunStart = 0;     // the normal form: loaded bytes waiting to go out in one piece
  size_t RunEnd = 0;
  bool TrackEnd = false;   // End is wanted
  TTextEnd End;            // what the text so far ends with
};

int64_t TSectionStore::TextSize(TIniLayout layout) const {
  if (layout == TIniLayout::Keep || !Bytes) {
    TWriter writer(*this, nullptr, 0);
    writer.Write(layout);
    return writer.Size();
  }
  // The load sized the normal form of every section as it read them: a changed
  // section's size moves by what changed, so that an edit in a large section
  // reads none of its other lines to size it.
  const auto sizeOf = [&](int32_t position, const TSectionChanges* changes) {
    TWriter writer(*this, nullptr, 0);
    writer.PutNormalSection(position, changes);
    return writer.Size();
  };
  int64_t size = static_cast<int64_t>(NormalSize);
  if (RemovedCount > 0) {
    for (int32_t i = 0; i < static_cast<int32_t>(Starts.size()); ++i) {
      if (!IsLive(i)) size -= sizeOf(i, nullptr);
    }
  }
  for (const auto& [position, changes] : Changes) {
    if (WrittenChanges(position) == nullptr) continue;
    if (changes->List) {
      size += sizeOf(position, changes.get()) - sizeOf(position, nullptr);
      continue;
    }
    for (const auto& [start, change] : changes->Lines) {
      const TIniLine read = LineGrammar.Read(LineFrom(Bytes->View(), start));
      const size_t old = LineGrammar.StoredSize(read);
      size += change.Removed ? -static_cast<int64_t>(old + 1)
                             : static_cast<int64_t>(LineGrammar.EntrySize(read.Key, change.Value)) -
                                   static_cast<int64_t>(old);
    }
    for (int32_t i = 0; i < changes->Added.LineCount(); ++i) {
      size += static_cast<int64_t>(changes->Added.LineAt(i).size()) + 1;
    }
  }
  TWriter added(*this, nullptr, 0);
  added.WriteAdded();
  size += added.Size();
  if (LiveCount() > 0) size += static_cast<int64_t>(MarkText.size());
  return size;
}

void TSectionStore::AppendText(TTextSink& sink, int64_t from, TIniLayout layout) const {
  TWriter(*this, &sink, from).Write(layout);
}

int64_t TSectionStore::UnchangedSize(TIniLayout layout) const {
  // Without a section the normal form is the empty text, without the mark.
  if (!Bytes || (layout == TIniLayout::Normal && LiveCount() == 0)) return 0;
  // The first loaded byte that a change concerns, in a text that repeats the bytes
  // up to there.
  size_t first = Bytes->Size();
  for (int32_t i = 0; i < static_cast<int32_t>(Starts.size()) && first == Bytes->Size(); ++i) {
    const TSectionChanges* changes = WrittenChanges(i);
    if (!IsLive(i) || (changes && changes->List)) {
      first = HeaderStart(i);
    } else if (changes) {
      if (!changes->Lines.empty()) first = changes->Lines.begin()->first;
      // Added entries go after the last line that is neither blank nor a comment.
      if (changes->Added.LineCount() > 0) first = std::min(first, AnchorOf(i).End);
    }
  }
  if (layout == TIniLayout::Keep) return static_cast<int64_t>(first);
  return static_cast<int64_t>(std::min(first, SameUpTo));
}

}  // namespace iniedit
