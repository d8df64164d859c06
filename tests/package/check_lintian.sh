#!/usr/bin/env bash
# Makes the Debian package of the build tree BUILD_DIR and runs lintian on
# it with every tag shown (--pedantic, info tags included): any tag fails
# the check, apart from the overrides that the package carries with their
# reasons (cmake/lintian-overrides), whose reason is checked against the
# programs' imports.
#
#   check_lintian.sh BUILD_DIR CPACK COMPILER_ID
source "$(dirname "$0")/package_lib.sh"
build=$1 cpack=$2 compiler=${3:-}
need lintian=lintian dpkg-shlibdeps=dpkg-dev

make_package "$cpack" "$build/CPackConfig.cmake" DEB
# lintian warns on its standard error when it runs as root; its tags go to
# standard output, one a line: "<level>: <package>: <tag> ...".
lintian --no-cfg --ignore-lintian-env --pedantic --display-info "$package" >"$scratch/lintian.out" 2>"$scratch/lintian.err"
status=$?
if grep -E '^[EWIPXC]: ' "$scratch/lintian.out"; then
  fail "lintian reports the tags above"
fi
if ((status != 0)) && [[ $failed == 0 ]]; then
  cat "$scratch/lintian.out" "$scratch/lintian.err"
  fail "lintian exited with status $status"
fi
# The reason of the override of hardening-no-fortify-functions says which
# checkable functions the programs import: plain open and, built with GCC, __open_2, pread and fread plain,
# no __*_chk. The imports must still be so, or the reason must be brought
# up to date.
if command -v nm >/dev/null; then
  dpkg-deb -x "$package" "$scratch/root"
  checked=(open pread fread)
  [[ $compiler == GNU ]] && checked+=(__open_2)
  for program in "$scratch"/root/usr/bin/*; do
    imports=$(nm -D --undefined-only "$program" | awk '{print $2}' | sed 's/@.*//')
    for name in "${checked[@]}"; do
      grep -qx "$name" <<<"$imports" || fail "${program##*/} no longer imports $name, as cmake/lintian-overrides says"
    done
    grep -x '__.*_chk' <<<"$imports" | grep -v '^__stack_chk_fail$' | sed "s/^/--- ${program##*/} imports /" | grep . &&
      fail "the override's reason says that no __*_chk function is imported"
  done
fi
[[ $failed == 0 ]] && echo "lintian --pedantic --display-info: no tags"
exit $failed
