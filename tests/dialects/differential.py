#!/usr/bin/python3
"""Differential test of a dialect against its real reader (judge.py).

Usage: differential.py INIEDIT DIALECT SEED TRIALS

Each trial writes a random file in the dialect (comments, blank lines,
continuations, quotes, repeated sections and keys, bare keys, indentation, CR LF)
and makes one random edit with `iniedit --dialect=DIALECT` (for python, now and
then a --merge of a fragment written as its files are, whose values the reader
of the fragment gives). Then:
- a file the reader refuses must be refused (exit 1) and left as it was, and so
  must a fragment that the reader refuses (exit 2);
- an edit refused as a value the dialect cannot hold (exit 2) leaves the file;
- otherwise the reader's reading after the edit must be its reading before with
  exactly the intended change, and `--get` must print, for every key, the value
  the reader gives, and for a section, where the dialect is in LISTED, its keys
  as the reader lists them; `--get --format=lines` of the whole file must print
  every section's entries as the reader lists them, in the reader's order of
  sections.
A mysql file may include random files (!include, !includedir, a missing one),
which the reader reads at the directive's place: a set key keeps the values
they give before it, and an edit refused as hidden by one (exit 2) leaves the
file, and concerns a key, or a section, that an included file gives.
Prints the first failing trial's file, edit and readings, and exits 1; else
prints "N passed, 0 failed".
"""
import configparser
import json
import os
import random
import re
import subprocess
import sys
import tempfile

import judge as judges


# Names compare as the reader compares them.
def section_name(dialect, name):
    if dialect == "git":
        section, dot, sub = name.partition(".")
        return section.lower() + dot + sub
    if dialect == "mysql":
        return name.lower()
    return name


def key_name(dialect, key):
    if dialect in ("python", "git"):
        return key.lower()
    if dialect == "mysql":
        return key.lower().replace("_", "-")
    if dialect == "php" and "[" in key:
        return php_element(key)
    return key


def php_element(key):
    """PHP's element "name[offset]" with the offset as PHP reads it: quoted parts
    unquoted (\\" and \\\\ escapes in double quotes), the leading blanks of
    each other part dropped. Only the spellings drawn here."""
    name, _, offset = key[:-1].partition("[")
    read = ""
    for part in re.findall(r'"(?:\\.|[^"\\])*"|\'[^\']*\'|[^"\']+', offset):
        if part[0] == '"':
            read += re.sub(r'\\(["\\])', r"\1", part[1:-1])
        elif part[0] == "'":
            read += part[1:-1]
        else:
            read += part.lstrip(" \t")
    return "%s[%s]" % (name.rstrip(), read)


GIT_SECTION = re.compile(r"[A-Za-z0-9.-]+")
GIT_KEY = re.compile(r"[A-Za-z][A-Za-z0-9-]*")


def array_of(dialect, key):
    """The array whose element key names (PHP's "a[x]"), or None."""
    if dialect == "php" and "[" in key:
        return key[:key.index("[")].rstrip()
    return None


def unnameable(dialect, edit):
    """Whether the edit names a section or key that the reader cannot hold."""
    if dialect == "git":
        section = edit[1].partition(".")[0]
        return not GIT_SECTION.fullmatch(section) or (len(edit) > 2 and not GIT_KEY.fullmatch(edit[2]))
    return False


# The dialects whose key lists are checked against the reader's.
LISTED = ("glib", "mysql", "php", "git", "systemd")
# Those whose readers list a key given twice in a section (or in two occurrences
# of a merged one) at each entry; the others list it once.
LISTS_EACH = ("glib", "mysql", "git", "systemd")


def judge(dialect, path):
    # The judge's own reading, in this process: a Python start per reading would
    # cost more than the rest of a trial.
    try:
        return {"refused": None, "entries": judges.READERS[dialect](path)}
    except (judges.Refused, configparser.Error) as refusal:
        return {"refused": str(refusal), "entries": []}


def values(dialect, reading):
    """section -> key -> list of the values the reader keeps, in order."""
    table = {}
    for section, key, value in reading["entries"]:
        keys = table.setdefault(section_name(dialect, section), {})
        keys.setdefault(key_name(dialect, key), []).append(value)
    return table


# The pieces of random files. Each dialect draws from the common pieces and its own.
NAMES = ["a", "b", "Main", "net", "x_y"]
KEYS = ["k", "Key", "port", "skip_x", "v2"]
VALUES = ["1", "", "two words", " padded ", "a;b", "a#b", "a = b", "q\"uote", "back\\slash", "tab\there",
          "'single'", "\"double\"", "x ; c", "ends\\", "ünï"]
# Values of several lines, which configparser reads from continuation lines: some
# it gives back exactly, some it cannot (a comment line, blanks at a line's end, a
# line break at the end, a carriage return), which must be refused.
LINES = ["a\nb", "\nfirst\nsecond", "x\n\ny", "x\n[s]", "x\nk = v", "a\n\n\nb", "one\ntwo\nthree",
         "x\n# c", "x\n; c", "x\n y", "x \ny", "x\n", "a\r\nb", "a\rb"]
SPACES = ["", " ", "  ", "\t"]
# Values that only some dialects can hold. Python strips the whitespace above
# ASCII too: a value with some at an end is refused.
EDIT_VALUES = {"git": VALUES + ["x\ry", "\r", " cr\r\n"],
               "python": VALUES + LINES + ["\u00a0nbsp", "ideographic\u3000"]}
# PHP's arrays: a name given a value and elements, which PHP reads from several
# spellings.
ARRAY_KEYS = ["arr", "arr[x]", "arr[y]", "arr[ x ]", 'arr["x"]', "arr['x']", 'arr[ "y" ]', "arr[ y]",
              'arr[x "y"]', "arr [x]"]
# Value texts that the reader unquotes or decodes, as a file holds them.
QUOTED = {
    "php": ['"a;b"', '"x" "y"', '""', '"q"uote"', 'a"b', '" pad "'],
    "mysql": ['"a#b"', "'x y'", "a\\tb", '"q\\"x"', '""', '"a\'b"', "'a#b' # c"],
}


def header(rng, dialect):
    name = rng.choice(NAMES + ["DEFAULT"] if dialect == "python" else NAMES)
    if dialect == "git" and rng.random() < 0.4:
        # Subsections, with escapes; old-style names; a comment after the header.
        return name, rng.choice(['[%s "%s"]' % (name, rng.choice(["origin", "Up", "a b", 'q\\"t', "d.t"])),
                                 "[%s.%s]" % (name, rng.choice(["Sub", "sub"])),
                                 "[%s] # note" % name])
    if dialect == "mysql" and rng.random() < 0.2:
        name = name.upper()
    if dialect == "php" and rng.random() < 0.15:
        # PHP reads the rest of a header line as a line of its own.
        return name, rng.choice(["[%s] ; note", "[%s] junk", "[%s] k = 1", "[%s]k=v ; c"]) % name
    return name, "[%s]" % name


def entry(rng, dialect):
    key = rng.choice(KEYS)
    value = rng.choice(["1", "v", "two words", "x"])
    if dialect == "git" and rng.random() < 0.4:
        # Quotes anywhere, escapes, blanks inside, and an escape git refuses.
        value = rng.choice(['"a ; b"', 'x"a # b"y', '" pad "', 'a\\tb', 'tab\there', 'a\\\\b',
                            '\\"q\\"', '""', 'a  b', '"" x', 'v\\q'])
    elif dialect in QUOTED and rng.random() < 0.25:
        value = rng.choice(QUOTED[dialect])
    if dialect == "php" and rng.random() < 0.2:
        key = rng.choice(ARRAY_KEYS)
    delimiter = ":" if dialect == "python" and rng.random() < 0.2 else "="
    indent = rng.choice(SPACES) if dialect in ("git", "mysql", "systemd") else ""
    if dialect == "python" and rng.random() < 0.2:
        # configparser counts indentation in characters: a wide space is one,
        # whatever the bytes of its UTF-8 form.
        indent = rng.choice([" ", "  ", "\u3000", "\u00a0"])
    if dialect == "glib" and rng.random() < 0.3:
        # Escapes, trailing blanks the reader keeps, ";", which starts nothing, and
        # values whose escapes the reader refuses to read; translations, which it
        # keeps only into the languages of its environment, and "Name[]", which
        # is none.
        value = rng.choice(["\\sled", "a\\tb", "x\\\\y", "two\\nlines", "trail  ", "a;b", "#x",
                            "back\\slash", "a\\;b", "ends\\"])
        key = rng.choice([key, "; semi", "Name[de]", "Name[C]", "Name[c.UTF-8]", "Name[]"])
    line = indent + key + rng.choice(SPACES) + delimiter + rng.choice(SPACES) + value
    extra = []
    if dialect in ("git", "php", "mysql") and rng.random() < 0.2:
        line += rng.choice([" ; note", " # note", ' ; say "hi"'])
    if dialect == "python" and rng.random() < 0.3:
        # Continuations: a comment or blank line inside, lines that would read
        # as a header or an entry alone, and one no deeper than the key.
        extra = rng.choice([["  more", "  # inside", "  last"], ["", "  after blank"], ["  [T]"],
                            ["\tk = v"], ["  x", "; between", "   y"], ["\u3000wide"],
                            ["\u00a0\u00a0two", "\u2003one"]])
    if dialect in ("git", "systemd") and rng.random() < 0.15:
        line += " \\"
        extra = ["  continued"]
        if dialect == "git":
            # Inside quotes the next line's comment marks are text; a blank line
            # ends the value.
            line, extra = rng.choice([(line, extra), (line[:-2] + ' "open \\', ['# in quotes"']),
                                      (line, ["", "  k = after"]), (line, ["# a comment"])])
    if dialect in ("git", "mysql", "php") and rng.random() < 0.1:
        line = indent + key  # bare key
    return [line] + extra


def comment(rng, dialect):
    marks = {"glib": ["#"], "php": [";"]}.get(dialect, ["#", ";"])
    return rng.choice(marks) + rng.choice([" note", " [a]", " k = v", ""])


# MySQL's files may include others, which the reader reads at the place of the
# directive: random files of the same groups and keys, which include each other
# in turn (cycles too, which the reader follows ten files deep), a directory of
# them (only its *.cnf files count), a file that does not exist, and directives
# that the reader passes by.
INCLUDES = ["!include %(dir)s/one.cnf", "!include %(dir)s/two.cnf", "!includedir %(dir)s/conf.d",
            "!include %(dir)s/missing.cnf", "!include\t%(dir)s/two.cnf \t", "!includex %(dir)s/one.cnf",
            "!INCLUDE %(dir)s/one.cnf"]
# Lines at which the reader stops reading an included file, and refuses the
# file it was asked for.
STOPPERS = ["[unclosed", "!include", "!includedir %(dir)s/missing.d", "orphan = 1"]


def write_includes(rng, dialect, directory, includes):
    """Writes the files that INCLUDES name; now and then one stops half-way, or
    is one that anyone may write, which the reader passes by."""
    os.makedirs(os.path.join(directory, "conf.d"), exist_ok=True)
    for name in ["one.cnf", "two.cnf", "conf.d/b.cnf", "conf.d/a.cnf", "conf.d/c.ini"]:
        lines = random_file(rng, dialect, includes).splitlines(keepends=True)
        if rng.random() < 0.2:
            # "orphan = 1" is an option before the first group only at the start.
            lines.insert(rng.randint(0, len(lines)), rng.choice(STOPPERS) % {"dir": directory} + "\n")
        path = os.path.join(directory, name)
        with open(path, "w", newline="") as f:
            f.write("".join(lines))
        os.chmod(path, 0o666 if rng.random() < 0.1 else 0o644)


def skeleton(text):
    """text without its options: what the reader reads of its included files alone."""
    lines = text.splitlines(keepends=True)
    return "".join(line for line in lines if not line.strip() or line.strip()[0] in "#;![")


def random_file(rng, dialect, includes):
    lines = []
    if rng.random() < 0.3:
        lines.append(comment(rng, dialect))
    if dialect == "git" and rng.random() < 0.15:
        # Entries before the first header, which git reads without a section.
        lines += entry(rng, dialect)
    for _ in range(rng.randint(0, 4)):
        _, text = header(rng, dialect)
        if dialect == "git" and rng.random() < 0.2:
            # An entry on the header's line, its continuation lines after it.
            first, *rest = entry(rng, dialect)
            lines += [text + rng.choice(SPACES) + first.lstrip(" \t")] + rest
        else:
            lines.append(text)
        for _ in range(rng.randint(0, 4)):
            roll = rng.random()
            if roll < 0.15:
                lines.append(comment(rng, dialect))
            elif roll < 0.25:
                lines.append("")
            elif includes and roll < 0.32:
                lines.append(rng.choice(SPACES) + rng.choice(includes))
            else:
                lines += entry(rng, dialect)
    if dialect == "git":
        # A lone CR ends no line for git: what follows it is the rest of the
        # line before it, most often a comment's or a header's.
        for i in range(len(lines) - 2, -1, -1):
            odds = 0.15 if lines[i].lstrip(" \t").startswith(("#", ";", "[")) else 0.05
            if rng.random() < odds:
                lines[i:i + 2] = [lines[i] + "\r" + lines[i + 1]]
    end = "\r\n" if rng.random() < 0.2 else "\n"
    text = end.join(lines)
    if lines and rng.random() < 0.8:
        text += end
    return text


def random_fragment(rng, dialect):
    """A fragment for --merge: a section of entries written as the dialect's
    files write them, continuation lines included."""
    lines = ["[%s]" % rng.choice(NAMES)]
    for _ in range(rng.randint(1, 3)):
        lines += entry(rng, dialect)
    return "\n".join(lines) + "\n"


def fragment_values(fragment):
    """The (section, key, value) that configparser reads in a python fragment, a
    repeated key's last value counting as in a merge; None where it refuses it."""
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        parser.read_string(fragment)
    except configparser.Error:
        return None
    return [(section, key, value) for section in parser.sections()
            for key, value in parser._sections[section].items()]


def random_edit(rng, dialect, table):
    if dialect == "python" and rng.random() < 0.15:
        # A merge of a fragment that the reader reads, values of several lines
        # included.
        return ["merge", random_fragment(rng, dialect)]
    known = [(s, k) for s in table for k in table[s]]
    values = EDIT_VALUES.get(dialect, VALUES)
    roll = rng.random()
    if known and roll < 0.4:
        section, key = rng.choice(known)
        return ["set", section, key, rng.choice(values)]
    if roll < 0.6:
        section = rng.choice(list(table) or NAMES) if rng.random() < 0.7 else rng.choice(NAMES)
        keys = KEYS + ["new"] + (ARRAY_KEYS if dialect == "php" else [])
        return ["set", section, rng.choice(keys), rng.choice(values)]
    if known and roll < 0.8:
        section, key = rng.choice(known)
        return ["del", section, key]
    return ["del", rng.choice(list(table) or NAMES)]


def expected(dialect, table, edit, included):
    """The reading after edit, where included is what included files give: their
    values of a set key stay before the new one."""
    table = json.loads(json.dumps(table))
    section = section_name(dialect, edit[1])
    if len(edit) > 2 and section in table:
        # A value replaces the array of its name and an element the value, and
        # a name goes with its elements.
        keys, array = table[section], array_of(dialect, edit[2])
        for key in list(keys):
            if (array is None and array_of(dialect, key) == edit[2] and (edit[0] == "set" or len(edit) == 3)) \
                    or (edit[0] == "set" and array is not None and key == array):
                del keys[key]
    if edit[0] == "set":
        key = key_name(dialect, edit[2])
        table.setdefault(section, {})[key] = included.get(section, {}).get(key, []) + [edit[3]]
    elif len(edit) == 3:
        table.get(section, {}).pop(key_name(dialect, edit[2]), None)
    else:
        table.pop(section, None)
    return {s: keys for s, keys in table.items() if keys}


def readable_lines(value):
    """Whether configparser gives back value, of several lines, from an entry whose
    continuation lines hold them."""
    parser = configparser.ConfigParser(interpolation=None)
    try:
        parser.read_string("[s]\nk = " + value.replace("\n", "\n    ") + "\n")
        return parser["s"]["k"] == value
    except configparser.Error:
        return False


def command(iniedit, dialect, path, edit):
    args = [iniedit, "--dialect=" + dialect]
    if edit[0] == "merge":
        return args + ["--merge", path]  # the fragment on standard input
    if edit[0] == "del":
        args.append("--del")
    return args + [path] + edit[1:]


def listed_entries(dialect, reading, section):
    """The entries of section as the reader lists them, [key, value] each: a key
    given twice at each entry where the dialect is in LISTS_EACH, else once,
    where it first appears, spelled as its last entry spells it, with its last
    value (None for a bare key, a dict for a value the reader refuses to give).
    Python's sections then list what they inherit from DEFAULT."""
    names = {}
    entries = []
    for name, key, value in reading["entries"]:
        if section_name(dialect, name) == section:
            names.setdefault(key_name(dialect, key), []).append([key, value])
            entries.append([key, value])
    if dialect not in LISTS_EACH:
        entries = [spellings[-1] for spellings in names.values()]
    if dialect == "python" and section != "DEFAULT":
        entries += [entry for entry in listed_entries(dialect, reading, "DEFAULT")
                    if key_name(dialect, entry[0]) not in names]
    return entries


def lines_listing(dialect, reading, section):
    """What `--get --format=lines` prints for section: its entries as the reader
    lists them, or None where the reader refuses to give one of its values."""
    entries = listed_entries(dialect, reading, section)
    if any(isinstance(value, dict) for _, value in entries):
        return None
    return "".join("[%s] %s = %s\n" % (section, key, value or "") for key, value in entries)


def whole_file_listing(dialect, reading, path, names, shown, status):
    """Why shown, what `--get --format=lines` printed for the whole file with
    status, is not every section's entries as the reader lists them ("[section]
    key = value"), git's entries before the first header first, then the
    sections in the order of names, what `--get` printed for the whole file, or
    nothing at all, with status 1, where the reader refuses to give one of the
    values; None where it is. A reader that lists no sections without entries
    (all but configparser) cannot tell their order."""
    sections = [section_name(dialect, name) for name in names]
    if dialect == "python":
        # Its sections without entries of their own list what they inherit.
        parser = configparser.ConfigParser(interpolation=None)
        with open(path, encoding="utf-8", errors="surrogateescape") as text:
            parser.read_file(text)
        if sections not in (["DEFAULT"] + parser.sections(), parser.sections()):
            return "sections %r, expected DEFAULT, then %r" % (names, parser.sections())
    if any(not name for name, _, _ in reading["entries"]):
        sections.insert(0, "")
    judged = {section_name(dialect, name) for name, _, _ in reading["entries"]}
    if judged - set(sections):
        return "sections %r missing from %r" % (judged - set(sections), names)
    expected = [(section, listed_entries(dialect, reading, section)) for section in sections]
    expected = [(section, entries) for section, entries in expected if entries]
    if any(isinstance(value, dict) for _, entries in expected for _, value in entries):
        return None if status == 1 and not shown else "status %d, expected a refusal" % status
    if status != 0:
        return "status %d" % status
    # One entry a line, "[section] key = value", section names as the reader
    # compares them; a value of several lines goes on on the lines after it.
    blocks = []
    for line in shown.split("\n")[:-1]:
        name, _, entry = line[1:].partition("] ")
        if not (line.startswith("[") and " = " in entry):
            if not blocks:
                return "no entry: " + repr(line)
            blocks[-1][1][-1][1] += "\n" + line
            continue
        if not blocks or blocks[-1][0] != section_name(dialect, name):
            blocks.append((section_name(dialect, name), []))
        blocks[-1][1].append(entry.split(" = ", 1))
    if [section for section, _ in blocks] != [section for section, _ in expected]:
        return "sections %r, expected %r" % ([s for s, _ in blocks], [s for s, _ in expected])
    for (section, got), (_, entries) in zip(blocks, expected):
        want = [[key, value or ""] for key, value in entries]
        if dialect == "php":
            # An array stands where its name first came, its elements where
            # they were set.
            got, want = sorted(got), sorted(want)
        if got != want:
            return "section %r: %r, expected %r" % (section, got, want)
    return None


def gives(table, dialect, edit):
    """Whether table gives the key of edit, or any key of its section for a
    section's removal."""
    keys = table.get(section_name(dialect, edit[1]), {})
    return bool(keys) if len(edit) == 2 else key_name(dialect, edit[2]) in keys


def trial(iniedit, dialect, rng, path):
    includes = []
    if dialect == "mysql":
        directory = os.path.dirname(path)
        includes = [include % {"dir": directory} for include in INCLUDES]
        write_includes(rng, dialect, directory, includes)
    text = random_file(rng, dialect, includes)
    if includes and rng.random() < 0.05:
        text = "[unclosed\n" + text
    with open(path, "w", newline="") as f:
        f.write(text)
    before = judge(dialect, path)
    table = values(dialect, before)
    included = {}
    if includes:
        skeleton_path = path + ".skeleton"
        with open(skeleton_path, "w", newline="") as f:
            f.write(skeleton(text))
        included = values(dialect, judge(dialect, skeleton_path))
    edit = random_edit(rng, dialect, table)
    fragment = edit[1].encode() if edit[0] == "merge" else None
    run = subprocess.run(command(iniedit, dialect, path, edit), input=fragment, capture_output=True)
    with open(path, newline="") as f:
        after_text = f.read()
    report = {"file": text, "edit": edit, "before": before, "status": run.returncode,
              "stdout": run.stdout.decode(errors="replace"), "stderr": run.stderr.decode(errors="replace"),
              "after": after_text}
    if unnameable(dialect, edit):
        # Such names are refused before the file is read.
        return None if run.returncode == 2 and after_text == text else report
    merged = fragment_values(edit[1]) if edit[0] == "merge" else []
    if merged is None:
        # A fragment the reader refuses is refused before the file is read.
        return None if run.returncode == 2 and after_text == text else report
    if before["refused"]:
        # Refused arguments are refused before the file is read.
        refused = run.returncode == 1 or (run.returncode == 2 and edit[0] in ("set", "merge"))
        return None if refused and after_text == text else report
    # iniedit refuses a repeated DEFAULT, which configparser merges: an edit of
    # the last one could repeat a key of an earlier one.
    repeated_default = dialect == "python" and text.count("[DEFAULT]") > 1
    # iniedit refuses an entry on a header line, which PHP reads: it could be
    # neither found nor edited.
    entry_on_header = dialect == "php" and re.search(r"^\[[^\]\n]*\][^;\n]*=", text, re.M)
    if run.returncode == 1 and (repeated_default or entry_on_header):
        return None if after_text == text else report
    if run.returncode == 2 and run.stdout.startswith(b"Error: Change is hidden by the included file "):
        # Only where an included file gives the key (or the section) too.
        return None if after_text == text and gives(included, dialect, edit) else report
    if run.returncode == 2 and run.stdout.startswith(b"Error: Change would make a directive read other files "):
        # Only where the file ends in a directive without a line break, which
        # the reader reads a byte short.
        ends_in_directive = text.rstrip("\r\n") == text and text.splitlines()[-1].lstrip().startswith("!")
        return None if after_text == text and ends_in_directive else report
    if run.returncode == 2 and edit[0] == "set":
        # A value of several lines that the reader can give back is written.
        if dialect == "python" and "\n" in edit[3] and readable_lines(edit[3]):
            return report
        return None if after_text == text else report
    if run.returncode != 0:
        return report
    after = judge(dialect, path)
    report["reading"] = after
    if edit[0] == "merge":
        wanted = table
        for section, key, value in merged:
            wanted = expected(dialect, wanted, ["set", section, key, value], included)
    else:
        wanted = expected(dialect, table, edit, included)
    if after["refused"] or values(dialect, after) != wanted:
        return report
    table = values(dialect, after)
    names = subprocess.run([iniedit, "--dialect=" + dialect, "--get", path], capture_output=True)
    got = subprocess.run([iniedit, "--dialect=" + dialect, "--get", "--format=lines", path], capture_output=True)
    wrong = whole_file_listing(dialect, after, path, names.stdout.decode(errors="surrogateescape").split("\n")[:-1],
                               got.stdout.decode(errors="surrogateescape"), got.returncode)
    if names.returncode != 0 or wrong:
        report["whole-file list"] = [got.returncode, got.stdout.decode(errors="replace"), wrong]
        return report
    for section, keys in table.items():
        if dialect == "git" and not section:
            continue  # keys before the first header, which no one can name
        if dialect in LISTED:
            got = subprocess.run([iniedit, "--dialect=" + dialect, "--get", path, section],
                                 capture_output=True)
            listed = [key for key, _ in listed_entries(dialect, after, section)]
            shown = got.stdout.decode(errors="surrogateescape").split("\n")[:-1]
            if dialect == "php":
                # An array stands where its name first came, its elements where
                # they were set.
                listed, shown = sorted(listed), sorted(shown)
            if got.returncode != 0 or shown != listed:
                report["list"] = [section, got.returncode, got.stdout.decode(errors="replace")]
                return report
            if dialect in LISTS_EACH:
                # The lines show what the reader gives, or nothing at all.
                got = subprocess.run([iniedit, "--dialect=" + dialect, "--get", "--format=lines", path,
                                      section], capture_output=True)
                lines = lines_listing(dialect, after, section)
                if (lines is None and (got.returncode != 1 or got.stdout)) or \
                        (lines is not None and (got.returncode != 0 or
                                                got.stdout != lines.encode(errors="surrogateescape"))):
                    report["lines"] = [section, got.returncode, got.stdout.decode(errors="replace"),
                                       got.stderr.decode(errors="replace")]
                    return report
        for array in {array_of(dialect, key) for key in keys} - {None}:
            # An array has no one value.
            got = subprocess.run([iniedit, "--dialect=" + dialect, "--get", path, section, array],
                                 capture_output=True)
            if got.returncode != 1 or got.stdout:
                report["get"] = [section, array, got.returncode, got.stdout.decode(errors="replace")]
                return report
        if dialect == "python":
            # Every section reads what it lacks from DEFAULT.
            keys = dict(table.get("DEFAULT", {}), **keys)
        for key, kept in keys.items():
            got = subprocess.run([iniedit, "--dialect=" + dialect, "--get", path, section, key],
                                 capture_output=True)
            if isinstance(kept[-1], dict):
                # A value the reader refuses to give is refused, not guessed at.
                if got.returncode != 1 or got.stdout or not got.stderr.startswith(b"Error: Value is refused"):
                    report["get"] = [section, key, got.returncode, got.stdout.decode(errors="replace")]
                    return report
            elif got.returncode != 0 or got.stdout != ((kept[-1] or "") + "\n").encode(errors="surrogateescape"):
                report["get"] = [section, key, got.returncode, got.stdout.decode(errors="replace")]
                return report
    return None


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    iniedit, dialect, seed, trials = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "file.ini")
        for number in range(trials):
            failure = trial(iniedit, dialect, rng, path)
            if failure:
                print("trial %d of seed %d failed:" % (number, seed))
                print(json.dumps(failure, indent=1, ensure_ascii=False))
                print("%d passed, 1 failed" % number)
                sys.exit(1)
    print("%d passed, 0 failed" % trials)


if __name__ == "__main__":
    main()
