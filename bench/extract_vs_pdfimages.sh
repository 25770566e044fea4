#!/usr/bin/env bash
# Extracts every image of a generated corpus with `vextrel ... PNG24` and with
# poppler's `pdfimages -png`, in the same run, and prints both wall times and
# peak memory (maximum resident set size) with their ratios.
#   bench/extract_vs_pdfimages.sh [files] [images per file]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXTREL_BENCH=ON >/dev/null
cmake --build "$build" --target vextrel make_corpus >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/ours" "$work/poppler"
"$build/bench/make_corpus" "$work/corpus" "${1:-10}" "${2:-24}"

# Runs a command under GNU time and prints "seconds kilobytes".
measure() {
  local log="$work/time.log"
  /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>&1
  cat "$log"
}

read -r ours_time ours_mem < <(measure "$build/app/vextrel" "$work/corpus/" PNG24 "$work/ours/")
# pdfimages takes one file at a time: total the times, keep the largest peak.
poppler_time=0
poppler_mem=0
for pdf in "$work/corpus"/*.pdf; do
  read -r t m < <(measure pdfimages -png "$pdf" "$work/poppler/$(basename "$pdf" .pdf)")
  poppler_time=$(echo "$poppler_time + $t" | bc -l)
  if ((m > poppler_mem)); then poppler_mem=$m; fi
done

ours_count=$(ls "$work/ours" | wc -l)
poppler_count=$(ls "$work/poppler" | wc -l)
printf 'images:      vextrel %d, pdfimages %d\n' "$ours_count" "$poppler_count"
printf 'time (s):    vextrel %.2f, pdfimages %.2f, ratio %.2f\n' "$ours_time" "$poppler_time" \
  "$(echo "$ours_time / $poppler_time" | bc -l)"
printf 'peak (KiB):  vextrel %d, pdfimages %d, ratio %.2f\n' "$ours_mem" "$poppler_mem" \
  "$(echo "$ours_mem / $poppler_mem" | bc -l)"
