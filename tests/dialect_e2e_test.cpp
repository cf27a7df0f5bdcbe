// Edits in a dialect (--dialect=NAME): each row is a file as its reader's owners
// write them, an edit, and the file or output that must follow. The breadth
// comes from tests/dialects/differential.py, which judges random files and
// edits by the real reader; these rows pin the cases that the default rules get
// wrong for such files.
#include <gtest/gtest.h>

#include "tests/run_table.h"

namespace {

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

TEST(DialectE2ETest, PythonEditsAsConfigparserReads) {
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
       "[DEFAULT]\njobs = 4\n\n[MESSAGES CONTROL]\ndisable =\n    C0114,\n"
       "    # docstrings are checked elsewhere\n    C0115\nEnable: W0613\n\n"
       "# how the code is formatted\n[format]  # lines and indentation\n"
       "  max-line-length = 100\n  indent = 4\n",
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
      {"a removed section leaves the comment of the next one",
       "[a]\nk = 1\n\n# about b\n[b]\nk = 2\n",
       {"--dialect=python", FileName, "a"},
       "\n# about b\n[b]\nk = 2\n",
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

TEST(DialectE2ETest, PythonRefusesWhatConfigparserCannotRead) {
  const std::string repeated = "[a]\nk = 1\nK = 2\n";
  ExpectRuns({
      {"a file the reader refuses is not touched",
       repeated,
       {"--dialect=python", FileName, "a", "x", "1"},
       repeated,
       "Error: Open Ini File f.ini\n",
       "",
       1},
      {"a value that would lose its blanks",
       "[a]\n",
       {"--dialect=python", FileName, "a", "k", " v"},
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
       "Error: --dialect takes ini, python, php, mysql or auto, not xml\n",
       "",
       2},
  });
}

TEST(DialectE2ETest, PythonGetReadsAsConfigparser) {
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
  });
  ExpectRuns({{"auto takes python for a pylintrc",
               Pylintrc,
               {"--dialect=auto", "--get", "pylintrc", "format", "indent"},
               Pylintrc,
               "4\n",
               "",
               0}},
             "pylintrc");
}

}  // namespace
