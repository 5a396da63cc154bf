#!/bin/sh
# Installs what is missing, builds, and starts Corvelle.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
exec "${BUILD_DIR:-build}/src/app/corvelle"
