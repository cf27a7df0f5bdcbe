#!/usr/bin/env bash
# Readers against a writer: 16 loops of `iniedit --get` on a generated INI file of
# 1 MB, each starting the next query as soon as the last one ends, while edits of
# the same file run one after another for a few seconds. Each edit runs under
# strace, stopping at its requests for the file's lock only: its wait is the time
# from its first request to the one granted. Prints how many edits ran and how many
# failed (a lock that readers never let go ends an edit with "Error: Lock Ini
# File" after 10 seconds), the median and the slowest edit's wait and wall time,
# and, for reference, an edit's wall time with no reader. On 2 cores, 16 readers
# also leave an edit less processor time: its wall time grows without any wait.
# Then the same for edits against one stopped reader, on the file with a second
# hard link, so that the edits rewrite it in place: a query that strace holds up
# for 2 seconds at its first lock request, so that its first read sees edits and
# must read again, and then for a minute at each further read of the file.
#
# Usage: bench/readers_bench.sh [--iniedit BINARY] [--seconds N] [--readers N]
#   BINARY: the iniedit to time instead of this tree's release build (an earlier
#   commit's build, to compare); N: 5 seconds of edits, 16 readers by default.
#
# It builds what it runs in release mode first, and needs strace. The file goes to
# a temporary directory ($TMPDIR, else /tmp) that is removed at the end, readers
# included. It reports and never fails because of a measurement: the exit status
# is 0 unless the build, strace or the arguments fail.
set -uo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.." || exit 1

Iniedit=
Seconds=5
Readers=16
while (($#)); do
  case $1 in
    --iniedit) Iniedit=$(realpath "${2:?--iniedit needs a binary}") || exit 2 ;;
    --seconds) Seconds=${2:?--seconds needs a number} ;;
    --readers) Readers=${2:?--readers needs a number} ;;
    *) echo "usage: $0 [--iniedit BINARY] [--seconds N] [--readers N]" >&2; exit 2 ;;
  esac
  shift 2
done
[[ $Seconds =~ ^[1-9][0-9]*$ && $Readers =~ ^[0-9]+$ ]] ||
  { echo "--seconds and --readers take whole numbers" >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }

cmake --preset release >/dev/null && cmake --build --preset release --target iniedit ini_generate >/dev/null ||
  { echo "the release build failed" >&2; exit 1; }
Build=$PWD/build/release
[[ -n $Iniedit ]] || Iniedit=$Build/iniedit

Work=$(mktemp -d "${TMPDIR:-/tmp}/readers_bench.XXXXXX") || exit 1
ReaderPids=()
stop_readers() {
  ((${#ReaderPids[@]})) && kill "${ReaderPids[@]}" 2>/dev/null && wait "${ReaderPids[@]}" 2>/dev/null
  ReaderPids=()
}
trap 'stop_readers; rm -rf "$Work"' EXIT
File=$Work/bench.ini
read -r Section Key < <("$Build/bench/ini_generate" 1048576 1 "$File") ||
  { echo "cannot generate the file" >&2; exit 1; }

# The current time in microseconds.
now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }

# Runs edits for Seconds seconds; prints for each its wall time and its wait for
# the lock in microseconds, and "failed" after an edit that did not succeed.
run_edits() {
  local end=$(($(now_us) + Seconds * 1000000)) i=0 start status wall
  while (($(now_us) < end)); do
    start=$(now_us)
    strace -f -qq --seccomp-bpf -ttt -e trace=flock -o "$Work/trace" \
      "$Iniedit" "$File" "$Section" "$Key" "value$((i++ % 2))" >/dev/null 2>&1
    status=$?
    wall=$(($(now_us) - start))
    # The first exclusive request, and the first one granted (each line starts
    # with the process and the time).
    awk -v wall="$wall" -v status="$status" '/LOCK_EX/ {
        if (first == "") first = $2
        if ($NF == "0" && granted == "") granted = $2 }
      END { printf "%d %d%s\n", wall, (granted == "" ? 0 : (granted - first) * 1e6),
              (status ? " failed" : "") }' "$Work/trace"
  done
}

# The median and the largest (ms) of the numbers in column of the lines on input.
median_and_most() { awk -v c="$1" '{ print $c }' | sort -n |
  awk '{ v[NR] = $1 } END { printf "%.1f %.1f\n", v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'; }

# count, failed, median and slowest wall time and wait (ms) of what run_edits printed.
summarise() {
  local lines
  lines=$(cat)
  printf '%d %d %s %s\n' "$(wc -l <<<"$lines")" "$(grep -c failed <<<"$lines")" \
    "$(median_and_most 1 <<<"$lines")" "$(median_and_most 2 <<<"$lines")"
}

read -r _ _ alone _ < <(Seconds=2 run_edits | summarise)

for ((r = 0; r < Readers; ++r)); do
  while :; do "$Iniedit" --get "$File" "$Section" "$Key" >/dev/null 2>&1; done &
  ReaderPids+=($!)
done
read -r edits failed wall slowest wait longest < <(run_edits | summarise)
stop_readers

printf 'iniedit %s, 1 MB file, %d readers, %d s of edits\n' "$Iniedit" "$Readers" "$Seconds"
printf 'edits %d  failed %d\n' "$edits" "$failed"
printf 'wait for the lock: median %.1f ms  slowest %.1f ms\n' "$wait" "$longest"
printf 'wall time: median %.1f ms  slowest %.1f ms  (an edit without readers: median %.1f ms)\n' \
  "$wall" "$slowest" "$alone"

# One stopped reader.
ln "$File" "$Work/link.ini" || exit 1
strace -f -qq -o /dev/null -e trace=flock,pread64 -e inject=flock:delay_enter=2000000:when=1 \
  -e inject=pread64:delay_enter=60000000:when=2+ \
  "$Iniedit" --get "$File" "$Section" "$Key" >/dev/null 2>&1 &
ReaderPids+=($!)
sleep 0.2
read -r edits failed wall slowest wait longest < <(run_edits | summarise)
stop_readers
printf 'with one stopped reader: edits %d  failed %d\n' "$edits" "$failed"
printf 'wait for the lock: median %.1f ms  slowest %.1f ms\n' "$wait" "$longest"
printf 'wall time: median %.1f ms  slowest %.1f ms\n' "$wall" "$slowest"
