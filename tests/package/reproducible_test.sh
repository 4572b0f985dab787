#!/bin/sh
# Two builds of the packages from copies of the tree at different paths,
# one unpacked inside a git repository of its own (another branch, other
# commits) and one outside any, with SOURCE_DATE_EPOCH set, by different
# users with different umasks at different times: every library (as
# installed, debug information kept) and every .deb are byte-identical. The
# build signature then names the epoch's date and time (UTC), the builder
# "reproducible", the package's version as revision and no branch: nothing
# from the repository around the sources nor the user's name. No __DATE__ or
# __TIME__ is used (debian/rules: -Werror=date-time). The packages are built
# without their tests (nocheck), JOBS jobs each.
#
# Given REFERENCE, the OUT folder of scripts/package.sh (which builds from a
# copy outside any git repository), built with nocheck in the same
# SOURCE_DATE_EPOCH (by default the changelog's), its packages stand for the
# build outside: only the copy inside a repository is built here. That build
# may run beside the reference's: --build makes it alone, and --compare
# then compares what it left with REFERENCE.
# Usage: reproducible_test.sh SOURCE_DIR OUT_DIR [REFERENCE]
#        reproducible_test.sh --build SOURCE_DIR OUT_DIR
#        reproducible_test.sh --compare SOURCE_DIR OUT_DIR REFERENCE
set -u
mode=all
case ${1:-} in
--build) mode=build; shift ;;
--compare) mode=compare; shift ;;
esac
SOURCE=$(cd "$1" && pwd)
OUT=$(mkdir -p "$2" && cd "$2" && pwd)
REFERENCE=${3:+$(cd "$3" && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovik-reproducible-XXXXXX")
# As dpkg-buildpackage sets it when it is not set.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$SOURCE/debian/changelog" -S Timestamp)}
export SOURCE_DATE_EPOCH
. "$SOURCE/tests/support/shelltest.sh"

version=$(sed -n 's/^project(Tovik VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
REPO=$OUT/repo
if [ "$mode" != compare ]; then
    rm -rf "$REPO" "$OUT/debs-repo" "$OUT/debs-plain"
    "$SOURCE/scripts/copy-tree.sh" "$SOURCE" "$REPO/tovik-$version"
    if ! git -C "$REPO" init -q -b elsewhere ||
       ! git -C "$REPO" add -A ||
       ! git -C "$REPO" -c user.name=someone -c user.email=someone@elsewhere.example commit -q -m one; then
        echo "FAIL: the repository around the first copy"
        exit 1
    fi
elif [ -z "$REFERENCE" ] || [ ! -d "$OUT/debs-repo" ]; then
    echo "FAIL: --compare needs what --build left in $OUT and a REFERENCE"
    exit 1
fi

# build NAME DIR USER UMASK: packages of the copy in DIR into OUT/debs-NAME.
build() {
    mkdir -p "$OUT/debs-$1"
    if ! (cd "$2/tovik-$version" && umask "$4" && USER=$3 LOGNAME=$3 \
            DEB_BUILD_OPTIONS="nocheck noddebs parallel=$JOBS" dpkg-buildpackage -us -uc -b) \
            >"$OUT/build-$1.log" 2>&1 </dev/null; then
        tail -n 40 "$OUT/build-$1.log"
        echo "FAIL: the package build of the copy in $2 (log: $OUT/build-$1.log)"
        exit 1
    fi
    mv "$2"/*.deb "$OUT/debs-$1/"
}
# The umask differs from the usual 022, which the reference's build has.
[ "$mode" = compare ] || build repo "$REPO" builder-one 002
if [ "$mode" = build ]; then
    echo "the copy inside a git repository built: $OUT/debs-repo"
    exit 0
fi
if [ -n "$REFERENCE" ]; then
    PLAIN_DEBS=$REFERENCE/debs
    PLAIN_TREE=$REFERENCE/src/tovik-$version
else
    if git -C "$WORK" rev-parse --git-dir >/dev/null 2>&1; then
        echo "FAIL: $WORK is inside a git repository: set TMPDIR to a folder outside any"
        exit 1
    fi
    "$SOURCE/scripts/copy-tree.sh" "$SOURCE" "$WORK/tovik-$version"
    build plain "$WORK" builder-two 022
    PLAIN_DEBS=$OUT/debs-plain
    PLAIN_TREE=$WORK/tovik-$version
fi

# The libraries as installed, before they are stripped into the packages.
for library in tovikdescriptors paramlink tovikconfig lumo; do
    one=$(ls "$REPO/tovik-$version"/debian/tmp/usr/lib/*/lib$library.so.*.*.* 2>/dev/null)
    two=$(ls "$PLAIN_TREE"/debian/tmp/usr/lib/*/lib$library.so.*.*.* 2>/dev/null)
    [ -n "$one" ] && [ -n "$two" ] || { fail "lib$library was not built"; continue; }
    cmp -s "$one" "$two" || fail "the two builds of lib$library differ"
done

# differing DEB: the files of the two builds of DEB that differ.
differing() {
    mkdir -p "$WORK/x-repo" "$WORK/x-plain"
    dpkg-deb -R "$OUT/debs-repo/$1" "$WORK/x-repo/$1"
    dpkg-deb -R "$PLAIN_DEBS/$1" "$WORK/x-plain/$1"
    diff -rq "$WORK/x-repo/$1" "$WORK/x-plain/$1" | sed 's/^/    /'
}
debs=$(cd "$OUT/debs-repo" && ls)
[ "$debs" = "$(cd "$PLAIN_DEBS" && ls ./*.deb | sed 's|^\./||')" ] || fail "the two builds made different packages"
[ "$(echo "$debs" | wc -w)" -eq 8 ] || fail "not 8 packages: $debs"
for deb in $debs; do
    cmp -s "$OUT/debs-repo/$deb" "$PLAIN_DEBS/$deb" || { fail "the two builds of $deb differ"; differing "$deb"; }
done

day=$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%b %e %Y')
time=$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%H:%M:%S')
lumo=$(ls "$REPO/tovik-$version"/debian/tmp/usr/lib/*/liblumo.so.*.*.*)
signature=$(strings -e l "$lumo" |
            grep -Fx -e "$day" -e "$time" -e reproducible -e "$version" -e unknown -e elsewhere |
            LC_ALL=C sort -u | tr '\n' ' ')
expected=$(printf '%s\n' "$day" "$time" reproducible "$version" unknown | LC_ALL=C sort -u | tr '\n' ' ')
[ "$signature" = "$expected" ] || fail "the build signature's values: $signature (expected: $expected)"
strings -e l "$lumo" | grep -q builder- && fail "the builder's name is in liblumo"
[ "$failures" -eq 0 ] || exit 1
echo "two builds of the packages, from inside and outside a git repository, are byte-identical"
