#!/usr/bin/env bash
# Runs the benchmark: whole programs side by side on generated workloads,
# medians of several runs, peak memory; prints Markdown tables.
#
#   bash bench/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a Release build configured with -DCARDRESTORE_BUILD_BENCH=ON
# (default build/h-bench); RUNS the runs per median (default 5). Workloads
# are written under ${BENCH_WORK:-/tmp/cardbench}.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/h-bench}")
runs=${2:-5}
work=${BENCH_WORK:-/tmp/cardbench}
mkdir -p "$work"

gen=$build/bench/cardbench-generate
timer=$build/bench/cardbench-time
floor=$build/bench/cardbench-floor
literal=$build/bench/cardbench-literal
edlib=$build/bench/cardbench-edlib
cr=$build/apps/cardrestore
plain=$build/apps/cardrestore-plain
onepass=$build/onepass/cardrestore-onepass

# workload DIR ARGS...: generates the files once per argument set.
workload() {
  local dir=$work/$1
  shift
  if [[ ! -f $dir/.args || "$(cat "$dir/.args")" != "$*" ]]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && "$gen" "$@" && echo "$*" >.args)
  fi
  echo "$dir"
}

# timed DIR PROGRAM [ARGS...] -> "median_seconds peak_kib"
timed() {
  local dir=$1
  shift
  (cd "$dir" && "$timer" "$runs" "$@" 2>/dev/null)
}

# estimate DIR PROGRAM PREFIX -> "estimated_seconds" for all cards, from a
# run on the first PREFIX cards: the program's wall time plus its matching
# time scaled by (cards / prefix - 1).
estimate() {
  local dir=$1 program=$2 prefix=$3 start end info
  start=$(date +%s.%N)
  info=$(cd "$dir" && "$program" "$prefix" 2>&1 >/dev/null)
  end=$(date +%s.%N)
  echo "$info" | awk -v start="$start" -v end="$end" '{
    wall = end - start
    for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "%.1f\n", wall + v["match_seconds"] * (v["cards"] / v["prefix"] - 1) }'
}

kib() { du -k "$1/scrambled.txt" "$1/reference.txt" | awk '{s += $1} END {print s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

echo "# cardrestore benchmark"
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); build: $build ($(grep CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2)); $runs runs per median."
echo

# --- Identity: the fast programs against the full-table algorithm on a small
# workload in full, and against each other on the large ones.
small=$(workload small 400 3000 7)
(cd "$small" && "$literal" >literal.out 2>/dev/null && cp repairedCards.txt literal.repaired &&
  "$edlib" >edlib.out 2>/dev/null && cp repairedCards.txt edlib.repaired &&
  "$cr" >cr.out && cp repairedCards.txt cr.repaired)
if cmp -s "$small/literal.repaired" "$small/cr.repaired" && cmp -s "$small/edlib.repaired" "$small/cr.repaired" &&
  diff -q <(grep '^Repaired card: ' "$small/cr.out") "$small/literal.out" >/dev/null; then
  echo "Identity: 400 cards x 3,000 references: cardrestore, the full-table algorithm and the edlib scan write the same repairedCards.txt and repair lines."
else
  echo "Identity: MISMATCH on the small workload ($small)"
fi
echo

# --- 10,000 x 30,000
main=$(workload main 10000 30000 1)
(cd "$main" && "$cr" >cr.out && cp repairedCards.txt cr.repaired && "$plain" >/dev/null && cp repairedCards.txt plain.repaired &&
  "$onepass" && cp repairedCards.txt onepass.repaired && "$floor" && cmp -s scrambledList.txt "$main/scrambled.txt") ||
  echo "(the floor's echo differs from the input)"
same="same"
cmp -s "$main/cr.repaired" "$main/plain.repaired" && cmp -s "$main/cr.repaired" "$main/onepass.repaired" || same="DIFFERENT"
literalPrefix=40
edlibPrefix=400
# The prefixes' repair lines agree with cardrestore's first lines.
(cd "$main" && "$literal" $literalPrefix 2>/dev/null >literal.out && "$edlib" $edlibPrefix 2>/dev/null >edlib.out)
prefixOk="agree"
cmp -s "$main/literal.out" <(grep '^Repaired card: ' "$main/cr.out" | head -n "$(wc -l <"$main/literal.out")") || prefixOk="DIFFER"
cmp -s "$main/edlib.out" <(grep '^Repaired card: ' "$main/cr.out" | head -n "$(wc -l <"$main/edlib.out")") || prefixOk="DIFFER"

read -r tFloor mFloor < <(timed "$main" "$floor")
read -r tFloorSync mFloorSync < <(timed "$main" "$floor" --sync)
read -r tCr mCr < <(timed "$main" "$cr")
read -r tPlain mPlain < <(timed "$main" "$plain")
read -r tOne mOne < <(timed "$main" "$onepass")
tLiteral=$(estimate "$main" "$literal" $literalPrefix)
tEdlib=$(estimate "$main" "$edlib" $edlibPrefix)
echo "## 10,000 cards x 30,000 references ($(kib "$main") KiB of input)"
echo
echo "| program | median s | peak MiB | cardrestore faster by |"
echo "|---|---:|---:|---:|"
echo "| full-table algorithm (estimated from the first $literalPrefix cards) | $tLiteral | | $(ratio "$tLiteral" "$tCr")x |"
echo "| edlib scan (estimated from the first $edlibPrefix cards) | $tEdlib | | $(ratio "$tEdlib" "$tCr")x |"
echo "| cardrestore | $tCr | $((mCr / 1024)) | 1x |"
echo "| cardrestore-plain | $tPlain | $((mPlain / 1024)) | |"
echo "| cardrestore-onepass | $tOne | $((mOne / 1024)) | |"
echo "| I/O floor | $tFloor | $((mFloor / 1024)) | cardrestore is $(ratio "$tCr" "$tFloor")x the floor |"
echo "| I/O floor with fsync | $tFloorSync | $((mFloorSync / 1024)) | cardrestore is $(ratio "$tCr" "$tFloorSync")x this floor |"
echo
echo "repairedCards.txt of the three programs: $same; repair lines of the estimated prefixes and cardrestore's: $prefixOk."
echo

# --- The matching engine alone, on the same workload
echo "## The matching engine alone (10,000 x 30,000, in-process, warm caches)"
echo
(cd "$main" && "$build/bench/cardbench-finder" 15)
echo

# --- 100,000 x 30,000
big=$(workload big 100000 30000 2)
read -r tFloor mFloor < <(timed "$big" "$floor")
read -r tFloorSync mFloorSync < <(timed "$big" "$floor" --sync)
read -r tCr mCr < <(timed "$big" "$cr")
read -r tOne mOne < <(timed "$big" "$onepass")
echo "## 100,000 cards x 30,000 references ($(kib "$big") KiB of input)"
echo
echo "| program | median s | peak MiB | x floor | x floor with fsync |"
echo "|---|---:|---:|---:|---:|"
echo "| cardrestore | $tCr | $((mCr / 1024)) | $(ratio "$tCr" "$tFloor") | $(ratio "$tCr" "$tFloorSync") |"
echo "| cardrestore-onepass | $tOne | $((mOne / 1024)) | $(ratio "$tOne" "$tFloor") | $(ratio "$tOne" "$tFloorSync") |"
echo "| I/O floor | $tFloor | $((mFloor / 1024)) | 1 | |"
echo "| I/O floor with fsync | $tFloorSync | $((mFloorSync / 1024)) | | 1 |"
echo

# --- One pair of long names
echo "## One pair of long names, about 100 edits apart (whole programs, one card, one reference)"
echo
echo "| bytes | cardrestore s | edlib scan s | edlib / cardrestore | same result | one bounded distance: ours ms | edlib ms | edlib / ours |"
echo "|---:|---:|---:|---:|---|---:|---:|---:|"
for length in 5000 20000 50000 1000000; do
  dir=$(workload "long$length" --long-pair "$length" 100 3)
  (cd "$dir" && "$cr" >/dev/null && cp repairedCards.txt cr.repaired && "$edlib" >/dev/null 2>&1 && cp repairedCards.txt edlib.repaired)
  ok=yes
  cmp -s "$dir/cr.repaired" "$dir/edlib.repaired" && [[ -s $dir/cr.repaired ]] || ok=no
  read -r tCr _ < <(timed "$dir" "$cr")
  if ((length >= 1000000)); then  # edlib needs seconds here: one run
    read -r tEd _ < <(cd "$dir" && "$timer" 1 "$edlib" 2>/dev/null)
  else
    read -r tEd _ < <(timed "$dir" "$edlib")
  fi
  pair=$(cd "$dir" && "$build/bench/cardbench-pair")
  ours=$(echo "$pair" | sed 's/.*ours_ms=\([0-9.]*\).*/\1/')
  theirs=$(echo "$pair" | sed 's/.*edlib_ms=\([0-9.]*\).*/\1/')
  echo "| $length | $tCr | $tEd | $(ratio "$tEd" "$tCr") | $ok | $ours | $theirs | $(ratio "$theirs" "$ours") |"
done
echo

read -r tTiny _ < <(timed "$(workload tiny 1 1 9)" "$cr")
read -r tTinyEd _ < <(timed "$work/tiny" "$edlib")
echo
echo "Whole-program times of one card against one short reference, i.e. start-up and output alone: cardrestore $tTiny s, edlib scan $tTinyEd s (both flush their two output files to disk; cardrestore writes each to a temporary file first and renames it)."
echo

# --- Growth
echo "## Growth with the number of cards (30,000 references)"
echo
echo "| cards | cardrestore s | peak MiB | floor s | x floor |"
echo "|---:|---:|---:|---:|---:|"
for cards in 1000 3000 10000 30000 100000 300000; do
  dir=$(workload "cards$cards" "$cards" 30000 5)
  read -r t m < <(timed "$dir" "$cr")
  read -r f _ < <(timed "$dir" "$floor")
  echo "| $cards | $t | $((m / 1024)) | $f | $(ratio "$t" "$f") |"
done
echo
echo "## Growth with the number of references (10,000 cards)"
echo
echo "| references | cardrestore s | peak MiB | floor s | x floor |"
echo "|---:|---:|---:|---:|---:|"
for refs in 1000 3000 10000 30000 100000 300000; do
  dir=$(workload "refs$refs" 10000 "$refs" 6)
  read -r t m < <(timed "$dir" "$cr")
  read -r f _ < <(timed "$dir" "$floor")
  echo "| $refs | $t | $((m / 1024)) | $f | $(ratio "$t" "$f") |"
done
