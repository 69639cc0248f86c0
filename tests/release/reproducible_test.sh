#!/usr/bin/env bash
# Builds the release twice from the commit checked out (what is committed, not what is not), each
# time with tools/release in a clean clone of its own: in other folders, at other times, in other
# time zones and locales and under other umasks. Every file of the two dist/ must be the same
# bytes; where they differ, diffoscope shows what differs inside them, and so the cause.
#
#   tests/release/reproducible_test.sh
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
"$source/tools/install-packages" diffoscope-minimal msitools
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run NAME TZ LOCALE UMASK: tools/release in a clone of its own named NAME.
run() {
  git clone --quiet --no-local "$source" "$scratch/$1"
  (
    umask "$4"
    cd "$scratch/$1"
    TZ=$2 LC_ALL=$3 LANG=$3 tools/release >"$scratch/$1.log" 2>&1
  ) || {
    echo "tools/release failed in $1:"
    tail -n 30 "$scratch/$1.log"
    exit 1
  }
}
run first UTC C.UTF-8 022
# Another day in the far east of the date line, in the oldest locale.
run second-build Pacific/Kiritimati POSIX 002

files=$(cd "$scratch/first/dist" && LC_ALL=C ls)
[ "$files" = "$(cd "$scratch/second-build/dist" && LC_ALL=C ls)" ] || {
  echo "the two releases hold other files:"
  diff <(cd "$scratch/first/dist" && LC_ALL=C ls) <(cd "$scratch/second-build/dist" && LC_ALL=C ls)
  exit 1
}
different=()
for file in $files; do
  cmp -s "$scratch/first/dist/$file" "$scratch/second-build/dist/$file" || different+=("$file")
done
if ((${#different[@]})); then
  echo "built twice, these differ: ${different[*]}"
  for file in "${different[@]}"; do
    diffoscope --text - --max-text-report-size 200000 \
      "$scratch/first/dist/$file" "$scratch/second-build/dist/$file" || true
  done
  exit 1
fi
echo "built twice, the same bytes:"
cat "$scratch/first/dist/SHA256SUMS"
