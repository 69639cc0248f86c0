#!/usr/bin/env bash
# The drill starts as fast and as small as a C program only while it loads nothing but the C
# library: no C++ runtime, no maths library.
set -u
needed=$(readelf -dW "$1" | grep -o 'Shared library: \[[^]]*\]' | sed 's/Shared library: //')
echo "loads: $needed"
unexpected=$(grep -v -E '^\[libc\.so\.[0-9]+\]$' <<<"$needed")
if [ -n "$unexpected" ]; then
  echo "loads more than the C library: $unexpected"
  exit 1
fi
