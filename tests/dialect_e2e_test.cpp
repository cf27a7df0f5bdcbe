// Edits in a dialect (--dialect=NAME): each row is a file as its reader's owners
// write them, an edit, and the file or output that must follow. The breadth
// comes from tests/dialects/differential.py, which judges random files and
// edits by the real reader; these rows pin the cases that the default rules get
// wrong for such files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/run_table.h"

namespace {

// Sets an environment variable, which the runs inherit, for its lifetime.
class TEnvironmentVariable {
 public:
  TEnvironmentVariable(const char* name, const char* value) : Name(name) {
    // getenv returns null for a variable that is not set, and Old then stays empty. The text is
    // copied into a string, and before the setenv below, because the pointer may stop being valid
    // once the environment changes.
    if (const char* old = std::getenv(name)) Old = old;
    // The last argument lets setenv overwrite. With 0 a LANGUAGE already set on the machine would
    // stay, and the expected key lists would depend on where the tests run.
    setenv(name, value, 1);
  }
  ~TEnvironmentVariable() {
    if (Old) {
      // Old is also set for a variable that existed with an empty value, which is therefore put
      // back as empty and not removed.
      setenv(Name, Old->c_str(), 1);
    } else {
      unsetenv(Name);
    }
  }
  // A copy would restore the variable a second time, at the end of its own life, perhaps while the
  // original should still be in force. Declaring these two also keeps the compiler from adding
  // moves.
  TEnvironmentVariable(const TEnvironmentVariable&) = delete;
  TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

 private:
  // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
  // object. The tests pass string literals, which last for the whole program.
  const char* Name;
  // Empty means that the variable was not set, which a plain empty string could not tell apart
  // from a variable set to nothing.
  std::optional<std::string> Old;
};

// A pylintrc-like file: DEFAULT, a multi-line value with a comment inside, a
// header with text after it, and a comment that introduces the next section.
const std::string Pylintrc =
    "[DEFAULT]\n"
    "jobs = 4\n"
    "\n"
    "[MESSAGES CONTROL]\n"
    "disable =\n"
    "    C0114,\n"
    "    # docstrings are checked elsewhere\n"
    "    C0115\n"
    "Enable: W0611\n"
    "\n"
    "# how the code is formatted\n"
    "[format]  # lines and indentation\n"
    "  max-line-length = 100\n"
    "  indent = 4\n";

// Unlike the default rules, which write the whole file anew, an edit here replaces only the lines
// it concerns and leaves comments, blanks and delimiters elsewhere as they were. Which lines those
// are follows the reader: an indented comment inside a value goes with the value, and an
// unindented comment directly above a header goes with that header.
TEST(DialectE2ETest, PythonEditsAsConfigparserReads) {
  // Shared by two rows. Only "Enable: W0611" has changed, to "Enable: W0613": the argument ENABLE
  // finds the key, and the line keeps the file's spelling and its ":".
  const std::string enabled =
      "[DEFAULT]\njobs = 4\n\n[MESSAGES CONTROL]\ndisable =\n    C0114,\n"
      "    # docstrings are checked elsewhere\n    C0115\nEnable: W0613\n\n"
      "# how the code is formatted\n[format]  # lines and indentation\n"
      "  max-line-length = 100\n  indent = 4\n";
  // Rows give, in order, a label, the file before, the arguments, the file after, standard output,
  // standard error and the exit status. A --merge row goes on to the fragment and must spell out
  // the fields between, because the list is positional. In the first such row DISABLE changes the
  // existing line in place, while fail-under is new and takes the form of "Enable: W0611" above
  // it, giving "fail-under: 9" although the fragment has " = ".
  ExpectRuns({
      {"a set replaces a value and its continuation lines",
       Pylintrc,
       {"--dialect=python", FileName, "MESSAGES CONTROL", "disable", "W0612"},
       "[DEFAULT]\njobs = 4\n\n[MESSAGES CONTROL]\ndisable = W0612\nEnable: W0611\n\n"
       "# how the code is formatted\n[format]  # lines and indentation\n"
       "  max-line-length = 100\n  indent = 4\n",
       "",
       "",
       0},
      {"--del removes a key with its continuation lines",
       Pylintrc,
       {"--dialect=python", "--del", FileName, "MESSAGES CONTROL", "disable"},
       "[DEFAULT]\njobs = 4\n\n[MESSAGES CONTROL]\nEnable: W0611\n\n"
       "# how the code is formatted\n[format]  # lines and indentation\n"
       "  max-line-length = 100\n  indent = 4\n",
       "",
       "",
       0},
      {"a key is found in any case; a new one copies its neighbour, above the next "
       "section's comment",
       Pylintrc,
       {"--dialect=python", FileName, "MESSAGES CONTROL", "ENABLE", "W0613"},
       enabled,
       "",
       "",
       0},
      {"and so does --existing=key",
       Pylintrc,
       {"--dialect=python", "--existing=key", FileName, "MESSAGES CONTROL", "ENABLE", "W0613"},
       enabled,
       "",
       "",
       0},
      {"a header with text after it names its section; a new key copies the indented "
       "neighbour's form",
       Pylintrc,
       {"--dialect=python", FileName, "format", "good-names", "i,j"},
       Pylintrc + "  good-names = i,j\n",
       "",
       "",
       0},
      {"--merge sets each entry as a single set does",
       Pylintrc,
       {"--dialect=python", "--merge", FileName},
       "[DEFAULT]\njobs = 4\n\n[MESSAGES CONTROL]\ndisable = all\nEnable: W0611\nfail-under: 9\n\n"
       "# how the code is formatted\n[format]  # lines and indentation\n"
       "  max-line-length = 100\n  indent = 4\n",
       "",
       "",
       0,
       false,
       0644,
       "[MESSAGES CONTROL]\nDISABLE = all\nfail-under = 9\n"},
      {"--merge reads the fragment as configparser does: a value of several lines",
       "[a]\nk = 1\n",
       {"--dialect=python", "--merge", FileName},
       "[a]\nk = x\n    y\n\n[s]\nk = a\n    b\n",
       "",
       "",
       0,
       false,
       0644,
       "[a]\nK = x\n  # inside\n   y\n[s]\nk = a\n\tb\n"},
      {"a removed section leaves the comment of the next one",
       "[a]\nk = 1\n\n# about b\n[b]\nk = 2\n",
       {"--dialect=python", FileName, "a"},
       "# about b\n[b]\nk = 2\n",
       "",
       "",
       0},
      {"a removed section takes the comment directly above its header, not a value's indented "
       "comment line, nor the file's opening comment",
       "# for the linter\n\n[a]\nk = x\n    y\n    # z\n# about b\n# (the last)\n[b]\nk = 2\n",
       {"--dialect=python", "--del", FileName, "b"},
       "# for the linter\n\n[a]\nk = x\n    y\n    # z\n",
       "",
       "",
       0},
      {"a removed first section leaves the opening comment",
       "# for the linter\n\n# about a\n[a]\nk = x\n",
       {"--dialect=python", "--del", FileName, "a"},
       "# for the linter\n\n",
       "",
       "",
       0},
      {"an indented line that looks like a header continues a value",
       "[a]\nk = 1\n  [b]\n",
       {"--dialect=python", FileName, "b", "x", "2"},
       "[a]\nk = 1\n  [b]\n\n[b]\nx = 2\n",
       "",
       "",
       0},
  });
}

// A line break in the argument becomes a line end and an indent in the file, since configparser
// takes a line indented deeper than its key as more of the value. Text such as "[x] = y" therefore
// stays value text and does not start a section.
TEST(DialectE2ETest, PythonWritesALineBreakAsAContinuationLine) {
  // The indent comes from the file's own continuation lines: four blanks in the first row, two in
  // the one with the control byte. A file without such lines gets four, as the CR LF row shows.
  // Under "  new", itself indented by two, two blanks would not be deeper than the key, so the
  // line gets six. A value that starts with a break leaves "disable =" with nothing after it.
  ExpectRuns({
      {"a value of several lines replaces the old one and its continuation lines, "
       "indented as the file indents them; an empty line stays empty",
       Pylintrc,
       {"--dialect=python", FileName, "MESSAGES CONTROL", "disable", "\nW0611\n\n[x] = y"},
       "[DEFAULT]\njobs = 4\n\n[MESSAGES CONTROL]\ndisable =\n    W0611\n\n    [x] = y\n"
       "Enable: W0611\n\n# how the code is formatted\n[format]  # lines and indentation\n"
       "  max-line-length = 100\n  indent = 4\n",
       "",
       "",
       0},
      {"each line ends with the file's line end",
       "[a]\r\nk = 1\r\nz = 2\r\n",
       {"--dialect=python", FileName, "a", "k", "x\ny"},
       "[a]\r\nk = x\r\n    y\r\nz = 2\r\n",
       "",
       "",
       0},
      {"a key indented as deep as the file's continuation lines indents its own "
       "deeper",
       "[a]\nk =\n  1\n[b]\n  k = 2\n",
       {"--dialect=python", FileName, "b", "new", "x\ny"},
       "[a]\nk =\n  1\n[b]\n  k = 2\n  new = x\n      y\n",
       "",
       "",
       0},
      {"only spaces and tabs of the file's continuation lines are copied: a control "
       "byte after them is text to the reader",
       "[a]\nk = 1\n  \x01x\n",
       {"--dialect=python", FileName, "a", "k", "x\ny"},
       "[a]\nk = x\n  y\n",
       "",
       "",
       0},
      {"--get prints the lines as the reader joins them",
       "[a]\nk = x\n\n  # skipped\n    y\n",
       {"--dialect=python", "--get", FileName, "a", "k"},
       "[a]\nk = x\n\n  # skipped\n    y\n",
       "x\n\ny\n",
       "",
       0},
  });
  // What the reader would give back otherwise is refused.
  const std::string file = "[a]\nk = 1\n";
  // Builds a row whose file must come out as it went in, with status 2. Only the value and the end
  // of the message differ between the cases; the fixed front part and the line break are added
  // here, so a reason is passed without either.
  const auto refused = [&](const char* name, const char* value, const std::string& reason) {
    return TRunCase{name,
                    file,
                    {"--dialect=python", FileName, "a", "k", value},
                    file,
                    "Error: Value cannot be written in the python dialect: " + reason + "\n",
                    "",
                    2};
  };
  // Each value would be read back as something else. For example "x\n# y" would lose its second
  // line as a comment, and "x \ny" would lose the blank before the break, as the lines of a value
  // are stripped when read.
  ExpectRuns({
      refused("a line that reads as a comment", "x\n# y",
              "a line of the value after the first cannot start with \"#\" or \";\""),
      refused("blanks at a line's end", "x \ny",
              "a line of the value cannot start or end with whitespace"),
      refused("a line break at the end", "x\ny\n", "a value cannot end with a line break"),
      refused("a carriage return", "x\r\ny", "a value cannot hold a carriage return"),
  });
}

// A file that the reader refuses gives status 1 and its first fault with a line number; an
// argument that could not be read back gives status 2 and no line number. In either case the file
// keeps its bytes.
TEST(DialectE2ETest, PythonRefusesWhatConfigparserCannotRead) {
  const std::string repeated = "[a]\nk = 1\nK = 2\n";
  ExpectRuns({
      {"a file the reader refuses is not touched",
       repeated,
       {"--dialect=python", FileName, "a", "x", "1"},
       repeated,
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 3: key repeated in its section\n",
       1},
      {"the reader's first fault is the one named: a repeated section before a repeated "
       "key",
       "[a]\n[b]\n[a]\nk = 1\nk = 2\n",
       {"--dialect=python", FileName, "b", "x", "1"},
       "[a]\n[b]\n[a]\nk = 1\nk = 2\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 3: section repeated\n",
       1},
      {"a value that would lose its blanks",
       "[a]\n",
       {"--dialect=python", FileName, "a", "k", " v"},
       "[a]\n",
       "Error: Value has surrounding blanks\n",
       "",
       2},
      {"a value that would lose the no-break space at its end, whitespace to Python",
       "[a]\n",
       {"--dialect=python", FileName, "a", "k", "v\xc2\xa0"},
       "[a]\n",
       "Error: Value has surrounding blanks\n",
       "",
       2},
      {"a key that holds a delimiter",
       "[a]\n",
       {"--dialect=python", FileName, "a", "k:x", "v"},
       "[a]\n",
       "Error: Key name contains a delimiter\n",
       "",
       2},
      {"an unknown dialect",
       "[a]\n",
       {"--dialect=xml", FileName, "a", "k", "v"},
       "[a]\n",
       "Error: --dialect takes ini, python, glib, systemd, php, mysql, git or auto, not xml\n",
       "",
       2},
  });
}

// Keys are shown in lower case, as configparser stores them, and those of DEFAULT follow those of
// the section itself.
TEST(DialectE2ETest, PythonGetReadsAsConfigparser) {
  // The value of disable starts on the line after its key, so its first line is empty and the
  // output opens with a line break. The comment between C0114 and C0115 adds nothing, not even an
  // empty line. In the last row each whitespace character next to k and v is more than one byte
  // wide, and the plain argument k still finds the key.
  ExpectRuns({
      {"keys of a section, DEFAULT's included, as the reader names them",
       Pylintrc,
       {"--dialect=python", "--get", FileName, "MESSAGES CONTROL"},
       Pylintrc,
       "disable\nenable\njobs\n",
       "",
       0},
      {"a multi-line value, joined as the reader joins it",
       Pylintrc,
       {"--dialect=python", "--get", FileName, "MESSAGES CONTROL", "Disable"},
       Pylintrc,
       "\nC0114,\nC0115\n",
       "",
       0},
      {"a value inherited from DEFAULT",
       Pylintrc,
       {"--dialect=python", "--get", FileName, "format", "jobs"},
       Pylintrc,
       "4\n",
       "",
       0},
      {"a key and a value stripped of the wider whitespace, as Python strips it",
       "[a]\nk\xe3\x80\x80 = \xc2\xa0v\xe2\x80\x83\n",
       {"--dialect=python", "--get", FileName, "a", "k"},
       "[a]\nk\xe3\x80\x80 = \xc2\xa0v\xe2\x80\x83\n",
       "v\n",
       "",
       0},
  });
  // The second argument of ExpectRuns names the row's file where it is not FileName, and must be
  // the same as the name among the arguments.
  ExpectRuns({{"auto takes python for a pylintrc",
               Pylintrc,
               {"--dialect=auto", "--get", "pylintrc", "format", "indent"},
               Pylintrc,
               "4\n",
               "",
               0}},
             "pylintrc");
}

// A lightdm.conf as shipped: commented defaults, and a comment block that
// documents the next section.
const std::string Lightdm =
    "[LightDM]\n"
    "#start-default-seat=true\n"
    "\n"
    "#\n"
    "# Seat configuration\n"
    "#\n"
    "[Seat:*]\n"
    "#autologin-user=\n";

// GLib takes only "#" for a comment, so a line that starts with ";" needs a "=" or the file is
// refused. Values are stored escaped: the argument is the text a program should get back, and the
// file holds the form that gives it.
TEST(DialectE2ETest, GlibEditsAsGKeyFileReads) {
  // The argument in the second row begins with a blank, written \s because blanks after the "="
  // would be dropped; the blank at its end is kept by the reader and stays plain. With two [main]
  // groups, dns=default is removed and dns=dnsmasq becomes dns=none, which leaves one entry. In
  // the last row the file already holds a\qb, the very text of the argument, but to the reader
  // that is no value, so equal raw text must not count as nothing to do; it becomes a\\qb.
  ExpectRuns({
      {"a new key goes under its header, not under the next section's comment",
       Lightdm,
       {"--dialect=glib", FileName, "LightDM", "minimum-vt", "7"},
       "[LightDM]\nminimum-vt=7\n#start-default-seat=true\n\n#\n# Seat configuration\n#\n"
       "[Seat:*]\n#autologin-user=\n",
       "",
       "",
       0},
      {"a value is written with the escapes that give it back",
       "[main]\r\nplugins=keyfile\r\n",
       {"--dialect=glib", FileName, "main", "motd", " two\nlines\tand \\ "},
       "[main]\r\nplugins=keyfile\r\nmotd=\\stwo\\nlines\\tand \\\\ \r\n",
       "",
       "",
       0},
      {"a group given twice is one: a set of its key writes the last and removes the "
       "other",
       "[main]\nplugins=ifupdown\ndns=default\n\n[ifupdown]\nmanaged=false\n\n[main]\n"
       "dns=dnsmasq\n",
       {"--dialect=glib", FileName, "main", "dns", "none"},
       "[main]\nplugins=ifupdown\n\n[ifupdown]\nmanaged=false\n\n[main]\ndns=none\n",
       "",
       "",
       0},
      {"a line the reader refuses, with its reason",
       "[main]\nplugins=keyfile\n; no delimiter\n",
       {"--dialect=glib", FileName, "main", "dns", "none"},
       "[main]\nplugins=keyfile\n; no delimiter\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 3: a line that is neither comment nor "
       "header nor entry\n",
       1},
      {"a value that is not UTF-8 text is refused",
       "[main]\n",
       {"--dialect=glib", FileName, "main", "k", "\xff"},
       "[main]\n",
       "Error: Value cannot be written in the glib dialect: a value must be UTF-8 text\n",
       "",
       2},
      {"a value the reader refuses is rewritten, even when it is set to the text it holds",
       "[main]\nk=a\\qb\n",
       {"--dialect=glib", FileName, "main", "k", "a\\qb"},
       "[main]\nk=a\\\\qb\n",
       "",
       "",
       0},
  });
  // With --get an error goes to standard error and nothing to standard output, so a script that
  // captures the output cannot take the message for a value. The key exists in the second row, so
  // --default=d does not step in for the refused value.
  ExpectRuns({
      {"a value with an escape the reader does not know is refused, not guessed at",
       "[main]\nk=a\\qb\n",
       {"--dialect=glib", "--get", FileName, "main", "k"},
       "[main]\nk=a\\qb\n",
       "",
       "Error: Value is refused by the reader: an escape that GLib does not know in the value\n",
       1},
      {"so is one that ends with a backslash, whatever the default",
       "[main]\nk=a\\\n",
       {"--dialect=glib", "--get", "--default=d", FileName, "main", "k"},
       "[main]\nk=a\\\n",
       "",
       "Error: Value is refused by the reader: a backslash at the end of the value\n",
       1},
      {"and one that is not UTF-8 text",
       "[main]\nk=\xff\n",
       {"--dialect=glib", "--get", FileName, "main", "k"},
       "[main]\nk=\xff\n",
       "",
       "Error: Value is refused by the reader: a value that is not UTF-8 text\n",
       1},
  });
  // A list of a section's values shows none of them where the reader refuses one,
  // as the --get of that key does; the reader still lists the key.
  const std::string refused = "[main]\na=1\nk=a\\qb\n[other]\nx=1\n[main]\nb=2\n";
  const std::string why =
      "Error: Value is refused by the reader: an escape that GLib does not know in the value\n";
  // In this file a=1 comes before the refused k, yet the expected output is empty, so the values
  // must be read before the first is printed. The key list needs no values and still succeeds,
  // running over both [main] groups. In the last row "k=a\qb" is followed by "k=ok": the lines
  // format has a line for each entry but gives both the value that counts.
  ExpectRuns({
      {"shell assignments",
       refused,
       {"--dialect=glib", "--get", "--format=sh", FileName, "main"},
       refused,
       "",
       why,
       1},
      {"lines",
       refused,
       {"--dialect=glib", "--get", "--format=lines", FileName, "main"},
       refused,
       "",
       why,
       1},
      {"INI text",
       refused,
       {"--dialect=glib", "--get", "--format=ini", FileName, "main"},
       refused,
       "",
       why,
       1},
      {"the key list",
       refused,
       {"--dialect=glib", "--get", FileName, "main"},
       refused,
       "a\nk\nb\n",
       "",
       0},
      {"a refused value that a later one of its key replaces is never read",
       "[main]\nk=a\\qb\nk=ok\n",
       {"--dialect=glib", "--get", "--format=lines", FileName, "main"},
       "[main]\nk=a\\qb\nk=ok\n",
       "[main] k = ok\n[main] k = ok\n",
       "",
       0},
  });
  {
    // The reader keeps the translations into its environment's languages only:
    // here French, its variants and "C".
    const TEnvironmentVariable language("LANGUAGE", "fr_FR.UTF-8");
    // One key of each kind: no language, a foreign one, the environment's own, C in lower case and
    // an empty one. The enclosing braces end the life of the variable before the runs further
    // down, which then see the environment as it was.
    const std::string desktop =
        "[Desktop Entry]\nName=App\nName[de]=Anw\nName[fr_FR]=Appli\nName[c]=C\nName[]=e\n";
    // The filter applies to reading only. Name[de] is missing for --get, with status 1, but a set
    // still finds its line and changes it in place.
    ExpectRuns({
        {"translations into other languages are not listed",
         desktop,
         {"--dialect=glib", "--get", FileName, "Desktop Entry"},
         desktop,
         "Name\nName[fr_FR]\nName[c]\nName[]\n",
         "",
         0},
        {"nor found",
         desktop,
         {"--dialect=glib", "--get", FileName, "Desktop Entry", "Name[de]"},
         desktop,
         "",
         "Error: Missing Key Name[de]\n",
         1},
        {"but one into a language of the environment is",
         desktop,
         {"--dialect=glib", "--get", FileName, "Desktop Entry", "Name[fr_FR]"},
         desktop,
         "Appli\n",
         "",
         0},
        {"and every translation is edited",
         desktop,
         {"--dialect=glib", FileName, "Desktop Entry", "Name[de]", "Programm"},
         "[Desktop Entry]\nName=App\nName[de]=Programm\nName[fr_FR]=Appli\nName[c]=C\nName[]=e\n",
         "",
         "",
         0},
    });
  }
  // The lines format puts one blank on each side of "=", and the second blank after it here is the
  // \s of the value. The two blanks after App are part of the value too. "; Comment" is a key like
  // any other.
  ExpectRuns({
      {"escapes are read, trailing blanks kept, \";\" starts nothing",
       "[Desktop Entry]\nName = \\sMy\\tApp  \n; Comment=x\n",
       {"--dialect=glib", "--get", "--format=lines", FileName},
       "[Desktop Entry]\nName = \\sMy\\tApp  \n; Comment=x\n",
       "[Desktop Entry] Name =  My\tApp  \n[Desktop Entry] ; Comment = x\n",
       "",
       0},
  });
  // -v reports on standard error, first the dialect that auto chose and then that the file was
  // changed; standard output stays empty, as in an edit without -v.
  ExpectRuns(
      {{"auto takes glib for NetworkManager.conf, and -v says so",
        "[main]\nplugins=keyfile\n",
        {"--dialect=auto", "-v", "NetworkManager.conf", "main", "dns", "none"},
        "[main]\nplugins=keyfile\ndns=none\n",
        "",
        "iniedit: NetworkManager.conf: dialect glib\niniedit: NetworkManager.conf: changed\n",
        0}},
      "NetworkManager.conf");
}

// A key given twice in a section, and again in a later occurrence of it: the key
// list and the lines show it as the reader lists it (GLib at each entry with the
// value it gives, which is the last; my_print_defaults, git and systemd at each
// entry with its own value; PHP once), and the shell's assignments once, with the
// value that counts, as a shell keeps the last of them.
TEST(DialectE2ETest, RepeatedKeysListAsTheReaderListsThem) {
  // k stands here three times, twice in the first [s] and once in the second, each with a value of
  // its own, so an expected list tells which entry a value came from. [t] keeps the two parts of s
  // from being neighbours.
  const std::string file = "[s]\nk=1\nb=2\nk=3\n[t]\nx=1\n[s]\nk=4\n";
  // Shared by the readers that give each entry its own value: mysql, git and systemd.
  const std::string own = "[s] k = 1\n[s] b = 2\n[s] k = 3\n[s] k = 4\n";
  // GLib's lines show k = 4 three times, once at each entry, because the last value counts
  // wherever the key is listed. The shell and INI formats print k once, at the place of its first
  // entry but with the value 4. For PHP the second [s] replaces the first as a whole, so b is gone
  // and only k = 4 is left.
  ExpectRuns({
      {"glib keys", file, {"--dialect=glib", "--get", FileName, "s"}, file, "k\nb\nk\nk\n", "", 0},
      {"glib lines",
       file,
       {"--dialect=glib", "--get", "--format=lines", FileName, "s"},
       file,
       "[s] k = 4\n[s] b = 2\n[s] k = 4\n[s] k = 4\n",
       "",
       0},
      {"glib shell",
       file,
       {"--dialect=glib", "--get", "--format=sh", FileName, "s"},
       file,
       "k='4'\nb='2'\n",
       "",
       0},
      {"glib INI text",
       file,
       {"--dialect=glib", "--get", "--format=ini", FileName, "s"},
       file,
       "[s]\nk=4\nb=2\n\n",
       "",
       0},
      {"mysql keys",
       file,
       {"--dialect=mysql", "--get", FileName, "s"},
       file,
       "k\nb\nk\nk\n",
       "",
       0},
      {"mysql lines",
       file,
       {"--dialect=mysql", "--get", "--format=lines", FileName, "s"},
       file,
       own,
       "",
       0},
      {"mysql shell",
       file,
       {"--dialect=mysql", "--get", "--format=sh", FileName, "s"},
       file,
       "k='4'\nb='2'\n",
       "",
       0},
      {"git lines",
       file,
       {"--dialect=git", "--get", "--format=lines", FileName, "s"},
       file,
       own,
       "",
       0},
      {"systemd lines",
       file,
       {"--dialect=systemd", "--get", "--format=lines", FileName, "s"},
       file,
       own,
       "",
       0},
      {"php replaces the first [s] with the last",
       file,
       {"--dialect=php", "--get", "--format=lines", FileName, "s"},
       file,
       "[s] k = 4\n",
       "",
       0},
      {"php lists a key given twice in a section once",
       "[s]\nk=1\nb=2\nk=3\n",
       {"--dialect=php", "--get", FileName, "s"},
       "[s]\nk=1\nb=2\nk=3\n",
       "k\nb\n",
       "",
       0},
  });
}

// A journald.conf as shipped: every setting a commented default.
const std::string Journald =
    "#  This file is part of systemd.\n"
    "\n"
    "[Journal]\n"
    "#Storage=auto\n"
    "#Compress=yes\n"
    "\n"
    "# rate limits\n"
    "[Limits]\n"
    "#RateLimitBurst=10000\n";

// A unit with a continued command line and a section given twice.
const std::string Unit =
    "[Unit]\n"
    "Description=Backup\n"
    "\n"
    "[Service]\n"
    "ExecStart=/usr/bin/backup \\\n"
    "    # where to\n"
    "    --to /srv\n"
    "Nice=5\n"
    "\n"
    "[Unit]\n"
    "After=network.target\n";

// A section may stand in several places, and systemd joins them, so a removal has to take every
// occurrence. Commented defaults are no entries, and a section that holds nothing else takes its
// new key directly below the header.
TEST(DialectE2ETest, SystemdEditsAsSystemdReads) {
  // The comment between the two parts of ExecStart belongs to the continued value, so a set that
  // left it, or the "--to /srv" line, would leave a stray line behind. For Nice, the argument is 5
  // and one backslash, which would draw the next line into the value. In the merge row that is
  // refused, the fragment's line ends with two backslashes: one continues the line and the other
  // is left at the end of the value. Nice=5 stays there too, so one refused value stops the whole
  // merge.
  ExpectRuns({
      {"a new key in a section of commented defaults goes right after its header",
       Journald,
       {"--dialect=systemd", FileName, "Journal", "Storage", "persistent"},
       "#  This file is part of systemd.\n\n[Journal]\nStorage=persistent\n#Storage=auto\n"
       "#Compress=yes\n\n# rate limits\n[Limits]\n#RateLimitBurst=10000\n",
       "",
       "",
       0},
      {"a set replaces a value and its continuation lines",
       Unit,
       {"--dialect=systemd", FileName, "Service", "ExecStart", "/usr/bin/backup --to /mnt"},
       "[Unit]\nDescription=Backup\n\n[Service]\nExecStart=/usr/bin/backup --to /mnt\nNice=5\n"
       "\n[Unit]\nAfter=network.target\n",
       "",
       "",
       0},
      {"--del of a section given twice removes both with their commented lines and the comment "
       "lines directly above each header, not the next one's comment",
       Journald + "[Journal]\nSyncIntervalSec=1m\n",
       {"--dialect=systemd", "--del", FileName, "Journal"},
       "#  This file is part of systemd.\n\n# rate limits\n[Limits]\n",
       "",
       "",
       0},
      {"the last section removed takes the comment block above its header; a continued value "
       "before it stays whole",
       "[Unit]\nDescription=Backup\n\n# how it runs\n# and when\n[Service]\nExecStart=/bin/x \\\n"
       "    # where to\n    --to /srv\n# the timer\n[Timer]\nOnCalendar=daily\n",
       {"--dialect=systemd", "--del", FileName, "Timer"},
       "[Unit]\nDescription=Backup\n\n# how it runs\n# and when\n[Service]\nExecStart=/bin/x \\\n"
       "    # where to\n    --to /srv\n",
       "",
       "",
       0},
      {"--del of a section removes the comment block above its header",
       "[Unit]\nDescription=Backup\n\n# how it runs\n# and when\n[Service]\nExecStart=/bin/x\n"
       "\n[Install]\nWantedBy=multi-user.target\n",
       {"--dialect=systemd", "--del", FileName, "Service"},
       "[Unit]\nDescription=Backup\n\n[Install]\nWantedBy=multi-user.target\n",
       "",
       "",
       0},
      {"a value the reader would continue is refused",
       Unit,
       {"--dialect=systemd", FileName, "Service", "Nice", "5\\"},
       Unit,
       "Error: Value cannot be written in the systemd dialect: a value cannot end with a "
       "backslash\n",
       "",
       2},
      {"a value that would lose its blanks is refused",
       Unit,
       {"--dialect=systemd", FileName, "Service", "Nice", " 5"},
       Unit,
       "Error: Value cannot be written in the systemd dialect: a value cannot start or end "
       "with blanks\n",
       "",
       2},
      {"a fragment's value is refused as a set's is",
       Unit,
       {"--dialect=systemd", "--merge", FileName},
       Unit,
       "Error: Value cannot be written in the systemd dialect: a value cannot end with a "
       "backslash\n",
       "",
       2,
       false,
       0644,
       "[Service]\nNice=1\nExecStop=/bin/stop \\\\\n"},
      {"a fragment is read as systemd reads it: a trailing backslash joins the next "
       "line",
       "[Service]\nNice=1\n",
       {"--dialect=systemd", "--merge", FileName},
       "[Service]\nNice=1\nExecStop=/bin/stop  --now\n",
       "",
       "",
       0,
       false,
       0644,
       "[Service]\nExecStop=/bin/stop \\\n  --now\n"},
      {"CR LF lines: a new line takes the file's line end",
       "[Unit]\r\nDescription=x\r\n",
       {"--dialect=systemd", FileName, "Unit", "After", "y"},
       "[Unit]\r\nDescription=x\r\nAfter=y\r\n",
       "",
       "",
       0},
  });
}

// A continued value loses the comment between its parts and the leading blanks of the next part.
// The two blanks before "--to" in the output are the one in front of the backslash and the one
// that takes the backslash's place.
TEST(DialectE2ETest, SystemdGetReadsAsSystemdDoes) {
  // Unit has two [Unit] sections: the list of sections names it once, at its first place, and
  // After is found though only the second one holds it. In the first row "#Storage=auto" is a
  // comment, so the output holds SystemMaxUse alone, in quotes that a shell removes.
  ExpectRuns({
      {"the commented defaults are no keys: the shell format takes the section",
       Journald + "[Journal]\nSystemMaxUse=1G\n",
       {"--dialect=systemd", "--get", "--format=sh", FileName, "Journal"},
       Journald + "[Journal]\nSystemMaxUse=1G\n",
       "SystemMaxUse='1G'\n",
       "",
       0},
      {"a continued value, joined as the reader joins it",
       Unit,
       {"--dialect=systemd", "--get", FileName, "Service", "ExecStart"},
       Unit,
       "/usr/bin/backup  --to /srv\n",
       "",
       0},
      {"the sections, each once",
       Unit,
       {"--dialect=systemd", "--get", FileName},
       Unit,
       "Unit\nService\n",
       "",
       0},
      {"a key of the section's second occurrence",
       Unit,
       {"--dialect=systemd", "--get", FileName, "Unit", "After"},
       Unit,
       "network.target\n",
       "",
       0},
  });
  // After stands only in the second [Unit], and that line is changed; the first gets no key of its
  // own. The continued ExecStart in between has to come through byte for byte, the comment inside
  // it included.
  ExpectRuns({{"auto takes systemd for a unit file, and -v says so",
               Unit,
               {"--dialect=auto", "-v", "backup.service", "Unit", "After", "local-fs.target"},
               "[Unit]\nDescription=Backup\n\n[Service]\nExecStart=/usr/bin/backup \\\n"
               "    # where to\n    --to /srv\nNice=5\n\n[Unit]\nAfter=local-fs.target\n",
               "",
               "iniedit: backup.service: dialect systemd\niniedit: backup.service: changed\n",
               0}},
             "backup.service");
}

// A repository's config as git writes it, with a hand-written comment, an
// old-style header and a multi-valued key.
const std::string GitConfig =
    "[core]\n"
    "\tbare = false\n"
    "\tfilemode = true ; as cloned\n"
    "[remote \"origin\"]\n"
    "\turl = https://example.com/repo.git\n"
    "\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
    "\tfetch = +refs/tags/*:refs/tags/*\n"
    "[branch \"Main\"]\n"
    "\tremote = origin\n"
    "\tdescription = \"the ; main # line\" # why\n"
    "[Alias.Old]\n"
    "\tst = status \\\n"
    "\t  --short\n";

// Section names compare without case but a subsection in quotes with it, so branch.main is not
// [branch "Main"]. In the section argument the first dot splits the two: remote.up.stream is
// [remote "up.stream"]. An old-style header such as [Alias.Old] is the exception, as its whole
// name is lower-cased.
TEST(DialectE2ETest, GitEditsAsGitConfigReads) {
  ExpectRuns({
      {"--merge reads the fragment as git does: a subsection, quotes, an escape, an "
       "entry on its header's line",
       "[core]\n\tbare = false\n",
       {"--dialect=git", "--merge", FileName},
       "[core]\n\tbare = false\n\tx = q\\\"t\n[remote \"origin\"]\n\turl = \"a ; b\"\n",
       "",
       "",
       0,
       false,
       0644,
       "[remote \"origin\"]\n\turl = \"a ; b\" # c\n[core] x = \"q\\\"t\"\n"},
      {"--merge refuses a fragment that git would refuse",
       "[core]\n\tbare = false\n",
       {"--dialect=git", "--merge", FileName},
       "[core]\n\tbare = false\n",
       "Error: Line refused by the reader in the fragment: an unknown escape in a value\n",
       "",
       2,
       false,
       0644,
       "[core]\n\tx = v\\q\n"},
      {"--merge refuses a fragment's header that git would refuse",
       "[core]\n\tbare = false\n",
       {"--dialect=git", "--merge", FileName},
       "[core]\n\tbare = false\n",
       "Error: Line refused by the reader in the fragment: a section header with blanks "
       "outside a quoted subsection\n",
       "",
       2,
       false,
       0644,
       "[co re]\n\tx = 1\n"},
      {"a removed section takes the comment directly above its header",
       "[core]\n\teditor = vim \\\n# for all\n[user]\n\tname = x\n# mail\n[sendemail]\n"
       "\tsmtpserver = y\n",
       {"--dialect=git", "--del", FileName, "sendemail"},
       "[core]\n\teditor = vim \\\n# for all\n[user]\n\tname = x\n",
       "",
       "",
       0},
      {"a commented line above the removed header that continues a value stays, as does the "
       "next one's comment",
       "[core]\n\teditor = vim \\\n# for all\n[user]\n\tname = x\n# mail\n[sendemail]\n"
       "\tsmtpserver = y\n",
       {"--dialect=git", "--del", FileName, "user"},
       "[core]\n\teditor = vim \\\n# for all\n# mail\n[sendemail]\n\tsmtpserver = y\n",
       "",
       "",
       0},
      {"SECTION remote.origin is [remote \"origin\"]; the key's form and comment stay",
       GitConfig,
       {"--dialect=git", FileName, "remote.origin", "URL", "git@example.com:repo.git"},
       "[core]\n\tbare = false\n\tfilemode = true ; as cloned\n[remote \"origin\"]\n"
       "\turl = git@example.com:repo.git\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
       "\tfetch = +refs/tags/*:refs/tags/*\n[branch \"Main\"]\n\tremote = origin\n"
       "\tdescription = \"the ; main # line\" # why\n[Alias.Old]\n\tst = status \\\n"
       "\t  --short\n",
       "",
       "",
       0},
      {"a value with \";\" or \"#\" is written quoted, the inline comment kept",
       GitConfig,
       {"--dialect=git", FileName, "Core", "FileMode", "a;b#c"},
       "[core]\n\tbare = false\n\tfilemode = \"a;b#c\" ; as cloned\n[remote \"origin\"]\n"
       "\turl = https://example.com/repo.git\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
       "\tfetch = +refs/tags/*:refs/tags/*\n[branch \"Main\"]\n\tremote = origin\n"
       "\tdescription = \"the ; main # line\" # why\n[Alias.Old]\n\tst = status \\\n"
       "\t  --short\n",
       "",
       "",
       0},
      {"blanks at the ends are quoted, quotes and backslashes escaped, a line break "
       "written as \\n; the subsection's case counts, so this is a new section",
       "[branch \"Main\"]\n\tremote = origin\n",
       {"--dialect=git", FileName, "branch.main", "note", " say \"hi\"\\\n"},
       "[branch \"Main\"]\n\tremote = origin\n[branch \"main\"]\n"
       "\tnote = \" say \\\"hi\\\"\\\\\\n\"\n",
       "",
       "",
       0},
      {"an old-style header is found by its lower-cased name; a set replaces the "
       "continuation lines",
       GitConfig,
       {"--dialect=git", FileName, "alias.old", "st", "status -s"},
       "[core]\n\tbare = false\n\tfilemode = true ; as cloned\n[remote \"origin\"]\n"
       "\turl = https://example.com/repo.git\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
       "\tfetch = +refs/tags/*:refs/tags/*\n[branch \"Main\"]\n\tremote = origin\n"
       "\tdescription = \"the ; main # line\" # why\n[Alias.Old]\n\tst = status -s\n",
       "",
       "",
       0},
      {"a new key is indented as its neighbours",
       GitConfig,
       {"--dialect=git", FileName, "branch.Main", "merge", "refs/heads/main"},
       GitConfig.substr(0, GitConfig.find("[Alias")) + "\tmerge = refs/heads/main\n" +
           GitConfig.substr(GitConfig.find("[Alias")),
       "",
       "",
       0},
      {"a new section is written as git writes it, right after the last line",
       "[core]\n\tbare = false\n",
       {"--dialect=git", FileName, "remote.up.stream", "url", "u"},
       "[core]\n\tbare = false\n[remote \"up.stream\"]\n\turl = u\n",
       "",
       "",
       0},
      {"a last line without a break gets one before the new section",
       "[core]\n\tbare = false",
       {"--dialect=git", FileName, "user", "name", "A"},
       "[core]\n\tbare = false\n[user]\n\tname = A\n",
       "",
       "",
       0},
      {"a CR is written as it is, inside quotes: git has no escape for it, and reads "
       "one outside quotes as a blank",
       "[a]\n",
       {"--dialect=git", FileName, "a", "k", "x\ry"},
       "[a]\n\tk = \"x\ry\"\n",
       "",
       "",
       0},
      {"keys before the first header, which git lists without a section and cannot "
       "name, stay as they are",
       "name = x\n[core]\n\tbare = false\n",
       {"--dialect=git", FileName, "core", "bare", "true"},
       "name = x\n[core]\n\tbare = true\n",
       "",
       "",
       0},
      {"a repeated key is replaced wholly, as git config --replace-all does",
       GitConfig,
       {"--dialect=git", FileName, "remote.origin", "fetch",
        "+refs/heads/main:refs/remotes/origin/main"},
       "[core]\n\tbare = false\n\tfilemode = true ; as cloned\n[remote \"origin\"]\n"
       "\turl = https://example.com/repo.git\n"
       "\tfetch = +refs/heads/main:refs/remotes/origin/main\n[branch \"Main\"]\n\tremote = origin\n"
       "\tdescription = \"the ; main # line\" # why\n[Alias.Old]\n\tst = status \\\n"
       "\t  --short\n",
       "",
       "",
       0},
      {"a section given twice is one: its key is set where it is, removed from the other",
       "[remote \"origin\"]\n\tfetch = a\n[core]\n\tbare = false\n[remote \"origin\"]\n\tfetch = "
       "b\n",
       {"--dialect=git", FileName, "remote.origin", "fetch", "c"},
       "[remote \"origin\"]\n[core]\n\tbare = false\n[remote \"origin\"]\n\tfetch = c\n",
       "",
       "",
       0},
      {"a bare key gets its delimiter",
       "[core]\n\tbare\n",
       {"--dialect=git", FileName, "core", "bare", "false"},
       "[core]\n\tbare = false\n",
       "",
       "",
       0},
  });
}

// A file with a line that git cannot parse is refused whole, even when the fault is not in the key
// to be set. Names given as arguments are judged by the reader's rules too, with status 2 in place
// of 1 and no line number.
TEST(DialectE2ETest, GitRefusesWhatGitCannotRead) {
  const std::string escape = "[a]\n\tk = x\\qy\n";
  // An underscore is allowed in neither a key nor a section name, which k_x and a_b.c check.
  // Entries outside the usual place are judged as well: 1name stands above the first header, and
  // the value with the unclosed quote on a header's own line.
  ExpectRuns({
      {"a file with an unknown escape is not touched",
       escape,
       {"--dialect=git", FileName, "a", "k", "1"},
       escape,
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 2: an unknown escape in a value\n",
       1},
      {"a key git cannot name",
       "[a]\n",
       {"--dialect=git", FileName, "a", "k_x", "1"},
       "[a]\n",
       "Error: Key name is refused by the reader\n",
       "",
       2},
      {"a section git cannot name",
       "[a]\n",
       {"--dialect=git", FileName, "a_b.c", "k", "1"},
       "[a]\n",
       "Error: Section name is refused by the reader\n",
       "",
       2},
      {"a key before the first header that git refuses",
       "1name = x\n[core]\n",
       {"--dialect=git", FileName, "core", "bare", "true"},
       "1name = x\n[core]\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 1: a key that does not start with a letter\n",
       1},
      {"a second header on a header line",
       "[a] [b] k = v\n",
       {"--dialect=git", FileName, "a", "k", "1"},
       "[a] [b] k = v\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 1: a second section header on a header line\n",
       1},
      {"an entry after a header is judged as any other",
       "[a] k = \"open\n",
       {"--dialect=git", FileName, "a", "k", "1"},
       "[a] k = \"open\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 1: a quote left open at the end of a line\n",
       1},
  });
}

// git reads an entry after a header, on the header's line, as the section's
// first: each edit leaves what git reads as the change asked for.
TEST(DialectE2ETest, GitEditsAnEntryOnItsHeadersLine) {
  // bare shares its line with [core], so the line cannot simply be cut out with the entry: the
  // header needs what is left of it.
  const std::string file = "[core] bare = false\n[user]\n\tname = A\n";
  ExpectRuns({
      {"a set writes the value in place",
       file,
       {"--dialect=git", FileName, "Core", "bare", "true"},
       "[core] bare = true\n[user]\n\tname = A\n",
       "",
       "",
       0},
      {"a removed key leaves its line break to the header",
       file,
       {"--dialect=git", "--del", FileName, "core", "bare"},
       "[core] \n[user]\n\tname = A\n",
       "",
       "",
       0},
      {"a removed section takes the line",
       file,
       {"--dialect=git", "--del", FileName, "core"},
       "[user]\n\tname = A\n",
       "",
       "",
       0},
      {"a new key goes after it, on a line of its own",
       file,
       {"--dialect=git", FileName, "core", "editor", "vi"},
       "[core] bare = false\n\teditor = vi\n[user]\n\tname = A\n",
       "",
       "",
       0},
      {"it is read, its continuation lines joined",
       "[alias] st = status \\\n\t  --short\n",
       {"--dialect=git", "--get", FileName, "alias", "st"},
       "[alias] st = status \\\n\t  --short\n",
       "status    --short\n",
       "",
       0},
      {"a repeated key set: the one on the header's line goes, the line stays",
       "[a] k = 1\n\tk = 2\n",
       {"--dialect=git", FileName, "a", "k", "3"},
       "[a] \n\tk = 3\n",
       "",
       "",
       0},
  });
}

// git drops the backslash and the line break of a continued value but keeps the blanks around
// them, unlike systemd. "status " followed by a tab and two blanks prints with four blanks before
// "--short", the tab shown as a blank.
TEST(DialectE2ETest, GitGetReadsAsGitConfig) {
  // The quotes protect both marks in "the ; main # line", and the comment "# why" after the
  // closing quote is left out. BRANCH and Description match in any case, but branch.main does not,
  // because Main is a subsection; that is a missing section with status 1. A bare key differs: it
  // exists, and prints an empty line with status 0.
  ExpectRuns({
      {"quotes vanish and protect comment marks; the comment after them does not count",
       GitConfig,
       {"--dialect=git", "--get", FileName, "BRANCH.Main", "Description"},
       GitConfig,
       "the ; main # line\n",
       "",
       0},
      {"a continued value, joined as git joins it",
       GitConfig,
       {"--dialect=git", "--get", FileName, "alias.old", "st"},
       GitConfig,
       "status    --short\n",
       "",
       0},
      {"a subsection compares with its case",
       GitConfig,
       {"--dialect=git", "--get", FileName, "branch.main", "remote"},
       GitConfig,
       "",
       "Error: Missing Section branch.main\n",
       1},
      {"a bare key prints as git config --get prints it",
       "[core]\n\tbare\n",
       {"--dialect=git", "--get", FileName, "core", "bare"},
       "[core]\n\tbare\n",
       "\n",
       "",
       0},
  });
  // Names listed as git config --list gives them: sections and keys lower-cased,
  // a subsection as written.
  const std::string named = "[Core]\n\tFileMode = true\n[Remote \"Origin\"]\n\tURL = u\n";
  // The lines format joins section and subsection with a dot. INI text is made to be read back, so
  // it writes [remote "Origin"] in quotes: read from [remote.Origin], the name would be
  // lower-cased and mean another section. Keys come out in lower case in the key list, the lines
  // and the INI text alike, while Origin keeps its capital.
  ExpectRuns({
      {"every entry",
       named,
       {"--dialect=git", "--get", "--format=lines", FileName},
       named,
       "[core] filemode = true\n[remote.Origin] url = u\n",
       "",
       0},
      {"a section's entries",
       named,
       {"--dialect=git", "--get", "--format=lines", FileName, "REMOTE.Origin"},
       named,
       "[remote.Origin] url = u\n",
       "",
       0},
      {"a section as INI text, as git writes it: [remote.Origin] would read as remote.origin",
       named,
       {"--dialect=git", "--get", "--format=ini", FileName, "remote.Origin"},
       named,
       "[remote \"Origin\"]\n\turl = u\n\n",
       "",
       0},
      {"every section as INI text",
       named,
       {"--dialect=git", "--get", "--format=ini", FileName},
       named,
       "[core]\n\tfilemode = true\n\n[remote \"Origin\"]\n\turl = u\n\n",
       "",
       0},
      {"a section's keys",
       named,
       {"--dialect=git", "--get", FileName, "core"},
       named,
       "filemode\n",
       "",
       0},
      {"the sections",
       named,
       {"--dialect=git", "--get", FileName},
       named,
       "core\nremote.Origin\n",
       "",
       0},
  });
  // The file writes [User] and Name, the arguments say user and name. That they match needs rules
  // that ignore case, which auto must have chosen.
  ExpectRuns({{"auto takes git for a .gitconfig",
               "[User]\n\tName = A U Thor\n",
               {"--dialect=auto", "--get", ".gitconfig", "user", "name"},
               "[User]\n\tName = A U Thor\n",
               "A U Thor\n",
               "",
               0}},
             ".gitconfig");
}

// A php.ini-like file: a comment block that introduces a section, values with
// inline comments and quotes, and a section given twice, whose second
// occurrence is all that PHP keeps.
const std::string PhpIni =
    "[PHP]\n"
    "; how long a script may run\n"
    "max_execution_time = 30 ; seconds\n"
    "error_log = \"/var/log/php;errors\"\n"
    "\n"
    "; the session store\n"
    "[Session]\n"
    "session.save_path = /tmp\n"
    "session.name = OLD\n"
    "\n"
    "[Session]\n"
    "session.name = PHPSESSID\n";

// PHP keeps only the last section of a name, so that is the one to edit, even when the key stands
// in an earlier one. An inline comment stays behind the new value unless quotes around the value
// would pair up with a quote in the comment.
TEST(DialectE2ETest, PhpEditsAsParseIniFileReads) {
  // The session.save_path line in the first [Session] means nothing to PHP, so the new line goes
  // to the end of PhpIni, in the last one. For user_agent, y needs no quotes and keeps the
  // comment; a;b needs them, and the comment's own "hi" would then be drawn into the value, so the
  // comment is dropped. An entry on a header's line makes the file refused with status 1, while
  // plain words there are ignored.
  ExpectRuns({
      {"--merge reads the fragment as PHP does: quotes take back a \";\", which "
       "ends an unquoted value",
       "[PHP]\nx = 1\n",
       {"--dialect=php", "--merge", FileName},
       "[PHP]\nx = 2\nk = \"a;b\"\n",
       "",
       "",
       0,
       false,
       0644,
       "[PHP]\nk = \"a;b\" ; note\nx = 2 ; was 1\n"},
      {"a set keeps the inline comment",
       PhpIni,
       {"--dialect=php", FileName, "PHP", "max_execution_time", "60"},
       "[PHP]\n; how long a script may run\nmax_execution_time = 60 ; seconds\n"
       "error_log = \"/var/log/php;errors\"\n\n; the session store\n[Session]\n"
       "session.save_path = /tmp\nsession.name = OLD\n\n[Session]\nsession.name = PHPSESSID\n",
       "",
       "",
       0},
      {"an inline comment holding a double quote stays after a value written unquoted",
       "[PHP]\nuser_agent = x ; say \"hi\"\n",
       {"--dialect=php", FileName, "PHP", "user_agent", "y"},
       "[PHP]\nuser_agent = y ; say \"hi\"\n",
       "",
       "",
       0},
      {"an inline comment holding a double quote, which the quoted value would take in, goes "
       "with the value",
       "[PHP]\nuser_agent = x ; say \"hi\"\n",
       {"--dialect=php", FileName, "PHP", "user_agent", "a;b"},
       "[PHP]\nuser_agent = \"a;b\"\n",
       "",
       "",
       0},
      {"a value that a \";\" would cut is quoted; a new key copies its neighbour, above "
       "the next section's comment",
       PhpIni,
       {"--dialect=php", FileName, "PHP", "user_agent", "a;b"},
       "[PHP]\n; how long a script may run\nmax_execution_time = 30 ; seconds\n"
       "error_log = \"/var/log/php;errors\"\nuser_agent = \"a;b\"\n\n; the session store\n"
       "[Session]\nsession.save_path = /tmp\nsession.name = OLD\n\n[Session]\n"
       "session.name = PHPSESSID\n",
       "",
       "",
       0},
      {"a repeated section replaces the earlier one: a set goes to the last",
       PhpIni,
       {"--dialect=php", FileName, "Session", "session.save_path", "/var/lib/php"},
       PhpIni + "session.save_path = /var/lib/php\n",
       "",
       "",
       0},
      {"--del of a section removes every occurrence with the comment directly above its header, "
       "not the next one's comment",
       PhpIni + "\n; last\n[x]\n",
       {"--dialect=php", "--del", FileName, "Session"},
       "[PHP]\n; how long a script may run\nmax_execution_time = 30 ; seconds\n"
       "error_log = \"/var/log/php;errors\"\n\n; last\n[x]\n",
       "",
       "",
       0},
      {"a line break is refused",
       PhpIni,
       {"--dialect=php", FileName, "PHP", "k", "a\nb"},
       PhpIni,
       "Error: Value cannot be written in the php dialect: a value cannot hold a line break\n",
       "",
       2},
      {"a key that the reader takes for a constant is refused",
       PhpIni,
       {"--dialect=php", FileName, "PHP", "On", "1"},
       PhpIni,
       "Error: Key name is refused by the reader\n",
       "",
       2},
      {"an entry on a header line, which PHP reads, is refused: it could not be edited",
       "[PHP] engine = On\n",
       {"--dialect=php", FileName, "PHP", "engine", "Off"},
       "[PHP] engine = On\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 1: an entry or a header on a section's "
       "header line\n",
       1},
      {"a comment or a bare word after a header is nothing",
       "[PHP] ; the engine\n[Session] words\n",
       {"--dialect=php", FileName, "Session", "k", "v"},
       "[PHP] ; the engine\n[Session] words\nk = v\n",
       "",
       "",
       0},
      {"a file the reader refuses is not touched",
       "[PHP]\nengine! = On\n",
       {"--dialect=php", FileName, "PHP", "engine", "Off"},
       "[PHP]\nengine! = On\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 2: a syntax error\n",
       1},
  });
}

// A php-fpm pool: arrays set element by element, and a name given an array and
// then a value, which replaces it.
const std::string Pool =
    "[www]\n"
    "env[PATH] = /usr/bin\n"
    "env[TMP] = /tmp\n"
    "php_value[memory_limit] = 64M\n"
    "php_value = none\n"
    "pm = dynamic\n";

// A name holds either one value or an array, and the later entry decides. An edit therefore has to
// look at the other entries of the name too: taking out just one line could bring back what it had
// replaced.
TEST(DialectE2ETest, PhpArraysAsParseIniFileReads) {
  // In Pool php_value = none comes after php_value[memory_limit], so the element is not listed and
  // --get finds it missing. Setting php_value[error_log] removes both lines; if the 64M line
  // stayed, the new array would hold it again. Likewise --del of env[PATH] after env = none takes
  // both lines, as env would otherwise be none again. In Pool itself no such value precedes
  // env[PATH], so its line goes alone and env[TMP] stays.
  ExpectRuns({
      {"the elements are listed, not those a later value replaced",
       Pool,
       {"--dialect=php", "--get", FileName, "www"},
       Pool,
       "env[PATH]\nenv[TMP]\nphp_value\npm\n",
       "",
       0},
      {"an element is read",
       Pool,
       {"--dialect=php", "--get", FileName, "www", "env[TMP]"},
       Pool,
       "/tmp\n",
       "",
       0},
      {"an element that a later value replaced is gone",
       Pool,
       {"--dialect=php", "--get", FileName, "www", "php_value[memory_limit]"},
       Pool,
       "",
       "Error: Missing Key php_value[memory_limit]\n",
       1},
      {"an array has no one value",
       Pool,
       {"--dialect=php", "--get", FileName, "www", "env"},
       Pool,
       "",
       "Error: Value is refused by the reader: the key names an array\n",
       1},
      {"a value replaces the array of its name",
       Pool,
       {"--dialect=php", FileName, "www", "env", "x"},
       "[www]\nphp_value[memory_limit] = 64M\nphp_value = none\npm = dynamic\nenv = x\n",
       "",
       "",
       0},
      {"an element replaces the value of its name, and the elements that value had "
       "replaced stay gone",
       Pool,
       {"--dialect=php", FileName, "www", "php_value[error_log]", "/var/log/fpm"},
       "[www]\nenv[PATH] = /usr/bin\nenv[TMP] = /tmp\npm = dynamic\n"
       "php_value[error_log] = /var/log/fpm\n",
       "",
       "",
       0},
      {"--del of a name removes its elements",
       Pool,
       {"--dialect=php", "--del", FileName, "www", "env"},
       "[www]\nphp_value[memory_limit] = 64M\nphp_value = none\npm = dynamic\n",
       "",
       "",
       0},
      {"--del of an element does not bring back the value it replaced",
       "[www]\nenv = none\nenv[PATH] = /usr/bin\n",
       {"--dialect=php", "--del", FileName, "www", "env[PATH]"},
       "[www]\n",
       "",
       "",
       0},
      {"an element without an offset names no one value",
       Pool,
       {"--dialect=php", FileName, "www", "env[ ]", "x"},
       Pool,
       "Error: Key name appends to an array\n",
       "",
       2},
      {"--del of an element removes it alone",
       Pool,
       {"--dialect=php", "--del", FileName, "www", "env[PATH]"},
       "[www]\nenv[TMP] = /tmp\nphp_value[memory_limit] = 64M\nphp_value = none\npm = dynamic\n",
       "",
       "",
       0},
      {"nor does an offset PHP reads as none",
       Pool,
       {"--dialect=php", FileName, "www", "env[null]", "x"},
       Pool,
       "Error: Key name appends to an array\n",
       "",
       2},
  });
  // PHP reads an offset without its quotes and the blanks before it: every
  // spelling names the one element, which a set writes where the file spells it.
  const std::string spelled =
      "[www]\nenv[ 'TMP'] = /tmp\nenv[\"TMP\"] = /var/tmp\nenv[TZ ] = UTC\n";
  // The blank in front of 'TMP' is ignored, but the one after TZ is part of the offset, so env[TZ]
  // is missing. The set of env[TMP] keeps the second line's spelling with double quotes, as that
  // entry is the one that counted, and removes the first, which would otherwise be a second entry
  // for the element.
  ExpectRuns({
      {"listed once, as PHP names it",
       spelled,
       {"--dialect=php", "--get", "--format=lines", FileName, "www"},
       spelled,
       "[www] env[TMP] = /var/tmp\n[www] env[TZ ] = UTC\n",
       "",
       0},
      {"read by another spelling",
       spelled,
       {"--dialect=php", "--get", FileName, "www", "env['TMP']"},
       spelled,
       "/var/tmp\n",
       "",
       0},
      {"an offset's trailing blanks are its own",
       spelled,
       {"--dialect=php", "--get", FileName, "www", "env[TZ]"},
       spelled,
       "",
       "Error: Missing Key env[TZ]\n",
       1},
      {"a set writes the last spelling and removes the others",
       spelled,
       {"--dialect=php", FileName, "www", "env[TMP]", "/srv"},
       "[www]\nenv[\"TMP\"] = /srv\nenv[TZ ] = UTC\n",
       "",
       "",
       0},
      {"--del removes every spelling",
       spelled,
       {"--dialect=php", "--del", FileName, "www", "env[ TMP]"},
       "[www]\nenv[TZ ] = UTC\n",
       "",
       "",
       0},
  });
}

TEST(DialectE2ETest, PhpGetReadsAsParseIniFile) {
  // A ";" ends an unquoted value but not a quoted one: 30 loses "; seconds" and the blank before
  // it, while /var/log/php;errors comes back whole. session.save_path stands only in the first
  // [Session], so it is reported missing and not read from there.
  ExpectRuns({
      {"a value without its inline comment", PhpIni,
       {"--dialect=php", "--get", FileName, "PHP", "max_execution_time"}, PhpIni, "30\n", "", 0},
      {"a quoted value without its quotes", PhpIni,
       {"--dialect=php", "--get", FileName, "PHP", "error_log"}, PhpIni, "/var/log/php;errors\n",
       "", 0},
      {"the keys of the last occurrence only", PhpIni,
       {"--dialect=php", "--get", FileName, "Session"}, PhpIni, "session.name\n", "", 0},
      {"a key of an earlier occurrence is gone", PhpIni,
       {"--dialect=php", "--get", FileName, "Session", "session.save_path"}, PhpIni, "",
       "Error: Missing Key session.save_path\n", 1},
  });
  // PHPSESSID is the value in the second [Session]; OLD, from the first, would show that the
  // sections were not read as PHP reads them.
  ExpectRuns({{"auto takes php for a php.ini",
               PhpIni,
               {"--dialect=auto", "--get", "php.ini", "Session", "session.name"},
               PhpIni,
               "PHPSESSID\n",
               "",
               0}},
             "php.ini");
}

// A my.cnf-like file: a bare option, an inline comment, a name written with "-"
// and a group given twice in two cases, which MariaDB reads as one.
const std::string MyCnf =
    "# the server\n"
    "[mysqld]\n"
    "skip-name-resolve\n"
    "pid-file = /run/mysqld/mysqld.pid # default\n"
    "max_connections = 100\n"
    "\n"
    "[client]\n"
    "port = 3306\n"
    "\n"
    "[MySQLd]\n"
    "user = mysql\n";

// Groups match in any case, and "-" and "_" in option names count as one, yet an edited line keeps
// the spelling of the file. Lines that begin with "!" are directives that stand in a group without
// belonging to it: they outlive its removal, and new options go above them.
TEST(DialectE2ETest, MysqlEditsAsMyPrintDefaultsReads) {
  // The first row's file has three groups of the name, mysqld, MySQLd and mysqld again, and MYSQLD
  // removes them all; the !include written inside the second stays. A bare option such as
  // skip-name-resolve has no "=", and a set gives it one even for an empty value, since no value
  // and an empty value are not the same. init-connect goes to the very end because the last group
  // of its name stands there, and it is quoted because "#" would start a comment.
  ExpectRuns({
      {"--del of a group given twice removes both with the comment above each header, not a "
       "directive",
       MyCnf + "!include /etc/mysql/extra.cnf\n# the server again\n[mysqld]\nport = 1\n",
       {"--dialect=mysql", "--del", FileName, "MYSQLD"},
       "[client]\nport = 3306\n\n!include /etc/mysql/extra.cnf\n",
       "",
       "",
       0},
      {"a set keeps the inline comment",
       MyCnf,
       {"--dialect=mysql", FileName, "mysqld", "pid-file", "/run/m.pid"},
       "# the server\n[mysqld]\nskip-name-resolve\npid-file = /run/m.pid # default\n"
       "max_connections = 100\n\n[client]\nport = 3306\n\n[MySQLd]\nuser = mysql\n",
       "",
       "",
       0},
      {"--existing=key finds an option as the reader names it, - and _ alike",
       MyCnf,
       {"--dialect=mysql", "--existing=key", FileName, "mysqld", "max-connections", "200"},
       "# the server\n[mysqld]\nskip-name-resolve\npid-file = /run/mysqld/mysqld.pid # default\n"
       "max_connections = 200\n\n[client]\nport = 3306\n\n[MySQLd]\nuser = mysql\n",
       "",
       "",
       0},
      {"a bare option is deleted",
       MyCnf,
       {"--dialect=mysql", "--del", FileName, "mysqld", "skip_name_resolve"},
       "# the server\n[mysqld]\npid-file = /run/mysqld/mysqld.pid # default\n"
       "max_connections = 100\n\n[client]\nport = 3306\n\n[MySQLd]\nuser = mysql\n",
       "",
       "",
       0},
      {"a bare option set, even to the empty value, gets its delimiter",
       "[mysqld]\nskip-name-resolve\n",
       {"--dialect=mysql", FileName, "mysqld", "skip_name_resolve", ""},
       "[mysqld]\nskip-name-resolve = \n",
       "",
       "",
       0},
      {"\"-\" and \"_\" alike; a group in any case",
       MyCnf,
       {"--dialect=mysql", FileName, "MYSQLD", "max-connections", "200"},
       "# the server\n[mysqld]\nskip-name-resolve\npid-file = /run/mysqld/mysqld.pid # default\n"
       "max_connections = 200\n\n[client]\nport = 3306\n\n[MySQLd]\nuser = mysql\n",
       "",
       "",
       0},
      {"a new option goes after the last occurrence of its group; a \"#\" is quoted",
       MyCnf,
       {"--dialect=mysql", FileName, "mysqld", "init-connect", "SET x=1 #y"},
       MyCnf + "init-connect = \"SET x=1 #y\"\n",
       "",
       "",
       0},
      {"a group removed leaves the !include and !includedir lines in it",
       "[client]\nport = 3306\n!include /etc/mysql/extra.cnf\n\n[mysqld]\nuser = mysql\n"
       "!includedir /etc/mysql/conf.d/\n",
       {"--dialect=mysql", "--del", FileName, "mysqld"},
       "[client]\nport = 3306\n!include /etc/mysql/extra.cnf\n\n!includedir /etc/mysql/conf.d/\n",
       "",
       "",
       0},
      {"a new option goes after the last option, not after an !include",
       "[client]\nport = 3306\n!include /etc/mysql/extra.cnf\n",
       {"--dialect=mysql", FileName, "client", "user", "me"},
       "[client]\nport = 3306\nuser = me\n!include /etc/mysql/extra.cnf\n",
       "",
       "",
       0},
      {"a file with an option before the first group is refused, untouched",
       "port = 3306\n[client]\n",
       {"--dialect=mysql", FileName, "client", "port", "3307"},
       "port = 3306\n[client]\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 1: an option before the first group\n",
       1},
  });
}

// A list does not merge spellings: each entry is printed with the name as the file writes it.
// Looking up one option does treat them alike, so pid_file finds pid-file.
TEST(DialectE2ETest, MysqlGetReadsAsMyPrintDefaults) {
  // The mysqld list runs on into [MySQLd], which adds user at the end. In the second row Key_Name
  // and key-name are one option, yet both are printed. A bare option exists, so reading it
  // succeeds with status 0 and prints an empty line.
  ExpectRuns({
      {"the options of every occurrence of a group, a bare one included",
       MyCnf,
       {"--dialect=mysql", "--get", FileName, "mysqld"},
       MyCnf,
       "skip-name-resolve\npid-file\nmax_connections\nuser\n",
       "",
       0},
      {"names as written, at each entry, as the reader prints them",
       "[mysqld]\nKey_Name = 1\nkey-name = 2\nSkip-X\nPort = 3\n[MYSQLD]\nport = 4\n",
       {"--dialect=mysql", "--get", FileName, "mysqld"},
       "[mysqld]\nKey_Name = 1\nkey-name = 2\nSkip-X\nPort = 3\n[MYSQLD]\nport = 4\n",
       "Key_Name\nkey-name\nSkip-X\nPort\nport\n",
       "",
       0},
      {"a bare option has no value",
       MyCnf,
       {"--dialect=mysql", "--get", FileName, "mysqld", "skip-name-resolve"},
       MyCnf,
       "\n",
       "",
       0},
      {"a value without its inline comment, by a name with \"_\"",
       MyCnf,
       {"--dialect=mysql", "--get", FileName, "mysqld", "pid_file"},
       MyCnf,
       "/run/mysqld/mysqld.pid\n",
       "",
       0},
  });
  ExpectRuns({{"auto takes mysql for a my.cnf",
               MyCnf,
               {"--dialect=auto", "--get", "my.cnf", "client", "port"},
               MyCnf,
               "3306\n",
               "",
               0}},
             "my.cnf");
}

// A whole file's entries or INI text, as its reader reads the file: each
// section once, in the order that its reader lists them, with what a list of
// that section alone gives.
TEST(DialectE2ETest, WholeFileListsShowWhatTheReaderReads) {
  // [a] is split by [b], k is in both parts and y only in the second: enough to see whether the
  // parts are joined, in which order the sections come and which k is shown.
  const std::string merged = "[a]\nk=1\n[b]\nx=2\n[a]\nk=3\ny=4\n";
  // The last [A] shares no key with the first, so a, or b under [A], in the output would mean that
  // the two were joined. c is first an array and then a value.
  const std::string php = "[A]\na=1\nb=2\n[B]\nb=1\n[A]\nc[]=1\nc=2\n";
  // a and A are one section to git, k and K one key, and x stands above the first header, where it
  // has no section name to be listed under.
  const std::string git = "x = 1\n[a]\n\tk = 2\n[A]\n\tK = 3\n";
  // DEFAULT stands last in the file, so its first place in the output comes from the reader's
  // order and not from the file's.
  const std::string pylintrc = "[main]\nk = 1\n[DEFAULT]\nj = 2\n";
  // In the lines format GLib shows k = 3 twice, systemd k = 1 and then k = 3. INI text holds each
  // key once with the value that counts, so git's k = 3 stands alone. PHP's last [A] is shown in
  // the first one's place, before [B]. For git the entry without a section gets "[]" as a line,
  // but in INI text it must come before the first header, or it would read as part of a section.
  ExpectRuns({
      {"glib merges a repeated group, and lists a repeated key at each entry, with "
       "the value that counts",
       merged,
       {"--dialect=glib", "--get", "--format=lines", FileName},
       merged,
       "[a] k = 3\n[a] k = 3\n[a] y = 4\n[b] x = 2\n",
       "",
       0},
      {"and so do systemd, each entry with its own value",
       merged,
       {"--dialect=systemd", "--get", "--format=lines", FileName},
       merged,
       "[a] k = 1\n[a] k = 3\n[a] y = 4\n[b] x = 2\n",
       "",
       0},
      {"and mysql, whose groups ignore case",
       "[a]\nk=1\n[b]\nx=2\n[A]\nk=3\n",
       {"--dialect=mysql", "--get", "--format=lines", FileName},
       "[a]\nk=1\n[b]\nx=2\n[A]\nk=3\n",
       "[a] k = 1\n[a] k = 3\n[b] x = 2\n",
       "",
       0},
      {"as INI text too",
       merged,
       {"--dialect=glib", "--get", "--format=ini", FileName},
       merged,
       "[a]\nk=3\ny=4\n\n[b]\nx=2\n\n",
       "",
       0},
      {"INI text writes each value as the dialect writes it, which a merge in it reads "
       "back: GLib's line break escaped",
       "[a]\nk=two\\nlines\n",
       {"--dialect=glib", "--get", "--format=ini", FileName},
       "[a]\nk=two\\nlines\n",
       "[a]\nk=two\\nlines\n\n",
       "",
       0},
      {"and python's continuation lines indented",
       "[a]\nk = one\n  two\n",
       {"--dialect=python", "--get", "--format=ini", FileName},
       "[a]\nk = one\n  two\n",
       "[a]\nk = one\n    two\n\n",
       "",
       0},
      {"php's repeated section replaces the earlier one where that stood, and a "
       "value replaces the array of its name",
       php,
       {"--dialect=php", "--get", "--format=lines", FileName},
       php,
       "[A] c = 2\n[B] b = 1\n",
       "",
       0},
      {"git lists the entries before the first header first, without a section",
       git,
       {"--dialect=git", "--get", "--format=lines", FileName},
       git,
       "[] x = 1\n[a] k = 2\n[a] k = 3\n",
       "",
       0},
      {"and as INI text before the first header",
       git,
       {"--dialect=git", "--get", "--format=ini", FileName},
       git,
       "x=1\n\n[a]\n\tk = 3\n\n",
       "",
       0},
      {"python lists DEFAULT first, and every section with what it inherits",
       pylintrc,
       {"--dialect=python", "--get", "--format=lines", FileName},
       pylintrc,
       "[DEFAULT] j = 2\n[main] k = 1\n[main] j = 2\n",
       "",
       0},
      {"as its list of sections does",
       pylintrc,
       {"--dialect=python", "--get", FileName},
       pylintrc,
       "DEFAULT\nmain\n",
       "",
       0},
  });
  // The reader keeps the translations into its environment's languages only.
  const TEnvironmentVariable language("LANGUAGE", "fr_FR.UTF-8");
  // The environment names fr_FR, and GLib also accepts the plain fr as a variant of it, so
  // Name[fr] is kept while Name[de] is left out. The variable lasts until the end of this test, so
  // a run added below would be filtered too.
  const std::string desktop = "[Desktop Entry]\nName=App\nName[de]=Anw\nName[fr]=Appli\n";
  ExpectRuns({{"glib's translations into other languages are left out",
               desktop,
               {"--dialect=glib", "--get", "--format=lines", FileName},
               desktop,
               "[Desktop Entry] Name = App\n[Desktop Entry] Name[fr] = Appli\n",
               "",
               0}});
}

// git ends a line at a line feed only: a lone CR is a blank, so what follows
// one after a comment is comment, and after a header is read as its own line
// would be.
TEST(DialectE2ETest, GitReadsALoneCrAsABlankOfItsLine) {
  // The CR in "[s] # note\rk = 1" does not end the line for git, so k = 1 is part of the note, as
  // x = 2 is of the comment after it. Only y = 3 is an entry.
  const std::string commented = "[s] # note\rk = 1\n[t]\n# c\rx = 2\ny = 3\n";
  // Where the CR follows a header with no comment, the text after it is read as if on a line of
  // its own, so k is found. An edit must write its own line feed before a new key: "[s]\r" is
  // followed by a line feed, a tab and k. Without one after "k = 1\r" the new j would be more of
  // k's value.
  ExpectRuns({
      {"after a comment, the rest of the line is comment",
       commented,
       {"--dialect=git", "--get", "--format=lines", FileName},
       commented,
       "[t] y = 3\n",
       "",
       0},
      {"so a key there is not found",
       commented,
       {"--dialect=git", "--get", FileName, "s", "k"},
       commented,
       "",
       "Error: Missing Key k\n",
       1},
      {"a new key goes after the comment, on a line of its own",
       commented,
       {"--dialect=git", FileName, "s", "k", "4"},
       "[s] # note\rk = 1\n\tk = 4\n[t]\n# c\rx = 2\ny = 3\n",
       "",
       "",
       0},
      {"a removal of the next key leaves the comment whole",
       commented,
       {"--dialect=git", "--del", FileName, "t", "y"},
       "[s] # note\rk = 1\n[t]\n# c\rx = 2\n",
       "",
       "",
       0},
      {"after a header without a comment, an entry is read",
       "[s]\rk = 1\n",
       {"--dialect=git", "--get", FileName, "s", "k"},
       "[s]\rk = 1\n",
       "1\n",
       "",
       0},
      {"and a new key after that header does not follow its lone CR directly",
       "[s]\r[t]\n",
       {"--dialect=git", FileName, "s", "k", "1"},
       "[s]\r\n\tk = 1\n[t]\n",
       "",
       "",
       0},
      {"nor after a last value that ends with one",
       "[s]\nk = 1\r",
       {"--dialect=git", FileName, "s", "j", "2"},
       "[s]\nk = 1\r\nj = 2\n",
       "",
       "",
       0},
  });
  const std::string refused = "Error: Open Ini File " + std::string(FileName) +
                              "\niniedit: " + std::string(FileName) +
                              ": Refused by its reader: line 2: ";
  // A lone CR is not accepted between a key and its "=", nor after a backslash. In the last row
  // the backslash is followed by two CRs and a line feed: the second CR belongs to the line end,
  // but the first stands in between, so the backslash does not continue the line.
  ExpectRuns({
      {"a key followed by a lone CR is refused, as git refuses it",
       "[s]\nk\r= 1\n",
       {"--dialect=git", "--get", FileName, "s", "k"},
       "[s]\nk\r= 1\n",
       "",
       refused + "an entry without \"=\" after its key\n",
       1},
      {"also at the end of the file",
       "[s]\nk\r",
       {"--dialect=git", "--get", FileName, "s", "k"},
       "[s]\nk\r",
       "",
       refused + "an entry without \"=\" after its key\n",
       1},
      {"and a backslash followed by one is an unknown escape",
       "[s]\nk = a \\\r\r\n",
       {"--dialect=git", "--get", FileName, "s", "k"},
       "[s]\nk = a \\\r\r\n",
       "",
       refused + "an unknown escape in a value\n",
       1},
  });
}

// row, with the files beside its file that the file includes.
TRunCase Including(TRunCase row, std::vector<TBesideFile> beside) {
  // The row came by value, so the caller's own is not touched. The list replaces the one the row
  // had, and moving it avoids copying the files' texts.
  row.Beside = std::move(beside);
  return row;
}

// What the reader reads at an !include of extra.cnf: another value of the port,
// and options of another group.
const TBesideFile ExtraCnf{"extra.cnf",
                           "[client]\nport = 3307\nuser = me\n[mysql]\npager = less\n"};

// The reader takes an included file's lines at the place of the directive, so the order decides
// which value counts. An edit changes only the main file, and is refused with status 2 when an
// included file would still decide the result; otherwise the run would report success for a change
// without effect.
TEST(DialectE2ETest, MysqlFollowsIncludesAsMyPrintDefaults) {
  // port stands before the directive and host after it, so extra.cnf overrides port.
  const std::string includedLast = "[client]\nport = 3306\n!include extra.cnf\nhost = h\n";
  // Here port comes after the directive and so overrides the 3307 of extra.cnf. A set works, but a
  // removal would bring 3307 to light.
  const std::string includedFirst = "!include extra.cnf\n[client]\nport = 3306\n";
  // In the merge row host could be set, as it stands after the directive, but port could not, and
  // nothing is written for either. With "!include extra.cnf" as a last line without a break, a new
  // group after it would add the break; the reader, which until then drops the last byte of the
  // name, would open another file. A missing included file adds nothing, while one that cannot be
  // read fails the run, even for host, which the main file gives.
  ExpectRuns({
      Including({"a value that an included file gives later wins",
                 includedLast,
                 {"--dialect=mysql", "--get", FileName, "client", "port"},
                 includedLast,
                 "3307\n",
                 "",
                 0},
                {ExtraCnf}),
      Including({"keys and groups of the included file at the directive's place, a key given "
                 "twice listed twice",
                 includedLast,
                 {"--dialect=mysql", "--get", FileName, "client"},
                 includedLast,
                 "port\nport\nuser\nhost\n",
                 "",
                 0},
                {ExtraCnf}),
      Including({"groups of the included file",
                 includedLast,
                 {"--dialect=mysql", "--get", FileName},
                 includedLast,
                 "client\nmysql\n",
                 "",
                 0},
                {ExtraCnf}),
      Including({"a set that an included file would hide is refused, nothing written",
                 includedLast,
                 {"--dialect=mysql", FileName, "client", "port", "1"},
                 includedLast,
                 "Error: Change is hidden by the included file extra.cnf\n",
                 "",
                 2},
                {ExtraCnf}),
      Including({"so is a merge that sets it",
                 includedLast,
                 {"--dialect=mysql", "--merge", FileName},
                 includedLast,
                 "Error: Change is hidden by the included file extra.cnf\n",
                 "",
                 2,
                 false,
                 0644,
                 "[client]\nhost = g\nport = 1\n"},
                {ExtraCnf}),
      Including({"a set after the included file is made",
                 includedFirst,
                 {"--dialect=mysql", FileName, "client", "port", "1"},
                 "!include extra.cnf\n[client]\nport = 1\n",
                 "",
                 "",
                 0},
                {ExtraCnf}),
      Including({"--del of a key that an included file also gives is refused",
                 includedFirst,
                 {"--dialect=mysql", "--del", FileName, "client", "port"},
                 includedFirst,
                 "Error: Change is hidden by the included file extra.cnf\n",
                 "",
                 2},
                {ExtraCnf}),
      Including({"--del of a group that a file of an !includedir gives is refused",
                 "[mysql]\npager = more\n!includedir .\n",
                 {"--dialect=mysql", "--del", FileName, "mysql"},
                 "[mysql]\npager = more\n!includedir .\n",
                 "Error: Change is hidden by the included file ./extra.cnf\n",
                 "",
                 2},
                {ExtraCnf}),
      Including({"a change that would end a last line, a directive without a line break, which "
                 "the reader reads a byte short, is refused",
                 "[client]\nport = 3306\n!include extra.cnf",
                 {"--dialect=mysql", FileName, "mysql", "pager", "more"},
                 "[client]\nport = 3306\n!include extra.cnf",
                 "Error: Change would make a directive read other files !include extra.cnf\n",
                 "",
                 2},
                {ExtraCnf}),
      {"a missing included file adds nothing",
       "[client]\nport = 3306\n!include missing.cnf\n",
       {"--dialect=mysql", FileName, "client", "port", "1"},
       "[client]\nport = 1\n!include missing.cnf\n",
       "",
       "",
       0},
      {"an !include that names no file makes the reader refuse the file",
       "[client]\n!include\nport = 3306\n",
       {"--dialect=mysql", "--get", FileName, "client", "port"},
       "[client]\n!include\nport = 3306\n",
       "",
       "Error: Open Ini File f.ini\n"
       "iniedit: f.ini: Refused by its reader: line 2: an !include that names no file\n",
       1},
      {"so does a group without its \"]\"",
       "[client\nport = 3306\n",
       {"--dialect=mysql", FileName, "client", "port", "1"},
       "[client\nport = 3306\n",
       "Error: Open Ini File f.ini\n",
       "iniedit: f.ini: Refused by its reader: line 1: a group without its closing \"]\"\n",
       1},
      Including({"an included file that cannot be read fails the run",
                 includedLast,
                 {"--dialect=mysql", "--get", FileName, "client", "host"},
                 includedLast,
                 "",
                 "Error: Open Ini File f.ini\niniedit: extra.cnf: Permission denied\n",
                 1,
                 true},
                {{"extra.cnf", ExtraCnf.Bytes, 0600}}),
  });
}

}  // namespace
