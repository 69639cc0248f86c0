#!/usr/bin/env bash
# hardened_build_test.sh OBJDUMP PROGRAM: the program carries the protections that the Windows
# loader and the compiler offer: addresses randomised (with 64-bit entropy), data not executable,
# and the stack protector.
set -u
objdump=$1
program=$2
headers=$("$objdump" -p "$program")
symbols=$("$objdump" -t "$program")

source "$(dirname "$0")/../posix/failures.sh"
has "a relocatable image (--dynamicbase)" 'DYNAMIC_BASE' "$headers"
has "data not executable (--nxcompat)" 'NX_COMPAT' "$headers"
has "64-bit address randomisation (--high-entropy-va)" 'HIGH_ENTROPY_VA' "$headers"
has "the stack protector" '__stack_chk_fail' "$symbols"
exit $failed
