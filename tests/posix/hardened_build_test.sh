#!/usr/bin/env bash
# Shows that the built drill carries the protections that distributions build their packages
# with: position independence, full RELRO, the stack protector and, in an optimised build (the
# only kind that has them), checked library calls.
#
#   hardened_build_test.sh DRILL [with-checked-calls]
set -u
drill=$1
checkedCalls=${2:-}
header=$(readelf -hW "$drill")
segments=$(readelf -lW "$drill")
dynamic=$(readelf -dW "$drill")
symbols=$(readelf --dyn-syms -W "$drill")

failed=0
check() {
  if grep -Eq "$2" <<<"$3"; then
    echo "has $1"
  else
    echo "lacks $1"
    failed=1
  fi
}
check "a position-independent executable" 'Type: +DYN' "$header"
check "a position-independent executable flag" 'FLAGS_1.*PIE' "$dynamic"
check "read-only relocations" 'GNU_RELRO' "$segments"
check "all symbols bound at start-up" 'BIND_NOW|FLAGS.* NOW' "$dynamic"
check "the stack protector" '__stack_chk_fail' "$symbols"
if [ "$checkedCalls" = with-checked-calls ]; then
  check "checked library calls" '__[a-z]+printf_chk' "$symbols"
fi
exit $failed
