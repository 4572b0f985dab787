#!/bin/sh
# Builds the Debian packages from a copy of the tree (the tree itself stays
# clean), made outside any git repository, so that nothing of a repository
# around the sources can reach them; checks that debian/changelog carries
# the version of the top-level project(VERSION), lists what each package
# holds and runs lintian over them, its experimental checks included (an
# error fails; warnings are printed). The build runs the unit tests.
#
#   scripts/package.sh OUT    packages in OUT/debs/, the build's log in
#                             OUT/build.log, contents in OUT/contents.txt,
#                             the built copy in OUT/src/tovik-VERSION
#   JOBS=4                    parallel build jobs (nproc)
#   DEB_BUILD_OPTIONS=nocheck passed on (noddebs and parallel=JOBS added):
#                             nocheck builds no tests and runs none
set -eu
cd "$(dirname "$0")/.."
OUT=$(mkdir -p "$1" && cd "$1" && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

version=$(sed -n 's/^project(Tovik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$version" ] || [ "$version" != "$changelog" ]; then
    echo "debian/changelog is at $changelog, project(VERSION) at ${version:-nothing}"
    exit 1
fi

rm -rf "$OUT/src" "$OUT/debs"
mkdir -p "$OUT/debs" "$OUT/src"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovik-package-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
if git -C "$WORK" rev-parse --git-dir >/dev/null 2>&1; then
    echo "$WORK is inside a git repository: set TMPDIR to a folder outside any"
    exit 1
fi
SRC=$WORK/tovik-$version
scripts/copy-tree.sh . "$SRC"

echo "building the packages of tovik $version (log: $OUT/build.log)"
if ! (cd "$SRC" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} noddebs parallel=$JOBS" dpkg-buildpackage -us -uc -b) \
    >"$OUT/build.log" 2>&1 </dev/null; then
    tail -n 60 "$OUT/build.log"
    echo "dpkg-buildpackage failed; its whole output is in $OUT/build.log"
    exit 1
fi
mv "$WORK"/*.deb "$WORK"/*.changes "$WORK"/*.buildinfo "$OUT/debs/"
# The built copy stays for a look at what was installed (debian/tmp).
mv "$SRC" "$OUT/src/"

# What each package holds (the hardware description files counted).
: >"$OUT/contents.txt"
for deb in "$OUT"/debs/*.deb; do
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -v '/$' >"$OUT/files"
    {
        echo "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version):"
        grep -v '^/usr/share/portvane/types/' "$OUT/files" | sed 's/^/  /'
        types=$(grep -c '^/usr/share/portvane/types/' "$OUT/files" || true)
        [ "$types" -eq 0 ] || echo "  /usr/share/portvane/types/ ($types hardware description files)"
    } >>"$OUT/contents.txt"
done
rm -f "$OUT/files"
cat "$OUT/contents.txt"

# Every tag down to the informational and experimental ("X:") ones, and the
# overridden ("O:"); an error that no override explains ("E:") fails.
echo "lintian:"
if ! lintian --fail-on none --display-info --display-experimental --show-overrides "$OUT"/debs/*.changes \
        >"$OUT/lintian.log" 2>&1 ||
   grep -q '^E:' "$OUT/lintian.log"; then
    cat "$OUT/lintian.log"
    echo "lintian reports errors"
    exit 1
fi
tags=$(grep '^[EWIXOP]:' "$OUT/lintian.log" || true)
echo "${tags:-nothing to report}" | sed 's/^/  /'
