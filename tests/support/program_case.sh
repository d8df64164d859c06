# shellcheck shell=bash disable=SC2034,SC2154  # variables shared with the sourcing script
# Helpers for the bash drivers that run one program in one situation and
# check its console, its exit status and the files it leaves (sourced by
# faults/fault_case.sh and e2e/mended_fault.sh).
#
# The sourcing script sets `program` (cardrestore, cardrestore-plain or
# cardrestore-onepass) and `command` (the array that runs the built program)
# first. Sourcing sets echo_file and outputs for the program, creates the
# scratch directory $work with the working directory $run and $want for the
# expected files, and removes $work on exit, even after a failed case.

skip() { echo "SKIP: $*"; exit 77; }

# The echo file and the order in which the outputs are written.
case $program in
  cardrestore) echo_file=scrambledList.txt; outputs=(repairedCards.txt scrambledList.txt) ;;
  cardrestore-plain) echo_file=scrambledList.txt; outputs=(repairedCards.txt scrambledList.txt) ;;
  cardrestore-onepass) echo_file=cardOutput.txt; outputs=(cardOutput.txt repairedCards.txt) ;;
  *) echo "unknown program $program"; exit 2 ;;
esac

work=$(mktemp -d)
run=$work/run
want=$work/want
cleanup() {
  chattr -i -a "$run" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$run" "$want"

failed=0
fail() {
  echo "--- $*"
  failed=1
}

# The console text of a run that repairs the cards named in $@ out of
# $total cards: one line per repair, then cardrestore's statistics.
console_text() {
  local total=$1 name
  shift
  case $program in
    cardrestore)
      for name in "$@"; do printf 'Repaired card: %s\n' "$name"; done
      printf 'scrambled cards: %s\nrepaired cards: %s\n' "$total" "$#"
      ;;
    cardrestore-plain)
      for name in "$@"; do printf 'repaired card named: %s\n' "$name"; done
      ;;
    cardrestore-onepass) ;;
  esac
}

# check_file LABEL EXPECTED_FILE ACTUAL_FILE
check_file() {
  if [[ ! -f $3 ]]; then
    fail "$1 is missing"
  elif ! cmp -s "$2" "$3"; then
    fail "$1 differs (expected, then actual):"
    od -c "$2" | head -10
    echo "..."
    od -c "$3" | head -10
  fi
}

check_status() {  # check_status ACTUAL EXPECTED
  [[ $1 == "$2" ]] || fail "exit status $1, expected $2"
}

# The directory holds exactly the names given, nothing else (no temporary
# file, no stray output).
check_names() {
  local expected actual
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(cd "$run" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  [[ $expected == "$actual" ]] || fail "files in the working directory: $(echo $actual), expected: $(echo $expected)"
}

# Stderr, one line per failure, expected from the messages given.
want_stderr() {
  local message
  : >"$want/stderr"
  for message in "$@"; do printf '%s: %s\n' "$program" "$message" >>"$want/stderr"; done
}

# Runs COMMAND in $run, console output to $work; the exit status is both
# returned and kept in got_status.
run_program() {
  (cd "$run" && "${command[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
  got_status=$?
  return "$got_status"
}
