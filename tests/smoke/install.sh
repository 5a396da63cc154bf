#!/bin/sh
# Installs the build into an empty folder and checks that the programs, their manual pages,
# the desktop entry and the icon land where man and a Linux desktop look for them, and that
# the entry names the program and its icon.
#
# Usage: install.sh CMAKE BUILD_DIR PREFIX
set -eu
cmake=$1
build=$2
prefix=$3
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/corvelle bin/corvelle-render share/man/man1/corvelle.1.gz share/man/man1/corvelle-render.1.gz \
    share/applications/corvelle.desktop share/icons/hicolor/scalable/apps/corvelle.svg; do
    if [ ! -f "$prefix/$f" ]; then
        echo "install: $f is missing" >&2
        fail=1
    fi
done
[ -x "$prefix/bin/corvelle" ] || { echo "install: bin/corvelle is not executable" >&2; fail=1; }
entry="$prefix/share/applications/corvelle.desktop"
if [ -f "$entry" ]; then
    grep -qx 'Exec=corvelle' "$entry" || { echo "install: the entry does not start corvelle" >&2; fail=1; }
    grep -qx 'Icon=corvelle' "$entry" || { echo "install: the entry does not name the icon" >&2; fail=1; }
    grep -qx 'Type=Application' "$entry" || { echo "install: the entry is not an application" >&2; fail=1; }
fi
rm -rf "$prefix"
exit "$fail"
