#!/usr/bin/env bash
# program_resources_test.sh WINDRES WRESTOOL PROGRAM VERSION COPYRIGHT: the program carries what
# Explorer's Properties show, the same as the rest of the release says it: the version, the
# copyright and its holder as the package's copyright file COPYRIGHT has them, the installer's
# product name and the program's own file name; and the icon in the sizes that Explorer and the
# taskbar pick.
set -u
windres=$1 wrestool=$2 program=$3 version=$4 copyright=$5
# The holder of the copyright is the drill's maker; the product's name is the installer's.
read -r year holder < <(sed -n 's/^Copyright: \([0-9]\{4\}\) \(.*\)$/\1 \2/p' "$copyright")
[ -n "${holder-}" ] || { echo "no year and holder of the copyright in $copyright"; exit 1; }
wxs=$(dirname "$0")/../../platform/windows/addition-drill.wxs
product=$(sed -n 's/.*<Product .*Name="\([^"]*\)".*/\1/p' "$wxs")
[ -n "$product" ] || { echo "no product name in $wxs"; exit 1; }
source "$(dirname "$0")/../posix/failures.sh"

resources=$("$windres" --input "$program" --output-format rc 2>/dev/null)
major=${version%%.*} minor=${version#*.}
minor=${minor%%.*}
for field in FILEVERSION PRODUCTVERSION; do
  grep -q "^ $field $major, $minor, 0, 0$" <<<"$resources" ||
    fail "no $field $version in the version resource"
done
for value in \
  "\"ProductName\", \"$product\"" \
  "\"FileVersion\", \"$version\"" \
  "\"ProductVersion\", \"$version\"" \
  "\"LegalCopyright\", \"Copyright $year $holder\"" \
  "\"CompanyName\", \"$holder\"" \
  "\"OriginalFilename\", \"$(basename "$program")\""; do
  grep -qF "VALUE $value" <<<"$resources" || fail "the version resource lacks $value"
done
grep -qE '^ *VALUE "FileDescription", "[^"]+"' <<<"$resources" ||
  fail "the version resource has no FileDescription"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$wrestool" --extract --type=group_icon --output="$scratch/icon.ico" "$program" 2>/dev/null
sizes=$(icotool --list "$scratch/icon.ico" 2>/dev/null |
  sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
sizes=${sizes% }
for size in 16 32 48 256; do
  [[ " $sizes " == *" $size "* ]] || fail "the program's icon has no $size pixels (it has: $sizes)"
done
[ $failed = 0 ] && echo "version $version, icon of $sizes pixels"
exit $failed
