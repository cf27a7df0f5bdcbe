// An included file is read whole, as the reader reads it, and split into parts
// at its own directives, which are followed as they come: so every line the
// reader reads is, in its order, a line of the text or of some part, and the
// parts of a directive stand right after the directive's line. The section in
// force at a part's start is kept with it, since the reader takes a file's
// section up again after each directive; a file's first part starts in none.
//
// An included file is also given up where the reader gives it up, at the first
// line that it would refuse in the file it was asked for, or a directive that
// stops it: the lines before that count, the rest does not, and the file that
// included it goes on.
#include "ini/included_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <unordered_map>

#include "files/file_handle.h"
#include "iniedit/stream_errors.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
// The reader passes by the directives of a file that it reached through this
// many of them (MySQL's does so at ten).
constexpr int MaxDepth = 10;

struct TLineAt {
  std::string_view Text;  // without its line break
  size_t Start;           // where it starts in its text
  size_t Next;            // where the next line starts
  size_t Number;          // counted from 1
  bool Ended;             // a line break follows it
};

// Calls visit with each line of text, in order, while it returns true.
template <typename TVisit>
void ForEachLine(std::string_view text, TVisit visit) {
  size_t start = 0;
  for (size_t number = 1; start < text.size(); ++number) {
    const std::string_view line = LineFrom(text, start);
    const size_t stop = start + line.size();
    const size_t lineBreak = BreakSize(text, stop);
    if (!visit(TLineAt{line, start, stop + lineBreak, number, lineBreak > 0}) || lineBreak == 0) {
      return;
    }
    start = stop + lineBreak;
  }
}

// Whitespace that does not break lines.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Whether a line of text is a directive, asked of the lines that hold a "!"
// alone, as MySQL's directives do: a text without one is not read line by line.
// Only a "!" that blanks alone part from its line's start is asked about: with a
// whole line read for each "!" of a value, the mysql edit of a 54 MB file with
// one in every line took 0.40 s of CPU instead of 0.19.
bool MayHoldDirective(const TIniGrammar& grammar, std::string_view text) {
  for (size_t mark = text.find('!'); mark != text.npos; mark = text.find('!', mark + 1)) {
    size_t start = mark;
    while (start > 0 && IsBlank(text[start - 1])) --start;
    if ((start == 0 || IsLineBreak(text[start - 1])) && grammar.Directive(LineFrom(text, start))) {
      return true;
    }
  }
  return false;
}

// The bytes of the included file at path, or none where the reader reads none:
// the path names nothing, or a file that anyone may write, which the reader
// will not trust. A directory reads as empty. Throws EFOpenError and
// EReadError.
std::optional<std::string> IncludedBytes(const std::string& path) {
  const TFileHandle handle(FileHandleOpen(path, 0));
  if (!handle.IsOpen()) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw EFOpenError(path, TReason::OfError(errno));
  }
  struct stat status;
  if (fstat(handle.Get(), &status) != 0) throw EFOpenError(path, TReason::OfError(errno));
  if (S_ISDIR(status.st_mode)) return std::string();
  if (S_ISREG(status.st_mode) && (status.st_mode & S_IWOTH) != 0) return std::nullopt;
  THandleStream stream(handle.Get());
  std::string bytes = ReadRestOfStream(stream);
  if (bytes.find('\0') != bytes.npos) throw ENulByteError();
  return bytes;
}
}  // namespace

std::unique_ptr<TIncludedFiles> TIncludedFiles::Read(const TIniGrammar& grammar,
                                                     std::string_view text) {
  if (!grammar.Included || !MayHoldDirective(grammar, text)) return nullptr;
  std::unique_ptr<TIncludedFiles> included;
  ForEachLine(text, [&](const TLineAt& at) {
    if (!grammar.Directive(at.Text)) return true;
    if (!included) included = std::make_unique<TIncludedFiles>(grammar);
    std::vector<std::string> paths;
    const std::string_view reason = grammar.Included(at.Text, at.Ended, paths);
    if (!reason.empty()) throw EDialectRefusal(reason, at.Number);
    std::vector<TPart>& parts = included->Parts.emplace_back();
    for (const std::string& path : paths) included->ReadFile(path, 1, parts);
    included->Named.push_back(std::move(paths));
    return true;
  });
  return included;
}

void TIncludedFiles::ReadFile(const std::string& path, int depth, std::vector<TPart>& parts) {
  std::optional<std::string> bytes = IncludedBytes(path);
  if (!bytes) return;
  const TFile& file = Files.emplace_back(TFile{path, std::move(*bytes)});
  const std::string_view text = file.Text;
  std::optional<std::string_view> section;
  std::optional<std::string_view> partSection;
  size_t partStart = 0;
  size_t end = text.size();
  ForEachLine(text, [&](const TLineAt& at) {
    const TIniLine read = Grammar.Read(at.Text);
    if (read.Kind != TIniLineKind::Skipped) {
      // A line the reader refuses: it reads no further.
      if (Grammar.Refusal && !Grammar.Refusal(read, at.Text, section.has_value()).empty()) {
        end = at.Start;
        return false;
      }
      if (read.Kind == TIniLineKind::Header) section = read.Text;
      return true;
    }
    if (!Grammar.Directive(at.Text) || depth >= MaxDepth) return true;
    std::vector<std::string> paths;
    if (!Grammar.Included(at.Text, at.Ended, paths).empty()) {
      end = at.Start;
      return false;
    }
    parts.push_back(TPart{&file.Path, text.substr(partStart, at.Start - partStart), partSection});
    for (const std::string& included : paths) ReadFile(included, depth + 1, parts);
    partStart = at.Next;
    partSection = section;
    return true;
  });
  parts.push_back(TPart{&file.Path, text.substr(partStart, end - partStart), partSection});
}

template <typename TVisit>
void TIncludedFiles::Walk(std::string_view text, TVisit visit) const {
  std::string header;
  const auto visitHeader = [&](std::string_view name, const std::string* path) {
    header.assign(1, Grammar.HeaderOpen).append(name).push_back(Grammar.HeaderClose);
    visit(std::string_view(header), Grammar.Read(header), path);
  };
  size_t directive = 0;
  std::optional<std::string_view> section;
  ForEachLine(text, [&](const TLineAt& at) {
    const TIniLine read = Grammar.Read(at.Text);
    visit(at.Text, read, nullptr);
    if (read.Kind == TIniLineKind::Header) section = read.Text;
    if (!Grammar.Directive(at.Text) || directive == Parts.size()) return true;
    for (const TPart& part : Parts[directive]) {
      if (part.Section) visitHeader(*part.Section, part.Path);
      ForEachLine(part.Lines, [&](const TLineAt& in) {
        visit(in.Text, Grammar.Read(in.Text), part.Path);
        return true;
      });
    }
    if (section) visitHeader(*section, nullptr);
    ++directive;
    return true;
  });
}

std::string TIncludedFiles::ReaderText(std::string_view text) const {
  std::string read;
  read.reserve(text.size());
  Walk(text, [&](std::string_view line, const TIniLine&, const std::string*) {
    read.append(line).push_back('\n');
  });
  return read;
}

std::vector<std::string> TIncludedFiles::LastGivers(
    std::string_view text, const std::vector<std::pair<std::string, std::string>>& names) const {
  // Each section asked for once, with the names asked in it: those of any
  // entry, and the others by the form of their key.
  struct TAsked {
    std::string_view Section;
    std::vector<size_t> AnyEntry;
    std::unordered_map<std::string, std::vector<size_t>> ByKey;
  };
  std::vector<TAsked> asked;
  std::unordered_map<std::string_view, size_t> askedAt;
  for (size_t i = 0; i < names.size(); ++i) {
    const auto& [section, key] = names[i];
    const auto [at, added] = askedAt.try_emplace(section, asked.size());
    if (added) asked.push_back(TAsked{section, {}, {}});
    if (key.empty()) {
      asked[at->second].AnyEntry.push_back(i);
    } else {
      asked[at->second].ByKey[Grammar.KeyForm(key)].push_back(i);
    }
  }
  std::vector<const std::string*> last(names.size(), nullptr);
  std::vector<const TAsked*> current;  // the sections asked for that are in force
  Walk(text, [&](std::string_view, const TIniLine& read, const std::string* path) {
    if (read.Kind == TIniLineKind::Header) {
      current.clear();
      for (const TAsked& section : asked) {
        if (Grammar.SameSection(read.Text, section.Section)) current.push_back(&section);
      }
      return;
    }
    if (read.Kind != TIniLineKind::Entry) return;
    for (const TAsked* section : current) {
      for (const size_t i : section->AnyEntry) last[i] = path;
      if (section->ByKey.empty()) continue;
      const auto found = section->ByKey.find(Grammar.KeyForm(read.Key));
      if (found == section->ByKey.end()) continue;
      for (const size_t i : found->second) last[i] = path;
    }
  });
  std::vector<std::string> givers;
  givers.reserve(names.size());
  for (const std::string* path : last) givers.push_back(path ? *path : std::string());
  return givers;
}

std::optional<std::string> TIncludedFiles::AlteredDirective(std::string_view text) const {
  std::optional<std::string> altered;
  size_t directive = 0;
  ForEachLine(text, [&](const TLineAt& at) {
    if (!Grammar.Directive(at.Text)) return true;
    std::vector<std::string> paths;
    const bool stops = !Grammar.Included(at.Text, at.Ended, paths).empty();
    if (stops || directive >= Named.size() || paths != Named[directive]) altered = at.Text;
    ++directive;
    return !altered;
  });
  return altered;
}

}  // namespace iniedit
