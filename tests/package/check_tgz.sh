#!/usr/bin/env bash
# Makes the .tar.gz of the build tree BUILD_DIR and checks it: one folder
# with the programs in bin/, the man pages in share/man/man1 and the texts
# in share/doc/cardrestore; its programs linked statically (no program
# interpreter, no shared library needed), so that they run on any 64-bit
# Linux; unpacked, they run from that folder.
#
#   check_tgz.sh SOURCE_DIR BUILD_DIR VERSION CPACK
source "$(dirname "$0")/package_lib.sh"
src=$1 build=$2 version=$3 cpack=$4
need file=file gzip=gzip readelf=binutils

make_package "$cpack" "$build/CPackConfig.cmake" TGZ
top=cardrestore-$version-linux-$(uname -m)
[[ ${package##*/} == "$top.tar.gz" ]] || fail "the package is named ${package##*/}, not $top.tar.gz"

page=$(web_page "$build")
tar -tzf "$package" | grep -v '/$' >"$scratch/files" || fail "tar -tzf failed"
check_list "the file list" "$scratch/files" \
  "$top"/bin/{cardrestore,cardrestore-plain,cardrestore-onepass} \
  "$top"/share/man/man1/{cardrestore,cardrestore-plain,cardrestore-onepass}.1.gz \
  "$top"/share/doc/cardrestore/{README.md,changelog.gz,copyright} ${page:+"$top"/share/cardrestore/cardrestore.html}

mkdir "$scratch/root"
tar -C "$scratch/root" -xzf "$package" || { echo "--- tar -xzf failed"; exit 1; }
for p in cardrestore cardrestore-plain cardrestore-onepass; do
  [[ -f $scratch/root/$top/bin/$p ]] || continue
  program=$scratch/root/$top/bin/$p
  file "$program" | grep -q ', stripped' || fail "bin/$p is not stripped"
  file "$program" | grep -Eq ', (static-pie|statically) linked' || fail "bin/$p is not linked statically: $(file -b "$program")"
  readelf -lW "$program" | grep -q 'INTERP' && fail "bin/$p names a program interpreter"
  readelf -dW "$program" | grep -q '(NEEDED)' && fail "bin/$p needs shared libraries: $(readelf -dW "$program" | grep '(NEEDED)')"
done
check_docs "$src" "$build" "$scratch/root/$top/share"
[[ -z $page ]] || cmp -s "$page" "$scratch/root/$top/share/cardrestore/cardrestore.html" ||
  fail "share/cardrestore/cardrestore.html is not the page the tree built"
check_programs "$src" "$scratch/root/$top/bin" "$version" "" --

exit $failed
