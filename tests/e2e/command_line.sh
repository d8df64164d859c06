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
# Every call that must not run runs in a scratch directory holding both
# inputs and older outputs of all three programs; afterwards it must hold
# exactly the same files, byte for byte. On Linux the inputs are named
# pipes, so that a program that opened one would hang, and is stopped by a
# time limit.
#   --help, -h (and /? on Windows),  the usage text on standard output, the
#   also among other arguments       same for each, exit status 0
#   --version, also among others     "<program> (cardrestore) <version>" and
#                                    the copyright and licence lines, 0
#   an unknown or ambiguous option,  "<program>: <what is wrong>", in the
#   an operand (also after --), -C   words of getopt_long, and "Try
#   without a directory              '<program> --help'." on standard error,
#                                    exit status 2
#   -C DIR that cannot be entered    "<program>: cannot enter DIR: <reason>",
#                                    DIR quoted as the GNU tools quote it
#                                    ('', 'no'$'\n''such'), exit status 2
#   --help with standard output      "<program>: cannot write standard output:
#   closed or full (Linux)           <reason>", exit status 1
# Runs with -C and --changes in their forms and orders go into a directory
# "lists" of a second scratch directory: each writes there the files of a
# run without options, prints the usual lines or the table, and leaves the
# directory it was started in alone; with -n (--dry-run) it prints the same
# and leaves "lists" alone too.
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
head -n 1 "$want/usage" | tr -d '\r' | grep -qx "Usage: $program \[-n\] \[-C DIR\] \[--changes | --apply=TABLE\]" ||
  fail "--help: the first line is not the usage line: $(head -n 1 "$want/usage")"
if [[ $windows == 1 ]]; then
  grep -q "^Full text .*: README.txt beside the program" "$want/usage" || fail "--help does not point to README.txt"
else
  grep -q "^Full text .*: man $program$" "$want/usage" || fail "--help does not point to man $program"
fi
for help in "${helps[@]}"; do
  call "$help" "$help"
  expect "$help" 0 "$want/usage" "$want/empty"
done

{
  printf '%s (cardrestore) %s\n' "$program" "$version"
  printf 'Copyright (C) 2026 the cardrestore authors.\n'
  printf 'License MIT: <https://opensource.org/licenses/MIT>.\n'
  printf 'This is free software: you are free to change and redistribute it.\n'
  printf 'There is NO WARRANTY, to the extent permitted by law.\n'
} | as_printed >"$want/version"
call --version --version
expect --version 0 "$want/version" "$want/empty"

# --help and --version win over the rest of the line, the first of them over
# the other.
winners=("usage|--changes --help" "usage|-C nowhere -h" "usage|odd --help extra" "usage|--help --version"
  "version|--version --help" "version|--changes --changes --version" "version|--version -C")
for entry in "${winners[@]}"; do
  answer=${entry%%|*}
  read -r -a argv <<<"${entry#*|}"
  call "${entry#*|}" "${argv[@]}"
  expect "arguments '${entry#*|}'" 0 "$want/$answer" "$want/empty"
done

# Each refused command line and the message it gets.
refused=("-x|invalid option -- 'x'" "--HELP|unrecognized option '--HELP'"
  "--help=|option '--help' doesn't allow an argument" "-|extra operand '-'" "|extra operand ''"
  "scrambled.txt|extra operand 'scrambled.txt'" "--changed|unrecognized option '--changed'"
  "--d|option '--d' is ambiguous; possibilities: '--directory' '--dry-run'" "-- --help|extra operand '--help'"
  "--changes -- x|extra operand 'x'" "-C|option requires an argument -- 'C'" "--changes --directory|option '--directory' requires an argument")
[[ $windows == 1 ]] || refused+=("/?|extra operand '/?'")
for entry in "${refused[@]}"; do
  args=${entry%%|*}
  message=${entry#*|}
  # An empty entry stands for one empty argument.
  if [[ -z $args ]]; then argv=(""); else read -r -a argv <<<"$args"; fi
  printf "%s: %s\nTry '%s --help'.\n" "$program" "$message" "$program" | as_printed >"$want/refused"
  call "$args" "${argv[@]}"
  expect "arguments '$args'" 2 "$want/empty" "$want/refused"
done

# A control byte in an argument reaches standard error escaped.
printf "%s: extra operand %s\nTry '%s --help'.\n" "$program" "'a'\$'\\033''[1m'" "$program" | as_printed >"$want/refused"
call "an escape sequence" $'a\e[1m'
expect "an escape sequence" 2 "$want/empty" "$want/refused"

# A directory that cannot be entered, its name quoted where a shell needs it.
unentered=("missing|missing")
[[ $windows == 1 ]] || unentered+=("|''" $'no\nsuch|\'no\'$\'\\n\'\'such\'')
for entry in "${unentered[@]}"; do
  dir=${entry%%|*}
  printf '%s: cannot enter %s: No such file or directory\n' "$program" "${entry#*|}" | as_printed >"$want/unentered"
  call "-C '$dir'" -C "$dir" --changes
  expect "-C '$dir'" 2 "$want/empty" "$want/unentered"
done
if [[ $windows == 0 ]]; then
  printf '%s: cannot enter repairedCards.txt: Not a directory\n' "$program" >"$want/unentered"
  call "--directory=repairedCards.txt" --directory=repairedCards.txt
  expect "--directory=repairedCards.txt" 2 "$want/empty" "$want/unentered"
fi

# Runs in "lists", started from its parent. The inputs: a card that is
# repaired, one repaired to its own name, one that nothing passes.
top=$work/top
mkdir -p "$top/lists"
printf 'Lanterm|3|1|Artifact|2\nLantern|1|1|Artifact|1\nXyz|a\n' >"$top/lists/scrambled.txt"
printf 'Lantern\n' >"$top/lists/reference.txt"
console_text 3 Lantern Lantern | as_printed >"$want/lines"
printf 'line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance\n1\trepaired\tLanterm\tLantern\t1\t1\t\t-\n3\tunmatched\tXyz\t\t-\t0\t\t-\n' |
  as_printed >"$want/table"
printf 'Lantern|3|1|Artifact|2\nLantern|1|1|Artifact|1\n' | as_printed >"$want/repairedCards.txt"
printf 'Lanterm|3|1|Artifact|2\nLantern|1|1|Artifact|1\nXyz|a|||\n' | as_printed >"$want/$echo_file"
want_names=$(printf '%s\n' . ./lists ./lists/{"$echo_file",reference.txt,repairedCards.txt,scrambled.txt} | LC_ALL=C sort)
runs=("lines|-C lists" "lines|--directory=lists" "lines|--directory lists --" "table|-C lists --changes"
  "table|--changes -Clists" "table|--directory=lists --changes --" "table|--changes --directory lists"
  "table|--changes --changes -C lists" "lines|-C nowhere -C lists")
for entry in "${runs[@]}"; do
  console=${entry%%|*}
  args=${entry#*|}
  read -r -a argv <<<"$args"
  rm -f "$top/lists/repairedCards.txt" "$top/lists/$echo_file"
  (cd "$top" && exec timeout 20 "${command[@]}" "${argv[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
  got_status=$?
  expect "run '$args'" 0 "$want/$console" "$want/empty"
  for output in repairedCards.txt "$echo_file"; do check_file "run '$args': $output" "$want/$output" "$top/lists/$output"; done
  names=$(cd "$top" && find . | LC_ALL=C sort)
  [[ $names == "$want_names" ]] || fail "run '$args': the files are" $names
done

# Dry runs in "lists": the usual lines or the table, and no file there
# written, created or changed, with older outputs there and without them.
lists_state() { (cd "$top/lists" && find . -mindepth 1 -printf '%p %y %s %m %T@\n' | LC_ALL=C sort && cat ./*); }
dry_runs=("lines|-n -C lists" "table|--dry-run --changes -C lists" "table|-nClists --ch" "lines|--dry --dir=lists"
  "lines|-nn -C lists" "table|-n --dry-run --changes -C lists")
for older in absent present; do
  rm -f "$top/lists/repairedCards.txt" "$top/lists/$echo_file"
  if [[ $older == present ]]; then
    for output in repairedCards.txt "$echo_file"; do printf 'an older %s\n' "$output" >"$top/lists/$output"; done
  fi
  lists_state >"$work/lists-before"
  for entry in "${dry_runs[@]}"; do
    console=${entry%%|*}
    args=${entry#*|}
    read -r -a argv <<<"$args"
    (cd "$top" && exec timeout 20 "${command[@]}" "${argv[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
    got_status=$?
    expect "dry run '$args', outputs $older" 0 "$want/$console" "$want/empty"
    lists_state >"$work/lists-after"
    cmp -s "$work/lists-before" "$work/lists-after" ||
      fail "dry run '$args', outputs $older: lists changed: $(diff "$work/lists-before" "$work/lists-after" | head -5)"
  done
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
