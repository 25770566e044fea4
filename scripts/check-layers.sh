#!/usr/bin/env bash
# Builds every layer (pdf, filters, content, extract, app, inspect, window) as a
# shared library linked with --no-undefined, and the programs on top of them.
# A layer that calls into a layer above it then fails to link. Usage:
#   scripts/check-layers.sh [build-folder]   (default build-layers)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-layers}
jobs=${JOBS:-$(nproc)}
# No optimisation and no debug information: the check is about symbols only.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 \
      -DVEXTREL_SHARED_LAYERS=ON -DVEXTREL_TESTS=OFF -DVEXTREL_SANITIZE=OFF >/dev/null
targets=(vextrel_pdf vextrel_filters vextrel_content vextrel_extract vextrel_app vextrel_inspect_shared vextrel)
if grep -q '^VEXTREL_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(vextrel_window)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# Each layer's library must name only the layers below it as its dependencies.
below=(vextrel_pdf vextrel_filters vextrel_content vextrel_extract)
check_needed() {
  local library=$1
  shift
  local needed
  needed=$(readelf -d "$library" | sed -n 's/.*Shared library: \[\(libvextrel[^]]*\)\].*/\1/p')
  for name in $needed; do
    local allowed=0
    for ok in "$@"; do
      [[ $name == lib$ok.so* ]] && allowed=1
    done
    if ((!allowed)); then
      echo "$library depends on $name, which is not below it" >&2
      exit 1
    fi
  done
}
check_needed "$build/pdf/libvextrel_pdf.so"
check_needed "$build/filters/libvextrel_filters.so" "${below[@]:0:1}"
check_needed "$build/content/libvextrel_content.so" "${below[@]:0:2}"
check_needed "$build/extract/libvextrel_extract.so" "${below[@]:0:3}"
check_needed "$build/libvextrel_app.so" "${below[@]}"
echo "layers link on their own"
