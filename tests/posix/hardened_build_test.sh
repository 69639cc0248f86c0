#!/usr/bin/env bash
# Shows that the built drill carries the protections that distributions build their packages
# with: position independence, full RELRO, the stack protector and, in an optimised build (the
# only kind that has them), checked library calls; and, read from the flags that its debugging
# information records each of its sources compiled with, where a build has it, what Debian 13
# builds with beside: stack clash protection everywhere, x86-64's control-flow protection and
# arm64's branch protection.
#
#   hardened_build_test.sh DRILL [with-checked-calls] [with-debugging-information]
set -u
drill=$1
shift
checkedCalls=
debuggingInformation=
for option in "$@"; do
  case $option in
    with-checked-calls) checkedCalls=yes ;;
    with-debugging-information) debuggingInformation=yes ;;
  esac
done
header=$(readelf -hW "$drill")
segments=$(readelf -lW "$drill")
dynamic=$(readelf -dW "$drill")
symbols=$(readelf --dyn-syms -W "$drill")

source "$(dirname "$0")/failures.sh"
has "a position-independent executable" 'Type: +DYN' "$header"
has "a position-independent executable flag" 'FLAGS_1.*PIE' "$dynamic"
has "read-only relocations" 'GNU_RELRO' "$segments"
has "all symbols bound at start-up" 'BIND_NOW|FLAGS.* NOW' "$dynamic"
has "the stack protector" '__stack_chk_fail' "$symbols"
if [ -n "$checkedCalls" ]; then
  has "checked library calls" '__[a-z]+printf_chk' "$symbols"
fi

# Every C++ source of the drill's own, as its compile unit's producer names the flags it was
# compiled with; those of the C library's start-up files are not the drill's to choose.
if [ -n "$debuggingInformation" ]; then
  producers=$(readelf --debug-dump=info "$drill" 2>/dev/null |
    sed -n 's/.*DW_AT_producer *:.*\(GNU C++.*\)/\1/p')
  machine=$(sed -n 's/^ *Machine: *//p' <<<"$header")
  flags=(-fstack-clash-protection)
  case $machine in
    *X86-64*) flags+=(-fcf-protection) ;;
    *AArch64*) flags+=(-mbranch-protection=standard) ;;
  esac
  [ -n "$producers" ] ||
    fail "lacks the flags of its sources: no C++ compile unit in its debugging information"
  for flag in "${flags[@]}"; do
    without=$(grep -v -c -E -- " $flag(=[a-z]+)?( |\$)" <<<"$producers")
    if [ -n "$producers" ] && [ "$without" = 0 ]; then
      echo "has $flag in all $(wc -l <<<"$producers") of its sources"
    else
      fail "lacks $flag in $without of its $(wc -l <<<"$producers") sources"
    fi
  done
fi
exit $failed
