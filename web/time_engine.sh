#!/usr/bin/env bash
# Times the page's engine natively and as WebAssembly under Node, side by
# side, on the benchmark's workload of 10,000 cards against 30,000 names
# (bench/generate.cpp); not a test.
#
#   time_engine.sh NATIVE_TREE WEB_TREE [PORTABLE_WEB_TREE] [ROUNDS]
#
# The trees are configured with -DCARDRESTORE_BUILD_BENCH=ON: NATIVE_TREE a
# Release build, WEB_TREE from the preset "web", PORTABLE_WEB_TREE (or -)
# from it with -DCARDRESTORE_WEB_SIMD=OFF. Each round runs
# cardrestore-page-timing (best of 7 inside) of every tree in turn, pinned
# with taskset to BENCH_CPUS (default 8,9; empty for none), in BENCH_WORK
# (default /tmp/cardbench-web). Prints a Markdown table of the medians over
# the rounds (default 11) and the median of the rounds' ratios.
set -euo pipefail
native=$(realpath "$1") web=$(realpath "$2") portable=${3:--} rounds=${4:-11}
[[ $portable == - ]] || portable=$(realpath "$portable")
work=${BENCH_WORK:-/tmp/cardbench-web}
cpus=${BENCH_CPUS-8,9}
pin=()
[[ -n $cpus ]] && pin=(taskset -c "$cpus")
mkdir -p "$work"
cd "$work"
[[ -f scrambled.txt ]] || "$native/bench/cardbench-generate" 10000 30000 >/dev/null

run() {  # run NAME COMMAND...: appends "prepare answer page" to NAME.times
  local line
  line=$("${pin[@]}" "${@:2}" 7 2>/dev/null | tail -1)
  [[ $line =~ prepare_ms=([0-9.]+)\ answer_ms=([0-9.]+)\ page_ms=([0-9.]+) ]] || { echo "$1: $line" >&2; exit 1; }
  echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}" >>"$1.times"
}
rm -f ./*.times
node=$(command -v node)
for ((r = 0; r < rounds; ++r)); do
  run native "$native/web/cardrestore-page-timing"
  # Node 20's fetch() cannot load the module from a file path.
  run simd "$node" --no-experimental-fetch "$web/web/cardrestore-page-timing.js"
  [[ $portable == - ]] || run portable "$node" --no-experimental-fetch "$portable/web/cardrestore-page-timing.js"
done

median() { sort -g | awk '{v[NR] = $1} END {printf "%.2f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
column() { awk -v c="$2" '{print (c == 4) ? $1 + $2 : $c}' "$1.times" | median; }
ratio() { paste "$1.times" native.times | awk -v c="$2" '{
  if (c == 4) print ($1 + $2) / ($4 + $5); else print $c / $(c + 3) }' | median; }

echo "| engine | prepare ms | answer ms | prepare + answer ms | page's repair ms | ÷ native, prepare + answer | ÷ native, page's repair |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for kind in native simd portable; do
  [[ -f $kind.times ]] || continue
  case $kind in
    native) label="native (the programs' build)" ;;
    simd) label="WebAssembly with SIMD, Node $(node --version)" ;;
    portable) label="WebAssembly without SIMD, Node $(node --version)" ;;
  esac
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$(column $kind 1)" "$(column $kind 2)" "$(column $kind 4)" \
    "$(column $kind 3)" "$(ratio $kind 4)" "$(ratio $kind 3)"
done
echo
echo "Medians of $rounds rounds, each the best of 7 runs in one process; ratios are the medians of the rounds' ratios."
