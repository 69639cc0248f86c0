#!/usr/bin/env bash
# system_dlls_test.sh OBJDUMP PROGRAM: the program runs on any 64-bit Windows as it is, because it
# loads only DLLs that every Windows has, and nothing of MinGW's (its C++ runtime, libgcc, threads).
set -u
objdump=$1
program=$2
loads=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "loads:" $loads
[ -n "$loads" ] || { echo "no imports found"; exit 1; }
unexpected=$(grep -v -i -x -E 'kernel32\.dll|msvcrt\.dll|advapi32\.dll' <<<"$loads")
if [ -n "$unexpected" ]; then
  echo "loads more than the system's DLLs:" $unexpected
  exit 1
fi
