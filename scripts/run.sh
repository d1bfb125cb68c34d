#!/usr/bin/env bash
# Installs what is missing, builds, and runs the application (against the mixer simulator when
# it is built). Without a display the window opens on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ktm20 $( [ -f sim/CMakeLists.txt ] && grep -q add_executable sim/CMakeLists.txt && ls sim/*.cpp >/dev/null 2>&1 && echo ktm20-sim )

sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -x build/sim/ktm20-sim ]; then
    mkdir -p "${XDG_STATE_HOME:-$HOME/.local/state}/ktm20"
    build/sim/ktm20-sim --state "${XDG_STATE_HOME:-$HOME/.local/state}/ktm20/sim-state.bin" &
    sim_pid=$!
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display; starting the window on a virtual X server (xvfb-run)"
    xvfb-run -a -s "-screen 0 1280x800x24" build/src/ktm20 "$@"
else
    build/src/ktm20 "$@"
fi
