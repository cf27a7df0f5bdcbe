#!/usr/bin/env bash
# Times one edit as a whole process: set an existing key in the last section of a
# generated INI file of 1 KB, 1 MB, 10 MB and 100 MB, with iniedit and with what it
# is measured against: the floor program (read the file whole, write the same bytes
# back), `cp FILE COPY`, `crudini --set` and `git config --file`. Every run works on
# a fresh copy of the file, made outside the timed part. Prints a table of median
# wall time, the ratios to cp and to the floor, CPU time, peak memory (also as a
# multiple of the file's size, from 1 MB up), then iniedit's time per byte at 1 MB
# against 100 MB.
#
# Usage: bench/whole_process_bench.sh [SIZE...]   (SIZE: 1KB 1MB 10MB 100MB; all by default)
#
# It builds what it runs in release mode first. Generated files go to a temporary
# directory ($TMPDIR, else /tmp) that is removed at the end. A peer that is not
# installed, fails, or takes over a minute is skipped with a note; run as root, the
# script installs crudini when it is missing. It reports and never fails because
# of a measurement: the exit status is 0 unless the build fails.
set -uo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.." || exit 1

declare -A SizeBytes=([1KB]=1024 [1MB]=1048576 [10MB]=10485760 [100MB]=104857600)
# Repetitions per size, fewer for the large files; odd, so that the median is one run.
declare -A SizeRuns=([1KB]=41 [1MB]=21 [10MB]=9 [100MB]=3)
Sizes=("$@")
((${#Sizes[@]})) || Sizes=(1KB 1MB 10MB 100MB)
for size in "${Sizes[@]}"; do
  [[ -n ${SizeBytes[$size]:-} ]] || { echo "unknown size $size (use 1KB 1MB 10MB 100MB)" >&2; exit 2; }
done
Tools=(iniedit floor cp crudini git)
Seed=7
NewValue=set-by-benchmark
# A single run longer than this is killed and its tool skipped from there on.
LimitSeconds=60
# Fewer repetitions (but at least one) when one run is so slow that the set would
# take longer than this.
CellBudgetSeconds=15

# 1. Build, and find or install the peers.
echo "Building in release mode..." >&2
cmake --preset release >/dev/null &&
  cmake --build --preset release -j2 --target iniedit ini_generate floor timed_run >/dev/null ||
  { echo "the build failed" >&2; exit 1; }
Build=$PWD/build/release

if ! command -v crudini >/dev/null && ((EUID == 0)) && command -v apt-get >/dev/null; then
  echo "Installing crudini (Debian package crudini)..." >&2
  { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q crudini; } >/dev/null 2>&1 ||
    echo "could not install crudini" >&2
fi
declare -A Note=()
command -v crudini >/dev/null || Note[crudini]="not installed (Debian: apt-get install crudini)"
command -v git >/dev/null || Note[git]="not installed (Debian: apt-get install git)"

LoadBefore=$(cut -d' ' -f1-3 /proc/loadavg)
Work=$(mktemp -d "${TMPDIR:-/tmp}/iniedit-bench.XXXXXX") || exit 1
trap 'rm -rf "$Work"' EXIT

# 2. Helpers.

# Sets Command to the command line of tool $1 editing $Work/edit.ini.
set_command() {
  case $1 in
    iniedit) Command=("$Build/iniedit" "$Work/edit.ini" "$Section" "$Key" "$NewValue") ;;
    floor) Command=("$Build/bench/floor" "$Work/edit.ini") ;;
    cp) Command=(cp "$Work/edit.ini" "$Work/copy.ini") ;;
    crudini) Command=(crudini --set "$Work/edit.ini" "$Section" "$Key" "$NewValue") ;;
    git) Command=(git config --file "$Work/edit.ini" "$Section.$Key" "$NewValue") ;;
  esac
}

# Runs Command once on a fresh copy of the file; prints timed_run's line
# "WALL_NS PEAK_KB USER_US SYSTEM_US STATUS".
run_once() {
  cp "$Source" "$Work/edit.ini" && rm -f "$Work/copy.ini" &&
    "$Build/bench/timed_run" "$LimitSeconds" "${Command[@]}"
}

# True when the edited copy holds the new value for the key: every tool but cp and
# the floor must really have made the edit for its time to count.
edit_made() {
  [[ $1 == cp || $1 == floor ]] ||
    grep -Eq "^[[:space:]]*$Key[[:space:]]*=[[:space:]]*$NewValue[[:space:]]*\$" "$Work/edit.ini"
}

# The median of the numbers on standard input.
median() {
  sort -n | awk '{ v[NR] = $1 } END { printf "%.0f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# 3. Measure. Results[size,tool] holds "RUNS WALL_NS PEAK_KB USER_US SYSTEM_US",
# each the median of its column over the timed runs.
declare -A Results=()
declare -A SkipFrom=()  # tool -> why larger sizes are skipped
declare -A Measured=()  # tool -> "BYTES WALL_NS" of each size measured, in order
declare -A Before=()    # tool -> the last two of those pairs
for size in "${Sizes[@]}"; do
  bytes=${SizeBytes[$size]}
  Source=$Work/source-$size.ini
  read -r Section Key < <("$Build/bench/ini_generate" "$bytes" "$Seed" "$Source") ||
    { echo "cannot generate the $size file" >&2; exit 1; }
  for tool in "${Tools[@]}"; do
    [[ -n ${Note[$tool]:-} ]] && continue
    if [[ -n ${SkipFrom[$tool]:-} ]]; then
      Results[$size,$tool]="skip ${SkipFrom[$tool]}"
      continue
    fi
    # A tool whose time, drawn on from the two smaller sizes as start-up plus a cost
    # per byte, would pass the limit is not started: it would only be killed.
    if [[ -n ${Before[$tool]:-} ]]; then
      estimate=$(awk -v b="$bytes" -v points="${Before[$tool]}" 'BEGIN {
        split(points, p, " "); per_byte = (p[4] - p[2]) / (p[3] - p[1])
        printf "%d", (p[4] + per_byte * (b - p[3])) / 1e9 }')
      if ((estimate > LimitSeconds)); then
        SkipFrom[$tool]="over a minute (about $estimate s, drawn on from the smaller sizes)"
        Results[$size,$tool]="skip ${SkipFrom[$tool]}"
        continue
      fi
    fi
    echo "Timing $tool at $size..." >&2
    set_command "$tool"
    # The first run shows whether the tool copes with the file at all. It warms the
    # caches and is not counted, unless it took seconds: then there was little to
    # warm, and it saves a long run.
    first=$(run_once)
    read -r wall _ _ _ status <<<"$first"
    if [[ ${status:-} == timeout ]]; then
      SkipFrom[$tool]="took over a minute at $size"
      Results[$size,$tool]="skip ${SkipFrom[$tool]}"
      continue
    fi
    if [[ ${status:-} != 0 ]] || ! edit_made "$tool"; then
      Results[$size,$tool]="skip failed (status ${status:-none}) or did not set the key"
      continue
    fi
    runs=${SizeRuns[$size]}
    affordable=$((CellBudgetSeconds * 1000000000 / (wall + 1)))
    ((affordable < runs)) && runs=$((affordable | 1))
    : >"$Work/samples"
    done_runs=0
    if ((wall >= 1000000000)); then
      echo "$first" >"$Work/samples"
      done_runs=1
    fi
    for ((i = done_runs; i < runs; i++)); do run_once >>"$Work/samples"; done
    if awk -v runs="$runs" '$5 != 0 { bad = 1 } END { exit !(bad || NR != runs) }' "$Work/samples"; then
      Results[$size,$tool]="skip a timed run failed"
      continue
    fi
    Results[$size,$tool]="$runs"
    for column in 1 2 3 4; do
      Results[$size,$tool]+=" $(cut -d' ' -f"$column" "$Work/samples" | median)"
    done
    Measured[$tool]+=" $bytes $(cut -d' ' -f2 <<<"${Results[$size,$tool]}")"
    [[ ${Measured[$tool]} =~ ([0-9]+\ [0-9]+\ [0-9]+\ [0-9]+)$ ]] && Before[$tool]=${BASH_REMATCH[1]}
  done
done

# 4. Report.
file_system=$(stat -f -c %T "$Work")
echo
echo "One edit (set an existing key in the last section), median of the timed runs"
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores," \
  "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); Linux $(uname -r);" \
  "files on $file_system; load average $LoadBefore before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "iniedit $(git describe --always --dirty 2>/dev/null || echo '(no git)');" \
  "$(cp --version | head -1); $(command -v crudini >/dev/null && crudini --version 2>&1 | head -1);" \
  "$(command -v git >/dev/null && git --version)"
echo
printf '%-6s %-8s %5s %12s %8s %8s %10s %10s %9s %7s\n' \
  size tool runs "median ms" "x cp" "x floor" "user ms" "system ms" "peak MB" "x size"
for size in "${Sizes[@]}"; do
  for tool in "${Tools[@]}"; do
    if [[ -n ${Note[$tool]:-} ]]; then
      printf '%-6s %-8s  skipped: %s\n' "$size" "$tool" "${Note[$tool]}"
      continue
    fi
    read -r runs wall peak user system <<<"${Results[$size,$tool]}"
    if [[ $runs == skip ]]; then
      printf '%-6s %-8s  skipped: %s\n' "$size" "$tool" "${Results[$size,$tool]#skip }"
      continue
    fi
    cp_wall=$(cut -d' ' -f2 <<<"${Results[$size,cp]:-}")
    floor_wall=$(cut -d' ' -f2 <<<"${Results[$size,floor]:-}")
    awk -v size="$size" -v tool="$tool" -v runs="$runs" -v wall="$wall" -v peak="$peak" \
      -v user="$user" -v sys="$system" -v cp="$cp_wall" -v floor="$floor_wall" \
      -v bytes="${SizeBytes[$size]}" 'BEGIN {
        printf "%-6s %-8s %5d %12.3f %8s %8s %10.1f %10.1f %9.1f %7s\n", size, tool, runs,
          wall / 1e6, cp ~ /^[0-9.]+$/ ? sprintf("%.2f", wall / cp) : "-",
          floor ~ /^[0-9.]+$/ ? sprintf("%.2f", wall / floor) : "-", user / 1e3, sys / 1e3,
          peak / 1024, (bytes >= 1048576) ? sprintf("%.2f", peak * 1024 / bytes) : "-" }'
  done
done

small=${Results[1MB,iniedit]:-}
large=${Results[100MB,iniedit]:-}
if [[ $small =~ ^[0-9]+\ ([0-9]+) ]] && small_wall=${BASH_REMATCH[1]} &&
  [[ $large =~ ^[0-9]+\ ([0-9]+) ]]; then
  awk -v s="$small_wall" -v l="${BASH_REMATCH[1]}" -v sb="${SizeBytes[1MB]}" \
    -v lb="${SizeBytes[100MB]}" 'BEGIN {
      printf "\niniedit per byte: %.2f ns at 1 MB, %.2f ns at 100 MB (%.2f times)\n",
        s / sb, l / lb, (l / lb) / (s / sb) }'
fi
exit 0
