#!/usr/bin/env bash
# Builds the Debian package from the build tree and has lintian review it as Debian's archive
# would: no error and no warning may be left.
set -u
build=$1
# Status 77 tells CTest that the test was skipped, and why.
for tool in dpkg-deb lintian; do
  command -v "$tool" >/dev/null || {
    echo "skipped: $tool is not installed"
    exit 77
  }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null) || exit 1

# Root is warned that lintian would rather not run as root; that is no finding of the package's.
findings=$(lintian --fail-on error,warning "$out"/*.deb 2>&1)
status=$?
findings=$(grep -v '^running with root privileges' <<<"$findings")
if [ $status != 0 ] || grep -q '^[EW]: ' <<<"$findings"; then
  echo "lintian (status $status):"
  echo "$findings"
  exit 1
fi
echo "lintian finds no error and no warning${findings:+; it notes:}"
[ -z "$findings" ] || echo "$findings"
