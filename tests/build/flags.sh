#!/usr/bin/env bash
# The build's flags against a user's or a distribution's own: configures
# the source tree (programs only) in scratch trees and reads the compile
# and link lines of one program:
#
#   flags.sh SOURCE_DIR CMAKE
#
# - with no flags of its own, a Release build gets the hardening flags;
# - with CXXFLAGS and LDFLAGS that already choose (a distribution's
#   -D_FORTIFY_SOURCE=3, -fno-stack-protector, -Wl,-z,lazy), those stay and
#   the build's own are not added;
# - warnings become errors only with CARDRESTORE_WERROR=ON, never because
#   of the environment variable CI.
set -u
src=$1 cmake=$2
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
failed=0

# lines TREE [VAR=VALUE...] -- [CMAKE ARG...]: configures TREE and prints
# the compile line of apps/cardrestore.cpp and the link line of cardrestore.
lines() {
  local tree=$scratch/$1
  shift
  local envs=()
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  env -u CXXFLAGS -u LDFLAGS -u CI "${envs[@]}" "$cmake" -S "$src" -B "$tree" -DCARDRESTORE_BUILD_TESTS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$tree.log" 2>&1 || { cat "$tree.log"; exit 1; }
  grep '"command": .*apps/cardrestore\.cpp' "$tree/compile_commands.json"
  cat "$tree/apps/CMakeFiles/cardrestore.dir/link.txt"
}
has() {
  if ! grep -q -e "$2" <<<"$1"; then echo "FAIL: $3: no '$2' in: $1"; failed=1; fi
}
lacks() {
  if grep -q -e "$2" <<<"$1"; then echo "FAIL: $3: '$2' in: $1"; failed=1; fi
}
# A linker option as GCC's driver line (-Wl,-z,relro) or clang's
# (-Xlinker -z -Xlinker relro) shows it.
z() { echo "-z\(,\| -Xlinker \)$1"; }

own=$(lines own -- -DCMAKE_BUILD_TYPE=Release)
has "$own" '-D_FORTIFY_SOURCE=2' "Release"
has "$own" '-fstack-protector-strong' "Release"
has "$own" '-Werror=format-security' "Release"
has "$own" "$(z relro)" "Release"
has "$own" "$(z now)" "Release"
lacks "$own" '-Werror ' "Release"

distro=$(lines distro CXXFLAGS="-O2 -D_FORTIFY_SOURCE=3 -fno-stack-protector" LDFLAGS="-Wl,-z,lazy" -- \
  -DCMAKE_BUILD_TYPE=None)
has "$distro" '-D_FORTIFY_SOURCE=3' "distribution flags"
lacks "$distro" '_FORTIFY_SOURCE=2' "distribution flags"
lacks "$distro" '-U_FORTIFY_SOURCE' "distribution flags"
lacks "$distro" '-fstack-protector-strong' "distribution flags"
lacks "$distro" "$(z now)" "distribution flags"
has "$distro" "$(z relro)" "distribution flags"

ci=$(lines ci CI=true -- -DCMAKE_BUILD_TYPE=Release)
lacks "$ci" '-Werror ' "CI=true in the environment"
werror=$(lines werror -- -DCMAKE_BUILD_TYPE=Release -DCARDRESTORE_WERROR=ON)
has "$werror" '-Werror ' "CARDRESTORE_WERROR=ON"

exit $failed
