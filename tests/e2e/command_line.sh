#!/usr/bin/env bash
# Runs one program with command-line arguments and checks that it answers
# them without touching a file.
#
#   command_line.sh PROGRAM VERSION [--windows] -- COMMAND [ARG...]
#
# PROGRAM is cardrestore, cardrestore-plain or cardrestore-onepass, VERSION
# the version that project() in CMakeLists.txt gives; COMMAND runs the built
# program. --windows: a Windows build, whose console lines end in CR LF and
# which takes /? for --help.
#
# Every call runs in a scratch directory holding both inputs and older
# outputs of all three programs; afterwards it must hold exactly the same
# files, byte for byte. On Linux the inputs are named pipes, so that a
# program that opened one would hang, and is stopped by a time limit.
#   --help, -h (and /? on Windows)   the usage text on standard output, the
#                                    same for each, exit status 0
#   --version                        "<program> <version>", exit status 0
#   any other argument, or a second  "<program>: unexpected argument '<arg>'"
#   one after a valid one            and "Try '<program> --help'." on standard
#                                    error, exit status 2
#   --help with standard output      "<program>: cannot write standard output:
#   closed or full (Linux)           <reason>", exit status 1
#
# Exits 0 when every check passed, 1 otherwise.
set -u

program=$1
version=$2
shift 2
windows=0
if [[ ${1:-} == --windows ]]; then
  windows=1
  shift
fi
[[ ${1:-} == -- ]] && shift
command=("$@")

# shellcheck source-path=SCRIPTDIR source=../support/program_case.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_case.sh"

# The inputs, and older outputs of every program.
if [[ $windows == 1 ]]; then
  printf 'Lanterm|3|1|Artifact|2\n' >"$run/scrambled.txt"
  printf 'Lantern\n' >"$run/reference.txt"
else
  mkfifo "$run/scrambled.txt" "$run/reference.txt"
fi
for name in repairedCards.txt scrambledList.txt cardOutput.txt; do
  printf 'an older %s\n' "$name" >"$run/$name"
done
snapshot() { (cd "$run" && find . -mindepth 1 -printf '%p %y %s %m\n' | sort && cat ./*Cards.txt ./*List.txt ./*Output.txt); }
snapshot >"$work/before"

# The text as the program prints it.
as_printed() {
  if [[ $windows == 1 ]]; then sed 's/$/\r/'; else cat; fi
}

# call LABEL ARG...: runs the program with ARG..., its console in
# $work/stdout and $work/stderr and its status in got_status, and checks
# that the directory is unchanged.
call() {
  local label=$1
  shift
  (cd "$run" && exec timeout 20 "${command[@]}" "$@" </dev/null >"$work/stdout" 2>"$work/stderr")
  got_status=$?
  [[ $got_status == 124 ]] && fail "$label: did not end (did it open an input?)"
  snapshot >"$work/after"
  cmp -s "$work/before" "$work/after" || fail "$label: the directory changed: $(diff "$work/before" "$work/after" | head -5)"
}

# expect LABEL STATUS STDOUT_FILE STDERR_FILE
expect() {
  [[ $got_status == "$2" ]] || fail "$1: exit status $got_status, expected $2"
  check_file "$1: standard output" "$3" "$work/stdout"
  check_file "$1: standard error" "$4" "$work/stderr"
}

: >"$want/empty"
helps=(--help -h)
[[ $windows == 1 ]] && helps+=(/?)
call --help --help
cp "$work/stdout" "$want/usage"
head -n 1 "$want/usage" | tr -d '\r' | grep -qx "Usage: $program \[--help | --version\]" ||
  fail "--help: the first line is not the usage line: $(head -n 1 "$want/usage")"
if [[ $windows == 1 ]]; then
  grep -q "^More: README.txt" "$want/usage" || fail "--help does not point to README.txt"
else
  grep -q "^More: man $program$" "$want/usage" || fail "--help does not point to man $program"
fi
for help in "${helps[@]}"; do
  call "$help" "$help"
  expect "$help" 0 "$want/usage" "$want/empty"
done

printf '%s %s\n' "$program" "$version" | as_printed >"$want/version"
call --version --version
expect --version 0 "$want/version" "$want/empty"

# Each refused command line and the argument that the message names.
refused=("-x|-x" "--HELP|--HELP" "--help=|--help=" "-|-" "--|--" "|" "scrambled.txt|scrambled.txt"
  "--help extra|extra" "--version --version|--version" "other --help|other")
[[ $windows == 1 ]] || refused+=("/?|/?")
for entry in "${refused[@]}"; do
  args=${entry%%|*}
  named=${entry#*|}
  # An empty entry stands for one empty argument.
  if [[ -z $args ]]; then argv=(""); else read -r -a argv <<<"$args"; fi
  printf "%s: unexpected argument '%s'\nTry '%s --help'.\n" "$program" "$named" "$program" | as_printed >"$want/refused"
  call "$args" "${argv[@]}"
  expect "arguments '$args'" 2 "$want/empty" "$want/refused"
done

if [[ $windows == 0 ]]; then
  for where in closed full; do
    if [[ $where == closed ]]; then
      reason="Bad file descriptor"
      (cd "$run" && exec timeout 20 "${command[@]}" --help </dev/null >&- 2>"$work/stderr")
    else
      [[ -w /dev/full ]] || continue
      reason="No space left on device"
      (cd "$run" && exec timeout 20 "${command[@]}" --help </dev/null >/dev/full 2>"$work/stderr")
    fi
    got_status=$?
    : >"$work/stdout"
    printf '%s: cannot write standard output: %s\n' "$program" "$reason" >"$want/unwritten"
    expect "--help, standard output $where" 1 "$want/empty" "$want/unwritten"
  done
fi

if [[ $failed == 0 ]]; then echo "command line of $program: passed"; fi
exit $failed
