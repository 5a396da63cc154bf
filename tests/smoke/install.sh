#!/bin/sh
# Installs the build into an empty folder and checks that the programs, their manual pages,
# the desktop entry, the AppStream metadata, the set-up files' type and the icon at every
# size land where man, a Linux desktop and a software centre look for them, named by the
# desktop id, that the entry starts the program with a file and names its icon, and that the
# installed corvelle-render finds the experiments in the installed data folder, beside the
# recording.
#
# Usage: install.sh CMAKE BUILD_DIR PREFIX DESKTOP_ID
set -eu
cmake=$1
build=$2
prefix=$3
id=$4
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
fail=0
icons=share/icons/hicolor
for f in bin/corvelle bin/corvelle-render share/man/man1/corvelle.1.gz share/man/man1/corvelle-render.1.gz \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" "$icons/scalable/apps/$id.svg" \
    "share/mime/packages/$id.xml" share/corvelle/experiments/artifact-80hz.corvelle \
    share/corvelle/recordings/speech.flac share/corvelle/recordings/README.md; do
    if [ ! -f "$prefix/$f" ]; then
        echo "install: $f is missing" >&2
        fail=1
    fi
done
for size in 16 32 48 64 128 256; do
    png="$prefix/$icons/${size}x$size/apps/$id.png"
    # The PNG header's width and height, big-endian, from byte 16 on.
    if [ "$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | tr -s ' ')" != " 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ]; then
        echo "install: $icons/${size}x$size/apps/$id.png is missing or not $size by $size pixels" >&2
        fail=1
    fi
done
[ -x "$prefix/bin/corvelle" ] || { echo "install: bin/corvelle is not executable" >&2; fail=1; }
entry="$prefix/share/applications/$id.desktop"
if [ -f "$entry" ]; then
    grep -qx 'Exec=corvelle %f' "$entry" || { echo "install: the entry does not start corvelle" >&2; fail=1; }
    grep -qx "Icon=$id" "$entry" || { echo "install: the entry does not name the icon" >&2; fail=1; }
    grep -qx 'Type=Application' "$entry" || { echo "install: the entry is not an application" >&2; fail=1; }
fi
# A file put into the installed folder is listed: the programs read that folder, not the sources'.
experiments="$prefix/share/corvelle/experiments"
if [ -d "$experiments" ]; then
    sed 's/"title": "[^"]*"/"title": "Put here by the install test"/' "$experiments/artifact-80hz.corvelle" \
        >"$experiments/installed-only.corvelle"
    listed=$(XDG_DATA_HOME="$prefix/no-user-data" "$prefix/bin/corvelle-render" --list-experiments)
    printf '%s\n' "$listed" | grep -q '^installed-only  *Put here by the install test$' \
        || { echo "install: corvelle-render does not list the installed folder's experiments" >&2; fail=1; }
    (cd "$prefix" && XDG_DATA_HOME="$prefix/no-user-data" bin/corvelle-render --experiment installed-only -o shot.png) \
        || { echo "install: corvelle-render cannot render an installed experiment" >&2; fail=1; }
    # The speech experiment names its recording by a path relative to its own folder: it
    # reads the installed recording, and without that recording it is refused.
    XDG_DATA_HOME="$prefix/no-user-data" "$prefix/bin/corvelle-render" --experiment speech-8khz-4-bits --measure \
        >/dev/null || { echo "install: the speech experiment does not find the installed recording" >&2; fail=1; }
    mv "$prefix/share/corvelle/recordings" "$prefix/share/corvelle/recordings-gone"
    if XDG_DATA_HOME="$prefix/no-user-data" "$prefix/bin/corvelle-render" --experiment speech-8khz-4-bits \
        --measure >/dev/null 2>&1; then
        echo "install: the speech experiment reads a recording other than the installed one" >&2
        fail=1
    fi
fi
rm -rf "$prefix"
exit "$fail"
