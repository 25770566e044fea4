#!/usr/bin/env bash
# Peak resident memory of the batch run (/usr/bin/time %M) on the stress file
# (240 images of 900 x 650) and on one 8000 x 8000 RGB Flate image, beside
# pdfimages -png on the same files: a run that extracts nothing (the pages
# asked for are past the end, so only the program, its libraries and the
# parsed document count), --jobs 1 and --jobs N in PNG24, TIFF24 and JPG24.
# Output goes to a disk folder (not tmpfs), emptied before each run.
#   bench/batch_memory.sh [N]   (N defaults to the usable cores)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXTREL_BENCH=ON -DVEXTREL_TESTS=OFF >/dev/null
cmake --build "$build" --target vextrel make_batch_fixtures >/dev/null
vextrel=$(realpath "$build/app/vextrel")
jobs=${1:-$(nproc)}

work=${BENCH_DIR:-/var/tmp/vextrel-bench}
mkdir -p "$work"
if [ "$(stat -f -c %T "$work")" = tmpfs ]; then
  echo "warning: $work is on tmpfs; set BENCH_DIR to a folder on a disk" >&2
fi
work=$(realpath "$work")
inputs=$work/inputs
mkdir -p "$inputs"
[ -f "$inputs/stress.pdf" ] || "$build/bench/make_batch_fixtures" stress "$inputs/stress.pdf"
[ -f "$inputs/large.pdf" ] || "$build/bench/make_batch_fixtures" large "$inputs/large.pdf"

out=$work/out
# run NAME COMMAND...: runs the command in an empty output folder.
run() {
  local name=$1
  shift
  rm -rf "$out" && mkdir -p "$out"
  (cd "$out" && /usr/bin/time -f "%e %M" -o "$work/time.log" "$@" >/dev/null 2>&1) || true
  read -r seconds peak <"$work/time.log"
  printf '  %-28s %8.2f s %9d KiB %6d files\n' "$name" "$seconds" "$peak" "$(find "$out" -type f | wc -l)"
}

for set in stress large; do
  input=$inputs/$set.pdf
  echo "$set:"
  run "pdfimages -png" pdfimages -png "$input" img
  run "vextrel, nothing extracted" "$vextrel" --quiet --jobs 1 --pages 100000 "$input" PNG24 ./
  for format in PNG24 TIFF24 JPG24; do
    for n in 1 "$jobs"; do
      run "vextrel --jobs $n $format" "$vextrel" --quiet --jobs "$n" "$input" "$format" ./
    done
  done
done
