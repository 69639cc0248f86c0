#!/usr/bin/env bash
# check_workflows_test.sh SOURCE_DIR: tools/check, the README's test command, installs what every
# platform's tests need and runs the workflow of every configuration: "check" for this system's
# terminal, "plain" for the same as a plain `cmake -B` builds it, and one for every other folder
# of platform/, each a preset of CMakePresets.json; and when one of the workflows run side by side
# fails, whichever ends first, it waits for the others, shows every log and fails too. In a scratch
# copy of it, with cmake and the installer standing in, writing down how they were called.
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

# Each workflow run side by side failing in turn, the first to end or the last, as a build or a
# test of it would: the stand-in says which it is, and that one ends with status 3.
beside=$(sed -n 's/^cmake --workflow --preset //p' "$scratch/calls" | grep -vx -e check -e plain -e web)
for failing in $beside; do
  for ending in first last; do
    cat >"$scratch/bin/cmake" <<STUB
#!/bin/bash
preset=\${*: -1}
echo "the \$preset workflow's own words"
case \$preset in
  check | plain | web) exit 0 ;;
  $failing) [ $ending = first ] || sleep 0.3; exit 3 ;;
  *) [ $ending = last ] || sleep 0.3 ;;
esac
STUB
    status=0
    (cd "$scratch/tree" && PATH=$scratch/bin:$PATH tools/check) >"$scratch/said" 2>&1 </dev/null ||
      status=$?
    said=$(cat "$scratch/said")
    [ $status != 0 ] || fail "the $failing workflow failed, ending $ending, yet tools/check passed: $said"
    for preset in $beside; do
      grep -qF "the $preset workflow's own words" <<<"$said" ||
        fail "the $failing workflow failed, ending $ending, and the $preset workflow's log was not shown: $said"
    done
    grep -q "^failed: $failing\$" <<<"$said" ||
      fail "the $failing workflow failed, ending $ending, and tools/check did not name it: $said"
    grep -qF "the web workflow's own words" <<<"$said" &&
      fail "the $failing workflow failed, ending $ending, and the web page's workflow ran after it"
  done
done
[ $failed = 0 ] && echo "fails, naming it and showing every log, when any of these fails: $(tr "\n" " " <<<"$beside")"

# In a checkout that cannot be written (by nobody, where the test runs as root, who may write
# anywhere), it says so, and installs and builds nothing.
rm -rf "$scratch/tree/build"
mkdir -m 1777 "$scratch/out"
for stub in "$scratch/bin/cmake" "$scratch/tree/tools/install-prerequisites"; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "${stub##*/}" "$scratch/out/calls" >"$stub"
done
chmod -R a-w "$scratch/tree"
chmod a+rx "$scratch" "$scratch/bin"
as_another=()
((EUID == 0)) && as_another=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
(cd "$scratch/tree" && PATH=$scratch/bin:$PATH "${as_another[@]}" tools/check) >"$scratch/said" 2>&1 </dev/null &&
  fail "tools/check passed in a checkout it cannot write: $(cat "$scratch/said")"
grep -q 'cannot be written' "$scratch/said" || fail "a read-only checkout, not said so: $(cat "$scratch/said")"
[ -e "$scratch/out/calls" ] && fail "a read-only checkout, yet it ran: $(cat "$scratch/out/calls")"
chmod -R u+w "$scratch/tree"
exit $failed
