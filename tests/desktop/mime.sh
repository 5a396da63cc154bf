#!/bin/sh
# The type of the set-up files: its shared-mime-info file is well-formed XML that
# update-mime-database takes without a word, the database made from it in a folder of its
# own gives a .corvelle file that type (by its name, whatever it holds), a JSON text under
# it, and the desktop entry and the AppStream metadata name the same type.
#
# Usage: mime.sh MIME_XML ENTRY METAINFO WORK_DIR
set -u
xml=$1
entry=$2
metainfo=$3
work=$4
fail=0
rm -rf "$work"
mkdir -p "$work/mime/packages"

type=$(sed -n 's:.*<mime-type type="\([^"]*\)">.*:\1:p' "$xml")
[ "$type" = application/x-corvelle-setup ] || { echo "mime: the type is \"$type\"" >&2; fail=1; }

out=$(xmllint --noout "$xml" 2>&1) || fail=1
[ -z "$out" ] || { printf 'mime: xmllint said:\n%s\n' "$out" >&2; fail=1; }

cp "$xml" "$work/mime/packages/"
# It notes that the folder is not searched: anything else it says is a complaint.
out=$(update-mime-database "$work/mime" 2>&1 >/dev/null | grep -v -e '^Note that' -e '^set by the' -e '^environment variables' \
    -e '^be able to find' -e '^directories currently' -e '^- ' -e '^$')
[ -z "$out" ] || { printf 'mime: update-mime-database said:\n%s\n' "$out" >&2; fail=1; }
grep -qx "$type:\*\.corvelle" "$work/mime/globs" || { echo "mime: no glob *.corvelle in the database" >&2; fail=1; }
grep -qx "$type application/json" "$work/mime/subclasses" || { echo "mime: the type is not a kind of JSON" >&2; fail=1; }

# What a file manager sees, through GLib's own reading of the database.
printf '{"version": 1}\n' >"$work/lesson.corvelle"
printf 'not JSON at all\n' >"$work/broken.corvelle"
for f in lesson broken; do
    seen=$(XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" gio info -a standard::content-type "$work/$f.corvelle" \
        | sed -n 's/^ *standard::content-type: //p')
    [ "$seen" = "$type" ] || { echo "mime: gio takes $f.corvelle for \"$seen\", not $type" >&2; fail=1; }
done

grep -qx "MimeType=$type;" "$entry" || { echo "mime: the desktop entry does not name $type" >&2; fail=1; }
grep -q '^Exec=[^ ]* %f$' "$entry" || { echo "mime: the desktop entry does not hand the file to the program" >&2; fail=1; }
grep -q "<mediatype>$type</mediatype>" "$metainfo" || { echo "mime: the metadata does not name $type" >&2; fail=1; }
exit "$fail"
