#!/usr/bin/python3
"""Runs the README's examples in the order they are given, as a reader would.

Usage: readme_examples.py README BIN_DIR

A temporary directory gets copies of the example files that the README's set-up
line ("dir=$(mktemp -d) && cp ...") copies; then every line of a code block that
starts with "$ " runs there under bash, with BIN_DIR (which holds the built
iniedit) first on PATH, and must print exactly the lines that follow it in the
block, up to the next command or the block's end (standard error included, as a
terminal would show it). Prints each failing command with what it printed and
exits 1; else prints how many ran.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


def examples(readme):
    """The (command, expected output) pairs of the README's code blocks, in order."""
    pairs, command, output, in_block = [], None, [], False
    for line in readme.splitlines():
        if line.startswith("```"):
            if command is not None:
                pairs.append((command, "".join(output)))
            command, output, in_block = None, [], not in_block
        elif in_block and line.startswith("$ "):
            if command is not None:
                pairs.append((command, "".join(output)))
            command, output = line[2:], []
        elif in_block and command is not None:
            output.append(line + "\n")
    return pairs


def example_files(readme, source_dir):
    """The files the set-up line copies, as paths in the source tree."""
    found = re.search(r'^dir=\$\(mktemp -d\) && cp (.*?) "\$dir"', readme, re.M)
    if not found:
        sys.exit("no set-up line in the README")
    return [os.path.join(source_dir, name) for name in shlex.split(found.group(1))]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    readme_path, bin_dir = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(readme_path, encoding="utf-8") as text:
        readme = text.read()
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
    failed = 0
    pairs = examples(readme)
    with tempfile.TemporaryDirectory() as directory:
        for path in example_files(readme, os.path.dirname(os.path.abspath(readme_path))):
            shutil.copy(path, directory)
        for command, expected in pairs:
            run = subprocess.run(["bash", "-c", command], cwd=directory, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            got = run.stdout.decode(errors="replace")
            if got != expected:
                failed += 1
                print("$ %s\nprinted:\n%sthe README shows:\n%s" % (command, got, expected))
    if failed or not pairs:
        print("%d of %d examples printed other than the README shows" % (failed, len(pairs)))
        sys.exit(1)
    print("%d examples printed what the README shows" % len(pairs))


if __name__ == "__main__":
    main()
