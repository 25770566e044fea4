#!/usr/bin/env bash
# Side by side on one machine, in one run: pdfimages (-png, -j, -all), mutool
# extract and vextrel (PNG24 and NATIVE, --jobs 1 and --jobs N) on a mixed
# stress file (40 pages, 240 images of 900 x 650), a folder of 200 small PDF
# files and one 8000 x 8000 image. Output goes to a disk folder (not tmpfs),
# emptied before each run; every line gives the wall time, the peak resident
# memory (/usr/bin/time %M) and the time relative to pdfimages -png.
#   bench/batch_vs_others.sh [N]   (N defaults to the usable cores)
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
mkdir -p "$inputs/folder"
[ -f "$inputs/stress.pdf" ] || "$build/bench/make_batch_fixtures" stress "$inputs/stress.pdf"
[ -f "$inputs/folder/file199.pdf" ] || "$build/bench/make_batch_fixtures" folder "$inputs/folder"
[ -f "$inputs/large.pdf" ] || "$build/bench/make_batch_fixtures" large "$inputs/large.pdf"

out=$work/out
# run NAME SCRIPT INPUT: the bash script runs in an empty output folder with
# $1 the input (a file or a folder); the tools that take one file at a time
# run once per file.
run() {
  local name=$1 script=$2 input=$3
  rm -rf "$out" && mkdir -p "$out"
  (cd "$out" && /usr/bin/time -f "%e %M" -o "$work/time.log" bash -c "$script" bench "$input" >/dev/null 2>&1) || true
  sync
  read -r seconds peak <"$work/time.log"
  local files
  files=$(find "$out" -type f | wc -l)
  if [ "$name" = "pdfimages -png" ]; then base=$seconds; fi
  printf '  %-26s %8.2f s %9d KiB %6d files   %5.2fx the time of pdfimages -png\n' "$name" "$seconds" "$peak" \
    "$files" "$(echo "$seconds / $base" | bc -l)"
}

# Each PDF file of $1 (a file or a folder), one process each, output named after it.
each='for f in $( [ -d "$1" ] && ls "$1"/*.pdf || echo "$1" ); do b=$(basename "$f" .pdf); '

for set in stress folder large; do
  input=$inputs/$set.pdf
  [ "$set" = folder ] && input=$inputs/folder
  echo "$set:"
  [ -d "$input" ] && input=$input/
  run "pdfimages -png" "$each"'pdfimages -png "$f" "$b"; done' "$input"
  run "pdfimages -j" "$each"'pdfimages -j "$f" "$b"; done' "$input"
  run "pdfimages -all" "$each"'pdfimages -all "$f" "$b"; done' "$input"
  run "mutool extract" "$each"'mkdir "$b" && (cd "$b" && mutool extract "$f"); done' "$input"
  for n in 1 "$jobs"; do
    for format in PNG24 NATIVE; do
      run "vextrel --jobs $n $format" "\"$vextrel\" --quiet --jobs $n \"\$1\" $format ./" "$input"
    done
  done
done
