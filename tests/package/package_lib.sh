# Sourced by the package checks: a scratch directory, skipping when a tool
# is missing, making a package with CPack and checking the programs that a
# package delivers.
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "--- $*"
  failed=1
}

# need TOOL=DEBIAN_PACKAGE...: exits 77 (skipped) when a tool is missing.
need() {
  local missing=() pair
  for pair in "$@"; do
    command -v "${pair%%=*}" >/dev/null 2>&1 || missing+=("${pair%%=*} (Debian package ${pair#*=})")
  done
  if ((${#missing[@]})); then
    echo "skipped; not installed:"
    printf '  %s\n' "${missing[@]}"
    exit 77
  fi
}

# make_package CPACK CONFIG GENERATOR: makes the package of a build tree
# (CONFIG is its CPackConfig.cmake) in $scratch/out and sets $package to
# the one file made there.
make_package() {
  "$1" -G "$3" --config "$2" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    echo "--- cpack -G $3 failed"
    exit 1
  }
  local made=("$scratch"/out/*.*)
  ((${#made[@]} == 1)) || { echo "--- cpack -G $3 made ${made[*]##*/}, not one package"; exit 1; }
  package=${made[0]}
  echo "made ${package##*/}"
}

# web_page BUILD_DIR: the path of the web page that BUILD_DIR builds for
# its packages, or nothing where it builds none.
web_page() {
  grep -q '^CARDRESTORE_WEB_PAGE:BOOL=ON$' "$1/CMakeCache.txt" && echo "$1/web-page/cardrestore.html"
}

# check_list WHAT ACTUAL EXPECTED...: ACTUAL (one name a line) holds exactly
# the names EXPECTED, in any order.
check_list() {
  local what=$1 actual=$2
  shift 2
  local differences
  differences=$(diff <(printf '%s\n' "$@" | sort) <(sort "$actual")) || fail "$what differs (< expected, > found):"$'\n'"$differences"
}

# check_docs SOURCE_DIR BUILD_DIR SHARE_DIR [--readme-gz]: SHARE_DIR holds
# the man pages that BUILD_DIR made from man/*.1.in and the changelog,
# gzipped as Debian keeps them (-9, no file name, no time stamp), in
# doc/cardrestore/ README.md as in the source (gzipped so with --readme-gz,
# as in the Debian package), the copyright file that BUILD_DIR made and the
# sample lists in examples/, and the bash completion of each program.
check_docs() {
  local src=$1 build=$2 share=$3 program name
  for program in cardrestore cardrestore-plain cardrestore-onepass; do
    check_gzipped "$share/man/man1/$program.1.gz" "$build/man/$program.1"
    cmp -s "$share/bash-completion/completions/$program" "$src/completion/cardrestore.bash" ||
      fail "share/bash-completion/completions/$program is not completion/cardrestore.bash"
  done
  check_gzipped "$share/doc/cardrestore/changelog.gz" "$src/changelog"
  if [[ ${4:-} == --readme-gz ]]; then
    check_gzipped "$share/doc/cardrestore/README.md.gz" "$src/README.md"
  else
    cmp -s "$share/doc/cardrestore/README.md" "$src/README.md" || fail "share/doc/cardrestore/README.md is not README.md"
  fi
  cmp -s "$share/doc/cardrestore/copyright" "$build/copyright" || fail "share/doc/cardrestore/copyright is not the built copyright"
  for name in scrambled.txt reference.txt; do
    cmp -s "$share/doc/cardrestore/examples/$name" "$src/sample/$name" ||
      fail "share/doc/cardrestore/examples/$name is not sample/$name"
  done
}

# check_gzipped FILE.gz ORIGINAL: FILE.gz is ORIGINAL gzipped -9n.
check_gzipped() {
  local gz=$1 original=$2
  [[ -f $gz ]] || return 0  # missing: the file list says so
  gzip -dc "$gz" | cmp -s - "$original" || fail "${gz##*/} is not $original gzipped"
  # Header bytes: flags (bit 3: a file name follows), time stamp, then 2
  # for the best compression.
  [[ $(od -An -tu1 -j3 -N7 "$gz" | tr -s ' ') == " 0 0 0 0 0 2 3" ]] || fail "${gz##*/} is not gzipped -9n: $(file -b "$gz")"
}

# check_programs SOURCE_DIR BINDIR VERSION SUFFIX [--crlf] -- RUNNER...: each
# program in BINDIR answers --version with "<program> (cardrestore) VERSION"
# on its first line, and repairs the sample card list as its end-to-end case
# expects. With --crlf
# (Windows) the lines end in CR LF and a ".exe" after the name is allowed.
check_programs() {
  local src=$1 bindir=$2 version=$3 suffix=$4
  shift 4
  local crlf=""
  if [[ $1 == --crlf ]]; then
    crlf=--crlf
    shift
  fi
  shift  # --
  local case_dir=$src/tests/e2e/cases/sample-card-list name
  for name in scrambled.txt reference.txt; do
    cmp -s "$src/sample/$name" "$case_dir/input/$name" ||
      fail "sample/$name is not the input of the end-to-end case ${case_dir##*/}"
  done
  local program line_end=$'\n' out first status
  [[ -n $crlf ]] && line_end=$'\r\n'
  for program in cardrestore cardrestore-plain cardrestore-onepass; do
    mkdir "$scratch/version-$program"
    out=$(cd "$scratch/version-$program" && "$@" "$bindir/$program$suffix" --version 2>&1 </dev/null; echo "status $?")
    [[ -n $crlf ]] && out=$(sed "s/^$program\\.exe /$program /" <<<"$out")
    [[ ${out%%$'\n'*} == "$program (cardrestore) $version${line_end%$'\n'}" && $out == *"${line_end}status 0" ]] ||
      fail "$program --version printed (then its exit status), where \"$program (cardrestore) $version\" was expected first:"$'\n'"$(sed -n l <<<"$out" | head -7)"
    bash "$src/tests/e2e/run_case.sh" "$case_dir" "expect-$program" $crlf -- "$@" "$bindir/$program$suffix" ||
      fail "$program from the package does not repair the sample as expected"
  done
}
