#!/usr/bin/env bash
# Builds the program and the end-to-end tests with ThreadSanitizer and runs the
# batch runs on several threads, so that any data race between the workers
# (each with its own document) fails the run; and the tests of the filters
# and the PNG encoder that hand work to helper threads (not those that run on
# one thread).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TSAN_BUILD_DIR:-build-tsan}
jobs=${TSAN_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXTREL_GUI=OFF -DVEXTREL_TESTS=ON \
      -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
      -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j "$jobs" --target vextrel test_e2e test_filters test_app

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
"$build"/tests/e2e/test_e2e --gtest_filter='BatchRun.ManyJobs*:BatchRun.Colliding*:BatchRun.BadFiles*:BatchRun.List*:BatchRun.AnInterruptedRun*'
"$build"/tests/test_filters --gtest_filter='InflateAheadTest.*:TaskHelpersTest.*:-InflateAheadTest.Finder*:InflateAheadTest.Marked*'
"$build"/tests/test_app --gtest_filter='PngEncoderTest.HelpersMakeTheSameBytes:PngEncoderTest.AFailedWriteStopsTheRows'
