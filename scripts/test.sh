#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test: unit tests, end-to-end tests of the programs, fuzz-corpus replays,
# and the formatting and static checks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh

build=${BUILD_DIR:-build-test}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXTREL_SANITIZE=ON \
      -DVEXTREL_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

bash scripts/check-format.sh
bash scripts/check-tidy.sh "$build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600

# The batch run on several threads, under ThreadSanitizer.
cd "$OLDPWD"
TSAN_BUILD_DIR="$build-tsan" bash scripts/tsan.sh
