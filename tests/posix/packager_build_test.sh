#!/usr/bin/env bash
# packager_build_test.sh SOURCE_DIR: the drill builds as a distribution builds its package: as
# released, with the flags dpkg-buildflags gives (CPPFLAGS merged into CXXFLAGS, as debhelper
# does for CMake), without its tests and without GoogleTest. blhc, reading the build's log, finds
# no flag missing, the packager's optimisation is the last on every compile, so it decides, and
# the program keeps every protection the drill's own build gives it. The sources are built from a
# copy at a path with a blank and a letter beyond ASCII, as a user's folder may be named, which
# the build's log then quotes.
set -u
source=$1
source "$(dirname "$0")/skip_without_tools.sh" dpkg-buildflags blhc
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy="$scratch/My projects/Übungen drill"
mkdir -p "$copy"
tar -C "$source" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf -

eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
unset CPPFLAGS
# GoogleTest looked for at all fails the configure, as if it were not installed.
cmake -S "$copy" -B "$scratch/build" --preset release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$scratch/configure.log" 2>&1 || {
  echo "configuring without the tests and without GoogleTest fails:"
  tail -n 20 "$scratch/configure.log"
  exit 1
}
# blhc reads a log from the line where dpkg-buildpackage names the architecture.
architecture=$(dpkg-architecture -qDEB_HOST_ARCH 2>/dev/null || dpkg --print-architecture)
echo "dpkg-buildpackage: info: host architecture $architecture" >"$scratch/build.log"
cmake --build "$scratch/build" --verbose --target addition-drill >>"$scratch/build.log" 2>&1 || {
  echo "the build fails:"
  tail -n 20 "$scratch/build.log"
  exit 1
}

source "$(dirname "$0")/failures.sh"
findings=$(blhc --all "$scratch/build.log" 2>&1) || fail "blhc finds:"$'\n'"$findings"
packager=$(grep -o -- '-O[0-3s]' <<<"$CXXFLAGS" | tail -n 1)
# The source's path is quoted where it holds a blank.
compiles=$(grep -E -- ' -c ("[^"]+|[^ "]+)\.cpp' "$scratch/build.log")
[ -n "$compiles" ] || fail "no compile in the build's log"
while read -r line; do
  last=$(grep -o -- ' -O[0-3s]' <<<"$line" | tail -n 1)
  [ "$last" = " $packager" ] ||
    fail "the last optimisation is${last:- none}, not the packager's $packager: $line"
done <<<"$compiles"
[ $failed = 0 ] && echo "blhc finds nothing; $(wc -l <<<"$compiles") compiles end with $packager"
# The packager's flags take nothing away of the drill's own protections.
bash "$(dirname "$0")/hardened_build_test.sh" "$scratch/build/addition-drill" with-checked-calls \
  with-debugging-information || failed=1
exit $failed
