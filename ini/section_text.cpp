// Writing a section store's text, in either layout; one writer serves for sizing
// (no sink) and for writing from a position on.
//
// The normal form: a byte-order mark that the file began with, when there is a
// section; then for each section its header "[name]", its stored lines (comments,
// blank lines and lines before the first header are not stored), and one empty
// line, each ended by a line feed. Sections that the load found in the normal form
// already and that did not change go out as the run of bytes they are.
//
// The kept layout: the bytes as loaded, except for what the changes concern, each
// written as a run of its own would write it on the text the changes before it
// left, so that several changes in one document write what successive runs write:
//   a changed value     replaces the value as the reading rules trim it, in its line,
//                       and the continuation lines after it (with what follows it
//                       there, where the dialect's reader would read that into the
//                       value as written); where the grammar writes a value's line
//                       feeds as continuation lines (TIniGrammar::ValueLineIndent),
//                       those start lines ended by the entry's line break;
//   a removed entry     its line goes, with its break;
//   added entries       go right after the section's last line that was neither
//                       blank nor a comment nor removed when the first of them was
//                       added, each ended by that line's break (the file's line end,
//                       where that line is the file's last and has none, and then
//                       gets one, which stays with it);
//   a removed section   its header and its lines up to the last one then neither
//                       blank nor a comment go, but for the reader's directives
//                       (MySQL's !include), which stay; the comments and blank
//                       lines after it stay when a live section followed it
//                       then, else every line after its header goes, those that
//                       sections removed before had left included; in a grammar
//                       whose edits keep the form, the comment lines directly
//                       above its header, which introduce it, go too (not past a
//                       blank line, an entry kept, a directive, or a commented
//                       line that continues one);
//   a section whose list was handed out and changed since: as the changes that
//                       the list's lines stand for, each line of the list knowing
//                       the line of the bytes it was made from (a line of
//                       another text is written whole, in its line; lines placed
//                       in the list go right after the line kept before them);
//                       where the list lost track of that, its header line stays,
//                       the list's lines follow it, then the comments and blank
//                       lines that ended it;
//   an added section    goes at the end, set off from the text as that was when it
//                       was added: after a blank line unless that text (after the
//                       byte-order mark) was empty or ended with one, its lines
//                       ended by that text's line end. What set it off stays when
//                       it is removed, unless a section before it that no live
//                       section followed is removed later.
// A text's line end is the break of its last line, or of its first line where the
// last has none, or a line feed in a text without any.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "files/text_sink.h"
#include "ini/ini_line.h"
#include "ini/section_changes.h"
#include "ini/section_store.h"
#include "ini/trim.h"
#include "iniedit/dialect.h"
#include "iniedit/hashed_string_list.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
constexpr std::string_view LineFeed = "\n";
constexpr std::string_view CarriageReturn = "\r";
constexpr std::string_view CarriageReturnLineFeed = "\r\n";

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
    // A line feed right after a carriage return that ended the text makes one
    // line break with it, as the text reads.
    if (EndsWithCarriageReturn && piece.front() == '\n') {
      if (FirstBreakEndsText) FirstBreak = CarriageReturnLineFeed;
      LastBreak = CarriageReturnLineFeed;
      piece.remove_prefix(1);
      EndsWithCarriageReturn = FirstBreakEndsText = false;
      if (piece.empty()) return;
    }
    EndsWithCarriageReturn = piece.back() == '\r';
    FirstBreakEndsText = false;
    if (FirstBreak.empty()) {
      const size_t stop = piece.find_first_of("\r\n");
      if (stop != piece.npos) {
        FirstBreak = piece.substr(stop, BreakSize(piece, stop));
        FirstBreakEndsText = stop + FirstBreak.size() == piece.size();
      }
    }
    const size_t open = LineStartBefore(piece, piece.size());
    if (open == 0) {
      OpenLineBlank = OpenLineBlank && AllBlank(piece);
      EndsWithBreak = false;
      return;
    }
    const TLineSpan last = LineBefore(piece, open);
    LastBreak = piece.substr(last.Stop, last.End - last.Stop);
    LastLineBlank = AllBlank(last.Text(piece)) && (last.Start > 0 || OpenLineBlank);
    OpenLineBlank = AllBlank(piece.substr(open));
    EndsWithBreak = open == piece.size();
  }

  bool Empty = true;
  bool EndsWithBreak = false;  // the text ends with a line break
  bool LastLineBlank = false;  // the last line that a break ends is blank
  bool OpenLineBlank = true;   // the bytes after the last break are blanks, or none
  std::string_view FirstBreak;  // the text's first line break, or none
  std::string_view LastBreak;   // the text's last line break, or none

 private:
  bool EndsWithCarriageReturn = false;  // a line feed next would join its break
  bool FirstBreakEndsText = false;      // and that break is the first one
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
    PutValue(line, lineBreak, {});
    Put(lineBreak);
  }

  // Writes value, or a stored line, whose key's line is indented by keyIndent:
  // as it is, or, for a grammar that writes a value's line feeds as continuation
  // lines (TIniGrammar::ValueLineIndent), its lines after the first each after
  // lineBreak and indented deeper than the key.
  void PutValue(std::string_view value, std::string_view lineBreak, std::string_view keyIndent) {
    const std::string_view fixed = Store.LineGrammar.ValueLineIndent;
    size_t feed = fixed.empty() ? value.npos : value.find('\n');
    if (feed == value.npos) {
      Put(value);
      return;
    }
    const std::string_view fileIndent = Store.ContinuationIndent;
    const std::string indent = fileIndent.size() > keyIndent.size()
                                   ? std::string(fileIndent)
                                   : std::string(keyIndent).append(fixed);
    Put(value.substr(0, feed));
    while (feed != value.npos) {
      value.remove_prefix(feed + 1);
      feed = value.find('\n');
      const std::string_view line = value.substr(0, feed);
      Put(lineBreak);
      if (line.empty()) continue;
      Put(indent);
      Put(line);
    }
  }

  void PutList(const THashedStringList& list, std::string_view lineBreak) {
    for (int32_t i = 0; i < list.LineCount(); ++i) {
      PutListLine(list.LineAt(i));
      Put(lineBreak);
    }
  }

  // A list's line as stored, its value, which the list holds as the reader gives
  // it, written as the grammar writes values.
  void PutListLine(std::string_view line) {
    const TIniGrammar& grammar = Store.LineGrammar;
    const std::optional<std::string_view> key =
        grammar.WriteValue ? KeyOfLine(line) : std::optional<std::string_view>();
    if (!key) {
      Put(line);
      return;
    }
    grammar.PutEntry(*key, WrittenValue(grammar.StoredValue(line, *key)),
                     [&](std::string_view bytes) { Put(bytes); });
  }

  // value, as the reader gives it, as the grammar writes it: a view that lasts
  // until the next call. Throws EUnwritableValue for a value that the grammar
  // cannot hold, as a set refuses it.
  std::string_view WrittenValue(std::string_view value) {
    if (!Store.LineGrammar.WriteValue) return value;
    const std::string_view reason = Store.LineGrammar.WriteValue(value, Written);
    if (!reason.empty()) throw EUnwritableValue(reason);
    return Written;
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

  // Writes the loaded bytes up to to that are not written yet, those skipped left
  // out.
  void PutBytesTo(size_t to) {
    if (Cursor < Skipped.End && to > Skipped.Start) {
      if (Skipped.Start > Cursor) Put(Bytes.substr(Cursor, Skipped.Start - Cursor));
      Cursor = std::max(Cursor, std::min(to, Skipped.End));
    }
    if (to > Cursor) Put(Bytes.substr(Cursor, to - Cursor));
    Cursor = std::max(Cursor, to);
  }

  // Where the read section at position is removed, in a grammar whose edits keep
  // the form: the comment lines that introduce it are skipped, whichever change
  // before its header writes the bytes around them (a removed entry above them
  // writes those before it).
  void SkipIntroOf(int32_t position) {
    if (!Store.LineGrammar.Faithful || position >= ReadCount() || Store.IsLive(position)) return;
    Skipped = {Store.RemovedFrom(position), Store.HeaderStart(position)};
  }

  void WriteKept() {
    // The byte-order mark is no text: a file of the mark alone counts as empty.
    PutBytesTo(Store.MarkText.size());
    // The mark is no line: what the text ends with counts from after it.
    TrackEnd = true;
    // A removed section that no live section followed took every line after its
    // header with it, the comments and blank lines that the removed sections after
    // it had left too.
    bool cut = false;
    // Without a removal only the changed sections need looking at: sizing the
    // text when a section is added, as the first addition does, would otherwise
    // look at every section (0.04 s of CPU in a file of 1.25 million sections).
    std::vector<int32_t> changed;
    if (Store.RemovedCount == 0) {
      changed.reserve(Store.Changes.size());
      for (const auto& [position, changes] : Store.Changes) changed.push_back(position);
      std::sort(changed.begin(), changed.end());
    }
    const auto next = [&](int32_t i) {
      if (Store.RemovedCount > 0) return i + 1;
      const auto later = std::upper_bound(changed.begin(), changed.end(), i);
      return later == changed.end() ? ReadCount() : *later;
    };
    SkipIntroOf(0);
    for (int32_t i = next(-1); i < ReadCount(); i = next(i)) {
      if (!Store.IsLive(i)) {
        const size_t start = Store.HeaderStart(i);
        PutBytesTo(start);
        SkipIntroOf(i + 1);
        // The comments and blank lines before the next header are that section's.
        const bool followed = Store.FollowedWhenRemovedAt(i);
        const size_t end = followed && !cut ? RemovedEndStart(i) : Store.SectionEnd(i);
        PutDirectives(start, end);
        Cursor = end;
        if (followed && !cut) PutRemovedEnd(i);
        cut = cut || !followed;
        continue;
      }
      SkipIntroOf(i + 1);
      const TSectionChanges* changes = Store.WrittenChanges(i);
      if (!changes) continue;
      if (changes->List && changes->List->KnowsOrigins()) {
        PutListedLines(i, *changes->List, changes->LastLineBroken);
      } else if (changes->List) {
        PutLinesAfter(Store.HeaderEnd(i), *changes->List, 0, changes->List->LineCount());
        Cursor = std::max(Cursor, Store.AnchorOf(i).End);
      } else {
        PutKeptLines(i, *changes);
      }
    }
    PutBytesTo(Bytes.size());
    // What set a section off from the text before it stays unless a removal made
    // since it was added took it: one of a section before it that no live section
    // followed.
    uint32_t cutAt = Store.ReadCutAt;
    for (const auto& section : Store.Added) {
      if (section->AddedAt > cutAt) {
        if (!End.Empty && (!End.EndsWithBreak || EndsWithLoneCr())) Put(section->LineBreak);
        if (section->AfterBlank) Put(section->LineBreak);
      }
      if (section->Removed) {
        if (!section->Followed) cutAt = std::max(cutAt, section->RemovedAt);
        continue;
      }
      PutHeader(section->Name, section->LineBreak);
      PutEntries(section->Entries, 0, section->Entries.LineCount(), section->LineBreak,
                 std::string_view::npos);
    }
  }

 public:
  // Sets off section, to be added after the text written, as a run on that text
  // would: after a blank line where the grammar sets new sections off so, unless
  // the text is empty or ends with one, with the text's line break.
  void SetOff(TAddedSection& section) const {
    const bool lastLineBlank = End.EndsWithBreak ? End.LastLineBlank : End.OpenLineBlank;
    section.AfterBlank = !End.Empty && !lastLineBlank && Store.LineGrammar.BlankBeforeNewSection;
    section.LineBreak = FileLineBreak();
  }

 private:
  // Only the recorded lines are looked at: the rest of the section goes out with
  // the bytes around them. Added entries go at the anchor, which removed lines
  // may follow.
  void PutKeptLines(int32_t position, const TSectionChanges& changes) {
    const int32_t addedCount = changes.Added.LineCount();
    const bool anchored = addedCount > 0 || changes.LastLineBroken;
    const TAnchor anchor = anchored ? Store.AddedAnchorOf(position, changes) : TAnchor{};
    // The line the entries were added after may have been removed since, with the
    // break it got.
    std::optional<bool> broken;
    if (changes.LastLineBroken) broken = true;
    if (anchored) {
      const size_t line = anchor.EntryStart != std::string_view::npos
                              ? anchor.EntryStart
                              : LineStartBefore(Bytes, anchor.End - anchor.LineBreak.size());
      const TLineChange* change = changes.LineAt(line);
      if (change && change->Removed) broken = false;
    }
    bool added = !anchored;
    for (const auto& [start, change] : changes.Lines) {
      if (!added && start >= anchor.End) {
        PutLinesAfter(anchor, changes.Added, 0, addedCount, broken);
        added = true;
      }
      PutLineChange(position, start, change.Removed, change.Value, change.AtLineEnd);
    }
    if (!added) PutLinesAfter(anchor, changes.Added, 0, addedCount, broken);
  }

  // The lines of a list handed out for the read section at position, as the
  // changes they stand for: a line of the bytes that the list lacks is removed,
  // one whose text the list changed is written anew (its value alone, where it
  // keeps its key), and the lines placed since go right after the line of the
  // bytes they were placed after, or the header. Lines that kept their text go
  // out as their bytes.
  void PutListedLines(int32_t position, const TEntryList& list, bool broken) {
    const TIniGrammar& grammar = Store.LineGrammar;
    const int32_t count = list.LineCount();
    int32_t next = 0;     // the first list line not written
    bool placed = false;  // lines were placed after the anchor
    // Writes the lines placed after the line that starts at after (0: the header),
    // whose end is anchor.
    const auto putPlaced = [&](uint32_t after, const TAnchor& anchor, std::optional<bool> kept) {
      int32_t to = next;
      while (to < count && list.OriginAt(to) == (TEntryList::PlacedBit | after)) ++to;
      PutLinesAfter(anchor, list, next, to, kept);
      placed = to > next;
      next = to;
    };
    TAnchor anchor = Store.HeaderEnd(position);
    bool kept = true;  // the line of the anchor is
    putPlaced(0, anchor, std::nullopt);
    std::string joined;
    Store.ForEachBodyLine(position, [&](std::string_view line, size_t at, size_t) {
      const TIniLine read = grammar.Read(line);
      if (!IsContent(read.Kind)) return;
      const size_t end = Store.EntryEnd(position, at);
      const size_t breakSize = BreakSize(Bytes, end);
      kept = next < count && list.OriginAt(next) == at;
      bool sameKey = false;
      if (!kept) {
        PutLineChange(position, at, true, {});
      } else {
        const std::string_view text = list.LineAt(next++);
        if (read.Kind == TIniLineKind::Bare) {
          if (text != read.Text) PutWholeLine(position, at, text);
        } else if (text.size() > read.Key.size() && text.starts_with(read.Key) &&
                   text[read.Key.size()] == grammar.Delimiter) {
          sameKey = true;
          const std::string_view value = grammar.StoredValue(text, read.Key);
          const bool filled = list.FilledAfterEmptied(static_cast<uint32_t>(at));
          if (filled || value != Store.EntryValue(position, at, read, joined)) {
            PutLineChange(position, at, false, WrittenValue(value), filled);
          }
        } else {
          PutWholeLine(position, at, text);
        }
      }
      anchor = {end + breakSize, Bytes.substr(end, breakSize),
                sameKey ? at : std::string_view::npos};
      // A line placed after one removed since stays where that one was; the
      // break that line got for it went with it.
      putPlaced(static_cast<uint32_t>(at), anchor,
                kept ? std::nullopt : std::optional<bool>(false));
    });
    // Lines of no known place go last; a last line without a break that got one
    // for lines added after it keeps it.
    std::optional<bool> lastBreak;
    if (!kept) {
      lastBreak = false;
    } else if (broken && !placed) {
      lastBreak = true;
    }
    PutLinesAfter(anchor, list, next, count, lastBreak);
  }

  // The entry of the read section at position that starts at start, removed or
  // given value.
  void PutLineChange(int32_t position, size_t start, bool removed, std::string_view value,
                     bool atLineEnd = false) {
    const std::string_view line = LineFrom(Bytes, start);
    // The entry's text, continuation lines included.
    const size_t end = Store.EntryEnd(position, start);
    PutBytesTo(start);
    if (removed) {
      // An entry after its header, on the header's line, leaves the line's
      // break to the header.
      Cursor = Store.OnHeaderLine(position, start) ? end : end + BreakSize(Bytes, end);
      return;
    }
    const TIniLine read = Store.LineGrammar.Read(line);
    const size_t valueStart = static_cast<size_t>(read.Value.data() - Bytes.data());
    const size_t lineEnd = start + line.size();
    const std::string_view keyIndent =
        line.substr(0, static_cast<size_t>(read.Key.data() - line.data()));
    PutBytesTo(valueStart);
    if (atLineEnd && end == lineEnd) {
      // The old value goes; the blanks after it stay before the new one.
      Cursor = valueStart + read.Value.size();
      PutBytesTo(lineEnd);
      PutValue(value, LineBreakAt(lineEnd), keyIndent);
      return;
    }
    std::string before;
    // A value whose first line is empty starts on the next line: no blank before it.
    if (Store.LineGrammar.Faithful && AwaitsBlank(read) && !value.starts_with('\n')) before = " ";
    // A bare key gets its delimiter.
    if (!read.HasDelimiter()) before.append(Store.LineGrammar.NewEntrySeparator);
    Put(before);
    PutValue(value, LineBreakAt(lineEnd), keyIndent);
    // The value's continuation lines go with it; a line's trailing blanks stay.
    Cursor = end > lineEnd ? end : valueStart + read.Value.size();
    // So does what follows the value on its line (an inline comment) where the
    // value as written would read it in: a quote in a comment after PHP's quoted
    // value takes back the ";" that starts the comment.
    if (Cursor < lineEnd && Store.LineGrammar.JoinValue) {
      std::string changed(line.substr(0, valueStart - start));
      changed.append(before).append(value).append(line.substr(Cursor - start));
      const TIniGrammar& grammar = Store.LineGrammar;
      if (grammar.JoinValue(grammar, changed) !=
          grammar.JoinValue(grammar, grammar.Entry(read.Key, value))) {
        Cursor = lineEnd;
      }
    }
  }

  // The entry or bare line of the read section at position that starts at start
  // replaced by text, its line break kept.
  void PutWholeLine(int32_t position, size_t start, std::string_view text) {
    PutBytesTo(start);
    PutValue(text, LineBreakAt(start + LineFrom(Bytes, start).size()), {});
    Cursor = Store.EntryEnd(position, start);
  }

  // The line break at stop in the bytes, or the file's where there is none.
  std::string_view LineBreakAt(size_t stop) const {
    const size_t size = BreakSize(Bytes, stop);
    return size > 0 ? Bytes.substr(stop, size) : FileLineBreak();
  }

  // Where the comments and blank lines that end the removed read section at
  // position start, which a live section followed then: after its last line that
  // was kept then.
  size_t RemovedEndStart(int32_t position) const {
    const size_t start = Store.RemovedAnchorEnd(position);
    // A dialect's reader knows its comments: only the block of them directly above
    // the next header, which introduces that section, stays; the removed section's
    // own commented lines (journald.conf's "#Storage=auto") go with it.
    if (!Store.LineGrammar.Faithful) return start;
    const size_t end = Store.SectionEnd(position);
    return std::max(start, Store.CommentBlockStart(Store.HeaderEnd(position).End, end, end));
  }

  // Writes the lines from from to to that are the reader's directives
  // (TIniGrammar::Directive), each with its break: a removal never takes one.
  void PutDirectives(size_t from, size_t to) {
    if (!Store.LineGrammar.Directive) return;
    TLineSplitter lines(Bytes.substr(from, to - from));
    std::string_view line;
    while (lines.Next(line)) {
      if (!Store.LineGrammar.Directive(line)) continue;
      const size_t end = static_cast<size_t>(line.data() - Bytes.data()) + line.size();
      Put(Bytes.substr(end - line.size(), line.size() + BreakSize(Bytes, end)));
    }
  }

  // Of the removed read section at position, which a live section followed then,
  // the comments and blank lines that ended it, from the cursor on
  // (RemovedEndStart). The lines among them that are neither had been removed
  // before.
  void PutRemovedEnd(int32_t position) {
    if (!Store.RemovedAnchors.contains(position)) return;
    const size_t end = Store.SectionEnd(position);
    TLineSplitter lines(Bytes.substr(Cursor, end - Cursor));
    TEntryTracker entries(Store.LineGrammar);
    std::string_view line;
    while (lines.Next(line)) {
      const size_t at = static_cast<size_t>(line.data() - Bytes.data());
      const TIniLineKind kind = Store.LineGrammar.Read(line).Kind;
      // The rest of a comment is no entry.
      const bool tail = Store.LineGrammar.ContinuesComment && entries.Continues(line, kind) &&
                        entries.InComment();
      if (at < Cursor || tail || !IsContent(kind)) continue;
      PutBytesTo(at);
      const size_t entryEnd = Store.EntryEnd(position, at);
      Cursor = entryEnd + BreakSize(Bytes, entryEnd);
    }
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

  // Writes the bytes up to the anchor, then the lines of list from from to to,
  // each ended by the anchor's break. An anchor that is the file's last line,
  // without a break, gets one when lines follow it, unless broken is false, or
  // when broken says it got one before.
  void PutLinesAfter(const TAnchor& anchor, const THashedStringList& list, int32_t from, int32_t to,
                     std::optional<bool> broken = std::nullopt) {
    PutBytesTo(anchor.End);
    if (from >= to && !(broken.value_or(false) && anchor.LineBreak.empty())) return;
    std::string_view anchorBreak = anchor.LineBreak;
    if (anchorBreak.empty()) {
      // The file's last line, which has no break: it gets one, as the new lines do.
      anchorBreak = FileLineBreak();
      if (broken.value_or(true)) Put(anchorBreak);
    } else if (anchorBreak == CarriageReturn && !Store.LineGrammar.LoneCrEndsLine) {
      // A lone CR that ends no line for the reader: the line gets a break of the
      // file's that does, and so do the new lines.
      anchorBreak = FileLineBreak();
      Put(anchorBreak);
    }
    PutEntries(list, from, to, anchorBreak, anchor.EntryStart);
  }

  // Writes the entries of list from from to to, each ended by lineBreak. A grammar
  // whose edits keep the file's form writes each as the entry that starts at
  // neighbour is written (its indentation, and the bytes between its key and its
  // value), or, without one, with the grammar's separator; others write the
  // stored lines.
  void PutEntries(const THashedStringList& list, int32_t from, int32_t to,
                  std::string_view lineBreak, size_t neighbour) {
    const TIniGrammar& grammar = Store.LineGrammar;
    if (!grammar.Faithful) {
      for (int32_t i = from; i < to; ++i) {
        PutListLine(list.LineAt(i));
        Put(lineBreak);
      }
      return;
    }
    std::string_view indent = grammar.NewEntryIndent;
    std::string separator(grammar.NewEntrySeparator);
    if (neighbour != std::string_view::npos) {
      const std::string_view line = LineFrom(Bytes, neighbour);
      const TIniLine read = grammar.Read(line);
      // Without a delimiter, the neighbour has no form of one to copy.
      const size_t keyStart = static_cast<size_t>(read.Key.data() - line.data());
      // One after its header, on the header's line, has no indentation to copy.
      if (neighbour == 0 || IsLineBreak(Bytes[neighbour - 1])) indent = line.substr(0, keyStart);
      if (read.HasDelimiter()) {
        const size_t valueStart = static_cast<size_t>(read.Value.data() - line.data());
        separator =
            line.substr(keyStart + read.Key.size(), valueStart - keyStart - read.Key.size());
        if (AwaitsBlank(read)) separator.push_back(' ');
      }
    }
    for (int32_t i = from; i < to; ++i) {
      const std::string_view stored = list.LineAt(i);
      const std::optional<std::string_view> key = KeyOfLine(stored);
      Put(indent);
      if (key) {
        const std::string_view value = WrittenValue(grammar.StoredValue(stored, *key));
        Put(*key);
        Put(value.starts_with('\n') ? TrimRight(separator) : std::string_view(separator));
        PutValue(value, lineBreak, indent);
      } else {
        // A bare line has no separator to copy.
        Put(stored);
      }
      Put(lineBreak);
    }
  }

  // The line break of the last line of the text written so far, or of its first
  // where the last has none, or a line feed: what a run on that text would take
  // as the file's, whatever the changes before left of the bytes as loaded.
  // One of the three constants, so that it outlives the text it was found in.
  std::string_view FileLineBreak() const {
    const std::string_view found =
        End.EndsWithBreak && !End.LastBreak.empty() ? End.LastBreak : End.FirstBreak;
    if (found == CarriageReturnLineFeed) return CarriageReturnLineFeed;
    return found == CarriageReturn && Store.LineGrammar.LoneCrEndsLine ? CarriageReturn : LineFeed;
  }

  // Whether the text written so far ends with a lone CR that ends no line for
  // the grammar's reader.
  bool EndsWithLoneCr() const {
    return !Store.LineGrammar.LoneCrEndsLine && End.EndsWithBreak &&
           End.LastBreak == CarriageReturn;
  }

  const TSectionStore& Store;
  TTextSink* Sink;
  int64_t From;
  std::string_view Bytes;  // as loaded
  int64_t At = 0;          // the size of the text so far
  size_t Cursor = 0;       // the kept layout: the loaded bytes before this are written or left out
  // The kept layout: loaded bytes that are never written, the comment lines above
  // the header of the next removed section.
  struct {
    size_t Start = std::string_view::npos;
    size_t End = std::string_view::npos;
  } Skipped;
  size_t RunStart = 0;     // the normal form: loaded bytes waiting to go out in one piece
  size_t RunEnd = 0;
  bool TrackEnd = false;   // End is wanted
  TTextEnd End;            // what the text so far ends with
  std::string Written;     // a list's value as written (WrittenValue)
};

int64_t TSectionStore::TextSize(TIniLayout layout) const {
  // The lists hold values as the reader gives them: where the grammar writes them
  // otherwise, only writing them tells their size.
  if (layout == TIniLayout::Keep || !Bytes || LineGrammar.WriteValue) {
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

size_t TSectionStore::RemovedFrom(int32_t position) const {
  const size_t header = HeaderStart(position);
  if (!LineGrammar.Faithful) return header;
  // The lines before the first header, or the section before, which keeps its
  // lines up to its last kept one: those after it that are neither comments nor
  // blank are removed.
  const size_t from = position > 0 ? HeaderEnd(position - 1).End : MarkText.size();
  const TSectionChanges* changes =
      position > 0 && IsLive(position - 1) ? WrittenChanges(position - 1) : nullptr;
  size_t start =
      CommentBlockStart(from, header, changes ? KeptAnchorEnd(position - 1, *changes) : header);
  // A directive among those lines stays, and so do the lines above it.
  if (LineGrammar.Directive) {
    const std::string_view bytes = Bytes->View();
    TLineSplitter lines(bytes.substr(start, header - start));
    std::string_view line;
    while (lines.Next(line)) {
      if (LineGrammar.Directive(line)) {
        const size_t end = static_cast<size_t>(line.data() - bytes.data()) + line.size();
        start = end + BreakSize(bytes, end);
      }
    }
  }
  return start;
}

size_t TSectionStore::CommentBlockStart(size_t from, size_t end, size_t keptUpTo) const {
  const std::string_view bytes = Bytes->View();
  if (end <= from) return end;
  // Most headers follow a blank line or a kept entry, and need no more.
  const TLineSpan above = LineBefore(bytes, end, from);
  // A line after a lone CR may be the rest of a comment (TIniGrammar::ContinuesComment).
  const bool mayBeComment =
      LineGrammar.ContinuesComment && above.Start > from && bytes[above.Start - 1] == '\r';
  if (AllBlank(above.Text(bytes)) ||
      (!mayBeComment && IsContent(LineGrammar.Read(above.Text(bytes)).Kind) &&
       above.Start < keptUpTo)) {
    return end;
  }
  // Lines continue entries from their start on, so they are read from there.
  size_t start = from;
  std::string_view kept;  // the first line of the last kept entry
  bool keptOpen = false;  // no blank line followed that entry's lines
  bool inKept = false;    // the entry that lines may continue now is kept
  TEntryTracker entries(LineGrammar);
  TLineSplitter lines(bytes.substr(from, end - from));
  std::string_view line;
  while (lines.Next(line)) {
    const size_t at = static_cast<size_t>(line.data() - bytes.data());
    const size_t after = at + line.size() + BreakSize(bytes, at + line.size());
    const TIniLineKind kind = LineGrammar.Read(line).Kind;
    if (LineGrammar.MayContinue() && entries.Continues(line, kind)) {
      // The rest of a comment is part of it.
      if (inKept && !entries.InComment()) {
        start = after;
        keptOpen = true;
      }
    } else if (IsContent(kind)) {
      // A removed entry is no more to the lines after it than it will be once
      // it is gone.
      inKept = at < keptUpTo;
      if (inKept) {
        start = after;
        kept = line;
        keptOpen = true;
      }
    } else if (AllBlank(line)) {
      start = after;
      keptOpen = false;
    } else if (keptOpen && LineGrammar.Continues && LineGrammar.Continues(kept, line)) {
      start = after;
    }
  }
  return start;
}

void TSectionStore::PlaceAfterText(TAddedSection& section) const {
  if (!Added.empty() && !Added.back()->Removed) {
    // The text ends with the lines of the section added before.
    section.AfterBlank = LineGrammar.BlankBeforeNewSection;
    section.LineBreak = Added.back()->LineBreak;
    return;
  }
  // Once in a run of additions: the text is sized in the kept layout.
  TWriter writer(*this, nullptr, 0);
  writer.Write(TIniLayout::Keep);
  writer.SetOff(section);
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
    if (!IsLive(i)) {
      first = RemovedFrom(i);
    } else if (changes && changes->List) {
      first = HeaderStart(i);
    } else if (changes) {
      if (!changes->Lines.empty()) first = changes->Lines.begin()->first;
      // Added entries go after the last line that is neither blank nor a comment.
      if (changes->Added.LineCount() > 0 || changes->LastLineBroken) {
        first = std::min(first, AddedAnchorOf(i, *changes).End);
      }
    }
    // The removal of the next section may take comment lines of this one, above
    // lines that this one's changes remove.
    if (i + 1 < static_cast<int32_t>(Starts.size()) && !IsLive(i + 1)) {
      first = std::min(first, RemovedFrom(i + 1));
    }
  }
  if (layout == TIniLayout::Keep) return static_cast<int64_t>(first);
  return static_cast<int64_t>(std::min(first, SameUpTo));
}

}  // namespace iniedit
