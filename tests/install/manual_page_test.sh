#!/usr/bin/env bash
# The manual page renders as man shows it without a single warning, and names the
# version being built.
# Usage: manual_page_test.sh PAGE VERSION
set -euo pipefail
page=$1 version=$2

warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "groff warns on $page:" >&2
  echo "$warnings" >&2
  exit 1
fi

title=$(grep '^\.TH ' "$page")
if [[ $title != *"\"iniedit $version\""* ]]; then
  echo "the title line does not name iniedit $version: $title" >&2
  exit 1
fi
