#!/usr/bin/env bash
# Builds the Debian package that the package's tests read, once for them all (the fixture
# debian-package), into BUILD/debian-package/: by CPack from the build tree, under a umask that
# leaves folders writable by the group, as many desktops' is, which the package's modes must not
# follow; then its last step, the repack that gives its members their owners, modes and dates, is
# done again by a user who is not root (nobody, when the tests run as root), as on a packager's
# own account: the members must be root's all the same. Where a tool is missing, it ends with
# status 77, which CTest counts as skipped, and says why.
#
#   debian_package_build.sh BUILD
set -u
build=$1
source "$(dirname "$0")/skip_without_tools.sh" dpkg-deb cpack setpriv
out=$build/debian-package
rm -rf "$out"
mkdir -p "$out"
# CPack's archiver cannot read a file whose path holds a letter beyond ASCII in a locale without
# such letters (C, as a fresh minimal system has): it runs in C.UTF-8 there, as tools/release
# runs it.
utf8=()
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || utf8=(env LC_ALL=C.UTF-8)
(cd "$build" && umask 002 && "${utf8[@]}" cpack -G DEB -B "$out/cpack" >/dev/null) || exit 1
built=$(ls "$out"/cpack/*.deb)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
as_another=()
if ((EUID == 0)); then
  as_another=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chown 65534:65534 "$scratch"
fi
cp "$built" "$(dirname "$0")/../../platform/posix/package/repack_reproducibly.cmake" "$scratch/"
chmod a+r "$scratch"/*
date=$(sed -n 's/^set(CPACK_ADDITION_DRILL_DATE "\([0-9]*\)")$/\1/p' "$build/CPackConfig.cmake")
(cd "$scratch" && "${as_another[@]}" cmake -DCPACK_PACKAGE_FILES="$scratch/${built##*/}" \
  -DCPACK_ADDITION_DRILL_DATE="$date" -P repack_reproducibly.cmake) || exit 1
mv "$scratch/${built##*/}" "$out/"
echo "built ${built##*/}, made again by uid $( ((EUID == 0)) && echo 65534 || echo "$EUID")"
