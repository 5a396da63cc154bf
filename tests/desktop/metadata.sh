#!/bin/sh
# The desktop entry and the AppStream metadata pass their validators with nothing to say
# (desktop-file-validate silent; appstreamcli without an error or a warning), also with a
# screenshot address given, and both name the program by the same desktop id.
#
# Usage: metadata.sh CMAKE SOURCE_DIR ENTRY METAINFO WORK_DIR
set -u
cmake=$1
source=$2
entry=$3
metainfo=$4
work=$5
fail=0
mkdir -p "$work"

out=$(desktop-file-validate "$entry" 2>&1)
if [ $? -ne 0 ] || [ -n "$out" ]; then
    printf 'metadata: desktop-file-validate %s said:\n%s\n' "$(basename "$entry")" "$out" >&2
    fail=1
fi

# Any error (E:) or warning (W:) fails; information (I:) and pedantic notes (P:) are shown.
appstream() {
    out=$(appstreamcli validate --no-net --pedantic --no-color "$1" 2>&1)
    rc=$?
    printf '%s\n' "$out"
    if [ "$rc" -ne 0 ] || printf '%s\n' "$out" | grep -q '^[EW]:'; then
        echo "metadata: appstreamcli validate $(basename "$1") failed (status $rc)" >&2
        fail=1
    fi
}
appstream "$metainfo"

id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
icon=$(sed -n 's/^Icon=//p' "$entry")
for name in "$(basename "$entry" .desktop)" "$(basename "$metainfo" .metainfo.xml)" "${launchable%.desktop}" "$icon"; do
    if [ "$name" != "$id" ]; then
        echo "metadata: \"$name\" is not the id \"$id\"" >&2
        fail=1
    fi
done

# With a screenshot: an address as a packager may give it, with an ampersand in it.
shot="$work/$id.metainfo.xml"
rm -f "$shot"
"$cmake" -DTEMPLATE="$source/data/corvelle.metainfo.xml.in" -DOUTPUT="$shot" \
    -DSCREENSHOT_URL='https://corvelle.test/shot?name=main-window.png&size=full' \
    -DCORVELLE_DESKTOP_ID="$id" -DPROJECT_VERSION=1.2.3 -DCORVELLE_RELEASE_DATE=2026-01-02 \
    -P "$source/data/Metainfo.cmake" || fail=1
if grep -q '<image>https://corvelle.test/shot?name=main-window.png&amp;size=full</image>' "$shot"; then
    appstream "$shot"
else
    echo "metadata: the screenshot's address is not in the metadata" >&2
    fail=1
fi
exit "$fail"
