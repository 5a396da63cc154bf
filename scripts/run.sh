#!/bin/sh
# Installs what is missing, builds, and starts Corvelle. While the program has no main
# window yet, it renders the viewport the program starts with to a PNG instead.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/src/app/corvelle" ]; then
    exec "$BUILD_DIR/src/app/corvelle"
fi
out="$BUILD_DIR/viewport-default.png"
"$BUILD_DIR/tools/render/corvelle-render" -o "$out"
echo "Corvelle's main window is not built yet; the viewport it starts with is in $(pwd)/$out"
