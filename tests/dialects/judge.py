#!/usr/bin/python3
"""How the real reader of a dialect reads a file: the judge of iniedit's dialects.

Usage: judge.py DIALECT FILE

Prints one JSON object on standard output:
  {"refused": null or the reader's reason,
   "entries": [[section, key, value], ...]}
Python's sections list their own entries only; DEFAULT's are listed once, as
its own section's.
with the entries in the order the reader lists them, repeats included where the
reader keeps them (git, mysql, systemd). A key without a value (git's and
mysql's bare keys) has the value null. Sections are named as the reader names
them: git's "section.sub" with the section and key lower-cased; mysql's groups
as iniedit is asked for them, lower-cased. Runs under the system's Python, which
has GLib's bindings (python3-gi).
"""
import configparser
import json
import os
import re
import subprocess
import sys


def python_reading(path):
    parser = configparser.ConfigParser(interpolation=None)
    with open(path, encoding="utf-8", errors="surrogateescape") as text:
        parser.read_file(text)
    # Each section's own entries: what it inherits from DEFAULT is the reader's
    # lookup rule, which differential.py applies (parser[section] would mix them).
    entries = [["DEFAULT", key, value] for key, value in parser.defaults().items()]
    for section in parser.sections():
        entries += [[section, key, value] for key, value in parser._sections[section].items()]
    return entries


def glib_reading(path):
    import gi

    gi.require_version("GLib", "2.0")
    from gi.repository import GLib

    keyfile = GLib.KeyFile()
    try:
        keyfile.load_from_file(path, GLib.KeyFileFlags.NONE)
    except GLib.Error as error:
        raise Refused(error.message)
    entries = []
    for group in keyfile.get_groups()[0]:
        for key in keyfile.get_keys(group)[0]:
            try:
                value = keyfile.get_string(group, key)
            except GLib.Error as error:
                value = {"unreadable": error.message}
            entries.append([group, key, value])
    return entries


def git_reading(path):
    run = subprocess.run(["git", "config", "--file", path, "--null", "--list"],
                         capture_output=True, env={"GIT_CONFIG_NOSYSTEM": "1", "HOME": "/nonexistent"})
    if run.returncode != 0:
        raise Refused(run.stderr.decode(errors="replace").strip())
    entries = []
    for item in run.stdout.split(b"\0")[:-1]:
        name, newline, value = item.decode(errors="surrogateescape").partition("\n")
        section, _, key = name.rpartition(".")
        entries.append([section, key, value if newline else None])
    return entries


# One PHP process reads every file it is given, a path a line, and answers each
# with a line of JSON: a start of PHP costs some 45 ms of CPU, which the readings
# of a differential run paid 400 times.
PHP_READER = ("while (($path = fgets(STDIN)) !== false) {"
              "  error_clear_last();"
              "  $r = @parse_ini_file(rtrim($path, \"\\n\"), true, INI_SCANNER_RAW);"
              "  if ($r === false) { $e = error_get_last();"
              "    echo json_encode(['refused' => $e ? $e['message'] : 'refused'],"
              "      JSON_INVALID_UTF8_SUBSTITUTE), \"\\n\"; }"
              "  else echo json_encode(['entries' => $r],"
              "    JSON_INVALID_UTF8_SUBSTITUTE | JSON_FORCE_OBJECT), \"\\n\";"
              "}")
php_reader = None


def php_reading(path):
    global php_reader
    if php_reader is None:
        php_reader = subprocess.Popen(["php", "-n", "-r", PHP_READER], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE)
    php_reader.stdin.write(path.encode() + b"\n")
    php_reader.stdin.flush()
    answer = php_reader.stdout.readline()
    if not answer:
        raise RuntimeError("the PHP reader ended")
    [(outcome, reading)] = json.loads(answer, object_pairs_hook=list)
    if outcome == "refused":
        raise Refused(reading.strip())
    entries = []
    for name, body in reading:
        if isinstance(body, list):
            for key, value in body:
                if isinstance(value, list):
                    # An array: each element as the key that sets it, "key[offset]".
                    entries += [[name, "%s[%s]" % (key, offset), element] for offset, element in value]
                else:
                    entries.append([name, key, value])
        else:
            entries.append(["", name, body])  # before the first section
    return entries


def mysql_groups(path, groups, depth=0):
    """Appends the groups that path and the files it includes name, lower-cased:
    a superset of those that hold options, which is all that is asked of it."""
    try:
        with open(path, "rb") as text:
            lines = text.read().decode(errors="surrogateescape").splitlines()
    except OSError:
        return  # a missing included file adds nothing
    for line in lines:
        header = re.match(r"\s*\[\s*([^\]]*?)\s*\]", line)
        if header and header.group(1).lower() not in groups:
            groups.append(header.group(1).lower())
        include = re.match(r"\s*!include(dir)?\s+(.*?)\s*$", line)
        if include and depth < 10:
            names = [include.group(2)]
            if include.group(1):
                try:
                    names = [os.path.join(include.group(2), name) for name in os.listdir(include.group(2))
                             if name.endswith(".cnf")]
                except OSError:
                    names = []
            for name in names:
                mysql_groups(name, groups, depth + 1)


def mysql_reading(path):
    groups = []
    mysql_groups(path, groups)
    entries = []
    # A file it refuses is refused whatever group is asked for, one that no
    # file names too.
    for group in groups or ["no group"]:
        run = subprocess.run(["my_print_defaults", "--defaults-file=" + path, group], capture_output=True)
        if run.returncode != 0:
            raise Refused(run.stderr.decode(errors="replace").strip())
        for option in run.stdout.decode(errors="surrogateescape").splitlines():
            name, equals, value = option[2:].partition("=")
            entries.append([group, name, value if equals else None])
    return entries


def systemd_reading(path):
    """systemd.syntax(7): no standalone reader exists, so this is its model."""
    entries, section, pending = [], None, None
    with open(path, "rb") as text:
        lines = text.read().decode(errors="surrogateescape").split("\n")
    for raw in lines:
        line = raw.strip(" \t\r")
        if pending is not None:
            if line.startswith(("#", ";")):
                continue  # a comment inside a continuation is skipped
            pending += line
        elif not line or line.startswith(("#", ";")):
            continue
        elif line.startswith("["):
            section = line[1:line.index("]")] if "]" in line else None
            continue
        else:
            pending = line
        if pending.endswith("\\") and not pending.endswith("\\\\"):
            pending = pending[:-1] + " "
            continue
        key, equals, value = pending.partition("=")
        pending = None
        if section is not None and equals:
            entries.append([section, key.strip(" \t"), value.strip(" \t")])
    return entries


class Refused(Exception):
    pass


READERS = {
    "python": python_reading,
    "glib": glib_reading,
    "git": git_reading,
    "php": php_reading,
    "mysql": mysql_reading,
    "systemd": systemd_reading,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in READERS:
        sys.exit("usage: judge.py " + "|".join(READERS) + " FILE")
    try:
        reading = {"refused": None, "entries": READERS[sys.argv[1]](sys.argv[2])}
    except (Refused, configparser.Error) as refusal:
        reading = {"refused": str(refusal), "entries": []}
    json.dump(reading, sys.stdout, ensure_ascii=False)
    print()


if __name__ == "__main__":
    main()
