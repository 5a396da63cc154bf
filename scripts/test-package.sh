#!/bin/sh
# Builds the Debian package from a build folder (build/, or the one given) and checks it as a
# packager and a user would: lintian finds no error and no warning; installed with dpkg -i,
# /usr/bin/corvelle tells its version, corvelle-render paints a picture and finds the
# installed experiments, and the set-up files' type is installed; then it is removed again. A corvelle package that was installed before is left alone: the install
# step is then skipped with a message, which fails the run in CI.
set -eu
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$build/corvelle_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
[ -f "$deb" ] || { echo "package: cpack wrote no $deb" >&2; exit 1; }
echo "package: $deb"
dpkg-deb --field "$deb" Depends Recommends

# Informational tags are shown; an error or a warning fails. (lintian says that root should
# not run it; CI is root.)
rc=0
lintian --display-info --fail-on error,warning "$deb" >"$build/lintian.log" 2>&1 || rc=$?
grep -v '^running with root privileges' "$build/lintian.log" || true
[ "$rc" -eq 0 ] || { echo "package: lintian failed (status $rc)" >&2; exit 1; }

if dpkg-query -W -f='${Status}' corvelle 2>/dev/null | grep -q "install ok installed"; then
    echo "package: SKIPPED installing it: a corvelle package is installed already (remove it with dpkg -r corvelle)" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 0
fi
work=$(mktemp -d)
cleanup() {
    $SUDO dpkg --purge corvelle >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
$SUDO dpkg -i "$deb" >/dev/null

fail=0
first=$(/usr/bin/corvelle --version | head -n 1)
if [ "$first" != "corvelle $version" ]; then
    echo "package: /usr/bin/corvelle --version says \"$first\", not \"corvelle $version\"" >&2
    fail=1
fi
if ! (cd "$work" && /usr/bin/corvelle-render -o picture.png) || [ ! -s "$work/picture.png" ]; then
    echo "package: the installed corvelle-render wrote no picture" >&2
    fail=1
fi
if ! (cd "$work" && XDG_DATA_HOME="$work" /usr/bin/corvelle-render --experiment artifact-80hz -o experiment.png) \
    || [ ! -s "$work/experiment.png" ]; then
    echo "package: the installed corvelle-render does not render the installed experiments" >&2
    fail=1
fi
for f in /usr/share/mime/packages/org.example.corvelle.xml /usr/share/corvelle/experiments/artifact-80hz.corvelle \
    /usr/share/man/man1/corvelle.1.gz /usr/share/doc/corvelle/copyright /usr/share/doc/corvelle/changelog.gz; do
    [ -f "$f" ] || { echo "package: $f is not installed" >&2; fail=1; }
done
[ "$fail" -eq 0 ] && echo "package: installed, corvelle --version and corvelle-render ran, removed again"
exit "$fail"
