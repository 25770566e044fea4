#!/usr/bin/env bash
# Builds Vextrel, starts its window under a virtual X server (xvfb-run) and a
# window manager (openbox, when installed) on a PDF file, as a file manager
# opens it (vextrel --open FILE), waits until the splash has handed over to
# the main window and saves a screenshot of the screen.
#
#   scripts/screenshot.sh [screenshot.png] [file.pdf]
#
# BUILD_DIR picks the build folder (default build-window), WAIT the seconds to
# wait before the picture is taken (default 6; the splash takes 3).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-window}
output=$(realpath -m "${1:-$build/screenshot.png}")
pdf=$(realpath "${2:-$root/examples/example.pdf}")
wait_seconds=${WAIT:-6}

if [[ ! -f "$build/build.ninja" && ! -f "$build/Makefile" ]]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target vextrel vextrel_window_module

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  manager=
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    manager=$!
    sleep 1
  fi
  "$2" --open "$1" &
  program=$!
  sleep "$4"
  import -window root "$3"
  kill "$program"
  wait "$program" 2>/dev/null || true
  if [[ -n "$manager" ]]; then
    kill "$manager"
    wait "$manager" 2>/dev/null || true
  fi
' screenshot "$pdf" "$build/app/vextrel" "$output" "$wait_seconds"

echo "screenshot: $output"
