#!/usr/bin/env bash
# Runs the benchmark: whole programs side by side on generated workloads,
# medians of several runs, peak memory. Prints Markdown tables, writes the
# growth figures to bench/growth.dat, draws them into bench/growth.png
# (gnuplot, bench/growth.gp) and puts the tables into bench/README.md
# between its "run.sh results" markers (not with BENCH_NO_README=1).
#
#   bash bench/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build/h-bench) is configured as a Release build with
# -DCARDRESTORE_BUILD_BENCH=ON and built first; RUNS is the runs per median
# (default 7). The timed runs are pinned with taskset to the cores of
# BENCH_CPUS (default 8,9; empty: not pinned). Workloads are written under
# ${BENCH_WORK:-/tmp/cardbench}; every program and floor is timed there, on
# the same file system.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
buildDir=${1:-build/h-bench}
runs=${2:-7}

if [[ -z ${CARDBENCH_PINNED:-} ]]; then
  cmake -S . -B "$buildDir" -DCMAKE_BUILD_TYPE=Release -DCARDRESTORE_BUILD_BENCH=ON -DCARDRESTORE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$buildDir" -j4 >/dev/null
  cpus=${BENCH_CPUS-8,9}
  if [[ -n $cpus ]] && command -v taskset >/dev/null; then
    CARDBENCH_PINNED=$cpus exec taskset -c "$cpus" bash "$0" "$buildDir" "$runs"
  fi
  export CARDBENCH_PINNED=none
fi

build=$(realpath "$buildDir")
work=${BENCH_WORK:-/tmp/cardbench}
mkdir -p "$work"
work=$(realpath "$work")

gen=$build/bench/cardbench-generate
timer=$build/bench/cardbench-time
floor=$build/bench/cardbench-floor
fullfloor=$build/bench/cardbench-fullfloor
leanfloor=$build/bench/cardbench-leanfloor
literal=$build/bench/cardbench-literal
edlib=$build/bench/cardbench-edlib
cr=$build/bin/cardrestore
plain=$build/bin/cardrestore-plain
onepass=$build/bin/cardrestore-onepass
[[ -x $edlib ]] || {
  echo "cardbench-edlib was not built: install edlib (apt-get install libedlib-dev) and run again" >&2
  exit 1
}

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

# estimate DIR PROGRAM PREFIX -> "estimated_seconds peak_kib" for all cards,
# from one run on the first PREFIX cards: its wall time plus its matching
# time scaled by (cards / prefix - 1). The peak is that of the prefix run.
estimate() {
  local dir=$1 program=$2 prefix=$3
  (cd "$dir" && "$timer" 1 "$program" "$prefix" 2>&1) | awk '
    /cards=/ { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }; next }
    NF == 2 { wall = $1; rss = $2 }
    END { printf "%.1f %d\n", wall + v["match_seconds"] * (v["cards"] / v["prefix"] - 1), rss }'
}

# fullFloorReady DIR: writes the answers of the full I/O floor (not timed)
# and checks that the standard output and both files of the full floor and
# of the lean floor are byte for byte cardrestore's; prints "yes" or "NO".
fullFloorReady() {
  local dir=$1
  (
    cd "$dir"
    "$fullfloor" --answers answers.txt
    "$cr" >cr.stdout && cp repairedCards.txt cr.repaired && cp scrambledList.txt cr.echo
    rm -f repairedCards.txt scrambledList.txt
    "$fullfloor" answers.txt >fullfloor.stdout
    local same=yes
    cmp -s cr.stdout fullfloor.stdout && cmp -s cr.repaired repairedCards.txt && cmp -s cr.echo scrambledList.txt || same=NO
    rm -f repairedCards.txt scrambledList.txt
    "$leanfloor" answers.txt >leanfloor.stdout
    cmp -s cr.stdout leanfloor.stdout && cmp -s cr.repaired repairedCards.txt && cmp -s cr.echo scrambledList.txt || same=NO
    echo $same
  )
}

kib() { du -k "$1/scrambled.txt" "$1/reference.txt" | awk '{s += $1} END {print s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf(a / b >= 100 ? "%.0f" : "%.1f", a / b) }'; }
mib() { echo $((($1 + 512) / 1024)); }
thousands() { echo "$1" | sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta'; }

# pairedRatio DIR -> the median, over 2 * RUNS + 1 pairs, of cardrestore's
# wall time over the full I/O floor's, the two run one after the other in
# each pair, so that a machine whose speed drifts moves both alike.
pairedRatio() {
  local dir=$1 i tCr tFull
  for ((i = 0; i < 2 * runs + 1; ++i)); do
    read -r tCr _ < <(cd "$dir" && "$timer" 1 "$cr" 2>/dev/null)
    read -r tFull _ < <(cd "$dir" && "$timer" 1 "$fullfloor" answers.txt 2>/dev/null)
    awk -v a="$tCr" -v b="$tFull" 'BEGIN { printf("%.3f\n", a / b) }'
  done | sort -n | awk '{ v[NR] = $1 } END { printf("%.1f", v[(NR + 1) / 2]) }'
}

# leanPairs DIR [--pipe] -> "cardrestore_s lean_s ratio": cardrestore and the
# lean floor alternating over 2 * RUNS + 1 pairs, standard output to
# /dev/null or (--pipe) to a pipe the timer drains; the medians of each and
# the median of the pair ratios.
leanPairs() {
  local dir=$1 i tCr tLean
  shift
  for ((i = 0; i < 2 * runs + 1; ++i)); do
    read -r tCr _ < <(cd "$dir" && "$timer" "$@" 1 "$cr" 2>/dev/null)
    read -r tLean _ < <(cd "$dir" && "$timer" "$@" 1 "$leanfloor" answers.txt 2>/dev/null)
    echo "$tCr $tLean"
  done | awk '{ c[NR] = $1; l[NR] = $2; r[NR] = $1 / $2 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return a[(n + 1) / 2]
    }
    END { n = NR; printf "%.4f %.4f %.2f\n", median(c, n), median(l, n), median(r, n) }'
}

# leanTable LABEL:DIR...: cardrestore against the lean floor on each
# workload, standard output to a pipe and to /dev/null; keeps the ratios in
# leanRatio[LABEL] ("pipe null").
declare -A leanRatio
leanTable() {
  local item label dir cP lP rP cN lN rN
  echo "| workload | cardrestore s, pipe | lean floor s, pipe | ÷ lean floor, pipe | cardrestore s, /dev/null | lean floor s, /dev/null | ÷ lean floor, /dev/null |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for item in "$@"; do
    label=${item%%:*}
    dir=${item#*:}
    read -r cP lP rP < <(leanPairs "$dir" --pipe)
    read -r cN lN rN < <(leanPairs "$dir")
    echo "| $label | $cP | $lP | ${rP}x | $cN | $lN | ${rN}x |"
    leanRatio[$label]="$rP $rN"
  done
  echo
  echo "Medians of $((2 * runs + 1)) pairs, cardrestore and the lean floor alternating; a ratio is the median of the pair ratios."
  echo
}

# programTable DIR LITERAL_PREFIX EDLIB_PREFIX: every program and both floors
# on one workload, side by side.
programTable() {
  local dir=$1 literalPrefix=$2 edlibPrefix=$3 identical same
  identical=$(fullFloorReady "$dir")
  (cd "$dir" && "$plain" >/dev/null && cp repairedCards.txt plain.repaired &&
    "$onepass" && cp repairedCards.txt onepass.repaired)
  same=same
  cmp -s "$dir/cr.repaired" "$dir/plain.repaired" && cmp -s "$dir/cr.repaired" "$dir/onepass.repaired" || same=DIFFERENT
  # The prefixes' repair lines are cardrestore's first lines.
  (cd "$dir" && "$literal" "$literalPrefix" 2>/dev/null >literal.out && "$edlib" "$edlibPrefix" 2>/dev/null >edlib.out)
  local prefixOk=agree
  cmp -s "$dir/literal.out" <(grep '^Repaired card: ' "$dir/cr.stdout" | head -n "$(wc -l <"$dir/literal.out")") ||
    prefixOk=DIFFER
  cmp -s "$dir/edlib.out" <(grep '^Repaired card: ' "$dir/cr.stdout" | head -n "$(wc -l <"$dir/edlib.out")") ||
    prefixOk=DIFFER

  local tLean mLean tFull mFull tFloor mFloor tSync mSync tCr mCr tPlain mPlain tOne mOne tLit mLit tEd mEd
  read -r tLean mLean < <(timed "$dir" "$leanfloor" answers.txt)
  read -r tFull mFull < <(timed "$dir" "$fullfloor" answers.txt)
  read -r tFloor mFloor < <(timed "$dir" "$floor")
  read -r tSync mSync < <(timed "$dir" "$floor" --sync)
  read -r tCr mCr < <(timed "$dir" "$cr")
  read -r tPlain mPlain < <(timed "$dir" "$plain")
  read -r tOne mOne < <(timed "$dir" "$onepass")
  read -r tLit mLit < <(estimate "$dir" "$literal" "$literalPrefix")
  read -r tEd mEd < <(estimate "$dir" "$edlib" "$edlibPrefix")
  row() { echo "| $1 | $2 | $(mib "$3") | $(ratio "$2" "$tLean") | $(ratio "$2" "$tFull") | $(ratio "$2" "$tFloor") | $(ratio "$2" "$tCr") |"; }
  echo "| program | median s | peak MiB | ÷ lean floor | ÷ full I/O floor | ÷ I/O floor | ÷ cardrestore |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  row "full-table algorithm (estimated from the first $literalPrefix cards)" "$tLit" "$mLit"
  row "edlib scan (estimated from the first $(thousands "$edlibPrefix") cards)" "$tEd" "$mEd"
  row "cardrestore" "$tCr" "$mCr"
  row "cardrestore-plain" "$tPlain" "$mPlain"
  row "cardrestore-onepass" "$tOne" "$mOne"
  row "lean floor" "$tLean" "$mLean"
  row "full I/O floor" "$tFull" "$mFull"
  row "I/O floor (read, split, echo)" "$tFloor" "$mFloor"
  row "I/O floor with fsync" "$tSync" "$mSync"
  echo
  local paired
  paired=$(pairedRatio "$dir")
  echo "cardrestore ÷ full I/O floor, paired (the two alternating, median of $((2 * runs + 1)) pair ratios): ${paired}x."
  echo
  echo "Standard output and files of the full I/O floor and of the lean floor byte for byte cardrestore's: $identical. repairedCards.txt of the three programs: $same. Repair lines of the estimated prefixes and cardrestore's first lines: $prefixOk. The peak of an estimated row is that of its prefix run."
  echo
  # For the summary at the end.
  summary+=("$tLit $tEd $tCr $tFull $tFloor $paired $mCr $tLean")
}

# growthTable VARIABLE FIXED SEED VALUES...: the three programs and both
# floors on workloads where one count varies; appends to growth.dat.
growthTable() {
  local what=$1 fixed=$2 seed=$3 identical=yes
  shift 3
  if [[ $what == cards ]]; then
    echo "### Growth with the number of cards ($(thousands "$fixed") references)"
  else
    echo "### Growth with the number of references ($(thousands "$fixed") cards)"
  fi
  echo
  echo "| $what | cardrestore s | cardrestore-plain s | cardrestore-onepass s | lean floor s | full I/O floor s | I/O floor s | cardrestore peak MiB | full floor peak MiB | cardrestore ÷ lean floor | cardrestore ÷ full floor |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  printf '\n\n# %s cr plain onepass fullfloor floor cr_mib fullfloor_mib floor_mib leanfloor\n' "$what" >>"$data"
  local n dir t m tp tPlain tOne tLean tFull mFull tFloor mFloor
  for n in "$@"; do
    if [[ $what == cards ]]; then dir=$(workload "cards$n" "$n" "$fixed" "$seed"); else dir=$(workload "refs$n" "$fixed" "$n" "$seed"); fi
    [[ $(fullFloorReady "$dir") == yes ]] || identical=NO
    read -r t m < <(timed "$dir" "$cr")
    read -r tPlain _ < <(timed "$dir" "$plain")
    read -r tOne _ < <(timed "$dir" "$onepass")
    read -r tLean _ < <(timed "$dir" "$leanfloor" answers.txt)
    read -r tFull mFull < <(timed "$dir" "$fullfloor" answers.txt)
    read -r tFloor mFloor < <(timed "$dir" "$floor")
    echo "| $(thousands "$n") | $t | $tPlain | $tOne | $tLean | $tFull | $tFloor | $(mib "$m") | $(mib "$mFull") | $(ratio "$t" "$tLean") | $(ratio "$t" "$tFull") |"
    echo "$n $t $tPlain $tOne $tFull $tFloor $(mib "$m") $(mib "$mFull") $(mib "$mFloor") $tLean" >>"$data"
  done
  echo
  echo "Standard output and files of the full I/O floor and of the lean floor byte for byte cardrestore's on every workload: $identical."
  echo
}

body() {
  local compiler flags
  compiler=$(grep '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | cut -d= -f2)
  flags=$(grep '^CMAKE_CXX_FLAGS_RELEASE:' "$build/CMakeCache.txt" | cut -d= -f2)
  echo "Machine: $(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(awk '/MemTotal/ {printf "%d GiB", $2 / 1048576}' /proc/meminfo); pinned to cores $CARDBENCH_PINNED (taskset); $("$compiler" --version | head -n 1), \`$flags\` (Release); workloads and all timed runs in $work ($(df -T "$work" | awk 'NR == 2 {print $2}')); $runs runs per median; $(date -u '+%-d %B %Y, %H:%M UTC'); commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!bench/README.md' ':!bench/growth.dat' ':!bench/growth.png' 2>/dev/null || echo ' with changes')."
  echo
  echo "The lean floor does the least work that gives cardrestore's bytes, with the answers known: each input read whole and split in place (lines and fields as views), one write per repair line, each output built in one buffer and replaced through a temporary file, fsync, rename and a directory fsync, the statistics lines."
  echo "The full I/O floor is cardrestore without the matching (its answers read from a file prepared beforehand): both lists read into records, one flushed repair line per repaired card, both files replaced through a flushed temporary file, the statistics lines. The I/O floor reads, splits and echoes the card list in one write, with no records kept and no temporary file."
  echo

  # --- Identity on a small workload, in full.
  local small
  small=$(workload small 400 3000 7)
  local smallOk=yes
  [[ $(fullFloorReady "$small") == yes ]] || smallOk=NO
  (cd "$small" && "$fullfloor" --answers answers.plain --plain && cmp -s answers.txt answers.plain &&
    "$literal" >literal.out 2>/dev/null && cmp -s repairedCards.txt cr.repaired &&
    grep '^Repaired card: ' cr.stdout | cmp -s - literal.out &&
    "$edlib" >edlib.out 2>/dev/null && cmp -s repairedCards.txt cr.repaired &&
    grep '^Repaired card: ' cr.stdout | cmp -s - edlib.out) || smallOk=NO
  echo "Identity on 400 cards x 3,000 references, in full: the full-table program, the edlib scan and cardrestore write the same repairedCards.txt and repair lines, the plain model and the matching engine give the same answers, the full I/O floor writes what cardrestore writes: $smallOk."
  echo

  summary=()
  local main big
  main=$(workload main 10000 30000 1)
  echo "### 10,000 cards x 30,000 references ($(thousands "$(kib "$main")") KiB of input)"
  echo
  programTable "$main" 400 400

  local deck
  deck=$(workload deck 100 30000 4)
  echo "### A deck: 100 cards x 30,000 references ($(thousands "$(kib "$deck")") KiB of input)"
  echo
  programTable "$deck" 100 100

  echo "### The matching engine alone (10,000 x 30,000, in-process, warm caches)"
  echo
  (cd "$main" && "$build/bench/cardbench-finder" 15)
  echo

  big=$(workload big 100000 30000 2)
  echo "### 100,000 cards x 30,000 references ($(thousands "$(kib "$big")") KiB of input)"
  echo
  programTable "$big" 400 400

  # --- One pair of long names
  echo "### One pair of long names, about 100 edits apart (one card, one reference)"
  echo
  echo "| bytes | cardrestore s | cardrestore-plain s | cardrestore-onepass s | edlib scan s | full I/O floor s | I/O floor s | edlib ÷ cardrestore | cardrestore ÷ full floor | same result |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
  local length dir ok t tPlain tOne tEd tFull tFloor pair
  local pairRows=()
  for length in 5000 20000 50000 1000000; do
    dir=$(workload "long$length" --long-pair "$length" 100 3)
    ok=$(fullFloorReady "$dir")
    (cd "$dir" && "$edlib" >/dev/null 2>&1 && cmp -s repairedCards.txt cr.repaired && [[ -s cr.repaired ]]) || ok=NO
    read -r t _ < <(timed "$dir" "$cr")
    read -r tPlain _ < <(timed "$dir" "$plain")
    read -r tOne _ < <(timed "$dir" "$onepass")
    if ((length >= 1000000)); then # edlib needs seconds here: one run
      read -r tEd _ < <(cd "$dir" && "$timer" 1 "$edlib" 2>/dev/null)
    else
      read -r tEd _ < <(timed "$dir" "$edlib")
    fi
    read -r tFull _ < <(timed "$dir" "$fullfloor" answers.txt)
    read -r tFloor _ < <(timed "$dir" "$floor")
    echo "| $(thousands "$length") | $t | $tPlain | $tOne | $tEd | $tFull | $tFloor | $(ratio "$tEd" "$t") | $(ratio "$t" "$tFull") | $ok |"
    pair=$(cd "$dir" && "$build/bench/cardbench-pair")
    pairRows+=("$length $(echo "$pair" | sed 's/.*ours_ms=\([0-9.]*\).*/\1/') $(echo "$pair" | sed 's/.*edlib_ms=\([0-9.]*\).*/\1/')")
  done
  echo
  echo "One bounded distance of the same pairs, in-process (\`cardbench-pair\`, each repeated for 0.5 s):"
  echo
  echo "| bytes | ours ms | edlib ms | edlib ÷ ours |"
  echo "|---:|---:|---:|---:|"
  local rowText ours theirs
  for rowText in "${pairRows[@]}"; do
    read -r length ours theirs <<<"$rowText"
    echo "| $(thousands "$length") | $ours | $theirs | $(ratio "$theirs" "$ours") |"
  done
  echo

  local tiny tTiny tTinyEd tTinyFull
  tiny=$(workload tiny 1 1 9)
  fullFloorReady "$tiny" >/dev/null
  read -r tTiny _ < <(timed "$tiny" "$cr")
  read -r tTinyEd _ < <(timed "$tiny" "$edlib")
  read -r tTinyFull _ < <(timed "$tiny" "$fullfloor" answers.txt)
  echo "Start-up and output alone (one card, one short reference): cardrestore $tTiny s, edlib scan $tTinyEd s, full I/O floor $tTinyFull s."
  echo

  # --- A million short cards, every one repaired
  local million
  million=$work/million
  if [[ ! -f $million/scrambled.txt ]]; then
    mkdir -p "$million"
    printf 'Lantern\nStone Bridge\nGravel Warden\nMire\nSea of Clouds\n' >"$million/reference.txt"
    awk 'BEGIN { split("Lanterm|Stone Brigde|Gravel Wardne|Mira|Sea of Cluods", n, "|");
      for (i = 0; i < 1000000; i++) printf "%s|{1}|1|Land|%d\n", n[i % 5 + 1], i % 4 + 1 }' >"$million/scrambled.txt"
  fi
  local tMillion mMillion fileKib
  read -r tMillion mMillion < <(timed "$million" "$cr")
  fileKib=$(du -k "$million/scrambled.txt" | cut -f1)
  echo "A card list of 1,000,000 short cards ($(mib "$fileKib") MiB, every card repaired): cardrestore peaks at $(mib "$mMillion") MiB, $(ratio "$mMillion" "$fileKib") times its file, in $tMillion s."
  echo

  # --- Growth
  : >"$data"
  echo "# Figures of bench/run.sh, $(date -u '+%Y-%m-%d'); seconds are medians of $runs runs" >>"$data"
  growthTable cards 30000 5 1000 3000 10000 30000 100000 300000
  growthTable references 10000 6 1000 3000 10000 30000 100000 300000 1000000
  echo "![Time and peak memory against the number of cards and of references](growth.png)"
  echo

  # --- Against the lean floor, both ways of standard output
  local refs300k refs1m t1m m1m names80
  refs300k=$(workload refs300000 10000 300000 6)
  refs1m=$(workload refs1000000 10000 1000000 6)
  names80=$(workload names80 10000 30000 1 80)
  fullFloorReady "$refs300k" >/dev/null
  fullFloorReady "$names80" >/dev/null
  echo "### cardrestore against the lean floor, standard output to a pipe and to /dev/null"
  echo
  leanTable "10,000 x 30,000:$main" "100,000 x 30,000:$big" "deck, 100 x 30,000:$deck" "10,000 x 300,000:$refs300k" \
    "10,000 x 30,000, names of about 80 bytes:$names80"
  read -r t1m m1m < <(timed "$refs1m" "$cr")

  # --- Against the targets
  local lit10 ed10 cr10 full10 floor10 paired10 mem10 lean10 lit100 ed100 cr100 full100 floor100 paired100 mem100 lean100
  local litDeck edDeck crDeck fullDeck floorDeck pairedDeck memDeck leanDeck
  read -r lit10 ed10 cr10 full10 floor10 paired10 mem10 lean10 <<<"${summary[0]}"
  read -r litDeck edDeck crDeck fullDeck floorDeck pairedDeck memDeck leanDeck <<<"${summary[1]}"
  read -r lit100 ed100 cr100 full100 floor100 paired100 mem100 lean100 <<<"${summary[2]}"
  echo "### Against the targets"
  echo
  echo "- At least 1,000 times faster than the full-table algorithm and than the edlib scan on 10,000 x 30,000: $(ratio "$lit10" "$cr10")x and $(ratio "$ed10" "$cr10")x."
  echo "- No slower than edlib on one long pair: see the long-pair table (edlib ÷ cardrestore)."
  local r
  read -r -a r <<<"${leanRatio[deck, 100 x 30,000]}"
  echo "- cardrestore within 2 times the lean floor on the deck (100 x 30,000): ${r[0]}x with standard output to a pipe, ${r[1]}x to /dev/null (paired; from the medians above: $(ratio "$crDeck" "$leanDeck")x)."
  read -r -a r <<<"${leanRatio[10,000 x 30,000]}"
  echo "- cardrestore within 4 times the lean floor on 10,000 x 30,000: ${r[0]}x to a pipe, ${r[1]}x to /dev/null (paired; from the medians above: $(ratio "$cr10" "$lean10")x)."
  read -r -a r <<<"${leanRatio[100,000 x 30,000]}"
  echo "- cardrestore within 4 times the lean floor on 100,000 x 30,000: ${r[0]}x to a pipe, ${r[1]}x to /dev/null (paired; from the medians above: $(ratio "$cr100" "$lean100")x)."
  read -r -a r <<<"${leanRatio[10,000 x 300,000]}"
  echo "- cardrestore within 10 times the lean floor on 10,000 cards x 300,000 references: ${r[0]}x to a pipe, ${r[1]}x to /dev/null (paired)."
  echo "- cardrestore on 10,000 cards x 1,000,000 references peaks at no more than 250 MiB: $(mib "$m1m") MiB (in $t1m s)."
  echo "- The full I/O floor within 1.3 times the lean floor on 10,000 x 30,000: $(ratio "$full10" "$lean10")x (100,000 x 30,000: $(ratio "$full100" "$lean100")x; deck: $(ratio "$fullDeck" "$leanDeck")x)."
  echo "- Within 3 times of the full I/O floor on 10,000 x 30,000: $(ratio "$cr10" "$full10")x from the medians, ${paired10}x paired ($(ratio "$cr10" "$floor10")x the I/O floor)."
  echo "- Within 3 times of the full I/O floor on 100,000 x 30,000: $(ratio "$cr100" "$full100")x from the medians, ${paired100}x paired ($(ratio "$cr100" "$floor100")x the I/O floor)."
  echo "- Peak memory of cardrestore: $(mib "$mem10") MiB on 10,000 x 30,000, $(mib "$mem100") MiB on 100,000 x 30,000."
  echo
  echo "The whole run of run.sh took $SECONDS s."
}

data=$root/bench/growth.dat
results=$(mktemp)
trap 'rm -f "$results"' EXIT
body | tee "$results"

if command -v gnuplot >/dev/null; then
  gnuplot -e "data='$data'; out='$root/bench/growth.png'" "$root/bench/growth.gp"
else
  echo "gnuplot not found (apt-get install gnuplot-nox): bench/growth.png not drawn" >&2
fi

if [[ -z ${BENCH_NO_README:-} ]]; then
  readme=$root/bench/README.md
  awk -v results="$results" '
    /<!-- run.sh results: end -->/ { skip = 0 }
    !skip { print }
    /<!-- run.sh results: begin -->/ {
      print ""
      while ((getline line < results) > 0) print line
      print ""
      skip = 1
    }' "$readme" >"$readme.new" && mv "$readme.new" "$readme"
fi
