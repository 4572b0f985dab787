#!/bin/sh
# Copies the tree as git sees it (changes not yet committed included, build
# directories and other ignored files left out) into DEST; a tree outside
# any git work tree is copied without its build directories.
# Usage: scripts/copy-tree.sh SOURCE DEST
set -eu
mkdir -p "$2"
DEST=$(cd "$2" && pwd)
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$DEST"
else
    tar --exclude='./build*' --exclude=./.run --exclude='./obj-*' -cf - . | tar -xf - -C "$DEST"
fi
