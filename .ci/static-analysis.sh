#!/usr/bin/env bash
# Static analysis: clang-tidy (checks in .clang-tidy) and cppcheck
# (suppressions in .cppcheck-suppressions, each explained there) over the
# programs' own code, the plain model and the fuzz targets; unit tests are
# left to the compilers' warnings. Fails on any finding.
#
#   .ci/static-analysis.sh BUILD_DIR
#
# BUILD_DIR is a configured build tree with compile_commands.json, such as
# the one of the "fuzz" preset, which compiles every file checked here.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=$(nproc)

tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
mapfile -t sources < <(git ls-files 'apps/*.cpp' 'cards/*.cpp' 'listfiles/*.cpp' 'report/*.cpp' 'repair/*.cpp' 'runner/*.cpp' 'matching/*.cpp' 'onepass/*.cpp' \
  'platform/*.cpp' 'restore/*.cpp' 'restore-plain/*.cpp' 'tests/model/*.cpp' 'fuzz/*.cpp' 'web/*.cpp' |
  grep -v -e '_test\.cpp$' -e '_win32\.cpp$')
# Only what this build compiles (the fuzz targets need the fuzz build).
mapfile -t sources < <(for f in "${sources[@]}"; do grep -q "\"file\": \".*/$f\"" "$build/compile_commands.json" && echo "$f"; done)
echo "clang-tidy: ${#sources[@]} files"
if ! "$tidy" -quiet -j "$jobs" -p "$build" "${sources[@]}" >"$build/clang-tidy.log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -v -e '^clang-tidy' -e 'warnings generated' | head -100
  echo "clang-tidy: findings above"
  exit 1
fi
echo "clang-tidy: clean"

cppcheck --std=c++17 --language=c++ --enable=warning,performance,portability --inline-suppr --error-exitcode=1 -q \
  -j "$jobs" -I . --library=googletest --suppressions-list=.cppcheck-suppressions \
  apps cards listfiles report repair runner matching onepass platform/platform_posix.cpp platform/platform_linux.cpp platform/console_posix.cpp restore restore-plain fuzz web tests/model tests/large \
  tests/support
echo "cppcheck: clean"
