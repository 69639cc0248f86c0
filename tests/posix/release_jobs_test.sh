#!/usr/bin/env bash
# release_jobs_test.sh SOURCE_DIR: tools/release builds as many jobs at a time as it is told,
# so that a shared machine can cap it: the count given (--jobs N, -j N), else
# CMAKE_BUILD_PARALLEL_LEVEL's, else one a core; a count that is not one is refused before any
# build. In a scratch copy of it, with cmake standing in: a build writes down the count it was
# given and fails, which ends the release there.
set -u
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/failures.sh"

mkdir -p "$scratch/tree/tools" "$scratch/bin"
cp "$source/tools/release" "$scratch/tree/tools/"
# Everything the release needs is installed.
printf '#!/bin/sh\n' >"$scratch/tree/tools/install-prerequisites"
cat >"$scratch/bin/cmake" <<STUB
#!/bin/sh
[ "\$1" = --build ] || exit 0
echo "\$*" | sed -n 's/.* --parallel \([^ ]*\).*/\1/p' >"$scratch/jobs"
exit 1
STUB
chmod +x "$scratch/bin/cmake" "$scratch/tree/tools/install-prerequisites"

cores=$(nproc)
# CMAKE_BUILD_PARALLEL_LEVEL | the arguments | the count built with, or "refused"
while IFS='|' read -r level arguments want; do
  rm -f "$scratch/jobs"
  environment=(-u CMAKE_BUILD_PARALLEL_LEVEL PATH="$scratch/bin:$PATH" SOURCE_DATE_EPOCH=1700000000)
  [ -z "$level" ] || environment+=(CMAKE_BUILD_PARALLEL_LEVEL="$level")
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$scratch/tree" && env "${environment[@]}" tools/release $arguments) >"$scratch/said" 2>&1
  status=$?
  built=$(cat "$scratch/jobs" 2>/dev/null)
  case=" CMAKE_BUILD_PARALLEL_LEVEL=${level:-(unset)} tools/release $arguments"
  said=$(cat "$scratch/said")
  if [ "$want" = refused ]; then
    if [ "$status" != 2 ] || [ -n "$built" ] || ! grep -q '^usage: tools/release' <<<"$said"; then
      fail "$case: not refused (status $status, built with ${built:-no count} jobs): $said"
    fi
  elif [ "$built" != "$want" ]; then
    fail "$case: built with ${built:-no count} jobs, not $want (status $status): $said"
  fi
done <<CASES
||$cores
|--jobs 3|3
|-j 2|2
5||5
5|--jobs 4|4
|--jobs 0|refused
|--jobs four|refused
|--jobs|refused
|--jobs 3 more|refused
|3|refused
CASES
[ $failed = 0 ] && echo "built with the count given, else the environment's, else $cores"
exit $failed
