#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks the installed files,
# then builds the consumer program against that tree twice, through the CMake
# package and through pkg-config, and runs both builds and the installed command.
# Settings come from the environment (tests/install/CMakeLists.txt): BUILD_DIR,
# SOURCE_DIR, CONSUMER_DIR, VERSION, BUILD_TYPE, CXX, CXXFLAGS, LDFLAGS and the
# install directories BINDIR, LIBDIR, INCLUDEDIR, MANDIR.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "$*" >&2
  exit 1
}

# expect_run NAME EXPECTED_STDOUT INPUT EXPECTED_FILE PROGRAM [ARGUMENT...]: runs
# PROGRAM FILE ARGUMENT... on a file holding INPUT, and checks its whole output, its
# exit status and the file's bytes.
expect_run() {
  local name=$1 expected_stdout=$2 input=$3 expected_file=$4
  local program=$5
  shift 5
  local file=$work/$name.ini status=0
  printf '%s' "$input" >"$file"
  "$program" "$file" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [[ $status == 0 ]] || fail "$name: exit status $status: $(cat "$work/$name.err")"
  [[ ! -s $work/$name.err ]] || fail "$name: standard error: $(cat "$work/$name.err")"
  [[ $(cat "$work/$name.out"; echo .) == "$expected_stdout." ]] ||
    fail "$name: standard output: $(cat "$work/$name.out")"
  printf '%s' "$expected_file" | cmp - "$file" || fail "$name: file bytes: $(cat -A "$file")"
}

cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null

# 1. Exactly these files: the command, its manual, the public headers and nothing
#    else of the sources, the libraries and the package files.
config=${BUILD_TYPE,,}
public_headers=(convert_error custom_ini_file date_time_text dialect exception file_stream
  hashed_string_list ini_file line_text mem_ini_file memory_stream object stream
  stream_errors string_hash string_list strings)
{
  echo "$BINDIR/iniedit"
  echo "$MANDIR/man1/iniedit.1.gz"
  for header in "${public_headers[@]}"; do
    echo "$INCLUDEDIR/$header.h"
  done
  for layer in base files lines ini; do
    echo "$LIBDIR/libiniedit_$layer.a"
  done
  echo "$LIBDIR/cmake/iniedit/iniedit-config.cmake"
  echo "$LIBDIR/cmake/iniedit/iniedit-config-version.cmake"
  echo "$LIBDIR/cmake/iniedit/iniedit-targets.cmake"
  echo "$LIBDIR/cmake/iniedit/iniedit-targets-${config:-noconfig}.cmake"
  echo "$LIBDIR/pkgconfig/iniedit.pc"
} | sort >"$work/expected-files"
(cd "$prefix" && find . -type f -printf '%P\n' | sort) >"$work/installed-files"
diff -u "$work/expected-files" "$work/installed-files" >&2 || fail "installed files differ"
zcat "$prefix/$MANDIR/man1/iniedit.1.gz" | cmp - "$SOURCE_DIR/doc/iniedit.1" ||
  fail "installed manual page differs from doc/iniedit.1"

# 2. The installed command runs.
expect_run command "" "[S]
k=old
" "[S]
k=new

" "$prefix/$BINDIR/iniedit" S k new

# 3. A CMake project finds the package in the prefix, and nowhere else.
cmake -S "$CONSUMER_DIR" -B "$work/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DINIEDIT_EXPECTED_VERSION="$VERSION" \
  -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >"$work/configure.log" 2>&1 ||
  fail "consumer configure failed: $(cat "$work/configure.log")"
found=$(sed -n 's/^iniedit_DIR:PATH=//p' "$work/consumer-build/CMakeCache.txt")
[[ $found == "$prefix/$LIBDIR/cmake/iniedit" ]] || fail "the package was found in $found"
cmake --build "$work/consumer-build" >"$work/build.log" 2>&1 ||
  fail "consumer build failed: $(cat "$work/build.log")"
expected_file="[Network]
Host=db.example

[Main]
Seen=yes

"
consumer_tail="EFCreateError
own7+
"
expect_run cmake-consumer "db
$consumer_tail" "; hosts
[Network]
Host = db
" "$expected_file" "$work/consumer-build/consumer"

# 4. pkg-config, with only the prefix's files in view.
export PKG_CONFIG_LIBDIR=$prefix/$LIBDIR/pkgconfig
[[ $(pkg-config --modversion iniedit) == "$VERSION" ]] || fail "pkg-config version"
read -r -a cflags <<<"$(pkg-config --cflags iniedit)"
read -r -a libs <<<"$(pkg-config --libs iniedit)"
read -r -a compile_flags <<<"$CXXFLAGS"
read -r -a link_flags <<<"$LDFLAGS"
"$CXX" -std=c++20 "${compile_flags[@]}" -I"$CONSUMER_DIR" "${cflags[@]}" "$CONSUMER_DIR/main.cpp" \
  "$CONSUMER_DIR/own_names.cpp" "${libs[@]}" "${link_flags[@]}" -o "$work/pc-consumer"
expect_run pc-consumer "localhost
$consumer_tail" "" "[Network]
Host=localhost.example

[Main]
Seen=yes

" "$work/pc-consumer"

# Every installed header compiles alone with the installed include path: none of
# them leans on a file that was not installed, or on another included before it.
for header in "${public_headers[@]}"; do
  echo "#include \"iniedit/$header.h\"" >"$work/$header.cpp"
  "$CXX" -std=c++20 "${compile_flags[@]}" "${cflags[@]}" -fsyntax-only "$work/$header.cpp" ||
    fail "iniedit/$header.h does not compile alone"
done
