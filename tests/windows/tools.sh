# Sourced by the scripts here: finds what the Windows tests need on a Linux
# host. windows_tools_missing prints what is missing, if anything.
windows_tools_missing() {
  local missing=()
  command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || missing+=("x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)")
  command -v x86_64-w64-mingw32-objdump >/dev/null 2>&1 || missing+=("x86_64-w64-mingw32-objdump (Debian package binutils-mingw-w64-x86-64)")
  if ! command -v wine64 >/dev/null 2>&1 && ! command -v wine >/dev/null 2>&1 && [[ ! -x /usr/lib/wine/wine64 ]]; then
    missing+=("wine (Debian package wine64)")
  fi
  ((${#missing[@]})) && printf '%s\n' "${missing[@]}"
  return 0
}
