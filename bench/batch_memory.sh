#!/usr/bin/env bash
# Peak resident memory of the batch run (/usr/bin/time %M) on the stress file
# (240 images of 900 x 650), on one 8000 x 8000 RGB Flate image and on one
# 8000 x 8000 CMYK Flate image, beside pdfimages -png and -all on the same
# files: a run that extracts nothing (the pages asked for are past the end,
# so only the program, its libraries and the parsed document count),
# --jobs 1 and --jobs N in PNG24, TIFF24, JPG24 and NATIVE.
# Output goes to a disk folder (not tmpfs), emptied before each run.
#   bench/batch_memory.sh [N]   (N defaults to the usable cores)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/batch_setup.sh
jobs=${1:-$(nproc)}
[ -f "$inputs/cmyk-large.pdf" ] || python3 bench/make_cmyk_pdfs.py large "$inputs/cmyk-large.pdf"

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

for set in stress large cmyk-large; do
  input=$inputs/$set.pdf
  echo "$set:"
  run "pdfimages -png" pdfimages -png "$input" img
  run "pdfimages -all" pdfimages -all "$input" img
  run "vextrel, nothing extracted" "$vextrel" --quiet --jobs 1 --pages 100000 "$input" PNG24 ./
  for format in PNG24 TIFF24 JPG24 NATIVE; do
    for n in 1 "$jobs"; do
      run "vextrel --jobs $n $format" "$vextrel" --quiet --jobs "$n" "$input" "$format" ./
    done
  done
done
