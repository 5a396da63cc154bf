#!/bin/sh
# Each manual page shows with man -l without a warning from man or groff, names its program
# and version, and lists --help and --version.
#
# Usage: man-pages.sh VERSION PAGE...
set -u
version=$1
shift
fail=0
for page in "$@"; do
    name=$(basename "$page" .1)
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$page.warnings")
    rc=$?
    if [ "$rc" -ne 0 ] || [ -s "$page.warnings" ]; then
        echo "man-pages: man -l $name.1 ended with status $rc and said:" >&2
        cat "$page.warnings" >&2
        fail=1
    fi
    for want in "$name - " "$name $version" "--help" "--version" "SEE ALSO"; do
        case "$text" in
        *"$want"*) ;;
        *)
            echo "man-pages: $name.1 lacks \"$want\"" >&2
            fail=1
            ;;
        esac
    done
    rm -f "$page.warnings"
done
exit "$fail"
