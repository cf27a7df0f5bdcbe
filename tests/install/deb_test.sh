#!/usr/bin/env bash
# Builds the Debian package with CPack, checks what it holds, unpacks it into a
# temporary root with dpkg -x and runs the command from there.
# Usage: deb_test.sh BUILD_DIR MANUAL_PAGE VERSION
set -euo pipefail
build=$1 manual_page=$2 version=$3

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

# The binary and the manual page, owned by root, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' >"$work/contents"
printf '%s\n' \
  "-rwxr-xr-x root/root ./usr/bin/iniedit" \
  "-rw-r--r-- root/root ./usr/share/man/man1/iniedit.1.gz" | diff -u - "$work/contents" >&2 ||
  fail "package contents differ"

dpkg -x "$deb" "$work/root"
zcat "$work/root/usr/share/man/man1/iniedit.1.gz" | cmp - "$manual_page" ||
  fail "packaged manual page differs from $manual_page"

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
