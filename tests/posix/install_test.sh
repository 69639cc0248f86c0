#!/usr/bin/env bash
# Installs the built drill into a scratch prefix and checks what lands there: the program among
# the games, its manual page in section 6, compressed and rendering without warnings, and the
# desktop's menu entry for it, with its icon and metainfo. A cross build's program runs under the
# emulator named in $EMULATOR.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1

source "$(dirname "$0")/failures.sh"
[ -x "$prefix/games/addition-drill" ] || fail "no games/addition-drill"
page=$prefix/share/man/man6/addition-drill.6.gz
[ -f "$page" ] || fail "no share/man/man6/addition-drill.6.gz"
gzip -t "$page" 2>/dev/null || fail "the manual page is not gzip-compressed"

# The menu entry starts the program where it was installed.
entry=$prefix/share/applications/addition-drill.desktop
[ -f "$entry" ] || fail "no share/applications/addition-drill.desktop"
[ -f "$entry" ] && ! grep -qxF "Exec=$prefix/games/addition-drill" "$entry" &&
  fail "the menu entry does not start $prefix/games/addition-drill: $(grep '^Exec=' "$entry")"
[ -f "$prefix/share/icons/hicolor/scalable/apps/addition-drill.svg" ] ||
  fail "no share/icons/hicolor/scalable/apps/addition-drill.svg"
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no metainfo in share/metainfo"

# The installed program runs: with no input it greets and asks for the biggest sum, in the words
# the other tests know it by, then ends with status 1. All its output is read, so that the status
# is the end of the input's, not a reader's that left.
greeting=$(${EMULATOR-} "$prefix/games/addition-drill" </dev/null)
status=$?
[ "$greeting" = "$(python3 "$(dirname "$0")/../support/dialogue.py" GREETING PROMPT)" ] ||
  fail "the installed drill does not greet and ask for the biggest sum: $greeting"
[ "$status" = 1 ] || fail "the installed drill ended with status $status, not 1, at end of input"

if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
  rendered=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
  for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES; do
    grep -q "^$heading" <<<"$rendered" || fail "the manual page has no $heading"
  done
else
  fail "no man program to render the page with"
fi
[ $failed = 0 ] && echo "installed and rendered"
exit $failed
