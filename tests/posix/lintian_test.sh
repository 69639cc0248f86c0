#!/usr/bin/env bash
# Has lintian review the Debian package built from the build tree as Debian's archive would, its
# informational tags shown too: no tag at all may be left, but for an unoptimised build (given
# "unoptimised") the note that its program has no checked calls, which need optimisation.
#
#   lintian_test.sh BUILD [unoptimised]
set -u
build=$1
source "$(dirname "$0")/built_package.sh" dpkg-deb lintian
expected=()
[ "${2-}" = unoptimised ] && expected=(--suppress-tags hardening-no-fortify-functions)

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
