#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Corvelle need,
# when they are missing. Runs as root, or through sudo for another user.
set -eu

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev qt6-base-dev libgl-dev libgtest-dev libgmock-dev \
libbenchmark-dev fonts-liberation xvfb xauth x11-utils x11-apps imagemagick libx11-dev help2man man-db \
qt6-multimedia-dev pulseaudio pulseaudio-utils locales qt6-wayland weston appstream desktop-file-utils \
lintian dpkg-dev file libxcb1-dev xdotool libkissfft-dev libsndfile1-dev pkg-config openbox libpulse-dev \
libxml2-utils shared-mime-info libglib2.0-bin librsvg2-bin poppler-utils xclip"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

# A locale that writes a decimal comma: the tests check that the program ignores it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\{0,1\}8'; then
    echo "Generating the de_DE.UTF-8 locale"
    $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
