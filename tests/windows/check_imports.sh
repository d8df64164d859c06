#!/usr/bin/env bash
# Checks that a program is a 64-bit Windows console program that imports
# nothing but Windows system DLLs, so that it runs on a bare Windows without
# the MinGW runtime DLLs beside it:
#
#   check_imports.sh OBJDUMP PROGRAM.exe
set -u
objdump=$1 exe=$2

headers=$("$objdump" -p "$exe") || { echo "cannot read $exe"; exit 1; }
failed=0
grep -q 'file format pei-x86-64' <<<"$headers" || { echo "$exe is not a 64-bit Windows program"; failed=1; }
grep -Eq '^Subsystem[[:space:]]+0+3[[:space:]]' <<<"$headers" || { echo "$exe is not a console program"; failed=1; }

# The DLLs that every Windows installation has.
system='^(kernel32|user32|advapi32|msvcrt|ucrtbase|ntdll|bcrypt|ws2_32|shell32|ole32|api-ms-win-[a-z0-9-]+)\.dll$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[[ -n $dlls ]] || { echo "$exe lists no imported DLLs"; failed=1; }
while read -r dll; do
  [[ -z $dll ]] && continue
  if ! tr '[:upper:]' '[:lower:]' <<<"$dll" | grep -Eq "$system"; then
    echo "$exe imports $dll, which is not a Windows system DLL"
    failed=1
  fi
done <<<"$dlls"

[[ $failed == 0 ]] && echo "$exe imports only $(tr '\n' ' ' <<<"$dlls")"
exit $failed
