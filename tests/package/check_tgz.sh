#!/usr/bin/env bash
# Makes the .tar.gz of the build tree BUILD_DIR and checks it: one folder
# with the programs in bin/, the man pages in share/man/man1 and the texts
# in share/doc/cardrestore; unpacked, its programs run from that folder.
#
#   check_tgz.sh SOURCE_DIR BUILD_DIR VERSION CPACK
source "$(dirname "$0")/package_lib.sh"
src=$1 build=$2 version=$3 cpack=$4
need file=file gzip=gzip

make_package "$cpack" "$build/CPackConfig.cmake" TGZ
top=cardrestore-$version-linux-$(uname -m)
[[ ${package##*/} == "$top.tar.gz" ]] || fail "the package is named ${package##*/}, not $top.tar.gz"

tar -tzf "$package" | grep -v '/$' >"$scratch/files" || fail "tar -tzf failed"
check_list "the file list" "$scratch/files" \
  "$top"/bin/{cardrestore,cardrestore-plain,cardrestore-onepass} \
  "$top"/share/man/man1/{cardrestore,cardrestore-plain,cardrestore-onepass}.1.gz \
  "$top"/share/doc/cardrestore/{README.md,LICENSE}

mkdir "$scratch/root"
tar -C "$scratch/root" -xzf "$package" || { echo "--- tar -xzf failed"; exit 1; }
for p in cardrestore cardrestore-plain cardrestore-onepass; do
  [[ -f $scratch/root/$top/bin/$p ]] || continue
  file "$scratch/root/$top/bin/$p" | grep -q ', stripped' || fail "bin/$p is not stripped"
done
check_docs "$src" "$build" "$scratch/root/$top/share"
check_programs "$src" "$scratch/root/$top/bin" "$version" "" --

exit $failed
