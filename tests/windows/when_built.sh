#!/usr/bin/env bash
# Runs COMMAND when the Windows programs it needs exist, and exits 77
# (skipped) otherwise:
#
#   when_built.sh PROGRAM.exe... -- COMMAND [ARG...]
set -u
source "$(dirname "$0")/tools.sh"

missing=$(windows_tools_missing)
if [[ -n $missing ]]; then
  echo "Windows test skipped; not installed:"
  echo "$missing"
  exit 77
fi
while (($#)) && [[ $1 != -- ]]; do
  [[ -f $1 ]] || { echo "Windows test skipped; $1 has not been built"; exit 77; }
  shift
done
shift
exec "$@"
