#!/usr/bin/env bash
# Makes the Debian package of the build tree BUILD_DIR and runs lintian on
# it with every tag shown (--pedantic, info tags included): any tag fails
# the check, apart from the overrides that the package carries with their
# reasons (cmake/lintian-overrides).
#
#   check_lintian.sh BUILD_DIR CPACK
source "$(dirname "$0")/package_lib.sh"
build=$1 cpack=$2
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
[[ $failed == 0 ]] && echo "lintian --pedantic --display-info: no tags"
exit $failed
