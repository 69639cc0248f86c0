# Sourced by the package's tests, with the build tree in $build and the tools the test needs as
# its arguments: names in $package the Debian package that the fixture debian-package built
# (debian_package_build.sh), and makes a scratch folder, $out, removed when the test ends. Where a
# tool is missing, the test ends with status 77, which CTest counts as skipped, and says why.
source "$(dirname "${BASH_SOURCE[0]}")/skip_without_tools.sh"
package=$(ls "$build"/debian-package/*.deb 2>/dev/null)
[ -f "$package" ] || {
  echo "no package in $build/debian-package: its build, DebianPackageBuild, did not run"
  exit 1
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
