#!/usr/bin/env bash
# Side by side on one machine, in one run: pdfimages (-png, -j, -all), mutool
# extract and vextrel (PNG24 and NATIVE at --jobs 1, PNG24 at --jobs 2, 4, 8
# and N, NATIVE at --jobs N) on a mixed stress file (40 pages, 240 images of
# 900 x 650), a folder of 200 small PDF files and one 8000 x 8000 image.
# Output goes to a disk folder (not tmpfs), emptied before each run; every
# line gives the wall time (the best of REPEAT runs), the peak resident
# memory (/usr/bin/time %M), how many times faster than pdfimages -png and
# than mutool extract it is, and for vextrel at more than one job how many
# times faster than the same format at --jobs 1. With eatmydata installed,
# more lines run PNG24 at each job count with fsync made a no-op: what
# flushing every file to disk before it takes its name costs. For each job
# count n, a line runs n separate --jobs 1 runs at once: the most --jobs n
# could gain on this machine at that moment. Last, how many
# flushed files a second the disk takes by itself (bench/fsync_rate.py).
#   bench/batch_vs_others.sh [N]   (N defaults to the usable cores)
#   BENCH_DIR=folder REPEAT=3 BUILD_DIR=build-rel bench/batch_vs_others.sh 8
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/batch_setup.sh
jobs=${1:-$(nproc)}
repeat=${REPEAT:-1}

echo "$(nproc) cores, $(uptime | sed 's/.*load/load/'), best of $repeat"
echo "  (times faster than pdfimages -png, than mutool extract, than --jobs 1)"
out=$work/out
declare -A single
# run NAME SCRIPT INPUT: the bash script runs in an empty output folder with
# $1 the input (a file or a folder); the tools that take one file at a time
# run once per file.
run() {
  local name=$1 script=$2 input=$3 seconds='' peak=0 s p
  for ((r = 0; r < repeat; ++r)); do
    rm -rf "$out" && mkdir -p "$out"
    (cd "$out" && /usr/bin/time -f "%e %M" -o "$work/time.log" bash -c "$script" bench "$input" >/dev/null 2>&1) || true
    sync
    read -r s p <"$work/time.log"
    if [ -z "$seconds" ] || (($(echo "$s < $seconds" | bc))); then seconds=$s; fi
    ((p > peak)) && peak=$p
  done
  local files
  files=$(find "$out" -type f | wc -l)
  case $name in
  "pdfimages -png") base=$seconds ;;
  "mutool extract") mutool=$seconds ;;
  esac
  local line
  line=$(printf '  %-36s %7.2f s %7d KiB %4d files %6.1fx' "$name" "$seconds" "$peak" "$files" \
    "$(echo "$base / $seconds" | bc -l)")
  [ -n "${mutool:-}" ] && line+=$(printf ' %6.2fx' "$(echo "$mutool / $seconds" | bc -l)")
  if [[ $name =~ ^vextrel\ --jobs\ ([0-9]+)\ (.*)$ ]]; then
    local n=${BASH_REMATCH[1]} format=${BASH_REMATCH[2]}
    if [ "$n" = 1 ]; then
      single[$format]=$seconds
    else
      line+=$(printf ' %6.2fx' "$(echo "${single[$format]} / $seconds" | bc -l)")
    fi
  fi
  echo "$line"
}

# Each PDF file of $1 (a file or a folder), one process each, output named after it.
each='for f in $( [ -d "$1" ] && ls "$1"/*.pdf || echo "$1" ); do b=$(basename "$f" .pdf); '

# The job counts of the scaling lines: 2, 4, 8 up to N, and N.
counts=()
for n in 2 4 8; do ((n < jobs)) && counts+=("$n"); done
((jobs > 1)) && counts+=("$jobs")

for set in stress folder large; do
  input=$inputs/$set.pdf
  [ "$set" = folder ] && input=$inputs/folder
  echo "$set:"
  [ -d "$input" ] && input=$input/
  unset mutool
  run "pdfimages -png" "$each"'pdfimages -png "$f" "$b"; done' "$input"
  run "pdfimages -j" "$each"'pdfimages -j "$f" "$b"; done' "$input"
  run "pdfimages -all" "$each"'pdfimages -all "$f" "$b"; done' "$input"
  run "mutool extract" "$each"'mkdir "$b" && (cd "$b" && mutool extract "$f"); done' "$input"
  vex() { run "vextrel --jobs $1 $2" "\"$vextrel\" --quiet --jobs $1 \"\$1\" $2 ./" "$input"; }
  vex 1 PNG24
  vex 1 NATIVE
  for n in "${counts[@]}"; do vex "$n" PNG24; done
  ((jobs > 1)) && vex "$jobs" NATIVE
  # What the machine allows: n separate --jobs 1 runs at once, each into a
  # folder of its own, for each job count of the scaling lines; "x" is n
  # times the one run's time over their wall time (the best of REPEAT), the
  # speed-up a perfect --jobs n would show here.
  for n in "${counts[@]}"; do
    best=''
    for ((r = 0; r < repeat; ++r)); do
      rm -rf "$out" && mkdir -p "$out"
      start=$(date +%s.%N)
      for ((i = 0; i < n; ++i)); do
        mkdir "$out/$i" && "$vextrel" --quiet --jobs 1 "$input" PNG24 "$out/$i/" &
      done
      wait
      seconds=$(echo "$(date +%s.%N) - $start" | bc)
      if [ -z "$best" ] || (($(echo "$seconds < $best" | bc))); then best=$seconds; fi
    done
    printf '  %-36s %7.2f s %6.2fx\n' "$n separate --jobs 1 PNG24 runs" "$best" \
      "$(echo "$n * ${single[PNG24]} / $best" | bc -l)"
  done
  if command -v eatmydata >/dev/null; then
    for n in 1 "${counts[@]}"; do
      run "vextrel --jobs $n PNG24 without fsync" "eatmydata \"$vextrel\" --quiet --jobs $n \"\$1\" PNG24 ./" "$input"
    done
  fi
done
# What the disk itself takes: files flushed and renamed a second, by threads.
echo "the disk under $work, 800 files flushed and renamed:"
python3 bench/fsync_rate.py "$work" 800 | sed 's/^/  /'
