#!/usr/bin/env bash
# Runs one program on one end-to-end case and compares everything it did.
#
#   run_case.sh CASE_DIR expect-PROGRAM [--crlf] -- COMMAND [ARG...]
#
# CASE_DIR/input/ is copied into a fresh scratch directory, COMMAND runs there
# with the arguments in CASE_DIR/args (one a line; none when absent), and the
# result is compared with what the case expects of PROGRAM: "stdout",
# "stderr" (empty when absent), "status" (0 when absent) and "files/", the
# output files that must exist afterwards. Every other file must be an
# input, unchanged.
#
# What the three programs agree on is held once, in CASE_DIR/expect/; a
# program that differs has what it does differently, and only that, in
# CASE_DIR/expect-PROGRAM/, each item there in place of the shared one. The
# shared echo file is files/scrambledList.txt, which cardrestore-onepass
# writes as cardOutput.txt. With --crlf (programs built for Windows) the
# expected texts end their lines in CR LF; where a Windows build differs
# more than that, CASE_DIR/expect.windows/ and expect-PROGRAM.windows/ hold
# its items as they are, before the others.
set -u

case_dir=$1
expect=$2
program=${expect#expect-}
shift 2
crlf=0
if [[ ${1:-} == --crlf ]]; then
  crlf=1
  shift
fi
[[ ${1:-} == -- ]] && shift

echo_name=scrambledList.txt
[[ $program == cardrestore-onepass ]] && echo_name=cardOutput.txt

# The layers of expectations, most specific first: each one's directory,
# whether its texts get CR LF line ends, and whether it is shared.
layer_dirs=() layer_convert=() layer_shared=()
add_layer() { layer_dirs+=("$1") layer_convert+=("$2") layer_shared+=("$3"); }
if [[ $crlf == 1 ]]; then
  add_layer "$case_dir/$expect.windows" 0 0
  add_layer "$case_dir/expect.windows" 0 1
fi
add_layer "$case_dir/$expect" "$crlf" 0
add_layer "$case_dir/expect" "$crlf" 1
found=0
for dir in "${layer_dirs[@]}"; do [[ -d $dir ]] && found=1; done
[[ $found == 1 ]] || { echo "no expectations for $program in $case_dir"; exit 2; }

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/run" "$work/expected"
[[ -d $case_dir/input ]] && cp -R "$case_dir/input/." "$work/run/"

args=()
[[ -f $case_dir/args ]] && mapfile -t args <"$case_dir/args"
(cd "$work/run" && "$@" "${args[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
status=$?

# resolve ITEM: prints "CONVERT PATH" of the expectation of ITEM (stdout,
# stderr, status or files/NAME) from the first layer that has it; nothing
# when none has.
resolve() {
  local item=$1 i path
  for i in "${!layer_dirs[@]}"; do
    path=${layer_dirs[i]}/$item
    if [[ ${layer_shared[i]} == 1 && $item == "files/$echo_name" ]]; then path=${layer_dirs[i]}/files/scrambledList.txt; fi
    if [[ -f $path ]]; then
      echo "${layer_convert[i]} $path"
      return
    fi
  done
}

# expected ITEM OUT: writes the expected bytes of ITEM to OUT, as the
# platform writes them (empty when no layer has it).
expected() {
  local found convert path
  found=$(resolve "$1")
  if [[ -z $found ]]; then
    : >"$2"
    return
  fi
  convert=${found%% *} path=${found#* }
  if [[ $convert == 1 ]]; then sed 's/$/\r/' "$path" >"$2"; else cat "$path" >"$2"; fi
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

expected stdout "$work/expected/stdout"
check stdout "$work/expected/stdout" "$work/stdout"
# Standard error names the program; the check ignores a Windows ".exe".
expected stderr "$work/expected/stderr"
sed -i 's/^\([a-z-]*\)\.exe: /\1: /' "$work/stderr"
check stderr "$work/expected/stderr" "$work/stderr"

want_status=0
status_file=$(resolve status)
[[ -n $status_file ]] && want_status=$(cat "${status_file#* }")
if [[ $status != "$want_status" ]]; then
  echo "--- exit status $status, expected $want_status"
  failed=1
fi

# The output files: every name in files/ of any layer, the shared echo
# under the program's own name.
declare -A known=()
for i in "${!layer_dirs[@]}"; do
  for f in "${layer_dirs[i]}"/files/*; do
    [[ -e $f ]] || continue
    name=${f##*/}
    [[ ${layer_shared[i]} == 1 && $name == scrambledList.txt ]] && name=$echo_name
    known[$name]=1
  done
done
for name in "${!known[@]}"; do
  if [[ ! -f $work/run/$name ]]; then
    echo "--- $name was not written"
    failed=1
    continue
  fi
  expected "files/$name" "$work/expected/$name"
  check "$name" "$work/expected/$name" "$work/run/$name"
done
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
