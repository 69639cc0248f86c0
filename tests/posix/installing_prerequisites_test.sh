#!/usr/bin/env bash
# installing_prerequisites_test.sh SOURCE_DIR: tools/install-prerequisites reads the package
# lists' names as they are written, and tools/install-packages waits for the package lock on a
# freshly booted machine, adds the architecture a package is named for, and checks a package for
# the architecture it needs; it says apt's reckoning of the packages and megabytes before it
# installs, asks once at a terminal and never without one, and keeps debconf quiet about
# apt-utils. In a scratch copy of the two with dpkg's and apt's programs standing in.
set -u
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/failures.sh"

# A platform whose lists hold a name that is also a pattern matching a file where the tool runs,
# a comment, names only its tests need, one of them for another architecture, one installed for
# another architecture only, and one asked for another architecture but installed for this
# machine's only (as libfaketime is on a fresh machine, and libfaketime:arm64 not).
mkdir -p "$scratch/tree/tools" "$scratch/tree/platform/demo" "$scratch/bin"
cp "$source/tools/install-prerequisites" "$source/tools/install-packages" "$scratch/tree/tools/"
printf 'tool-one lib*  # the build\n' >"$scratch/tree/platform/demo/prerequisites.txt"
printf '# only the tests\ntool-two tool-three:arm64\ntool-four\ntool-five:arm64\n' \
  >"$scratch/tree/platform/demo/test-prerequisites.txt"
touch "$scratch/tree/library"

# Nothing is installed, and apt-get writes down how it was called. sudo, where the test runs as
# someone else, runs the command as it is.
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
# The list of all that is installed is empty; a package asked for by name is not installed, but
# for tool-four, whose copy for arm64 alone is, and tool-five, whose copy for amd64 alone is.
for last; do :; done
case $last in
  tool-four | tool-five)
    architecture=arm64
    [ "$last" = tool-five ] && architecture=amd64
    case $* in
      *Architecture*) echo "install ok installed $architecture" ;;
      *) echo "install ok installed" ;;
    esac
    ;;
  -*) exit 0 ;;
  *) exit 1 ;;
esac
STUB
cat >"$scratch/bin/dpkg" <<STUB
#!/bin/sh
case \$1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) ;;
  *) echo "dpkg \$*" >>"$scratch/apt-get.log" ;;
esac
STUB
# Asked for its reckoning, apt-get gives it as apt does, with the archives it would fetch.
cat >"$scratch/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$scratch/apt-get.log"
case \$* in
  *update*) [ -z "\$OFFLINE" ] || { echo "E: Failed to fetch"; exit 100; } ;;
  *--print-uris*)
    echo "0 upgraded, 41 newly installed, 0 to remove and 0 not upgraded."
    echo "Need to get 123 MB of archives."
    echo "After this operation, 456 MB of additional disk space will be used."
    echo "'http://deb.debian.org/debian/pool/main/t/tool-one/tool-one_1_amd64.deb' tool-one_1_amd64.deb 1000 SHA256:00"
    exit 0
    ;;
  *install*) echo "DEBCONF_NOWARNINGS=\$DEBCONF_NOWARNINGS" >>"$scratch/environment" ;;
esac
STUB
cat >"$scratch/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$scratch/bin/"*

PATH=$scratch/bin:$PATH "$scratch/tree/tools/install-prerequisites" --tests demo \
  >"$scratch/said" 2>&1 </dev/null || fail "install-prerequisites failed: $(cat "$scratch/said")"
log=$(cat "$scratch/apt-get.log" 2>/dev/null)
install=$(grep -E '(^| )install( |$)' <<<"$log" | grep -v -e '--print-uris')
[ "$install" ] || fail "apt-get install was not run: $log"
for name in tool-one 'lib\*' tool-two tool-three:arm64 tool-four tool-five:arm64; do
  grep -Eq "( |^)$name( |$)" <<<"$install" ||
    fail "apt-get install was not given ${name//\\/}: $install"
done
grep -qxF 'dpkg --add-architecture arm64' <<<"$(sed -n '/ install /q;p' <<<"$log")" ||
  fail "arm64 was not added before the install: $log"
grep -qw library <<<"$install" && fail "a name in a list was taken for a pattern of files: $install"
grep -q '#' <<<"$install" && fail "a comment was taken for names: $install"
for call in update install; do
  run=$(grep -E "(^| )$call( |$)" <<<"$log")
  grep -qF -- '-o DPkg::Lock::Timeout=600' <<<"$run" ||
    fail "apt-get $call does not wait for the package lock: $run"
done
said=$(cat "$scratch/said")
for figure in "41 newly installed" "Need to get 123 MB" "456 MB of additional disk space"; do
  grep -qF "$figure" <<<"$said" || fail "apt's reckoning, $figure, was not said: $said"
done
grep -qx 'DEBCONF_NOWARNINGS=yes' "$scratch/environment" 2>/dev/null ||
  fail "debconf was not told to keep its warnings: $(cat "$scratch/environment" 2>/dev/null)"

# At a terminal it asks, once: no installs nothing and says so, Enter installs.
for answer in n ''; do
  rm -f "$scratch/apt-get.log"
  printf '%s\n' "$answer" | PATH=$scratch/bin:$PATH script -qec \
    "'$scratch/tree/tools/install-prerequisites' --tests demo" /dev/null >"$scratch/said" 2>&1
  status=$?
  said=$(tr -d '\r' <"$scratch/said")
  asked=$(grep -o 'Install them? \[Y/n\]' <<<"$said" | wc -l)
  [ "$asked" = 1 ] || fail "answering '$answer' at a terminal, asked $asked times: $said"
  installs=$(grep -cE '(^| )install -y' "$scratch/apt-get.log" 2>/dev/null)
  if [ -z "$answer" ]; then
    [ $status = 0 ] && [ "$installs" = 1 ] || fail "Enter at a terminal: status $status, $installs installs: $said"
  else
    [ $status != 0 ] && [ "$installs" = 0 ] || fail "no at a terminal: status $status, $installs installs: $said"
    grep -q 'Nothing was installed' <<<"$said" || fail "no at a terminal, and not said so: $said"
  fi
done
# Without the network the lists cannot be fetched: it says what it needs and installs nothing.
rm -f "$scratch/apt-get.log"
OFFLINE=1 PATH=$scratch/bin:$PATH "$scratch/tree/tools/install-prerequisites" --tests demo \
  >"$scratch/said" 2>&1 </dev/null && fail "offline, it passed: $(cat "$scratch/said")"
grep -q 'needs the network' "$scratch/said" || fail "offline, it did not say why: $(cat "$scratch/said")"
grep -qE '(^| )install( |$)' "$scratch/apt-get.log" && fail "offline, it went on to install"
[ $failed = 0 ] && echo "apt-get was run as: $(tr '\n' ';' <<<"$log")"
exit $failed
