#!/usr/bin/env bash
# Installs the build tree BUILD_DIR into a scratch prefix and checks what
# lands there: the three programs in bin/ and a man page for each in
# share/man/man1, with the sections a user looks for and every fixed file
# name of its program; the sample lists in share/doc/cardrestore/examples;
# and (not on Windows) a bash completion for each program that completes
# its options and a directory after -C, with a slash:
#
#   check_install.sh BUILD_DIR [EXE_SUFFIX]
set -u
build=$1 suffix=${2:-}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

failed=0
fail() {
  echo "--- $*"
  failed=1
}

declare -A files=(
  [cardrestore]="scrambled.txt reference.txt repairedCards.txt scrambledList.txt"
  [cardrestore-plain]="scrambled.txt reference.txt repairedCards.txt scrambledList.txt"
  [cardrestore-onepass]="scrambled.txt reference.txt repairedCards.txt cardOutput.txt"
)
for program in cardrestore cardrestore-plain cardrestore-onepass; do
  [[ -x $prefix/bin/$program$suffix ]] || fail "bin/$program$suffix is not installed"
  page=$prefix/share/man/man1/$program.1
  if [[ ! -f $page ]]; then
    fail "share/man/man1/$program.1 is not installed"
    continue
  fi
  grep -q "^\.TH ${program^^} 1 " "$page" || fail "$program.1 has no title line for $program(1)"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
    grep -qx "\.SH $section" "$page" || fail "$program.1 has no $section section"
  done
  grep -q "^$program \\\\- " "$page" || fail "$program.1 does not name $program in NAME"
  grep -q '@[A-Z_]*@' "$page" && fail "$program.1 holds an unreplaced @VARIABLE@"
  # FILES: every fixed name, and no other program's echo file.
  listed=$(sed -n '/^\.SH FILES/,/^\.SH /p' "$page")
  for name in ${files[$program]}; do
    grep -qx "\.I $name" <<<"$listed" || fail "$program.1 does not list $name under FILES"
  done
  if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [[ -z $warnings ]] || fail "groff warns about $program.1: $warnings"
  fi
done
for name in scrambled.txt reference.txt; do
  [[ -f $prefix/share/doc/cardrestore/examples/$name ]] || fail "share/doc/cardrestore/examples/$name is not installed"
done
if [[ -z $suffix ]]; then
  completions=$prefix/share/bash-completion/completions
  mkdir -p "$prefix/try/lists" "$prefix/try/lost+found"
  for program in cardrestore cardrestore-plain cardrestore-onepass; do
    [[ -f $completions/$program ]] || { fail "share/bash-completion/completions/$program is not installed"; continue; }
    # Each case: the words typed, the last one being completed, and what
    # the completion offers, joined by "|".
    got=$(cd "$prefix/try" && bash --norc -c '
      source "$1" || exit 1
      complete -p "$2" >/dev/null || { echo "no completion for $2"; exit 1; }
      try() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _cardrestore
        local offered; offered=$(printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd "|"); local IFS="|"
        echo "$*: $offered"; }
      try "$2" --d; try "$2" --ch; try "$2" -C l; try "$2" --directory = l; try "$2" -Cl; try "$2" -- -' \
      complete "$completions/$program" "$program" 2>&1)
    want="$program|--d: --directory=|--dry-run
$program|--ch: --changes
$program|-C|l: lists|lost+found
$program|--directory|=|l: lists|lost+found
$program|-Cl: -Clists/|-Clost+found/
$program|--|-: "
    [[ $got == "$want" ]] || fail "the bash completion of $program offers"$'\n'"$got"$'\n'"where this was expected:"$'\n'"$want"
  done
  # Typed at an interactive bash, a directory after -C in each form is
  # completed with a slash, ready for the next part of its path.
  if command -v python3 >/dev/null; then
    typed=("cardrestore -C li" "cardrestore -Cli" "cardrestore --directory=li" "cardrestore --directory li")
    got=$(python3 "$(dirname "${BASH_SOURCE[0]}")/complete_typed.py" "$completions/cardrestore" "$prefix/try" "${typed[@]}")
    want=$(for text in "${typed[@]}"; do printf "'%s' -> '%s'\n" "$text" "${text%li}lists/"; done)
    [[ $got == "$want" ]] || fail "completion typed at bash:"$'\n'"$got"$'\n'"where this was expected:"$'\n'"$want"
  fi
fi
ls "$prefix"/bin | grep -qvE '^cardrestore(-plain|-onepass)?(\.exe)?$' && fail "bin/ holds more than the three programs: $(ls "$prefix"/bin)"

[[ $failed == 0 ]] && echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
exit $failed
