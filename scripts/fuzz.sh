#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each
# fuzz/<name>_fuzzer for a bounded time on a copy of its seed corpus.
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]
#
# Seconds default to 60 (or FUZZ_SECONDS). Without target names every
# fuzz/*_fuzzer.cpp is run. New inputs are kept in build-fuzz/corpus/<name>/;
# crash inputs are written to build-fuzz/crashes/<name>/ and should be copied
# into fuzz/corpus/<name>/ as regression seeds once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
build=${BUILD_DIR:-build-fuzz}

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXTREL_FUZZ=ON -DVEXTREL_SANITIZE=ON -DVEXTREL_TESTS=OFF -DVEXTREL_GUI=OFF >/dev/null

if (($#)); then
    targets=("$@")
else
    targets=()
    for src in fuzz/*_fuzzer.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
    name=${target%_fuzzer}
    corpus="$build/corpus/$name"
    crashes="$build/crashes/$name"
    mkdir -p "$corpus" "$crashes"
    if [[ -d "fuzz/corpus/$name" ]]; then
        cp -n "fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    echo "== $target: ${seconds}s"
    # Targets that read documents or content streams get the PDF token
    # dictionary. Memory blow-ups and hangs count as findings too.
    dict=()
    case "$name" in parse | open | analyse | inspect | content) dict=(-dict=fuzz/pdf.dict) ;; esac
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -timeout=10 \
        "${dict[@]}" -artifact_prefix="$crashes/" "$corpus" >"$build/$target.log" 2>&1; then
        echo "!! $target failed; see $build/$target.log and $crashes/" >&2
        tail -n 30 "$build/$target.log" >&2
        status=1
    else
        grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$build/$target.log" || true
    fi
done
exit $status
