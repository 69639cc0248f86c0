#!/usr/bin/env bash
# Has lintian review the Debian package built from the build tree as Debian's archive would, its
# informational tags shown too: no tag at all may be left but those given, comma-separated, which
# the build leaves out on purpose (an unoptimised build has no checked calls, say).
#
#   lintian_test.sh BUILD [EXPECTED-TAG,...]
set -u
build=$1
source "$(dirname "$0")/built_package.sh" dpkg-deb lintian
expected=()
[ -n "${2-}" ] && expected=(--suppress-tags "$2")

# Root is warned that lintian would rather not run as root; that is no finding of the package's.
findings=$(lintian --display-info --fail-on error,warning,info "${expected[@]}" "$package" 2>&1)
status=$?
findings=$(grep -v '^running with root privileges' <<<"$findings")
if [ $status != 0 ] || [ -n "$findings" ]; then
  echo "lintian (status $status):"
  echo "$findings"
  exit 1
fi
echo "lintian, its informational tags shown, finds nothing"
