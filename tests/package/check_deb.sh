#!/usr/bin/env bash
# Makes the Debian package of the build tree BUILD_DIR and checks it: its
# metadata, with a maintainer "Name <address>" and the dependencies that
# dpkg-shlibdeps computed from the libraries the programs link; its file
# list; and, unpacked into a scratch root, its programs, man pages and
# texts. What lintian says of it is check_lintian.sh's part.
#
#   check_deb.sh SOURCE_DIR BUILD_DIR VERSION CPACK
source "$(dirname "$0")/package_lib.sh"
src=$1 build=$2 version=$3 cpack=$4
need dpkg-deb=dpkg dpkg-shlibdeps=dpkg-dev file=file readelf=binutils gzip=gzip

make_package "$cpack" "$build/CPackConfig.cmake" DEB
arch=$(dpkg --print-architecture)
[[ ${package##*/} == "cardrestore_${version}_$arch.deb" ]] || fail "the package is named ${package##*/}"

field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Package) == cardrestore ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture), not $arch"
[[ $(field Maintainer) =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] || fail "Maintainer: $(field Maintainer), not Name <address>"
for name in Description Section Priority; do
  [[ -n $(field $name) ]] || fail "no $name field"
done

programs=(cardrestore cardrestore-plain cardrestore-onepass)
root=$scratch/root
dpkg-deb -x "$package" "$root" || { echo "--- dpkg-deb -x failed"; exit 1; }

# Depends: computed from the libraries the programs need, each with the
# least version of its package, or no field at all for static programs.
depends=$(field Depends)
needed=$(for p in "${programs[@]}"; do readelf -d "$root/usr/bin/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)
if [[ -z $needed ]]; then
  [[ -z $depends ]] || fail "static programs, yet Depends: $depends"
else
  declare -A owner=([libc.so.6]=libc6 [libm.so.6]=libc6 [libstdc++.so.6]=libstdc++6 [libgcc_s.so.1]=libgcc-s1)
  while read -r lib; do
    pkg=${owner[$lib]:-}
    [[ -n $pkg ]] || continue
    grep -Eq "(^|, )${pkg//+/\\+} \(>= [0-9][^)]*\)(,|$)" <<<"$depends" ||
      fail "the programs need $lib, yet Depends ($depends) has no versioned $pkg"
  done <<<"$needed"
fi

# The files, owned by root, programs executable, stripped and linked
# dynamically, as Debian's policy wants.
page=$(web_page "$build")
dpkg-deb -c "$package" >"$scratch/contents" || fail "dpkg-deb -c failed"
grep -v '^d' "$scratch/contents" | awk '{print $6}' >"$scratch/files"
check_list "the file list" "$scratch/files" \
  ./usr/bin/cardrestore ./usr/bin/cardrestore-plain ./usr/bin/cardrestore-onepass \
  ./usr/share/man/man1/cardrestore.1.gz ./usr/share/man/man1/cardrestore-plain.1.gz \
  ./usr/share/man/man1/cardrestore-onepass.1.gz \
  ./usr/share/doc/cardrestore/README.md.gz ./usr/share/doc/cardrestore/changelog.gz \
  ./usr/share/doc/cardrestore/copyright ./usr/share/doc/cardrestore/examples/{scrambled,reference}.txt \
  ./usr/share/bash-completion/completions/{cardrestore,cardrestore-plain,cardrestore-onepass} \
  ./usr/share/lintian/overrides/cardrestore ${page:+./usr/share/cardrestore/cardrestore.html}
awk '$2 != "root/root" {print "--- not owned by root: " $0; bad=1} END {exit bad}' "$scratch/contents" || failed=1
grep -E '^-' "$scratch/contents" | grep ' \./usr/bin/' | grep -v '^-rwxr-xr-x' && fail "programs not mode 755"
grep -E '^-' "$scratch/contents" | grep -v ' \./usr/bin/' | grep -v '^-rw-r--r--' && fail "data files not mode 644"
for p in "${programs[@]}"; do
  file "$root/usr/bin/$p" | grep -q ', stripped' || fail "usr/bin/$p is not stripped: $(file -b "$root/usr/bin/$p")"
  readelf -lW "$root/usr/bin/$p" | grep -q 'INTERP' || fail "usr/bin/$p is not linked dynamically"
done

check_docs "$src" "$build" "$root/usr/share" --readme-gz
[[ -z $page ]] || cmp -s "$page" "$root/usr/share/cardrestore/cardrestore.html" ||
  fail "usr/share/cardrestore/cardrestore.html is not the page the tree built"

check_programs "$src" "$root/usr/bin" "$version" "" --

[[ $failed == 0 ]] && echo "${package##*/}: Depends: $depends"
exit $failed
