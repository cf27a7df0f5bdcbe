#!/usr/bin/env bash
# Builds the Debian package with CPack, checks what it holds (and has lintian
# check it, where lintian is installed), unpacks it into a temporary root with
# dpkg -x and runs the command from there. STATIC is 1 for a statically linked
# command, which brings a lintian override along.
# Usage: deb_test.sh BUILD_DIR COMMAND MANUAL_PAGE LICENSE VERSION STATIC
set -euo pipefail
build=$1 command=$2 manual_page=$3 licence=$4 version=$5 static=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
architecture=$(dpkg --print-architecture)
deb=$work/packages/iniedit_${version}_$architecture.deb
[[ -f $deb ]] || fail "no $deb among: $(ls "$work/packages")"

# The control fields a user and apt see.
for field in Package:iniedit Version:"$version" Architecture:"$architecture" Section:utils; do
  [[ $(dpkg-deb -f "$deb" "${field%%:*}") == "${field#*:}" ]] ||
    fail "field ${field%%:*}: $(dpkg-deb -f "$deb" "${field%%:*}")"
done
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
summary=$(dpkg-deb -f "$deb" Description | sed -n 1p)
[[ $summary == "$(sed -n 's/^iniedit \\- //p' "$manual_page")" ]] ||
  fail "summary differs from the manual's NAME line: $summary"

# The binary, the manual page and Debian's files, owned by root, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' >"$work/contents"
{
  echo "-rwxr-xr-x root/root ./usr/bin/iniedit"
  echo "-rw-r--r-- root/root ./usr/share/doc/iniedit/changelog.gz"
  echo "-rw-r--r-- root/root ./usr/share/doc/iniedit/copyright"
  ((static)) && echo "-rw-r--r-- root/root ./usr/share/lintian/overrides/iniedit"
  echo "-rw-r--r-- root/root ./usr/share/man/man1/iniedit.1.gz"
} | diff -u - "$work/contents" >&2 || fail "package contents differ"

# lintian, where it is installed, finds nothing but the missing contact address of
# a package configured without one. Its default level, errors and warnings, as the
# Debug build's binary draws hardening notes (fortified functions need -O).
if command -v lintian >/dev/null; then
  lintian --fail-on none "$deb" >"$work/lintian" 2>"$work/lintian.log" ||
    fail "lintian failed: $(cat "$work/lintian.log")"
  ! grep -v '^E: iniedit: malformed-contact ' "$work/lintian" >&2 || fail "lintian reports the package"
else
  echo "lintian is not installed: the package is not checked with it"
fi

dpkg -x "$deb" "$work/root"
zcat "$work/root/usr/share/man/man1/iniedit.1.gz" | cmp - "$manual_page" ||
  fail "packaged manual page differs from $manual_page"

# The licence in the machine-readable copyright format: LICENSE's text after its
# copyright line, each line indented, an empty one written as ".".
{
  printf '%s\n' "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "Upstream-Name: iniedit" "" "Files: *" "Copyright: 2026 The iniedit authors" \
    "License: Expat" "" "License: Expat"
  sed '1,/^Copyright (c) /d' "$licence" | sed '1d; s/^$/./; s/^/ /'
} | diff -u - "$work/root/usr/share/doc/iniedit/copyright" >&2 || fail "copyright file differs"
latest=$(zcat "$work/root/usr/share/doc/iniedit/changelog.gz" | sed -n 1p)
[[ $latest == "iniedit ($version) "* ]] || fail "latest changelog entry: $latest"

# The package's binary carries no compiler notes, and its code lies where the
# built one's does: a failure report gives the same offset, for addr2line to read
# with the built binary.
readelf -SW "$work/root/usr/bin/iniedit" >"$work/sections"
! grep -F ' .comment ' "$work/sections" >&2 || fail "the packaged binary has a .comment section"
failure_report() {
  local status=0
  "$1" "$work/missing/settings.ini" Main Color blue 2>&1 || status=$?
  echo "status $status"
}
built=$(failure_report "$command")
[[ $built == "Exception EFCreateError "*"status 1" ]] || fail "built binary: $built"
packaged=$(failure_report "$work/root/usr/bin/iniedit")
[[ $packaged == "$built" ]] || fail "packaged binary: $packaged; built binary: $built"

# The unpacked command does its job, and refuses what it must.
file=$work/settings.ini
printf '; comment\n[Main]\nColor = red\n' >"$file"
"$work/root/usr/bin/iniedit" "$file" Main Color blue >"$work/out" 2>&1 ||
  fail "iniedit failed: $(cat "$work/out")"
[[ ! -s $work/out ]] || fail "iniedit printed: $(cat "$work/out")"
printf '[Main]\nColor=blue\n\n' | cmp - "$file" || fail "file bytes: $(cat -A "$file")"

status=0
"$work/root/usr/bin/iniedit" >"$work/out" 2>&1 || status=$?
[[ $status == 2 && $(cat "$work/out") == "Error: Ini File name is empty" ]] ||
  fail "without arguments: status $status, output: $(cat "$work/out")"
