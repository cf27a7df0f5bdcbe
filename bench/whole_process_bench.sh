#!/usr/bin/env bash
# Times one edit as a whole process: set an existing key in the last section of a
# generated INI file of 1 KB, 1 MB, 10 MB and 100 MB. iniedit is timed on each of
# its save paths and measured against the floor program of that path, which does
# the same file work without parsing anything:
#   iniedit                 a plain file, replaced by the save (write a new file,
#                           flush it, rename it over, flush the directory)
#                                                            floor: floor-replace
#   iniedit-link            the same file with a second hard link, which the save
#                           rewrites in place                floor: floor (in place)
#   iniedit-same            the key set to the value it has: nothing is written
#                                                            floor: floor (in place)
#   iniedit-keep            with --keep-layout: only the changed line is written
#                           anew, by replacing the file      floor: floor-replace
#   iniedit-keep-link       the same, saved in place         floor: floor (in place)
#   iniedit-same-normal     a same-value edit of a file in the normal form
#                                                            floor: floor (in place)
# each on the generated file (comments, "key = value": not in the normal form) and,
# as the "-normal" cases, on the same file already in the normal form that iniedit
# writes. Peers: cp, crudini --set, git config --file.
#
# Runs go round-robin: each round runs every case once, each on a fresh copy of its
# input made outside the timed part, so that a slow spell of the machine hits all
# cases alike. Prints min / median / max wall time, the ratios of the median to cp
# and to the matching floor, CPU time, and peak memory (also as a multiple of the
# file's size, from 1 MB up); then one edit of hostile inputs of about 10 MB, in
# both layouts: its CPU time and peak memory, against the targets. Writes the same figures as CSV and a chart of median wall time
# against size (SVG, log-log, one line per case) into the output directory.
#
# Last, the shapes of work whose cost must follow the work and not the file: each
# a case timed against the one it must cost no more than (CPU time and peak
# memory, medians), with its target:
#   many-sections     a file of 1.25 million sections: a merge of one entry, and of
#                     two, into the first section against setting one key there; a
#                     query of an empty section against one of a key
#   huge-section      a section of a million keys: merges of one and of two new
#                     keys against setting one; a merge of 40,000 new keys
#   merge-40000       40,000 new keys merged into a file of one section
#   merge-python      with --dialect=python, whose keys ignore case: 20,000 keys
#                     set, in another case, in a section of as many
#   merge-value-256MB a fragment of one 256 MB value merged into a small file: its
#                     peak memory against twice the fragment plus a set's own
#   preview-100MB     -n of an edit of the 100 MB file against the edit saved
#   dialect-100MB     with --dialect=D, for each dialect but ini, the set of an
#                     existing key in the last section of a 100 MB file that every
#                     reader reads, against the same set with -k (a dialect edit
#                     keeps the layout, as -k does); round-robin over the cases,
#                     with the median wall time's ratio too. Two files: sections
#                     of ten "keyN = value ..." lines of about 50 bytes, and of ten
#                     "kN=v" lines, where what a reader does per line counts most
#   crowded-dir       an edit of a file among 100,000 others against one alone
#
# Usage: bench/whole_process_bench.sh [--out DIR] [--iniedit BINARY] [--shapes] [SIZE...]
#   SIZE: 1KB 1MB 10MB 100MB (all by default); DIR: build/bench (default);
#   BINARY: the iniedit to time instead of this tree's release build, such as the
#   build of an earlier commit, to compare before and after a change; --shapes:
#   measure only the shapes.
#
# It builds what it runs in release mode first. Generated files go to a temporary
# directory ($TMPDIR, else /tmp) that is removed at the end. A peer that is not
# installed, fails, or takes over a minute is skipped with a note; run as root, the
# script installs crudini when it is missing. It reports and never fails because
# of a measurement: the exit status is 0 unless the build or the arguments fail.
set -uo pipefail
export LC_ALL=C
# The locale the timed programs run under: a UTF-8 one, as on most systems, so that
# a program that loads locale data pays for it. The script's own tools keep "C".
RunLocale=(env -u LC_ALL LANG=C.UTF-8)
cd "$(dirname "$0")/.." || exit 1

Out=build/bench
Iniedit=
ShapesOnly=no
while [[ ${1:-} == --out || ${1:-} == --iniedit || ${1:-} == --shapes ]]; do
  case $1 in
    --out) Out=${2:?--out needs a directory}; shift ;;
    --iniedit) Iniedit=$(realpath "${2:?--iniedit needs a binary}") || exit 2; shift ;;
    --shapes) ShapesOnly=yes ;;
  esac
  shift
done
declare -A SizeBytes=([1KB]=1024 [1MB]=1048576 [10MB]=10485760 [100MB]=104857600)
# Rounds per size, fewer for the large files; odd, so that the median is one run.
declare -A SizeRounds=([1KB]=41 [1MB]=21 [10MB]=9 [100MB]=5)
Sizes=("$@")
((${#Sizes[@]})) || Sizes=(1KB 1MB 10MB 100MB)
for size in "${Sizes[@]}"; do
  [[ -n ${SizeBytes[$size]:-} ]] || { echo "unknown size $size (use 1KB 1MB 10MB 100MB)" >&2; exit 2; }
done

# The cases: name, then the program, the input (generated or normal), whether the
# file gets a second hard link, and the case whose time is its floor.
Cases=(iniedit iniedit-link iniedit-same iniedit-keep iniedit-keep-link iniedit-normal
  iniedit-link-normal iniedit-same-normal floor floor-normal floor-replace floor-replace-normal cp crudini git)
declare -A Program=() Input=() Linked=() Floor=()
case_is() { Program[$1]=$2; Input[$1]=$3; Linked[$1]=$4; Floor[$1]=${5:-}; }
case_is iniedit iniedit generated no floor-replace
case_is iniedit-link iniedit generated yes floor
case_is iniedit-same iniedit-same generated no floor
case_is iniedit-keep iniedit-keep generated no floor-replace
case_is iniedit-keep-link iniedit-keep generated yes floor
case_is iniedit-normal iniedit normal no floor-replace-normal
case_is iniedit-link-normal iniedit normal yes floor-normal
case_is iniedit-same-normal iniedit-same normal no floor-normal
case_is floor floor generated no
case_is floor-normal floor normal no
case_is floor-replace floor_replace generated no
case_is floor-replace-normal floor_replace normal no
case_is cp cp generated no
case_is crudini crudini generated no
case_is git git generated no

Seed=7
NewValue=set-by-benchmark
# The value the normal-form input holds for the key, which the "same" cases set.
OldValue=set-before-benchmark
# A single run longer than this is killed and its case skipped from there on.
LimitSeconds=60
# A case runs in fewer rounds (but at least one) when one run is so slow that its
# rounds would take longer than this.
CellBudgetSeconds=15

# 1. Build, and find or install the peers.
echo "Building in release mode..." >&2
cmake --preset release >/dev/null &&
  cmake --build --preset release -j2 --target iniedit ini_generate floor floor_replace timed_run \
    >/dev/null || { echo "the build failed" >&2; exit 1; }
Build=$PWD/build/release
[[ -n $Iniedit ]] || Iniedit=$Build/iniedit
mkdir -p "$Out" || exit 1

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

# Sets Command to the command line of case $1 editing $Work/edit.ini.
set_command() {
  local file=$Work/edit.ini
  case ${Program[$1]} in
    iniedit) Command=("$Iniedit" "$file" "$Section" "$Key" "$NewValue") ;;
    iniedit-same) Command=("$Iniedit" "$file" "$Section" "$Key" "$OldValue") ;;
    iniedit-keep) Command=("$Iniedit" -k "$file" "$Section" "$Key" "$NewValue") ;;
    floor) Command=("$Build/bench/floor" "$file") ;;
    floor_replace) Command=("$Build/bench/floor_replace" "$file") ;;
    cp) Command=(cp "$file" "$Work/copy.ini") ;;
    crudini) Command=(crudini --set "$file" "$Section" "$Key" "$NewValue") ;;
    git) Command=(git config --file "$file" "$Section.$Key" "$NewValue") ;;
  esac
}

# Runs case $1 once on a fresh copy of its input; prints timed_run's line
# "WALL_NS PEAK_KB USER_US SYSTEM_US STATUS".
run_once() {
  rm -f "$Work/edit.ini" "$Work/link.ini" "$Work/copy.ini" "$Work/edit.ini.new"
  cp "$Work/${Input[$1]}.ini" "$Work/edit.ini" || return
  if [[ ${Linked[$1]} == yes ]]; then ln "$Work/edit.ini" "$Work/link.ini" || return; fi
  set_command "$1"
  "${RunLocale[@]}" "$Build/bench/timed_run" "$LimitSeconds" "${Command[@]}"
}

# True when the edited copy holds what case $1 must leave: the new value for every
# edit, the old one for the "same" cases. cp and the floors change nothing.
edit_made() {
  local value=$NewValue
  case ${Program[$1]} in
    cp | floor | floor_replace) return 0 ;;
    iniedit-same) value=$OldValue ;;
  esac
  grep -Eq "^[[:space:]]*$Key[[:space:]]*=[[:space:]]*$value[[:space:]]*\$" "$Work/edit.ini"
}

# "MIN MEDIAN MAX" of the numbers on standard input.
spread() {
  sort -n | awk '{ v[NR] = $1 } END {
    printf "%.0f %.0f %.0f\n", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
}

# The shapes (see the top): prints one line per case, with its ratio to the case
# it is held against, and the target.
ShapeRounds=5
# "CPU_US PEAK_KB" of the median run of the command, which runs ShapeRounds times
# on a fresh copy of $1 at $ShapeFile, with standard input from $2 (/dev/null for
# none); the rest is the command, where @ stands for that copy.
shape_run() {
  local input=$1 stdin=$2 arg
  shift 2
  local command=()
  for arg in "$@"; do command+=("${arg/#@/$ShapeFile}"); done
  : >"$Work/shape-samples"
  for ((round = 0; round < ShapeRounds; round++)); do
    cp "$input" "$ShapeFile"
    "${RunLocale[@]}" "$Build/bench/timed_run" "$LimitSeconds" "${command[@]}" <"$stdin" >>"$Work/shape-samples"
  done
  echo "$(awk '{ print $3 + $4 }' "$Work/shape-samples" | spread | cut -d' ' -f2)" \
    "$(cut -d' ' -f2 "$Work/shape-samples" | spread | cut -d' ' -f2)"
}

# Prints a shape's line: name, case, its "CPU_US PEAK_KB", the case held against
# and its figures, and the largest ratio allowed (CPU and memory alike); and,
# where given, the ratio of the median wall times after the target.
shape_line() {
  read -r cpu peak <<<"$3"
  read -r baseCpu basePeak <<<"$5"
  awk -v shape="$1" -v case="$2" -v cpu="$cpu" -v peak="$peak" -v base="$4" -v bcpu="$baseCpu" \
    -v bpeak="$basePeak" -v limit="$6" -v wall="${7:-}" 'BEGIN {
      printf "%-14s %-22s %9.1f %8.1f  %-18s %9.1f %8.1f  %5.2f %5.2f  <= %s%s\n", shape, case, cpu / 1e3,
        peak / 1024, base, bcpu / 1e3, bpeak / 1024, cpu / bcpu, peak / bpeak, limit,
        wall == "" ? "" : sprintf("  (x wall %.2f)", wall) }'
}

# "CPU_US PEAK_KB WALL_NS", the medians of the timed_run lines $1; none when a run
# failed.
median_figures() {
  awk 'NF && $5 != 0 { bad = 1 } END { exit !bad }' <<<"$1" && return
  echo "$(awk 'NF { print $3 + $4 }' <<<"$1" | spread | cut -d' ' -f2)" \
    "$(awk 'NF { print $2 }' <<<"$1" | spread | cut -d' ' -f2)" \
    "$(awk 'NF { print $1 }' <<<"$1" | spread | cut -d' ' -f2)"
}

# The dialect-100MB shape on one file, $1, whose last section $2 holds the key $3:
# each dialect's set of it against the -k set, round-robin over the cases,
# ShapeRounds rounds; $4 names the file in the shape's lines.
DialectCases=(keep python glib systemd php mysql git)
dialect_shape() {
  local input=$1 section=$2 key=$3 label=$4 round case option
  local -A samples=()
  for ((round = 0; round < ShapeRounds; round++)); do
    for case in "${DialectCases[@]}"; do
      option=--dialect=$case
      [[ $case == keep ]] && option=-k
      cp "$input" "$ShapeFile"
      samples[$case]+="$("${RunLocale[@]}" "$Build/bench/timed_run" "$LimitSeconds" "$Iniedit" "$option" \
        "$ShapeFile" "$section" "$key" set-by-benchmark)"$'\n'
    done
  done
  local keep dialect
  keep=$(median_figures "${samples[keep]}")
  for case in "${DialectCases[@]:1}"; do
    dialect=$(median_figures "${samples[$case]}")
    if [[ -z $dialect || -z $keep ]]; then
      printf '%-14s %-22s  skipped: a run failed\n' dialect-100MB "$case, $label"
      continue
    fi
    shape_line dialect-100MB "$case, $label" "$dialect" -k "$keep" 1.5 \
      "$(awk -v d="${dialect##* }" -v k="${keep##* }" 'BEGIN { print d / k }')"
  done
}

measure_shapes() {
  local shape=$Work/shape
  mkdir -p "$shape" || return
  ShapeFile=$shape/edit.ini
  echo "Measuring the shapes..." >&2
  echo
  echo "Shapes of work (medians of $ShapeRounds runs): CPU ms and peak MB of a case and of the case it is held against"
  printf '%-14s %-22s %9s %8s  %-18s %9s %8s  %5s %5s  %s\n' shape case "cpu ms" "peak MB" "against" \
    "cpu ms" "peak MB" "x cpu" "x mem" target

  awk 'BEGIN { for (i = 0; i < 1250000; i++) print "[s" i "]\nk=v" }' >"$shape/sections.ini"
  printf '[e]\n' | cat - "$shape/sections.ini" >"$shape/many.ini"
  printf '[e]\nnew=v\n' >"$shape/one.frag"
  printf '[e]\nnew=v\nnew2=v\n' >"$shape/two.frag"
  local set get
  set=$(shape_run "$shape/many.ini" /dev/null "$Iniedit" @ e new v)
  shape_line many-sections merge-1 "$(shape_run "$shape/many.ini" "$shape/one.frag" "$Iniedit" --merge @)" \
    set "$set" 1.2
  shape_line many-sections merge-2 "$(shape_run "$shape/many.ini" "$shape/two.frag" "$Iniedit" --merge @)" \
    set "$set" 1.2
  printf '[e]\nk=v\n' | cat - "$shape/sections.ini" >"$shape/many-key.ini"
  get=$(shape_run "$shape/many-key.ini" /dev/null "$Iniedit" --get @ e k)
  shape_line many-sections get-empty-section "$(shape_run "$shape/many.ini" /dev/null "$Iniedit" --get @ e)" \
    get-key "$get" 1.2

  awk 'BEGIN { print "[a]\nk=v\n\n[s]"; for (i = 0; i < 1000000; i++) print "k" i "=v" }' >"$shape/huge.ini"
  printf '[s]\nnew=v\n' >"$shape/one.frag"
  printf '[s]\nnew=v\nnew2=v\n' >"$shape/two.frag"
  awk 'BEGIN { print "[s]"; for (i = 0; i < 40000; i++) print "new" i "=v" }' >"$shape/many.frag"
  set=$(shape_run "$shape/huge.ini" /dev/null "$Iniedit" @ s new v)
  shape_line huge-section merge-1 "$(shape_run "$shape/huge.ini" "$shape/one.frag" "$Iniedit" --merge @)" \
    set "$set" 1.2
  shape_line huge-section merge-2 "$(shape_run "$shape/huge.ini" "$shape/two.frag" "$Iniedit" --merge @)" \
    set "$set" 1.2
  shape_line huge-section merge-40000 "$(shape_run "$shape/huge.ini" "$shape/many.frag" "$Iniedit" --merge @)" \
    set "$set" "(no target)"

  printf '[s]\nk=v\n' >"$shape/small.ini"
  local merged
  merged=$(shape_run "$shape/small.ini" "$shape/many.frag" "$Iniedit" --merge @)
  awk -v cpu="${merged% *}" 'BEGIN { printf "%-14s %-22s %9.1f ms of CPU  (target: under 200)\n",
    "merge-40000", "into one section", cpu / 1e3 }'

  awk 'BEGIN { print "[s]"; for (i = 0; i < 20000; i++) print "k" i " = v" }' >"$shape/python.ini"
  awk 'BEGIN { print "[s]"; for (i = 0; i < 20000; i++) print "K" i " = w" }' >"$shape/python.frag"
  merged=$(shape_run "$shape/python.ini" "$shape/python.frag" "$Iniedit" --dialect=python --merge @)
  awk -v cpu="${merged% *}" 'BEGIN { printf "%-14s %-22s %9.1f ms of CPU  (target: under 200)\n",
    "merge-python", "20,000 keys, any case", cpu / 1e3 }'

  # The fragment is read whole and its value is held once more by the document:
  # twice the fragment, and what a plain set of the small file takes besides.
  { printf '[s]\nk='; head -c 268435456 /dev/zero | tr '\0' x; printf '\n'; } >"$shape/value.frag"
  local value small
  small=$(shape_run "$shape/small.ini" /dev/null "$Iniedit" @ s k w)
  value=$(shape_run "$shape/small.ini" "$shape/value.frag" "$Iniedit" --merge @)
  awk -v peak="${value#* }" -v own="${small#* }" -v frag="$(stat -c %s "$shape/value.frag")" 'BEGIN {
    printf "%-14s %-22s %9.1f MB of peak memory  (target: under %.1f, twice the fragment and a set'"'"'s %.1f)\n",
      "merge-value", "256 MB into a small file", peak / 1024, (2 * frag / 1024 + own) / 1024, own / 1024 }'
  rm -f "$shape/value.frag"

  local section key
  read -r section key < <("$Build/bench/ini_generate" 104857600 "$Seed" "$shape/large.ini")
  shape_line preview-100MB -n "$(shape_run "$shape/large.ini" /dev/null "$Iniedit" -n @ "$section" "$key" v)" \
    saved "$(shape_run "$shape/large.ini" /dev/null "$Iniedit" @ "$section" "$key" v)" 1.2
  rm -f "$shape/large.ini"

  # Files that every dialect's reader reads: no line before the first header, no
  # repeated key, no reserved word or byte in a value.
  local last
  last=$(awk -v n=104857600 -v out="$shape/dialect.ini" 'BEGIN {
    for (s = 0; size < n; s++) {
      print "[s" s "]" >out; size += length(s) + 4
      for (k = 0; k < 10; k++) {
        line = "key" k " = value " (s * 10 + k) " of a line that runs on for a while"
        print line >out; size += length(line) + 1
      }
      print "" >out; size++
    }
    print "s" s - 1 }')
  dialect_shape "$shape/dialect.ini" "$last" key5 "long lines"
  last=$(awk -v n=104857600 -v out="$shape/dialect.ini" 'BEGIN {
    for (s = 0; size < n; s++) {
      print "[s" s "]" >out; size += length(s) + 4
      for (k = 0; k < 10; k++) { print "k" k "=v" >out; size += 5 }
    }
    print "s" s - 1 }')
  dialect_shape "$shape/dialect.ini" "$last" k5 "short lines"
  rm -f "$shape/dialect.ini"

  mkdir -p "$shape/alone" "$shape/crowded" && (cd "$shape/crowded" && seq 100000 | xargs touch)
  local alone
  ShapeFile=$shape/alone/edit.ini
  alone=$(shape_run "$shape/small.ini" /dev/null "$Iniedit" @ s k w)
  ShapeFile=$shape/crowded/edit.ini
  shape_line crowded-dir edit "$(shape_run "$shape/small.ini" /dev/null "$Iniedit" @ s k w)" \
    alone "$alone" 1.2
  rm -rf "$shape"
}

if [[ $ShapesOnly == yes ]]; then
  measure_shapes
  exit 0
fi

# 3. Measure. Result[size,case] holds "RUNS MIN MEDIAN MAX PEAK_KB USER_US SYSTEM_US"
# (times in ns, the last three medians), or "skip WHY".
declare -A Result=()
declare -A SkipFrom=()  # case -> why larger sizes are skipped
declare -A Points=()    # case -> "BYTES WALL_NS" of each size measured, in order
for size in "${Sizes[@]}"; do
  bytes=${SizeBytes[$size]}
  read -r Section Key < <("$Build/bench/ini_generate" "$bytes" "$Seed" "$Work/generated.ini") ||
    { echo "cannot generate the $size file" >&2; exit 1; }
  cp "$Work/generated.ini" "$Work/normal.ini" &&
    "$Iniedit" "$Work/normal.ini" "$Section" "$Key" "$OldValue" ||
    { echo "cannot make the normal form of the $size file" >&2; exit 1; }

  # The first run of each case shows whether it copes with the file at all and how
  # many rounds it can afford; it warms the caches and is not counted.
  declare -A Rounds=()
  rounds=${SizeRounds[$size]}
  for case in "${Cases[@]}"; do
    [[ -n ${Note[${Program[$case]}]:-} ]] && continue
    if [[ -n ${SkipFrom[$case]:-} ]]; then
      Result[$size,$case]="skip ${SkipFrom[$case]}"
      continue
    fi
    # A case whose time, drawn on from the two smaller sizes as start-up plus a cost
    # per byte, would pass the limit is not started: it would only be killed.
    if [[ ${Points[$case]:-} =~ ([0-9]+\ [0-9]+\ [0-9]+\ [0-9]+)$ ]]; then
      estimate=$(awk -v b="$bytes" -v points="${BASH_REMATCH[1]}" 'BEGIN {
        split(points, p, " "); per_byte = (p[4] - p[2]) / (p[3] - p[1])
        printf "%d", (p[4] + per_byte * (b - p[3])) / 1e9 }')
      if ((estimate > LimitSeconds)); then
        SkipFrom[$case]="over a minute (about $estimate s, drawn on from the smaller sizes)"
        Result[$size,$case]="skip ${SkipFrom[$case]}"
        continue
      fi
    fi
    echo "Trying $case at $size..." >&2
    read -r wall _ _ _ status < <(run_once "$case")
    if [[ ${status:-} == timeout ]]; then
      SkipFrom[$case]="took over a minute at $size"
      Result[$size,$case]="skip ${SkipFrom[$case]}"
      continue
    fi
    if [[ ${status:-} != 0 ]] || ! edit_made "$case"; then
      Result[$size,$case]="skip failed (status ${status:-none}) or left the wrong value"
      continue
    fi
    affordable=$((CellBudgetSeconds * 1000000000 / (wall + 1)))
    Rounds[$case]=$((affordable < rounds ? (affordable | 1) : rounds))
    : >"$Work/samples-$case"
  done

  echo "Timing $size: $rounds rounds..." >&2
  for ((round = 0; round < rounds; round++)); do
    for case in "${Cases[@]}"; do
      ((round < ${Rounds[$case]:-0})) && run_once "$case" >>"$Work/samples-$case"
    done
  done

  for case in "${Cases[@]}"; do
    [[ -n ${Rounds[$case]:-} ]] || continue
    samples=$Work/samples-$case
    if ! awk -v runs="${Rounds[$case]}" '$5 != 0 { bad = 1 } END { exit (bad || NR != runs) }' "$samples"; then
      Result[$size,$case]="skip a timed run failed"
      continue
    fi
    Result[$size,$case]="${Rounds[$case]} $(cut -d' ' -f1 "$samples" | spread)"
    for column in 2 3 4; do
      Result[$size,$case]+=" $(cut -d' ' -f"$column" "$samples" | spread | cut -d' ' -f2)"
    done
    Points[$case]+=" $bytes $(cut -d' ' -f3 <<<"${Result[$size,$case]}")"
  done
  unset Rounds
done

# One edit of hostile inputs of about 10 MB, each run HostileRounds times in both
# layouts: lines that would each cost a record of their own, and a section so
# large that an edit in it could cost more than one elsewhere. Each row: input,
# the section edited (a new key is set in it).
hostile() {
  case $1 in
    empty-headers) awk -v n=$((10485760 / 3)) 'BEGIN { for (i = 0; i < n; i++) print "[]" }' ;;
    bare-lines) awk -v n=$((10485760 / 2)) 'BEGIN { print "[s]"; for (i = 0; i < n; i++) print "a" }' ;;
    small-sections) awk 'BEGIN { for (i = 0; n < 10485760; i++) { line = "[s" i "]\nk=v"; print line; n += length(line) + 1 } }' ;;
    large-section) awk 'BEGIN { print "[a]\nk=v\n\n[s]"; for (i = 0; i < 1000000; i++) print "k" i "=v" }' ;;
  esac
}
Hostile=("empty-headers x" "bare-lines s" "small-sections x" "large-section s" "large-section a")
HostileRounds=5
declare -A HostileResult=()  # "input section layout" -> "BYTES WALL_NS PEAK_KB CPU_US"
for row in "${Hostile[@]}"; do
  read -r input section <<<"$row"
  echo "Measuring $input, an edit in [$section]..." >&2
  hostile "$input" >"$Work/hostile.ini"
  bytes=$(stat -c %s "$Work/hostile.ini")
  for layout in normal keep; do
    option=(); [[ $layout == keep ]] && option=(-k)
    : >"$Work/hostile-samples"
    for ((round = 0; round < HostileRounds; round++)); do
      cp "$Work/hostile.ini" "$Work/edit.ini"
      "${RunLocale[@]}" "$Build/bench/timed_run" "$LimitSeconds" "$Iniedit" "${option[@]}" \
        "$Work/edit.ini" "$section" new-key v >>"$Work/hostile-samples"
    done
    if awk '$5 != 0 { bad = 1 } END { exit !bad }' "$Work/hostile-samples"; then
      HostileResult[$row $layout]="skip"
      continue
    fi
    HostileResult[$row $layout]="$bytes $(cut -d' ' -f1 "$Work/hostile-samples" | spread | cut -d' ' -f2)\
 $(cut -d' ' -f2 "$Work/hostile-samples" | spread | cut -d' ' -f2)\
 $(awk '{ print $3 + $4 }' "$Work/hostile-samples" | spread | cut -d' ' -f2)"
  done
done

# 4. Report: the table, the CSV and the chart.
file_system=$(stat -f -c %T "$Work")
Csv=$Out/whole_process.csv
Svg=$Out/whole_process.svg
Machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores,\
 $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); Linux $(uname -r); files on $file_system"
Version="iniedit $(git describe --always --dirty 2>/dev/null || echo '(no git)')"
[[ $Iniedit == "$Build/iniedit" ]] || Version="iniedit $Iniedit"
echo
echo "One edit (set an existing key in the last section), round-robin over the cases, under LANG=C.UTF-8"
echo "Machine: $Machine; load average $LoadBefore before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "$Version; $(cp --version | head -1); $(command -v crudini >/dev/null && crudini --version 2>&1 | head -1);" \
  "$(command -v git >/dev/null && git --version)"
echo
echo "size,bytes,case,runs,min_ms,median_ms,max_ms,x_cp,x_floor,floor,user_ms,system_ms,peak_mb,x_size" >"$Csv"
printf '%-6s %-20s %4s %10s %10s %10s %6s %7s %-21s %8s %8s %8s %6s\n' size case runs "min ms" \
  "median ms" "max ms" "x cp" "x floor" "floor" "user ms" "sys ms" "peak MB" "x size"
for size in "${Sizes[@]}"; do
  for case in "${Cases[@]}"; do
    result=${Result[$size,$case]:-skip ${Note[${Program[$case]}]:-not measured}}
    if [[ $result == skip* ]]; then
      printf '%-6s %-20s  skipped: %s\n' "$size" "$case" "${result#skip }"
      continue
    fi
    floor=${Floor[$case]}
    floor_wall=$(cut -s -d' ' -f3 <<<"${Result[$size,$floor]:-}")
    cp_wall=$(cut -s -d' ' -f3 <<<"${Result[$size,cp]:-}")
    awk -v size="$size" -v case="$case" -v result="$result" -v cp="$cp_wall" -v floor="$floor" \
      -v floor_wall="$floor_wall" -v bytes="${SizeBytes[$size]}" -v csv="$Csv" 'BEGIN {
        split(result, r, " ")
        x_cp = cp ~ /^[0-9]+$/ ? sprintf("%.2f", r[3] / cp) : "-"
        x_floor = floor_wall ~ /^[0-9]+$/ ? sprintf("%.2f", r[3] / floor_wall) : "-"
        x_size = bytes >= 1048576 ? sprintf("%.2f", r[5] * 1024 / bytes) : "-"
        printf "%-6s %-20s %4d %10.3f %10.3f %10.3f %6s %7s %-21s %8.1f %8.1f %8.1f %6s\n",
          size, case, r[1], r[2] / 1e6, r[3] / 1e6, r[4] / 1e6, x_cp, x_floor, floor == "" ? "-" : floor,
          r[6] / 1e3, r[7] / 1e3, r[5] / 1024, x_size
        printf "%s,%d,%s,%d,%.3f,%.3f,%.3f,%s,%s,%s,%.1f,%.1f,%.1f,%s\n", size, bytes, case, r[1],
          r[2] / 1e6, r[3] / 1e6, r[4] / 1e6, x_cp, x_floor, floor, r[6] / 1e3, r[7] / 1e3,
          r[5] / 1024, x_size >> csv }'
  done
done

echo
echo "One edit of hostile inputs (a new key set in the section named), medians of $HostileRounds runs"
printf '%-16s %-7s %-6s %10s %10s %9s %9s %7s %s\n' input section layout bytes "wall ms" "cpu ms" \
  "peak MB" "x size" target
for row in "${Hostile[@]}"; do
  read -r input section <<<"$row"
  for layout in normal keep; do
    result=${HostileResult[$row $layout]}
    if [[ $result == skip ]]; then
      printf '%-16s %-7s %-6s  skipped: a run failed\n' "$input" "[$section]" "$layout"
      continue
    fi
    read -r bytes wall peak cpu <<<"$result"
    target=
    case $input in
      empty-headers) target="x size <= 5" ;;
      bare-lines | large-section) target="x size <= 1.3" ;;
    esac
    awk -v input="$input" -v section="[$section]" -v layout="$layout" -v bytes="$bytes" \
      -v wall="$wall" -v peak="$peak" -v cpu="$cpu" -v target="$target" -v csv="$Csv" 'BEGIN {
        printf "%-16s %-7s %-6s %10d %10.3f %9.1f %9.1f %7.2f %s\n", input, section, layout, bytes,
          wall / 1e6, cpu / 1e3, peak / 1024, peak * 1024 / bytes, target
        printf "10MB,%d,hostile-%s-%s-%s,1,%.3f,%.3f,%.3f,-,-,-,%.1f,-,%.1f,%.2f\n", bytes, input,
          substr(section, 2, length(section) - 2), layout, wall / 1e6, wall / 1e6, wall / 1e6,
          cpu / 1e3, peak / 1024, peak * 1024 / bytes >> csv }'
  done
done
for layout in normal keep; do
  inside=${HostileResult[large-section s $layout]}
  outside=${HostileResult[large-section a $layout]}
  [[ $inside != skip && $outside != skip ]] || continue
  awk -v layout="$layout" -v inside="${inside##* }" -v outside="${outside##* }" 'BEGIN {
    printf "large-section, %s: CPU of an edit in the large section over one in another: %.2f (target <= 1.5)\n",
      layout, inside / outside }'
done

for case in iniedit iniedit-normal; do
  small=$(cut -s -d' ' -f3 <<<"${Result[1MB,$case]:-}")
  large=$(cut -s -d' ' -f3 <<<"${Result[100MB,$case]:-}")
  [[ -n $small && -n $large ]] || continue
  awk -v case="$case" -v s="$small" -v l="$large" -v sb="${SizeBytes[1MB]}" -v lb="${SizeBytes[100MB]}" 'BEGIN {
    printf "%s per byte: %.2f ns at 1 MB, %.2f ns at 100 MB (%.2f times)\n", case, s / sb, l / lb,
      (l / lb) / (s / sb) }'
done

cat <<'EOF'

Columns: runs, the timed runs of the case (after one untimed run that warms the
caches); min / median / max ms, the wall time of one whole process from its start
to its end; x cp and x floor, the median over cp's median and over the median of
the floor program that does the same file work as the case's save (named in the
floor column: floor reads the file, writes it back in place and flushes it,
floor-replace reads it and writes a new file, flushed, renamed over it, and flushes
the directory); user and sys ms, the medians
of the CPU time; peak MB, the median peak resident memory; x size, that over the
file's size. "-normal" cases start from the file already in the normal form that
iniedit writes, the others from the generated file; "-link" cases give the file a
second hard link, so that iniedit saves it in place; "-same" cases set the value
the key already has, which writes nothing; "-keep" cases edit with --keep-layout,
writing only the changed line anew. The floors flush what iniedit flushes for the
edit to survive a power cut: the file written in place (fdatasync), or the new file
before its rename and the directory after it (fsync).
EOF

# The chart: median wall time against the file's size, both logarithmic, a line for
# each case measured at two sizes or more.
awk -F, -v title="$Version; $Machine" '
  NR > 1 && $3 !~ /^hostile/ { x[$3] = x[$3] " " log($2) / log(10); y[$3] = y[$3] " " log($6) / log(10)
    if (!($3 in seen)) { order[++n] = $3; seen[$3] = 1 }
    if (min_x == "" || log($2) / log(10) < min_x) min_x = log($2) / log(10)
    if (max_x == "" || log($2) / log(10) > max_x) max_x = log($2) / log(10)
    if (min_y == "" || log($6) / log(10) < min_y) min_y = log($6) / log(10)
    if (max_y == "" || log($6) / log(10) > max_y) max_y = log($6) / log(10) }
  END {
    w = 900; h = 560; left = 70; right = 230; top = 40; bottom = 50
    min_y = int(min_y) - (min_y < 0 ? 1 : 0); max_y = int(max_y) + 1
    if (max_x == min_x) max_x = min_x + 1
    pw = w - left - right; ph = h - top - bottom
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" font-family=\"sans-serif\" font-size=\"12\">\n", w, h
    printf "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
    printf "<text x=\"%d\" y=\"20\" font-size=\"13\">One edit: median wall time (ms) against file size, log-log</text>\n", left
    printf "<text x=\"%d\" y=\"%d\" font-size=\"10\" fill=\"#555\">%s</text>\n", left, h - 8, title
    for (e = min_y; e <= max_y; e++) {
      yy = top + ph - (e - min_y) / (max_y - min_y) * ph
      printf "<line x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", left, left + pw, yy, yy
      printf "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n", left - 6, yy + 4, 10 ^ e
    }
    split("1KB 1MB 10MB 100MB", label, " "); split("1024 1048576 10485760 104857600", at, " ")
    for (i = 1; i <= 4; i++) {
      e = log(at[i]) / log(10); if (e < min_x - 1e-9 || e > max_x + 1e-9) continue
      xx = left + (e - min_x) / (max_x - min_x) * pw
      printf "<line x1=\"%.1f\" x2=\"%.1f\" y1=\"%d\" y2=\"%d\" stroke=\"#ddd\"/>\n", xx, xx, top, top + ph
      printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", xx, top + ph + 18, label[i]
    }
    split("#d62728 #ff7f0e #bcbd22 #1f77b4 #17becf #9467bd #2ca02c #98df8a #7f7f7f #c7c7c7 #000000 #8c564b #e377c2", color, " ")
    for (i = 1; i <= n; i++) {
      c = order[i]; nx = split(x[c], px, " "); split(y[c], py, " ")
      if (nx < 2) continue
      points = ""
      for (j = 1; j <= nx; j++)
        points = points sprintf("%.1f,%.1f ", left + (px[j] - min_x) / (max_x - min_x) * pw,
                                top + ph - (py[j] - min_y) / (max_y - min_y) * ph)
      dash = c ~ /^floor|^cp/ ? " stroke-dasharray=\"5,3\"" : ""
      printf "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\"%s points=\"%s\"/>\n", color[i], dash, points
      ly = top + 14 + (i - 1) * 18
      printf "<line x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2\"%s/>\n", left + pw + 15, left + pw + 40, ly - 4, ly - 4, color[i], dash
      printf "<text x=\"%d\" y=\"%d\">%s</text>\n", left + pw + 46, ly, c
    }
    print "</svg>"
  }' "$Csv" >"$Svg"
measure_shapes
echo
echo "CSV: $Csv; chart: $Svg"
exit 0
