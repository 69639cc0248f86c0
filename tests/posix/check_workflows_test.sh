#!/usr/bin/env bash
# check_workflows_test.sh SOURCE_DIR: tools/check, the README's test command, installs what every
# platform's tests need and runs the workflow of every configuration: "check" for this system's
# terminal, "plain" for the same as a plain `cmake -B` builds it, and one for every other folder
# of platform/, each a preset of CMakePresets.json. In a scratch copy of it, with cmake and the
# installer standing in, writing down how they were called.
set -u
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/failures.sh"

mkdir -p "$scratch/tree/tools" "$scratch/bin"
cp "$source/tools/check" "$scratch/tree/tools/"
platforms=()
for folder in "$source"/platform/*/; do
  platforms+=("$(basename "$folder")")
  mkdir -p "$scratch/tree/platform/${platforms[-1]}"
done
for stub in "$scratch/bin/cmake" "$scratch/tree/tools/install-prerequisites"; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "${stub##*/}" "$scratch/calls" >"$stub"
  chmod +x "$stub"
done

(cd "$scratch/tree" && PATH=$scratch/bin:$PATH tools/check) >"$scratch/said" 2>&1 ||
  fail "tools/check failed: $(cat "$scratch/said")"
wanted=$(
  echo "install-prerequisites --tests ${platforms[*]}"
  echo "cmake --workflow --preset check"
  echo "cmake --workflow --preset plain"
  for platform in "${platforms[@]}"; do
    [ "$platform" = posix ] || echo "cmake --workflow --preset $platform"
  done
)
# Some run side by side, so in any order.
diff <(sort <<<"$wanted") <(sort "$scratch/calls") ||
  fail "tools/check runs other than every configuration (< wanted, > run)"
# Each workflow it runs is one that CMakePresets.json defines.
workflows=$(python3 -c 'import json, sys
print("\n".join(p["name"] for p in json.load(open(sys.argv[1]))["workflowPresets"]))' \
  "$source/CMakePresets.json")
while read -r preset; do
  grep -qxF "$preset" <<<"$workflows" || fail "CMakePresets.json has no workflow $preset"
done < <(sed -n 's/^cmake --workflow --preset //p' "$scratch/calls")
[ $failed = 0 ] && echo "runs $(grep -c '^cmake' "$scratch/calls") workflows: $(
  sed -n 's/^cmake --workflow --preset //p' "$scratch/calls" | tr '\n' ' ')"
exit $failed
