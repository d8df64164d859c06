#!/usr/bin/env bash
# Configures and builds the Windows programs from the "windows" configure
# preset, in the tree TREE:
#
#   build_tree.sh SOURCE_DIR TREE
#
# Exits 77 (skipped) when the cross compiler or wine is not installed.
set -u
source "$(dirname "$0")/tools.sh"
src=$1 tree=$2

missing=$(windows_tools_missing)
if [[ -n $missing ]]; then
  echo "Windows build skipped; not installed:"
  echo "$missing"
  exit 77
fi

cd "$src" || exit 1
cmake --preset windows -B "$tree" >"$tree.configure.log" 2>&1 || { cat "$tree.configure.log"; exit 1; }
cmake --build "$tree" --parallel "$(nproc 2>/dev/null || echo 2)" || exit 1
