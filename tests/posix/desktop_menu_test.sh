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
  # The keys that put the drill in the menu's Education and Math and start it in a terminal.
  for line in Type=Application 'Name=Addition Drill' Exec=/usr/games/addition-drill \
    Terminal=true 'Categories=Education;Math;' Icon=addition-drill; do
    grep -qxF "$line" "$entry" || fail "the menu entry lacks $line"
  done
  grep -q '^Comment=.' "$entry" || fail "the menu entry has no comment"
  # What a search of the menu finds it by beside its name.
  keywords=$(sed -n 's/^Keywords=//p' "$entry")
  for keyword in arithmetic sum practice; do
    [[ ";$keywords" == *";$keyword;"* ]] || fail "a search for $keyword does not find the menu entry"
  done
  program=$(sed -n 's|^Exec=/||p' "$entry")
  [ -x "$program" ] || fail "the menu entry starts /$program, which the package does not hold"
else
  fail "no $entry"
fi
[ -f usr/share/icons/hicolor/scalable/apps/addition-drill.svg ] ||
  fail "no icon addition-drill in usr/share/icons/hicolor/scalable/apps"

metainfo=(usr/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ] && ((${#metainfo[@]} == 1)); then
  findings=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1) ||
    fail "appstreamcli validate: $findings"
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "${metainfo[0]}")
  [ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] ||
    fail "the metainfo file is not named after its id $id"
  # What ties the metainfo to the rest of the package, which its validator cannot see.
  for element in '<launchable type="desktop-id">addition-drill.desktop</launchable>' \
    '<binary>addition-drill</binary>' '<category>Education</category>' \
    '<category>Math</category>' '<content_rating type="oars-1.1"'; do
    grep -qF "$element" "${metainfo[0]}" || fail "the metainfo lacks $element"
  done
  grep -q '<project_license>.' "${metainfo[0]}" || fail "the metainfo has no licence"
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
