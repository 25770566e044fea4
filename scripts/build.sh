#!/usr/bin/env bash
# Builds Vextrel (the programs, the report library and the window) in release
# mode and runs its main job: extracting every image of the example PDF into
# examples/out/ as 24-bit PNG files. The tests are built by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

out=examples/out
rm -rf "$out"
mkdir -p "$out"
"$build/app/vextrel" examples/example.pdf PNG24 "$out/"
echo "Images of examples/example.pdf were written to $out/:"
ls -l "$out"
