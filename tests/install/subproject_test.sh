#!/usr/bin/env bash
# Builds the consumer program in a project that pulls the iniedit source tree in
# with add_subdirectory, with Google Benchmark and GoogleTest out of reach, and
# runs it; and configures the source tree alone without Google Benchmark. Settings from the environment (tests/install/CMakeLists.txt):
# SOURCE_DIR, CONSUMER_DIR, SUBPROJECT_DIR, CXX.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

# Unoptimised and as a unity build, which compiles fastest (25 against 72 s of
# CPU): the test asks whether the tree builds and links as a part of another
# project, not how fast the result runs.
cmake -S "$SUBPROJECT_DIR" -B "$work/build" -DINIEDIT_SOURCE_DIR="$SOURCE_DIR" \
  -DCONSUMER_DIR="$CONSUMER_DIR" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE= -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/configure.log" 2>&1 || fail "configure failed: $(cat "$work/configure.log")"
# Only the consumer and what it links: the iniedit libraries, not its command.
cmake --build "$work/build" --target consumer -j 2 >"$work/build.log" 2>&1 ||
  fail "build failed: $(cat "$work/build.log")"
# iniedit's own tests are not part of the parent project.
[[ ! -e $work/build/iniedit/CTestTestfile.cmake ]] || fail "iniedit added its tests"

printf '[Network]\nHost = db\n' >"$work/settings.ini"
output=$("$work/build/consumer" "$work/settings.ini")
[[ $output == $'db\nEFCreateError\nown7+' ]] || fail "consumer output: $output"
printf '[Network]\nHost=db.example\n\n[Main]\nSeen=yes\n\n' | cmp - "$work/settings.ini" ||
  fail "file: $(cat -A "$work/settings.ini")"

# Built alone without Google Benchmark, the tree configures and leaves bench/ out.
cmake -S "$SOURCE_DIR" -B "$work/alone" -DCMAKE_CXX_COMPILER="$CXX" -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/alone.log" 2>&1 ||
  fail "configure without Google Benchmark failed: $(cat "$work/alone.log")"
grep -q 'Google Benchmark not found' "$work/alone.log" || fail "no note of the missing benchmarks"
[[ ! -e $work/alone/bench ]] || fail "bench/ was configured"
