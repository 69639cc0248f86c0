#!/usr/bin/env bash
# The drill starts as fast and as small as a C program only while it loads nothing but the C
# library: no C++ runtime, no maths library. The dynamic loader may be named beside it, as arm64's
# C library has it (the stack guard lives there); a program that names no library at all is no
# dynamically linked program, or none at all, and fails.
set -u
program=$1
dynamic=$(readelf -dW "$program") || {
  echo "readelf cannot read $program"
  exit 1
}
needed=$(grep -o 'Shared library: \[[^]]*\]' <<<"$dynamic" | sed 's/Shared library: //')
echo "loads: $needed"
if [ -z "$needed" ]; then
  echo "names no library: not the dynamically linked program it is built as"
  exit 1
fi
grep -qxE '\[libc\.so\.[0-9]+\]' <<<"$needed" || {
  echo "does not load the C library"
  exit 1
}
loader=$(readelf -lW "$program" | sed -n 's|.*Requesting program interpreter: \(.*\)\]$|\1|p')
loader=${loader##*/}
unexpected=$(grep -v -x -E '\[libc\.so\.[0-9]+\]' <<<"$needed" | grep -v -x -F "[${loader:-none}]")
if [ -n "$unexpected" ]; then
  echo "loads more than the C library: $unexpected"
  exit 1
fi
