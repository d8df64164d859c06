#!/usr/bin/env bash
# Runs cardrestore, cardrestore-plain and cardrestore-onepass on one
# generated corpus and checks that they agree:
#
#   compare.sh [--long] SEED GENERATOR CARDRESTORE PLAIN ONEPASS [-- EMULATOR...]
#
# GENERATOR writes scrambled.txt and reference.txt for SEED into the current
# directory (see generateCorpus.cpp). It and the three programs run under
# EMULATOR, if given; each program runs in a directory of its own holding
# only those inputs. All
# must succeed silently on standard error; their "repairedCards.txt" must be
# identical, the echo files ("scrambledList.txt" twice, "cardOutput.txt")
# identical, the repair lines of cardrestore and cardrestore-plain must
# correspond one to one, and cardrestore-onepass must print nothing.
#
# With --long the corpus holds names of 400 bytes and more, where the single
# precision of cardrestore and cardrestore-plain and the double precision of
# cardrestore-onepass accept different distances; there each
# "repairedCards.txt" must be the one the generator computed for its
# precision, and the two must differ.
set -u

long=()
if [[ ${1:-} == --long ]]; then
  long=(--long)
  shift
fi
seed=$1 generator=$2 full=$3 plain=$4 onepass=$5
shift 5
[[ ${1:-} == -- ]] && shift
emulator=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "--- $*"
  failed=1
}

mkdir "$work/corpus"
(cd "$work/corpus" && "${emulator[@]}" "$generator" "${long[@]}" "$seed") || { echo "generator failed"; exit 1; }

run() {  # run NAME PROGRAM
  mkdir "$work/$1"
  cp "$work/corpus/scrambled.txt" "$work/corpus/reference.txt" "$work/$1/"
  (cd "$work/$1" && "${emulator[@]}" "$2" </dev/null >"$work/$1.stdout" 2>"$work/$1.stderr")
  local status=$?
  [[ $status == 0 ]] || fail "$1 exited with status $status"
  # The corpus has CR LF line ends, which a POSIX build warns of.
  grep -v ': warning: .* has Windows (CR LF) line ends;' "$work/$1.stderr" >"$work/$1.errors"
  [[ -s $work/$1.errors ]] && fail "$1 wrote to standard error: $(head -c 300 "$work/$1.errors")"
}
run full "$full"
run plain "$plain"
run onepass "$onepass"

same() {  # same WHAT FILE1 FILE2
  if ! cmp -s "$2" "$3"; then
    fail "$1 differ:"
    diff <(od -An -c "$2") <(od -An -c "$3") | head -10
  fi
}
same "repairedCards.txt of cardrestore and cardrestore-plain" "$work/full/repairedCards.txt" "$work/plain/repairedCards.txt"
if ((${#long[@]})); then
  # The expectations have LF line ends; the names hold no CR.
  tr -d '\r' <"$work/full/repairedCards.txt" >"$work/full.repaired"
  tr -d '\r' <"$work/onepass/repairedCards.txt" >"$work/onepass.repaired"
  same "repairedCards.txt of cardrestore and the single-precision expectation" "$work/corpus/expect-single.txt" "$work/full.repaired"
  same "repairedCards.txt of cardrestore-onepass and the double-precision expectation" "$work/corpus/expect-double.txt" "$work/onepass.repaired"
  cmp -s "$work/corpus/expect-single.txt" "$work/corpus/expect-double.txt" &&
    fail "the long-name corpus has no card where the precisions differ"
else
  same "repairedCards.txt of cardrestore and cardrestore-onepass" "$work/full/repairedCards.txt" "$work/onepass/repairedCards.txt"
fi
same "echo files of cardrestore and cardrestore-plain" "$work/full/scrambledList.txt" "$work/plain/scrambledList.txt"
same "echo files of cardrestore and cardrestore-onepass" "$work/full/scrambledList.txt" "$work/onepass/cardOutput.txt"

# cardrestore: one repair line per repaired card, then the two statistics.
lines=$(wc -l <"$work/full.stdout")
head -n $((lines - 2)) "$work/full.stdout" >"$work/full.repairs"
tail -n 2 "$work/full.stdout" >"$work/full.stats"
grep -qav '^Repaired card: ' "$work/full.repairs" && fail "cardrestore printed a line that is no repair line"
sed 's/^Repaired card: /repaired card named: /' "$work/full.repairs" >"$work/full.as-plain"
same "repair lines of cardrestore and cardrestore-plain" "$work/full.as-plain" "$work/plain.stdout"
[[ -s $work/onepass.stdout ]] && fail "cardrestore-onepass wrote to standard output"

# The statistics agree with the files, and the corpus is not a trivial one.
cards=$(tr -cd '\n' <"$work/full/scrambledList.txt" | wc -c)
repaired=$(tr -cd '\n' <"$work/full/repairedCards.txt" | wc -c)
printf 'scrambled cards: %s\nrepaired cards: %s\n' "$cards" "$repaired" >"$work/stats"
tr -d '\r' <"$work/full.stats" | cmp -s - "$work/stats" || fail "statistics $(tr -d '\r' <"$work/full.stats" | tr '\n' ' ')for $cards cards and $repaired repaired"
[[ $repaired == $((lines - 2)) ]] || fail "$((lines - 2)) repair lines for $repaired repaired cards"
if ((${#long[@]} == 0 && (repaired < cards / 4 || repaired > cards * 3 / 4))); then
  fail "the corpus repairs $repaired of $cards cards; the generator has lost its mix"
fi

if [[ $failed == 0 && ${#long[@]} == 0 ]]; then echo "corpus $seed: $cards cards, $repaired repaired, all three agree"; fi
if [[ $failed == 0 && ${#long[@]} != 0 ]]; then
  echo "long-name corpus $seed: $cards cards, $repaired repaired in single precision," \
    "$(tr -cd '\n' <"$work/onepass/repairedCards.txt" | wc -c) in double precision, as computed"
fi
exit $failed
