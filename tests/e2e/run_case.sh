#!/usr/bin/env bash
# Runs one program on one end-to-end case and compares everything it did.
#
#   run_case.sh CASE_DIR EXPECT [--crlf] -- COMMAND [ARG...]
#
# CASE_DIR/input/ is copied into a fresh scratch directory, COMMAND runs there
# with the arguments in CASE_DIR/args (one a line; none when absent), and the
# result is compared with CASE_DIR/EXPECT/: "stdout", "stderr" (empty when
# absent), "status" (0 when absent) and "files/", the output files that must
# exist afterwards. Every
# other file must be an input, unchanged. With --crlf (programs built for
# Windows) the expected texts end their lines in CR LF; a case whose results
# differ more than that on Windows keeps them in CASE_DIR/EXPECT.windows/.
set -u

case_dir=$1
expect=$2
shift 2
crlf=0
if [[ ${1:-} == --crlf ]]; then
  crlf=1
  shift
fi
[[ ${1:-} == -- ]] && shift

expect_dir=$case_dir/$expect
if [[ $crlf == 1 && -d $case_dir/$expect.windows ]]; then
  expect_dir=$case_dir/$expect.windows
  crlf=0
fi
[[ -d $expect_dir ]] || { echo "no expectations in $expect_dir"; exit 2; }

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/run" "$work/expected"
[[ -d $case_dir/input ]] && cp -R "$case_dir/input/." "$work/run/"

args=()
[[ -f $case_dir/args ]] && mapfile -t args <"$case_dir/args"
(cd "$work/run" && "$@" "${args[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
status=$?

# The expected text as the platform writes it.
expected() {
  if [[ $crlf == 1 ]]; then sed 's/$/\r/' "$1"; else cat "$1"; fi
}

failed=0
check() {  # check WHAT EXPECTED_FILE ACTUAL_FILE
  if ! cmp -s "$2" "$3"; then
    echo "--- $1 differs (expected, then actual):"
    od -c "$2" | head -20
    echo "..."
    od -c "$3" | head -20
    failed=1
  fi
}

if [[ -f $expect_dir/stdout ]]; then expected "$expect_dir/stdout" >"$work/expected/stdout"; else : >"$work/expected/stdout"; fi
check stdout "$work/expected/stdout" "$work/stdout"
# Standard error names the program; the check ignores a Windows ".exe".
if [[ -f $expect_dir/stderr ]]; then expected "$expect_dir/stderr" >"$work/expected/stderr"; else : >"$work/expected/stderr"; fi
sed -i 's/^\([a-z-]*\)\.exe: /\1: /' "$work/stderr"
check stderr "$work/expected/stderr" "$work/stderr"

want_status=0
[[ -f $expect_dir/status ]] && want_status=$(cat "$expect_dir/status")
if [[ $status != "$want_status" ]]; then
  echo "--- exit status $status, expected $want_status"
  failed=1
fi

declare -A known=()
if [[ -d $expect_dir/files ]]; then
  for f in "$expect_dir"/files/*; do
    [[ -e $f ]] || continue
    name=${f##*/}
    known[$name]=1
    if [[ ! -f $work/run/$name ]]; then
      echo "--- $name was not written"
      failed=1
      continue
    fi
    expected "$f" >"$work/expected/$name"
    check "$name" "$work/expected/$name" "$work/run/$name"
  done
fi
for f in "$work"/run/* "$work"/run/.[!.]*; do
  [[ -e $f ]] || continue
  name=${f##*/}
  [[ -n ${known[$name]:-} ]] && continue
  if [[ -e $case_dir/input/$name ]]; then
    if [[ -f $f ]] && ! cmp -s "$case_dir/input/$name" "$f"; then
      echo "--- input $name was changed"
      failed=1
    fi
  else
    echo "--- unexpected file $name"
    failed=1
  fi
done

if [[ $failed == 0 ]]; then echo "case ${case_dir##*/} ($expect): passed"; fi
exit $failed
