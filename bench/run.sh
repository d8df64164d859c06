#!/usr/bin/env bash
# Runs the benchmark: whole programs side by side on generated workloads,
# medians of several runs, peak memory. Prints Markdown tables, writes the
# growth figures (cardrestore over the lean floor against the name length,
# the references and the cards) to bench/growth.dat, draws them into
# bench/growth.png (gnuplot, bench/growth.gp) and puts the tables into
# bench/README.md between its "run.sh results" markers (not with
# BENCH_NO_README=1).
#
#   bash bench/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build/h-bench) is configured as a Release build with
# -DCARDRESTORE_BUILD_BENCH=ON and built first; RUNS is the runs per median
# (default 7). The timed runs are pinned with taskset to the cores of
# BENCH_CPUS (default 8,9; empty: not pinned). Workloads are written under
# ${BENCH_WORK:-/tmp/cardbench}; every program and floor is timed there, on
# the same file system. A point of the growth figures gets as many pairs as
# fit BENCH_POINT_SECONDS (default 15); a point of the name lengths whose
# run does not end within BENCH_ESTIMATE_ABOVE seconds (default 6) is
# estimated from two prefixes of its card list. Each part's time goes to
# standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
buildDir=${1:-build/h-bench}
runs=${2:-7}
pointSeconds=${BENCH_POINT_SECONDS:-15}
estimateAbove=${BENCH_ESTIMATE_ABOVE:-6}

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
# times RATIO -> the ratio as the growth tables print it: 2 decimals below 10,
# 1 below 100, none above.
times() { thousands "$(awk -v r="$1" 'BEGIN { printf(r >= 100 ? "%.0f" : r >= 10 ? "%.1f" : "%.2f", r) }')"; }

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

# leanPairs DIR PAIRS [--pipe] -> "cardrestore_s lean_s ratio cardrestore_kib
# lean_kib": cardrestore and the lean floor alternating over PAIRS pairs,
# standard output to /dev/null or (--pipe) to a pipe the timer drains; the
# medians of each, the median of the pair ratios and the largest peaks.
leanPairs() {
  local dir=$1 pairs=$2 i tCr mCr tLean mLean
  shift 2
  for ((i = 0; i < pairs; ++i)); do
    read -r tCr mCr < <(cd "$dir" && "$timer" "$@" 1 "$cr" 2>/dev/null)
    read -r tLean mLean < <(cd "$dir" && "$timer" "$@" 1 "$leanfloor" answers.txt 2>/dev/null)
    echo "$tCr $tLean $mCr $mLean"
  done | awk '{ c[NR] = $1; l[NR] = $2; r[NR] = $1 / $2; if ($3 > mc) mc = $3; if ($4 > ml) ml = $4 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return a[(n + 1) / 2]
    }
    END { n = NR; printf "%.4f %.4f %.2f %d %d\n", median(c, n), median(l, n), median(r, n), mc, ml }'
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
    read -r cP lP rP _ < <(leanPairs "$dir" $((2 * runs + 1)) --pipe)
    read -r cN lN rN _ < <(leanPairs "$dir" $((2 * runs + 1)))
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

# firstCards DIR P -> a workload of the first P cards of DIR and all its
# references (made once; workload() removes it with DIR).
firstCards() {
  local sub=$1/first$2
  if [[ ! -f $sub/scrambled.txt ]]; then
    mkdir -p "$sub" && cp "$1/reference.txt" "$sub/" && head -n "$2" "$1/scrambled.txt" >"$sub/scrambled.txt"
  fi
  echo "$sub"
}

# once DIR -> "seconds peak_kib" of one run of cardrestore, standard output
# to a pipe.
once() { (cd "$1" && "$timer" --pipe 1 "$cr" 2>/dev/null); }

# growthPoint AXIS VALUE DIR MAY_ESTIMATE: one point of the growth figures,
# cardrestore against the lean floor, standard output to a pipe. Measured:
# the two alternating in pairs, as many as fit BENCH_POINT_SECONDS (odd, 3 to
# 2 * RUNS + 1), the median of the pair ratios. With MAY_ESTIMATE=yes, a
# point whose whole run does not end within BENCH_ESTIMATE_ABOVE seconds is
# estimated instead: cardrestore on the first P and 2P cards (P such that P
# cards take about 2.5 s of matching, judged from the first 20 and 40
# cards; at least 20), extended along the line through the two to every
# card; the lean floor on the whole list with the answers of the first P
# cards repeated over it (the same share of repairs; its bytes are not
# checked). Prints the row and appends it to growth.dat.
growthPoint() {
  local axis=$1 value=$2 dir=$3 mayEstimate=$4 cards t1 t2 m2 p1=20 p how status=0
  cards=$(wc -l <"$dir/scrambled.txt")
  if [[ $mayEstimate == yes ]]; then
    (cd "$dir" && timeout "$estimateAbove" "$cr" >/dev/null 2>&1) || status=$?
    if ((status == 124)); then
      read -r t1 _ < <(once "$(firstCards "$dir" $p1)")
      read -r t2 m2 < <(once "$(firstCards "$dir" $((2 * p1)))")
      p=$(awk -v a="$t1" -v b="$t2" -v n="$cards" -v p="$p1" 'BEGIN {
        slope = (b - a) / p; if (slope <= 0) slope = 1e-9
        q = int(2.5 / slope); if (q < p) q = p; if (q > n / 8) q = int(n / 8); print q }')
      if ((p != p1)); then
        p1=$p
        read -r t1 _ < <(once "$(firstCards "$dir" $p1)")
        read -r t2 m2 < <(once "$(firstCards "$dir" $((2 * p1)))")
      fi
      local first tCr tLean mLean ratioOf
      first=$(firstCards "$dir" $p1)
      (cd "$first" && "$fullfloor" --answers answers.txt) &&
        awk -v n="$cards" '{ a[NR] = $0 } END { for (i = 0; i < n; i++) print a[i % NR + 1] }' "$first/answers.txt" >"$dir/answers.repeated"
      tCr=$(awk -v a="$t1" -v b="$t2" -v n="$cards" -v p="$p1" 'BEGIN { printf "%.2f", b + (b - a) / p * (n - 2 * p) }')
      read -r tLean mLean < <(cd "$dir" && "$timer" --pipe "$runs" "$leanfloor" answers.repeated 2>/dev/null)
      ratioOf=$(awk -v a="$tCr" -v b="$tLean" 'BEGIN { printf "%.2f", a / b }')
      how="estimated from the first $(thousands $p1) and $(thousands $((2 * p1))) cards"
      echo "| $(thousands "$value") | $tCr | $tLean | $(times "$ratioOf")x | $how | $(mib "$m2") | $(mib "$mLean") |"
      echo "$value $tCr $tLean $ratioOf $(mib "$m2") $(mib "$mLean") 1" >>"$data"
      growthRatio["$axis $value"]=$ratioOf
      growthPeak["$axis $value"]=$(mib "$m2")
      return
    fi
  fi
  [[ $(fullFloorReady "$dir") == yes ]] || identical=NO
  local tOnce pairs tCr tLean r mCr mLean
  read -r tOnce _ < <(once "$dir")
  pairs=$(awk -v t="$tOnce" -v budget="$pointSeconds" -v most=$((2 * runs + 1)) 'BEGIN {
    n = int(budget / (1.2 * t)); if (n % 2 == 0) n--; if (n > most) n = most; if (n < 3) n = 3; print n }')
  read -r tCr tLean r mCr mLean < <(leanPairs "$dir" "$pairs" --pipe)
  echo "| $(thousands "$value") | $tCr | $tLean | $(times "$r")x | $pairs pairs | $(mib "$mCr") | $(mib "$mLean") |"
  echo "$value $tCr $tLean $r $(mib "$mCr") $(mib "$mLean") 0" >>"$data"
  growthRatio["$axis $value"]=$r
  growthPeak["$axis $value"]=$(mib "$mCr")
}

# growthAxis AXIS TITLE COLUMN MAY_ESTIMATE VALUES...: the table of one axis
# of the growth figures (one block of growth.dat); the workload of each
# value is that of workloadOf AXIS VALUE.
declare -A growthRatio growthPeak
growthAxis() {
  local axis=$1 title=$2 column=$3 mayEstimate=$4 value identical=yes start
  shift 4
  echo "### $title"
  echo
  echo "| $column | cardrestore s | lean floor s | ÷ lean floor | pairs or estimate | cardrestore peak MiB | lean floor peak MiB |"
  echo "|---:|---:|---:|---:|---|---:|---:|"
  printf '\n\n# %s: %s cardrestore_s leanfloor_s ratio cardrestore_mib leanfloor_mib estimated\n' "$title" "$axis" >>"$data"
  for value in "$@"; do
    start=$SECONDS
    growthPoint "$axis" "$value" "$(workloadOf "$axis" "$value")" "$mayEstimate"
    echo "run.sh: $axis $value took $((SECONDS - start)) s" >&2
  done
  echo
  echo "Standard output and files of the full I/O floor and of the lean floor byte for byte cardrestore's on every measured workload: $identical."
  echo
}

# The workloads of the growth figures: 10,000 x 30,000 with names of about
# VALUE bytes; 10,000 cards x VALUE references; VALUE cards x 30,000
# references.
workloadOf() {
  case $1 in
  bytes) workload "names$2" 10000 30000 1 "$2" ;;
  references) workload "refs$2" 10000 "$2" 6 ;;
  cards) workload "cards$2" "$2" 30000 5 ;;
  esac
}

# profileShares DIR RUNS -> "share<TAB>function" lines, largest first:
# perf's flat profile (cpu-clock samples; inlined code counts in its caller)
# of RUNS runs of cardrestore in DIR, each function's share of
# cardrestore's samples in per cent (no anonymous namespaces, no template
# arguments of the standard library's functions, so that their instances
# add up), the kernel's functions summed into one line "kernel".
profileShares() {
  local dir=$1 n=$2 samples=$work/perf.data
  (cd "$dir" && perf record -q -e cpu-clock -F 4000 -o "$samples" -- \
    bash -c 'for ((i = 0; i < $1; ++i)); do "$2" >/dev/null; done' _ "$n" "$cr" >/dev/null 2>&1)
  perf report -i "$samples" --comm cardrestore --no-children --fields overhead,sym --stdio --percentage relative 2>/dev/null |
    awk '/^ +[0-9.]+%/ { share = $1; sub("%", "", share); kind = $2; sub(/^ +[0-9.]+% +\[.\] /, "")
      gsub(/\(anonymous namespace\)::/, ""); if (/^std::/) sub(/<.*$/, "")
      if (kind == "[k]") kernel += share; else sum[$0] += share }
      END { for (name in sum) printf "%.2f\t%s\n", sum[name], name; printf "%.2f\tkernel\n", kernel }' |
    sort -t "$(printf '\t')" -k1,1gr
  rm -f "$samples"
}

# profileTable LABEL:DIR:RUNS...: the functions with the largest shares of
# cardrestore's samples on each workload (the ten largest of each, with
# their shares on the others), largest first.
profileTable() {
  local item label rest dir n heads="" rule="" files=() file
  for item in "$@"; do
    label=${item%%:*}
    rest=${item#*:}
    dir=${rest%:*}
    n=${rest##*:}
    file=$(mktemp)
    profileShares "$dir" "$n" >"$file"
    files+=("$file")
    heads+=" $label ($n runs) |"
    rule+="---:|"
  done
  echo "| function |$heads"
  echo "|---|$rule"
  awk -F '\t' '
    FNR == 1 { f++ }
    { share[f, $2] = $1; if (FNR <= 10 || $2 == "kernel") top[$2] = 1; if ($1 > most[$2]) most[$2] = $1 }
    END {
      for (name in top) order[++n] = name
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (most[order[j]] > most[order[i]]) { t = order[i]; order[i] = order[j]; order[j] = t }
      for (i = 1; i <= n; i++) {
        name = order[i]; line = "| " (name == "kernel" ? "kernel (page faults, process start and exit, reads and writes)" : "`" name "`") " |"
        for (k = 1; k <= f; k++) line = line " " ((k, name) in share ? sprintf("%.1f%%", share[k, name]) : "-") " |"
        print line
      }
    }' "${files[@]}"
  rm -f "${files[@]}"
}

# took PART: the seconds since the last call (or the start) to standard error.
lastMark=0
took() {
  echo "run.sh: $1 took $((SECONDS - lastMark)) s" >&2
  lastMark=$SECONDS
}

body() {
  local compiler flags
  compiler=$(grep '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | cut -d= -f2)
  flags=$(grep '^CMAKE_CXX_FLAGS_RELEASE:' "$build/CMakeCache.txt" | cut -d= -f2)
  echo "Machine: $(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(awk '/MemTotal/ {printf "%d GiB", $2 / 1048576}' /proc/meminfo); pinned to cores $CARDBENCH_PINNED (taskset); $("$compiler" --version | head -n 1), \`$flags\` (Release); workloads and all timed runs in $work ($(df -T "$work" | awk 'NR == 2 {print $2}')); $runs runs per median; $(date -u '+%-d %B %Y, %H:%M UTC'); commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!bench/README.md' ':!bench/growth.dat' ':!bench/growth.png' 2>/dev/null || echo ' with changes')$(code=$(git log -1 --format=%h -- . ':!bench'); [[ $code == "$(git rev-parse --short HEAD)" ]] || echo ", whose code outside bench/ is that of commit $code")."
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

  took "identity on the small workload"
  summary=()
  local main big
  main=$(workload main 10000 30000 1)
  echo "### 10,000 cards x 30,000 references ($(thousands "$(kib "$main")") KiB of input)"
  echo
  programTable "$main" 400 400

  took "10,000 x 30,000"
  local deck
  deck=$(workload deck 100 30000 4)
  echo "### A deck: 100 cards x 30,000 references ($(thousands "$(kib "$deck")") KiB of input)"
  echo
  programTable "$deck" 100 100

  took "the deck"
  echo "### The matching engine alone (10,000 x 30,000, in-process, warm caches)"
  echo
  (cd "$main" && "$build/bench/cardbench-finder" 15)
  echo

  took "the engine alone"
  big=$(workload big 100000 30000 2)
  echo "### 100,000 cards x 30,000 references ($(thousands "$(kib "$big")") KiB of input)"
  echo
  programTable "$big" 400 400

  took "100,000 x 30,000"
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

  took "the long pairs and the start-up"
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

  took "a million short cards"
  # --- Growth, each point a ratio to the lean floor
  : >"$data"
  echo "# Figures of bench/run.sh, $(date -u '+%Y-%m-%d'): cardrestore against the lean floor, standard output to a pipe" >>"$data"
  growthAxis bytes "Growth with the length of the names (10,000 cards x 30,000 references)" "bytes per name (about)" yes \
    10 20 40 80 120 160 200 300 500 1000
  took "growth with the name length"
  growthAxis references "Growth with the number of references (10,000 cards)" references no \
    10000 30000 100000 300000 1000000 3000000
  took "growth with the references"
  growthAxis cards "Growth with the number of cards (30,000 references)" cards no 10000 30000 100000 300000 1000000
  took "growth with the cards"
  echo "A measured point is the median of the pair ratios of cardrestore and the lean floor run alternately, as many pairs as fit about $pointSeconds s; an estimated one (a whole run that did not end within $estimateAbove s) is cardrestore on the first P and 2P cards, extended along the line through the two to every card, over the median of $runs runs of the lean floor on the whole list with the answers of the first P cards repeated (the same share of repairs). A prefix of fewer than about 235 cards gets the programs' preparation for a short card list, as cardrestore would choose for it. The peak of an estimated point is that of its run on 2P cards."
  echo
  echo "![cardrestore over the lean floor, and peak memory, against name length, references and cards](growth.png)"
  echo

  # --- Against the lean floor, both ways of standard output
  local refs300k names80
  refs300k=$(workloadOf references 300000)
  names80=$(workloadOf bytes 80)
  fullFloorReady "$refs300k" >/dev/null
  fullFloorReady "$names80" >/dev/null
  echo "### cardrestore against the lean floor, standard output to a pipe and to /dev/null"
  echo
  leanTable "10,000 x 30,000:$main" "100,000 x 30,000:$big" "deck, 100 x 30,000:$deck" "10,000 x 300,000:$refs300k" \
    "10,000 x 30,000, names of about 80 bytes:$names80"

  took "pipe and /dev/null"

  # --- Profiles
  echo "### Where cardrestore spends its time"
  echo
  if command -v perf >/dev/null && perf record -q -e cpu-clock -o /dev/null -- true >/dev/null 2>&1; then
    echo "\`perf record -e cpu-clock\` of whole runs (standard output to /dev/null), flat by function (inlined code counts in its caller), each function's share of cardrestore's samples; the ten largest of each workload:"
    echo
    profileTable "names of about 80 bytes, 10,000 x 30,000:$names80:15" \
      "10,000 x 1,000,000 references:$(workloadOf references 1000000):5"
  else
    echo "perf is not available here (apt-get install linux-perf; it needs perf_event_paranoid of at most 2): no profiles."
  fi
  echo
  took "the profiles"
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
  echo "- cardrestore within 1.5 times the lean floor on the deck (100 x 30,000): ${r[0]}x with standard output to a pipe, ${r[1]}x to /dev/null (paired; from the medians above: $(ratio "$crDeck" "$leanDeck")x)."
  read -r -a r <<<"${leanRatio[10,000 x 30,000]}"
  echo "- cardrestore within 3 times the lean floor on 10,000 x 30,000: ${r[0]}x to a pipe, ${r[1]}x to /dev/null (paired; from the medians above: $(ratio "$cr10" "$lean10")x)."
  read -r -a r <<<"${leanRatio[100,000 x 30,000]}"
  echo "- cardrestore within 2.5 times the lean floor on 100,000 x 30,000: ${r[0]}x to a pipe, ${r[1]}x to /dev/null (paired; from the medians above: $(ratio "$cr100" "$lean100")x)."
  read -r -a r <<<"${leanRatio[10,000 x 300,000]}"
  echo "- cardrestore within 6 times, 8 times and 10 times the lean floor on 10,000 cards x 300,000, 1,000,000 and 3,000,000 references (to a pipe, paired): $(times "${growthRatio[references 300000]}")x ($(times "${r[1]}")x to /dev/null), $(times "${growthRatio[references 1000000]}")x and $(times "${growthRatio[references 3000000]}")x."
  echo "- cardrestore's peak on 10,000 cards x 1,000,000 references at most 250 MiB, on 3,000,000 at most 450 MiB: ${growthPeak[references 1000000]} and ${growthPeak[references 3000000]} MiB."
  echo "- cardrestore within 5 times and 20 times the lean floor on 10,000 x 30,000 with names of about 80 and about 200 bytes (to a pipe): $(times "${growthRatio[bytes 80]}")x and $(times "${growthRatio[bytes 200]}")x (see the growth table for whether a point was estimated)."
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
