#!/usr/bin/env bash
# Installs what the project builds, tests, benchmarks and fuzzes with.
# Idempotent: asks apt only for packages that are missing, so a second run is a quick no-op.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-serialport-dev libqt6svg6 libgl-dev
  libcjson-dev
  liblo-dev liblo-tools librtmidi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  dosfstools mtools librsvg2-bin python3 python3-fonttools fonts-wqy-microhei
  rime-data-pinyin-simp
  fonts-manrope fonts-font-awesome
  xvfb x11-apps imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install: missing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
