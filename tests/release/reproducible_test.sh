#!/usr/bin/env bash
# Builds the release twice from the commit checked out (what is committed, not what is not), each
# time with tools/release in a clean clone of its own: in other folders, at other times, in other
# time zones and locales (the first a user's en_US.UTF-8, which orders names otherwise than their
# characters' codes) and under other umasks, the second on another file system (a tmpfs,
# /dev/shm, which lists a folder's files in another order than a disc's), its scratch files too, in
# a folder whose name holds a letter beyond ASCII, in the POSIX locale, which has no such letter.
# dist/ must hold every file of a release, each listed in its checksums and readable by all but
# writable only by its owner, and every file of the two dist/ must be the same bytes; where they
# differ, diffoscope shows what differs inside them, and so the cause.
#
#   tests/release/reproducible_test.sh
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
"$source/tools/install-packages" diffoscope-minimal msitools locales
scratch=$(mktemp -d)
# The second build's clone on a tmpfs where there is one and the first's file system is another.
other=$scratch
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] &&
  [ "$(stat -f -c %T "$scratch")" != tmpfs ]; then
  other=$(mktemp -d /dev/shm/reproducible.XXXXXX)
else
  echo "note: both builds on one file system, $(stat -f -c %T "$scratch")"
fi
trap 'rm -rf "$scratch" "$other"' EXIT
# The user's locale made here, for these builds alone: a fresh machine may have none but C.
mkdir "$scratch/locales"
localedef -i en_US -c -f UTF-8 "$scratch/locales/en_US.UTF-8" || {
  echo "cannot make the locale en_US.UTF-8 to build in"
  exit 1
}

# run FOLDER NAME TZ LOCALE UMASK: tools/release in a clone of its own, FOLDER/NAME, with its
# scratch files in FOLDER.
run() {
  git clone --quiet --no-local "$source" "$1/$2"
  (
    umask "$5"
    cd "$1/$2"
    TZ=$3 LOCPATH=$scratch/locales LC_ALL=$4 LANG=$4 TMPDIR=$1 tools/release >"$1/$2.log" 2>&1
  ) || {
    echo "tools/release failed in $2:"
    tail -n 30 "$1/$2.log"
    exit 1
  }
}
run "$scratch" first UTC en_US.UTF-8 022
# Another day in the far east of the date line, in the oldest locale, which knows no letter
# beyond ASCII, in a folder named with one.
run "$other" second-build-Übungen Pacific/Kiritimati POSIX 002
second=$other/second-build-Übungen

files=$(cd "$scratch/first/dist" && LC_ALL=C ls)
[ "$files" = "$(cd "$second/dist" && LC_ALL=C ls)" ] || {
  echo "the two releases hold other files:"
  diff <(cd "$scratch/first/dist" && LC_ALL=C ls) <(cd "$second/dist" && LC_ALL=C ls)
  exit 1
}
# What a user downloads, each file once: for each architecture the Debian package and its
# program's symbols, the Windows installer and zip, the page, the site and the source, and the
# checksums, which list every other file and match it.
version=$(sed -n 's/^project(addition-drill VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
released=(addition-drill-"$version"{-site.zip,-windows-x86_64.msi,-windows-x86_64.zip,.html,.tar.xz}
  addition-drill_"$version"_{amd64,arm64,armhf}.{deb,debug})
wanted=$(printf '%s\n' SHA256SUMS "${released[@]}" | LC_ALL=C sort)
[ "$files" = "$wanted" ] || {
  echo "dist/ holds other files than a release (< the release's, > dist/'s):"
  diff <(echo "$wanted") - <<<"$files"
  exit 1
}
listed=$(awk '{ print $2 }' "$scratch/first/dist/SHA256SUMS")
[ "$listed" = "$(printf '%s\n' "${released[@]}" | LC_ALL=C sort)" ] || {
  echo "SHA256SUMS lists other files than the release's: $(tr '\n' ' ' <<<"$listed")"
  exit 1
}
(cd "$scratch/first/dist" && sha256sum --quiet --strict -c SHA256SUMS) || {
  echo "SHA256SUMS does not match the files of dist/"
  exit 1
}
# The second build's umask lets its group write: the files are given their modes all the same.
modes=$(cd "$second/dist" && stat -c '%a %n' -- * | grep -v '^644 ' || true)
[ -z "$modes" ] || {
  echo "dist/ holds files other than readable by all and writable by their owner alone:"
  echo "$modes"
  exit 1
}

different=()
for file in $files; do
  cmp -s "$scratch/first/dist/$file" "$second/dist/$file" || different+=("$file")
done
if ((${#different[@]})); then
  echo "built twice, these differ: ${different[*]}"
  for file in "${different[@]}"; do
    diffoscope --text - --max-text-report-size 200000 \
      "$scratch/first/dist/$file" "$second/dist/$file" || true
  done
  exit 1
fi
echo "built twice, the same bytes:"
cat "$scratch/first/dist/SHA256SUMS"
