#!/usr/bin/env bash
# Runs one Windows unit-test binary whole under wine, in a scratch
# directory of its own (the tests make theirs inside the system's temporary
# directory), and passes its exit status on:
#
#   run_unit_tests.sh WINE_RUN... BINARY.exe
set -u
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
"$@" --gtest_brief=1
