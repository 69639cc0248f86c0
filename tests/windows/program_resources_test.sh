#!/usr/bin/env bash
# program_resources_test.sh WINDRES WRESTOOL PROGRAM VERSION COPYRIGHT: the program carries the
# version and the copyright (the year of the package's copyright file COPYRIGHT) that Explorer's
# Properties show, and the icon in the sizes that Explorer and the taskbar pick.
set -u
windres=$1 wrestool=$2 program=$3 version=$4 copyright=$5
year=$(sed -n 's/^Copyright: \([0-9]*\) Tumbleroot$/\1/p' "$copyright")
[ -n "$year" ] || { echo "no year of Tumbleroot's in $copyright"; exit 1; }
source "$(dirname "$0")/../posix/failures.sh"

resources=$("$windres" --input "$program" --output-format rc 2>/dev/null)
major=${version%%.*} minor=${version#*.}
minor=${minor%%.*}
for field in FILEVERSION PRODUCTVERSION; do
  grep -q "^ $field $major, $minor, 0, 0$" <<<"$resources" ||
    fail "no $field $version in the version resource"
done
for value in \
  '"ProductName", "Addition Drill"' \
  '"FileDescription", "Addition Drill, a timed addition drill"' \
  "\"FileVersion\", \"$version\"" \
  "\"ProductVersion\", \"$version\"" \
  "\"LegalCopyright\", \"Copyright $year Tumbleroot\"" \
  '"CompanyName", "Tumbleroot"' \
  '"OriginalFilename", "addition-drill.exe"'; do
  grep -qF "VALUE $value" <<<"$resources" || fail "the version resource lacks $value"
done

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
