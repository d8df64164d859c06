#!/usr/bin/env bash
# Makes the three packages twice, from two copies of the source tree in
# folders of different names and depths, with the same SOURCE_DATE_EPOCH,
# and checks that the .deb, the .tar.gz and the .zip are byte for byte the
# same: no folder name in the programs (the assertion names its file
# relative to the source tree), the same build IDs, and every archive
# member dated SOURCE_DATE_EPOCH.
#
#   check_reproducible.sh SOURCE_DIR
#
# The copies hold the files that git tracks, as they are in SOURCE_DIR.
source "$(dirname "$0")/package_lib.sh"
src=$1
need git=git dpkg-deb=dpkg dpkg-shlibdeps=dpkg-dev file=file x86_64-w64-mingw32-g++=g++-mingw-w64-x86-64 unzip=unzip em++=emscripten

export SOURCE_DATE_EPOCH=1798156800  # 2026-12-25 00:00 UTC
copies=("$scratch/one/cardrestore" "$scratch/two/deeper/src-elsewhere")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy" 2>/dev/null)
  (cd "$copy" && cmake --workflow --preset package >"$copy.log" 2>&1) &
done
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
if ((status)); then
  for copy in "${copies[@]}"; do tail -20 "$copy.log"; done
  echo "--- making the packages failed"
  exit 1
fi

for made in "${copies[0]}"/build/package/cardrestore{_*.deb,-*.tar.gz,-*.zip}; do
  name=${made##*/}
  other=${copies[1]}/build/package/$name
  if cmp -s "$made" "$other"; then
    echo "the same: $name"
  else
    fail "$name differs between the two builds: $(cmp "$made" "$other" | head -1)"
  fi
done
# The source folder is in none of the programs, and the assertion keeps its
# file name.
program=${copies[1]}/build/package/bin/cardrestore
grep -q "${copies[1]}" "$program" && fail "bin/cardrestore holds the folder it was built in"
strings "$program" | grep -qx 'restore/restoreCards.cpp' || fail "bin/cardrestore's assertion does not name restore/restoreCards.cpp"
# Every member of the archives is dated SOURCE_DATE_EPOCH.
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M')
deb=(${copies[0]}/build/package/cardrestore_*.deb)
tgz=(${copies[0]}/build/package/cardrestore-*.tar.gz)
zip=(${copies[0]}/build/package/cardrestore-*.zip)
TZ=UTC dpkg-deb -c "${deb[0]}" | grep -v " $stamp " | sed 's/^/--- not dated SOURCE_DATE_EPOCH in the .deb: /' | grep . && failed=1
TZ=UTC tar -tvzf "${tgz[0]}" | grep -v " $stamp " | sed 's/^/--- not dated SOURCE_DATE_EPOCH in the .tar.gz: /' | grep . && failed=1
TZ=UTC unzip -l "${zip[0]}" | sed -n '4,$p' | grep -v -e '^---' -e ' files$' | grep -v " $stamp " |
  sed 's/^/--- not dated SOURCE_DATE_EPOCH in the .zip: /' | grep . && failed=1
exit $failed
