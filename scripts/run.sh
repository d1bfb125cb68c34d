#!/usr/bin/env bash
# Installs what is missing, builds, starts the mixer simulator in the background and runs the
# application connected to it (-connect 127.0.0.1). Arguments go to the application.
#
# Without a display the window opens on a virtual X server (xvfb-run), where nobody can see it:
# the application then takes a picture of every page (-tour) into build/screenshots and quits,
# and this script says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ktm20 ktm20-sim

APP=build/src/ktm20
SIM=build/sim/ktm20-sim
STATE_DIR="${XDG_STATE_HOME:-$HOME/.local/state}/ktm20"
mkdir -p "$STATE_DIR"

sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# The simulator keeps its scenes and settings between runs; it answers on 127.0.0.1:8086.
"$SIM" --quiet --media library --state "$STATE_DIR/sim-state.bin" &
sim_pid=$!
sleep 0.3
if ! kill -0 "$sim_pid" 2>/dev/null; then
    sim_pid=""
    echo "run: ktm20-sim did not start (is UDP port 8086 taken?); connecting to whatever answers there"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    SHOTS="$ROOT/build/screenshots"
    rm -rf "$SHOTS"
    echo "run: no display; the window runs on a virtual X server (xvfb-run), and a picture of every"
    echo "run: page goes to $SHOTS"
    status=0
    xvfb-run -a -s "-screen 0 1280x800x24" "$APP" -connect 127.0.0.1 -tour "$SHOTS" "$@" || status=$?
    echo "run: screenshots in $SHOTS:"
    ls "$SHOTS" 2>/dev/null | sed 's/^/run:   /' || true
    exit $status
fi
"$APP" -connect 127.0.0.1 "$@"
