#!/usr/bin/env bash
# Reads back with dpkg-deb the Debian package built from the build tree.
set -u
build=$1
source "$(dirname "$0")/built_package.sh" dpkg-deb

source "$(dirname "$0")/failures.sh"
expect() {
  grep -Eq "$2" <<<"$3" || fail "the package lacks $1"
}
fields=$(dpkg-deb --info "$package")
contents=$(dpkg-deb --contents "$package")
# Its name is the one its program, its manual and its documentation's folder go by; lintian
# reviews its other fields.
expect "its name" '^ Package: addition-drill$' "$fields"
expect "the C library among its depends" '^ Depends: .*libc6 \(>= ' "$fields"
# Root's, whoever built it: the fixture made it again as another user.
others=$(awk '$2 != "root/root"' <<<"$contents")
[ -z "$others" ] || fail "the package holds members that are not root's:"$'\n'"$others"
expect "the program, executable" '^-rwxr-xr-x .* \./usr/games/addition-drill$' "$contents"
expect "the manual page, compressed" ' \./usr/share/man/man6/addition-drill\.6\.gz$' "$contents"
expect "its copyright" ' \./usr/share/doc/addition-drill/copyright$' "$contents"
expect "its changelog, compressed" ' \./usr/share/doc/addition-drill/changelog\.gz$' "$contents"
# The changelog's latest entry is the version packaged.
version=$(sed -n 's/^ Version: //p' <<<"$fields")
latest=$(dpkg-deb --fsys-tarfile "$package" |
  tar -xOf - ./usr/share/doc/addition-drill/changelog.gz 2>/dev/null | gzip -dc 2>/dev/null | head -n 1)
expect "a changelog whose latest entry is version $version" "^addition-drill \\($version\\) " "$latest"
title=$(dpkg-deb --fsys-tarfile "$package" |
  tar -xOf - ./usr/share/man/man6/addition-drill.6.gz 2>/dev/null | gzip -dc 2>/dev/null | grep '^\.TH')
expect "a manual page of version $version" "^\\.TH .* \"addition-drill $version\" " "$title"
# The package is for the machine its program is built for, as a cross build's must say.
dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/games/addition-drill >"$out/program" 2>/dev/null
machine=$(readelf -hW "$out/program" 2>/dev/null | sed -n 's/^ *Machine: *//p')
case $machine in
  *X86-64*) architecture=amd64 ;;
  *AArch64*) architecture=arm64 ;;
  ARM) architecture=armhf ;;
  *) architecture="one for the machine ${machine:-unknown}" ;;
esac
expect "the architecture of its program, $architecture" "^ Architecture: $architecture\$" "$fields"
# Its symbols and debugging information are kept beside the build, not shipped.
if readelf -SW "$out/program" 2>/dev/null | grep -qE '\.(symtab|debug_[a-z]+) '; then
  fail "the packaged program is not stripped"
fi
if grep -q '^ Description:' <<<"$fields" && awk 'length > 80' <<<"$fields" | grep -q .; then
  fail "the package's fields have lines over 80 columns"
fi
[ $failed = 0 ] && echo "$(basename "$package"): $(grep '^ Depends:' <<<"$fields")"
exit $failed
