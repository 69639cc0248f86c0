#!/usr/bin/env bash
# The source archive of the commit checked out holds exactly its tracked files, under one top
# folder, owned by root whoever makes it, and dated by SOURCE_DATE_EPOCH; unpacked where there is
# no git repository, it builds and passes every test of `cmake --workflow --preset check`. Where
# SOURCE_DATE_EPOCH is not set, its files are dated by the commit's time, which a build without
# the history dates its artefacts by, as a clone's build does by the commit: the commit asked for,
# whatever is checked out, and the same bytes on any file system.
#
#   tests/release/source_archive_test.sh
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$source/tests/posix/failures.sh"

commit=$(git -C "$source" rev-parse HEAD)
version=$(sed -n 's/^project(addition-drill VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
archive=$scratch/addition-drill-$version.tar.xz
unset SOURCE_DATE_EPOCH
"$source/tools/make-source-archive" "$archive" "$commit"

top=addition-drill-$version
listing=$(tar -tJf "$archive")
outside=$(grep -v -e "^$top/" <<<"$listing" || true)
[ -z "$outside" ] || fail "entries outside the top folder $top/: $outside"
files=$(grep -v '/$' <<<"$listing" | sed "s|^$top/||" | LC_ALL=C sort)
diff <(git -C "$source" ls-tree -r --name-only "$commit" | LC_ALL=C sort) - <<<"$files" ||
  fail "the archive holds other files than the commit's (< the commit's, > the archive's)"
owners=$(tar --numeric-owner -tvJf "$archive" | awk '$2 != "0/0"')
[ -z "$owners" ] || fail "entries not owned by root: $owners"
((failed)) && exit 1
echo "holds the commit's $(wc -l <<<"$files") files under $top/, owned by root"

# Made again as on a packager's own account, by a user who is not root (nobody, when the test
# runs as root), with SOURCE_DATE_EPOCH a day before the commit's time, which git archive dates
# the files by: every entry must be root's all the same, and dated by SOURCE_DATE_EPOCH. nobody
# makes it from a clone of its own, with this checkout's tool, as it may not read this checkout.
epoch=$(($(git -C "$source" log -1 --format=%ct "$commit") - 86400))
another=$scratch/another
git clone --quiet --no-local "$source" "$another/clone"
cp "$source/tools/make-source-archive" "$another/clone/tools/"
maker=$EUID
as_another=()
if ((EUID == 0)); then
  maker=65534
  chown -R "$maker:$maker" "$another"
  chmod go+x "$scratch"
  as_another=(setpriv --reuid="$maker" --regid="$maker" --clear-groups -- env HOME="$another")
fi
SOURCE_DATE_EPOCH=$epoch "${as_another[@]}" "$another/clone/tools/make-source-archive" \
  "$another/$top.tar.xz" "$commit"
dated="0/0 $(date -u -d "@$epoch" '+%F %T')"
others=$(TZ=UTC tar --numeric-owner --full-time -tvJf "$another/$top.tar.xz" |
  awk -v dated="$dated" '$2 " " $4 " " $5 != dated')
[ -z "$others" ] || fail "made by uid $maker, $(wc -l <<<"$others") entries not root's or not" \
  "dated $epoch ($dated), as:"$'\n'"$(head -n 3 <<<"$others")"
((failed)) && exit 1
echo "made by uid $maker with SOURCE_DATE_EPOCH=$epoch, every entry is root's and dated by it"

# Made again of the same commit, from a clone whose HEAD has moved on a day since, with its scratch
# on another file system (a tmpfs, which lists a folder's files in another order than a disc's):
# the same bytes, dated by the commit asked for, not by what is checked out.
later=$scratch/later
git clone --quiet --no-local "$source" "$later/clone"
cp "$source/tools/make-source-archive" "$later/clone/tools/"
GIT_COMMITTER_DATE="$(($(git -C "$source" log -1 --format=%ct "$commit") + 86400)) +0000" \
  git -C "$later/clone" -c user.name=Tester -c user.email=tester@example.org \
  commit --quiet --allow-empty -m "A day later"
elsewhere=$later
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] &&
  [ "$(stat -f -c %T "$later")" != tmpfs ]; then
  elsewhere=$(mktemp -d /dev/shm/source-archive.XXXXXX)
  trap 'rm -rf "$scratch" "$elsewhere"' EXIT
else
  echo "note: both made on one file system, $(stat -f -c %T "$later")"
fi
TMPDIR=$elsewhere "$later/clone/tools/make-source-archive" "$later/$top.tar.xz" "$commit"
listed() {
  TZ=UTC tar --full-time -tvJf "$1"
}
cmp -s "$archive" "$later/$top.tar.xz" ||
  fail "made of $commit where HEAD is a day later, on $(stat -f -c %T "$elsewhere"), other" \
    "bytes:"$'\n'"$(diff <(listed "$archive") <(listed "$later/$top.tar.xz") | head -n 6)"
((failed)) && exit 1
echo "made of the same commit where HEAD is a day later, on $(stat -f -c %T "$elsewhere"), the same bytes"

# Unpacked below a folder git is told not to look above, so that no repository holds it.
mkdir "$scratch/unpacked"
tar -xJf "$archive" -C "$scratch/unpacked"
export GIT_CEILING_DIRECTORIES=$scratch/unpacked
cd "$scratch/unpacked/$top"
if git rev-parse --git-dir >/dev/null 2>&1; then
  fail "the unpacked source is inside a git repository"
fi
dated=$(stat -c %Y CMakeLists.txt)
[ "$dated" = "$(git -C "$source" log -1 --format=%ct "$commit")" ] ||
  fail "the unpacked CMakeLists.txt is dated $dated, not by its commit"
((failed)) && exit 1
cmake --workflow --preset check >"$scratch/check.log" 2>&1 || {
  tail -n 40 "$scratch/check.log"
  echo "cmake --workflow --preset check fails in the unpacked source"
  exit 1
}
grep -E 'tests passed' "$scratch/check.log"
echo "unpacked, dated by its commit and without git, it passes the check"
