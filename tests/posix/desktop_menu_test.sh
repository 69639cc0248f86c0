#!/usr/bin/env bash
# Reviews what the Debian package built from the build tree gives the desktop as the desktop's
# own checks do: the menu entry that starts the drill in a terminal, its icon, and the
# metainfo that software centres list it by.
set -u
build=$1
source "$(dirname "$0")/built_package.sh" dpkg-deb desktop-file-validate appstreamcli
mkdir "$out/root"
dpkg-deb --extract "$package" "$out/root" || exit 1
cd "$out/root" || exit 1

source "$(dirname "$0")/failures.sh"

entry=usr/share/applications/addition-drill.desktop
if [ -f "$entry" ]; then
  findings=$(desktop-file-validate "$entry" 2>&1)
  [ -z "$findings" ] || fail "desktop-file-validate: $findings"
  # What the desktop does with it: starts the program the package holds, in a terminal, for the
  # drill is a terminal's program, shows an icon the package holds, and lists it under
  # Education, where the README says it is.
  program=$(sed -n 's|^Exec=/||p' "$entry")
  [ -n "$program" ] && [ -x "$program" ] && [ ! -d "$program" ] ||
    fail "the menu entry starts /$program, which the package does not hold as a program"
  grep -qxF Terminal=true "$entry" || fail "the menu entry does not start the drill in a terminal"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  compgen -G "usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
    fail "the menu entry's icon ${icon:-(none)} is none the package holds"
  categories=$(sed -n 's/^Categories=//p' "$entry")
  [[ ";$categories" == *";Education;"* ]] || fail "the menu entry is not under Education"
else
  fail "no $entry"
fi

metainfo=(usr/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ] && ((${#metainfo[@]} == 1)); then
  findings=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1) ||
    fail "appstreamcli validate: $findings"
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "${metainfo[0]}")
  [ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] ||
    fail "the metainfo file is not named after its id $id"
  # What ties the metainfo to the rest of the package, which its validator cannot see: the menu
  # entry a software centre starts, and the program it says the package provides.
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[0]}")
  [ -n "$launchable" ] && [ -f "usr/share/applications/$launchable" ] ||
    fail "the metainfo launches ${launchable:-nothing}, which is no menu entry of the package"
  binary=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "${metainfo[0]}")
  [ -n "$binary" ] && [ -x "usr/games/$binary" -o -x "usr/bin/$binary" ] ||
    fail "the metainfo provides ${binary:-no program}, which the package does not hold"
  # A software centre lists it by the name the menu gives it.
  name=$(sed -n 's/^Name=//p' "$entry" 2>/dev/null)
  listed=$(sed -n 's|.*<name>\(.*\)</name>.*|\1|p' "${metainfo[0]}")
  [ -n "$listed" ] && [ "$listed" = "$name" ] ||
    fail "the metainfo names it ${listed:-nothing}, the menu entry ${name:-nothing}"
  # Software centres show the first release listed as the version installed: the package's.
  version=$(dpkg-deb --field "$package" Version)
  release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "${metainfo[0]}" | head -n 1)
  [ "$release" = "$version" ] ||
    fail "the metainfo's latest release is ${release:-none}, the package's version $version"
else
  fail "not one metainfo file in usr/share/metainfo: ${metainfo[*]}"
fi
[ $failed = 0 ] &&
  echo "the menu entry, its icon and the metainfo $id pass; appstreamcli: $findings"
exit $failed
