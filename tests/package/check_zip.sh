#!/usr/bin/env bash
# Makes the .zip of the Windows cross tree TREE and checks it: one folder
# with the three programs, stripped and with no time stamp in their
# headers, README.txt (the short text for the
# Windows user, doc/windows-readme.txt with its version filled in),
# README.md and LICENSE.txt with CR LF line ends, and the sample lists in
# examples/;
# unpacked, its programs run under wine in a wine prefix of their own.
#
#   check_zip.sh SOURCE_DIR TREE VERSION CPACK
source "$(dirname "$0")/package_lib.sh"
src=$1 tree=$2 version=$3 cpack=$4
need unzip=unzip x86_64-w64-mingw32-objdump=binutils-mingw-w64-x86-64

# The prefix's wine server is stopped before the scratch directory goes.
prefix=$scratch/wineprefix
stop_wine() {
  local server
  for server in wineserver wineserver64 /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
    if command -v "$server" >/dev/null 2>&1; then
      WINEPREFIX=$prefix "$server" -k 2>/dev/null
      return
    fi
  done
}
trap 'stop_wine; rm -rf "$scratch"' EXIT

make_package "$cpack" "$tree/CPackConfig.cmake" ZIP
top=cardrestore-$version-win64
[[ ${package##*/} == "$top.zip" ]] || fail "the package is named ${package##*/}, not $top.zip"

# The page that the cross tree was given by its Linux tree, if any.
page=$(sed -n 's/^CARDRESTORE_WEB_PAGE_FILE:FILEPATH=//p' "$tree/CMakeCache.txt")
unzip -Z1 "$package" | grep -v '/$' >"$scratch/files" || fail "unzip -Z1 failed"
check_list "the file list" "$scratch/files" \
  "$top"/{cardrestore,cardrestore-plain,cardrestore-onepass}.exe "$top"/{README,LICENSE}.txt "$top"/README.md \
  "$top"/examples/{scrambled,reference}.txt ${page:+"$top"/cardrestore.html}

unzip -q "$package" -d "$scratch/root" || { echo "--- unzip failed"; exit 1; }
dir=$scratch/root/$top
for p in cardrestore cardrestore-plain cardrestore-onepass; do
  [[ -f $dir/$p.exe ]] || continue
  x86_64-w64-mingw32-objdump -t "$dir/$p.exe" | grep -qx 'no symbols' || fail "$p.exe is not stripped"
  # The COFF header's TimeDateStamp, 8 bytes after the PE offset at 0x3C.
  header=$(od -An -tu4 -j 60 -N4 "$dir/$p.exe" | tr -d ' ')
  stamp=$(od -An -tu4 -j $((header + 8)) -N4 "$dir/$p.exe" | tr -d ' ')
  [[ $stamp == 0 ]] || fail "$p.exe carries a time stamp in its header: $(date -u -d "@$stamp")"
done
[[ -z $page ]] || cmp -s "$page" "$dir/cardrestore.html" || fail "cardrestore.html is not the page the tree was given"
for pair in doc/windows-readme.txt=README.txt README.md=README.md LICENSE=LICENSE.txt; do
  sed -e "s/@PROJECT_VERSION@/$version/" -e 's/$/\r/' "$src/${pair%%=*}" | cmp -s - "$dir/${pair#*=}" ||
    fail "${pair#*=} is not ${pair%%=*} with CR LF line ends"
done
# Every section that a warning of the programs names, (README: "..."), is
# in the README.md that README.txt points to.
sections=$(grep -rhoE '\(README: \\"[^\\]+\\"\)' "$src/cards" "$src/listfiles" "$src/runner" | sed -E 's/^\(README: \\"(.*)\\"\)$/\1/' | sort -u)
[[ -n $sections ]] || fail "no warning in cards/, listfiles/ or runner/ names a section of the README"
while IFS= read -r section; do
  [[ -z $section ]] || grep -qF -- "**$section.**" "$dir/README.md" ||
    fail "README.md has no section \"$section\", which a warning names"
done <<<"$sections"
# The text for the Windows user says what a user needs there, and nothing
# of building.
for part in "cardrestore.exe" "double-click" "PowerShell" "scrambled.txt" "reference.txt" "--changes" "--dry-run" \
  "--help" "examples" "README.md" ${page:+cardrestore.html}; do
  grep -qF -- "$part" "$dir/README.txt" || fail "README.txt does not mention $part"
done
grep -qiE 'cmake|apt-get|g\+\+' "$dir/README.txt" && fail "README.txt speaks of building"
for name in scrambled.txt reference.txt; do
  cmp -s "$src/sample/$name" "$dir/examples/$name" || fail "examples/$name is not sample/$name"
done

check_programs "$src" "$dir" "$version" .exe --crlf -- "$src/cmake/wine-run.sh" "$prefix"

exit $failed
