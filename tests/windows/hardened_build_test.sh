#!/usr/bin/env bash
# hardened_build_test.sh OBJDUMP PROGRAM: the program carries the protections that the Windows
# loader and the compiler offer: addresses randomised (with 64-bit entropy), data not executable,
# and the stack protector.
set -u
objdump=$1
program=$2
headers=$("$objdump" -p "$program")
symbols=$("$objdump" -t "$program")

failed=0
check() {
  if grep -Eq "$2" <<<"$3"; then
    echo "has $1"
  else
    echo "lacks $1"
    failed=1
  fi
}
check "a relocatable image (--dynamicbase)" 'DYNAMIC_BASE' "$headers"
check "data not executable (--nxcompat)" 'NX_COMPAT' "$headers"
check "64-bit address randomisation (--high-entropy-va)" 'HIGH_ENTROPY_VA' "$headers"
check "the stack protector" '__stack_chk_fail' "$symbols"
exit $failed
