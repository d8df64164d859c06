#!/usr/bin/env bash
# Builds the Windows programs and their tests in the cross tree TREE,
# configured from the "windows" configure preset where it is not there yet
# (the target windows-zip builds the .zip from the same tree):
#
#   build_tree.sh SOURCE_DIR TREE WERROR [WEB_PAGE]
#
# WERROR (ON or OFF) is the Linux tree's CARDRESTORE_WERROR, WEB_PAGE its
# cardrestore.html, which the .zip then holds.
# Exits 77 (skipped) when the cross compiler or wine is not installed.
set -u
source "$(dirname "$0")/tools.sh"
src=$1 tree=$2 werror=$3 web_page=${4:-}

missing=$(windows_tools_missing)
if [[ -n $missing ]]; then
  echo "Windows build skipped; not installed:"
  echo "$missing"
  exit 77
fi

cd "$src" || exit 1
if [[ ! -f $tree/CMakeCache.txt ]]; then
  cmake --preset windows -B "$tree" -DCARDRESTORE_WERROR="$werror" -DCARDRESTORE_WEB_PAGE_FILE="$web_page" \
    >"$tree.configure.log" 2>&1 ||
    { cat "$tree.configure.log"; exit 1; }
fi
cmake --build "$tree" --parallel "$(nproc 2>/dev/null || echo 2)" || exit 1
