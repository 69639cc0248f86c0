#!/usr/bin/env bash
# program_resources_test.sh WINDRES WRESTOOL PROGRAM VERSION: the program carries the version
# that Explorer's Properties show, and the icon in the sizes that Explorer and the taskbar pick.
set -u
windres=$1 wrestool=$2 program=$3 version=$4
failed=0
fail() {
  echo "$*"
  failed=1
}

resources=$("$windres" --input "$program" --output-format rc 2>/dev/null)
major=${version%%.*} minor=${version#*.}
minor=${minor%%.*}
grep -q "^ FILEVERSION $major, $minor, 0, 0$" <<<"$resources" ||
  fail "no file version $version in the version resource"
for value in \
  '"ProductName", "Addition Drill"' \
  '"FileDescription", "Addition Drill, a timed addition drill"' \
  "\"FileVersion\", \"$version\"" \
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
