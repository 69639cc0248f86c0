# Sourced by the package's tests, with the build tree in $build and the tools the test needs as
# its arguments: builds the Debian package into a folder of its own, removed when the test ends,
# and names it in $package. Where a tool is missing, the test ends with status 77, which CTest
# counts as skipped, and says why.
source "$(dirname "${BASH_SOURCE[0]}")/skip_without_tools.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Under a umask that leaves folders writable by the group, as many desktops' is: the package's
# modes must not follow it.
(cd "$build" && umask 002 && cpack -G DEB -B "$out" >/dev/null) || exit 1
package=$(ls "$out"/*.deb)
