#!/usr/bin/env bash
# Builds and runs the main window's opening benchmark (bench/window_open.cpp)
# in an optimised build without sanitizers.
#   bench/window_open.sh [benchmark options...]
# BUILD_DIR picks the build folder (default build-window-bench).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-window-bench}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXTREL_BENCH=ON -DVEXTREL_SANITIZE=OFF >/dev/null
cmake --build "$build" --target window_open_benchmark
"$build/app/window/window_open_benchmark" "$@"
