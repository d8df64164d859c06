#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build (preset "fuzz") for a bounded
# time, starting from the checked-in seeds in fuzz/corpus/<target>/, and
# prints how many inputs each one ran. Fails when a target finds an input
# that breaks its check; the input is kept under BUILD_DIR/artifacts/.
#
#   .ci/fuzz.sh BUILD_DIR SECONDS_PER_TARGET [WORKERS [TARGET...]]
#
# The targets are every fuzz_<target> of the build, or those named, one
# after the other. With WORKERS above 1 each target runs that many fuzzing
# processes at once (libFuzzer's -fork), so it gets WORKERS x SECONDS of
# CPU time. Invocations for different targets may run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
seconds=$2
workers=${3:-1}
targets=("${@:4}")
if ((${#targets[@]} == 0)); then
  for program in "$build"/fuzz/fuzz_*; do targets+=("${program##*/fuzz_}"); done
fi

# The longest input per target: enough for names past one and several
# 64-byte words of the distance, small enough for the plain full-table
# model to keep pace.
declare -A max_len=([cardLine]=4096 [distance]=4096 [firstMatch]=8192 [repair]=2048)

mkdir -p "$build/artifacts"
failed=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  log=$build/fuzz_$target.log
  status=0
  parallel=()
  ((workers > 1)) && parallel=(-fork="$workers")
  "$build/fuzz/fuzz_$target" "$corpus" "$PWD/fuzz/corpus/$target" -max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" \
    -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${parallel[@]}" \
    >"$log" 2>&1 || status=$?
  # One process prints its final count; forked workers report the running
  # total in their progress lines ("#<executions>: cov: ...").
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [[ -n $runs ]] || runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -1)
  echo "fuzz $target: ${runs:-?} executions in ${seconds} s x $workers worker(s), exit status $status"
  if ((status != 0)); then
    failed=1
    grep -E 'ERROR|SUMMARY|Test unit written|^ +#[0-9]+ ' "$log" | head -40
  fi
done
exit $failed
