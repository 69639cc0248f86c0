#!/usr/bin/env bash
# Has lintian review the Debian package built from the build tree as Debian's archive would: no
# error and no warning may be left.
set -u
build=$1
source "$(dirname "$0")/built_package.sh" dpkg-deb lintian

# Root is warned that lintian would rather not run as root; that is no finding of the package's.
findings=$(lintian --fail-on error,warning "$package" 2>&1)
status=$?
findings=$(grep -v '^running with root privileges' <<<"$findings")
if [ $status != 0 ] || grep -q '^[EW]: ' <<<"$findings"; then
  echo "lintian (status $status):"
  echo "$findings"
  exit 1
fi
echo "lintian finds no error and no warning${findings:+; it notes:}"
[ -z "$findings" ] || echo "$findings"
