#!/usr/bin/env bash
# Sets up a fresh machine, builds every configuration and runs every test:
# the core natively (with sanitizers), its fuzzers for a bounded time, then
# everything under Wine on a private Xvfb display that this script starts
# and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"

ctest --preset native
ctest --preset fuzz

# A display of our own: the program's windows and message boxes need one.
# Xvfb picks a free display number itself and writes it once it listens;
# on a shared machine a number chosen here could be taken, and the tests
# would then run on someone else's display.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
wine_run=build/windows/wine-run
trap '"$wine_run" wineserver -k 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] || ! kill -0 "$xvfb_pid" 2>/dev/null && break
  sleep 0.1
done
display=":$(head -n 1 "$display_file")"
rm -f "$display_file"
if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$display" = : ]; then
  echo "test: Xvfb did not start a display" >&2
  exit 1
fi
export DISPLAY="$display"

# Keep Wine's server, and with it its background services, up for the whole
# run, and start those services here with their output going nowhere: the
# first Wine program after a start hands them its output pipe, and CTest
# would then wait for that pipe until its time-out.
# (A server left running from before cannot be made persistent: end it.)
"$wine_run" wineserver -k 2>/dev/null || true
"$wine_run" wineserver -p
"$wine_run" cmd /c exit >/dev/null 2>&1

if ! kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "test: Xvfb on $display is gone" >&2
  exit 1
fi
ctest --preset windows
