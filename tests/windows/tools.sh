# Sourced by the scripts here: finds what the Windows tests need on a Linux
# host. windows_tools_missing prints what is missing, if anything. Setting
# CARDRESTORE_SKIP_WINDOWS=1 in the environment skips the Windows tests.
windows_tools_missing() {
  local missing=()
  [[ -n ${CARDRESTORE_SKIP_WINDOWS:-} ]] && missing+=("(CARDRESTORE_SKIP_WINDOWS is set)")
  command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || missing+=("x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)")
  command -v x86_64-w64-mingw32-objdump >/dev/null 2>&1 || missing+=("x86_64-w64-mingw32-objdump (Debian package binutils-mingw-w64-x86-64)")
  if ! command -v wine64 >/dev/null 2>&1 && ! command -v wine >/dev/null 2>&1 && [[ ! -x /usr/lib/wine/wine64 ]]; then
    missing+=("wine (Debian package wine64)")
  fi
  ((${#missing[@]})) && printf '%s\n' "${missing[@]}"
  return 0
}
