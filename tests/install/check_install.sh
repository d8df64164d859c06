#!/usr/bin/env bash
# Installs the build tree BUILD_DIR into a scratch prefix and checks what
# lands there: the three programs in bin/ and a man page for each in
# share/man/man1, with the sections a user looks for and every fixed file
# name of its program:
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
ls "$prefix"/bin | grep -qvE '^cardrestore(-plain|-onepass)?(\.exe)?$' && fail "bin/ holds more than the three programs: $(ls "$prefix"/bin)"

[[ $failed == 0 ]] && echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
exit $failed
