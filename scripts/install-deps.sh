#!/usr/bin/env bash
# Installs what building, running and testing Pelmora needs on Debian 12, skipping what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev libfreetype-dev
  libzip-dev libexpat1-dev libfreexl-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy lld
  default-jdk-headless
  fonts-noto-cjk fonts-ipafont-gothic
  xvfb xauth imagemagick
  qt6-translations-l10n
  desktop-file-utils appstream lintian librsvg2-bin
  at-spi2-core dbus-daemon python3-pyatspi gir1.2-atspi-2.0
  strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${missing[@]}"
fi
