#!/usr/bin/env bash
# Runs a Windows program under wine in a prefix of our own:
#
#   wine-run.sh PREFIX PROGRAM.exe [ARG...]
#
# PREFIX is the wine prefix to use (the build tree keeps one of its own),
# never the user's ~/.wine. Its first start creates it, which takes a while;
# concurrent first starts wait for one another. Wine's own diagnostics are
# switched off, so the program's standard error is its own.
set -u

find_wine() {
  local candidate
  for candidate in wine64 wine /usr/lib/wine/wine64; do
    if command -v "$candidate" >/dev/null 2>&1; then
      command -v "$candidate"
      return 0
    fi
  done
  return 1
}

wine=$(find_wine) || { echo "wine-run.sh: wine is not installed (Debian package wine64)" >&2; exit 127; }

prefix=${1:?usage: wine-run.sh PREFIX PROGRAM [ARG...]}
shift
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko installer on the first start, and no window.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=

if [[ ! -f $prefix/system.reg ]]; then
  (
    flock 9
    if [[ ! -f $prefix/system.reg ]]; then
      "$wine" wineboot --init >/dev/null 2>&1 </dev/null
    fi
  ) 9>"$prefix.lock"
fi

# A wineserver that ends as its last client goes can refuse a client that
# starts just then ("recvmsg: Connection reset by peer"), which many short
# runs in parallel hit now and then. One that stays a while after its last
# client serves them all; a second start finds it running and does nothing.
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver 2>/dev/null) || wineserver=
if [[ -n $wineserver ]]; then
  "$wineserver" -p30 >/dev/null 2>&1 </dev/null
fi

exec "$wine" "$@"
