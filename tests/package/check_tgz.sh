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
  "$top"/share/doc/cardrestore/{README.md,changelog.gz,copyright} \
  "$top"/share/doc/cardrestore/examples/{scrambled,reference}.txt \
  "$top"/share/bash-completion/completions/{cardrestore,cardrestore-plain,cardrestore-onepass} \
  ${page:+"$top"/share/cardrestore/cardrestore.html}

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

# The README's install line, into a tree laid out as Debian's /usr/local:
# folders of group staff, mode 2775 (set-group-ID), which it must leave so.
install_line=$(grep -o 'sudo tar -C /usr/local [^`]*\.tar\.gz' "$src/README.md" | head -1)
if [[ -z $install_line ]]; then
  fail "README.md has no line 'sudo tar -C /usr/local ... .tar.gz'"
else
  local_root=$scratch/usr-local
  shared=(bin share share/man share/man/man1 share/doc)
  for dir in "${shared[@]}"; do mkdir -p "$local_root/$dir"; done

  if [[ $(id -u) == 0 ]] && getent group staff >/dev/null; then
    owner=root:staff
    (cd "$local_root" && chown root:staff . "${shared[@]}")
  else
    owner=$(id -un):$(id -gn)
    echo "(not root, or no group staff: the folders keep their mode, the owner is not tried)"
  fi
  (cd "$local_root" && chmod 2775 . "${shared[@]}")
  read -r -a words <<<"${install_line#sudo }"
  for i in "${!words[@]}"; do
    [[ ${words[i]} == /usr/local ]] && words[i]=$local_root
    [[ ${words[i]} == *.tar.gz ]] && words[i]=$package
  done
  "${words[@]}" || fail "the README's install line failed: ${words[*]}"
  for dir in . "${shared[@]}"; do
    got=$(stat -c '%U:%G %a' "$local_root/$dir")
    [[ $got == "$owner 2775" ]] || fail "/usr/local/$dir is $got after the README's install line, was $owner 2775"
  done
  [[ -x $local_root/bin/cardrestore && -f $local_root/share/man/man1/cardrestore.1.gz ]] ||
    fail "the README's install line did not install bin/cardrestore and its man page"
fi
check_programs "$src" "$scratch/root/$top/bin" "$version" "" --

exit $failed
