#!/usr/bin/env bash
# Static analysis: clang-tidy (checks in .clang-tidy) and cppcheck
# (suppressions in .cppcheck-suppressions, each explained there) over the
# programs' own code, the plain model and the fuzz targets; unit tests are
# left to the compilers' warnings. Fails on any finding.
#
#   .ci/static-analysis.sh BUILD_DIR [FUZZ_BUILD_DIR]
#
# BUILD_DIR and FUZZ_BUILD_DIR are configured build trees with
# compile_commands.json (CMAKE_EXPORT_COMPILE_COMMANDS=ON); the fuzz targets
# are checked only when FUZZ_BUILD_DIR is given.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
fuzz_build=${2:-}
jobs=$(nproc)

tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
mapfile -t sources < <(git ls-files 'apps/*.cpp' 'cards/*.cpp' 'listfiles/*.cpp' 'matching/*.cpp' 'onepass/*.cpp' \
  'platform/*.cpp' 'restore/*.cpp' 'restore-plain/*.cpp' 'tests/model/*.cpp' | grep -v -e '_test\.cpp$' -e '_win32\.cpp$')
echo "clang-tidy: ${#sources[@]} files"
"$tidy" -quiet -j "$jobs" -p "$build" "${sources[@]}" >"$build/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -v '^clang-tidy-14 \|^[0-9]* warnings generated' | head -100
  echo "clang-tidy: findings above"
  exit 1
}
if [[ -n $fuzz_build ]]; then
  mapfile -t fuzz_sources < <(git ls-files 'fuzz/*.cpp')
  echo "clang-tidy: ${#fuzz_sources[@]} fuzz targets"
  "$tidy" -quiet -j "$jobs" -p "$fuzz_build" "${fuzz_sources[@]}" >"$fuzz_build/clang-tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$fuzz_build/clang-tidy.log" | grep -v '^clang-tidy-14 \|^[0-9]* warnings generated' | head -100
    echo "clang-tidy: findings above"
    exit 1
  }
fi
echo "clang-tidy: clean"

cppcheck --std=c++17 --language=c++ --enable=warning,performance,portability --inline-suppr --error-exitcode=1 -q \
  -j "$jobs" -I . --library=googletest --suppressions-list=.cppcheck-suppressions \
  apps cards listfiles matching onepass platform/platform_posix.cpp restore restore-plain fuzz tests/model tests/large \
  tests/support
echo "cppcheck: clean"
