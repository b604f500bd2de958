#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, unattended.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build ccache mold clang-format clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libtinyxml2-dev libzip-dev zlib1g-dev libcurl4-openssl-dev nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev fontconfig fonts-liberation2 fonts-dejavu-core fonts-open-sans
  librtmidi-dev jackd2 libjack-jackd2-dev libasound2-dev librtaudio-dev ableton-link-dev libsdl2-dev libportal-dev dbus-daemon xvfb x11-apps
  x11-utils desktop-file-utils shared-mime-info dbus-x11
  lv2-dev liblilv-dev lilv-utils jalv sordi libx11-dev libqt5x11extras5 xdotool
  sysstat sox
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
