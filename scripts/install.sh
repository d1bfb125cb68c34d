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
  fonts-font-awesome
  xvfb x11-apps imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
apt_updated=0
apt_install() {
  if [ "$apt_updated" -eq 0 ]; then
    $SUDO apt-get update -qq
    apt_updated=1
  fi
  $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

if [ ${#missing[@]} -ne 0 ]; then
  echo "install: missing ${missing[*]}"
  apt_install "${missing[@]}"
fi

# The text font, Montserrat Medium (SIL Open Font License), is not packaged by Debian: it comes
# from the npm registry as data, pinned to one version and checked against its known hash. The
# build copies it into the build tree; the program never fetches anything.
TEXT_FONT_PACKAGE="@expo-google-fonts/montserrat@0.4.2"
TEXT_FONT_MEMBER="package/500Medium/Montserrat_500Medium.ttf"
TEXT_FONT_SHA256="cd161cba3a3cdcf68ad721920fcd164c87e7b7cc9e6bad510278c3fa378d91d2"
TEXT_FONT_DIR="/usr/local/share/ktm20/fonts"
TEXT_FONT_FILE="$TEXT_FONT_DIR/Montserrat-Medium.ttf"

font_ok() {
  [ -f "$1" ] && echo "$TEXT_FONT_SHA256  $1" | sha256sum --check --status -
}

if ! font_ok "$TEXT_FONT_FILE"; then
  echo "install: fetching the text font ($TEXT_FONT_PACKAGE)"
  if ! command -v npm >/dev/null 2>&1; then apt_install npm; fi
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$TEXT_FONT_PACKAGE" >/dev/null)
  tarball="$(find "$work" -maxdepth 1 -name '*.tgz' | head -n 1)"
  if [ -z "$tarball" ]; then
    echo "install: npm pack gave no archive for $TEXT_FONT_PACKAGE" >&2
    exit 1
  fi
  tar -xzf "$tarball" -C "$work" "$TEXT_FONT_MEMBER"
  if ! font_ok "$work/$TEXT_FONT_MEMBER"; then
    echo "install: $TEXT_FONT_MEMBER does not have the expected sha256; not installed" >&2
    exit 1
  fi
  $SUDO install -d -m 0755 "$TEXT_FONT_DIR"
  $SUDO install -m 0644 "$work/$TEXT_FONT_MEMBER" "$TEXT_FONT_FILE"
  echo "install: text font at $TEXT_FONT_FILE"
fi
