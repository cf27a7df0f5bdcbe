#!/usr/bin/env bash
# The forms that `iniedit --help` lists are those of the manual's synopsis, line
# for line, as man shows them.
# Usage: usage_synopsis_test.sh BINARY PAGE
set -euo pipefail
binary=$1 page=$2

# The help's form lines, without "Usage:" and the indentation that aligns them.
usage=$("$binary" --help | sed -n -E 's/^(Usage:)? +(iniedit .*)$/\2/p')
# The synopsis as man renders it, plainly and without wrapping: the lines from the
# heading to the next empty line.
synopsis=$(groff -man -Tascii -P-cbu -rLL=200n "$page" |
  sed -n '/^SYNOPSIS$/,/^$/p' | sed -e '1d' -e '/^$/d' -e 's/^ *//')

if [[ -z $usage || $usage != "$synopsis" ]]; then
  echo "the usage text and the manual's synopsis differ:" >&2
  diff <(echo "$usage") <(echo "$synopsis") >&2 || true
  exit 1
fi
