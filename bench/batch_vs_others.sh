#!/usr/bin/env bash
# Side by side on one machine, in one run: pdfimages (-png, -j, -all), mutool
# extract and vextrel (PNG24 and NATIVE at --jobs 1, PNG24 at --jobs 2, 4, 8
# and N, NATIVE at --jobs N) on a mixed stress file (40 pages, 240 images of
# 900 x 650), a folder of 200 small PDF files and one 8000 x 8000 image.
# Output goes to a disk folder (not tmpfs), emptied before each run; every
# line gives the wall time (the best of REPEAT runs), the peak resident
# memory (/usr/bin/time %M), how many times faster than pdfimages -png and
# than mutool extract it is, and for vextrel at more than one job how many
# times faster than the same format at --jobs 1, run in turn with it. With
# eatmydata installed, more lines run PNG24 at each job count with fsync
# made a no-op: what flushing every file to disk before it takes its name
# costs. For each job count n, a line runs n separate --jobs 1 runs at once:
# the most --jobs n could gain on this machine at that moment. Last, how
# many flushed files a second the disk takes by itself (bench/fsync_rate.py).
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
# once SCRIPT INPUT: one run of the bash script in an empty output folder
# with $1 the input (a file or a folder); sets took (wall seconds, timed to
# the microsecond: /usr/bin/time gives hundredths, 5% of a fast run) and
# peak (KiB).
once() {
  rm -rf "$out" && mkdir -p "$out"
  local start end
  start=$(date +%s%N)
  (cd "$out" && /usr/bin/time -f "%M" -o "$work/time.log" bash -c "$1" bench "$2" >/dev/null 2>&1) || true
  end=$(date +%s%N)
  sync
  took=$(echo "scale=6; ($end - $start) / 1000000000" | bc)
  read -r peak <"$work/time.log"
}
# keep VAR SECONDS: VAR becomes SECONDS when it is empty or larger.
keep() {
  if [ -z "${!1}" ] || (($(echo "$2 < ${!1}" | bc))); then printf -v "$1" '%s' "$2"; fi
}
# line NAME SECONDS PEAK [RATIO]: a result line, with how many times faster
# than pdfimages -png and than mutool extract, and RATIO when given.
line() {
  local text
  text=$(printf '  %-36s %7.3f s %7d KiB %4d files %6.1fx' "$1" "$2" "$3" "$(find "$out" -type f | wc -l)" \
    "$(echo "$base / $2" | bc -l)")
  [ -n "${mutool:-}" ] && text+=$(printf ' %6.2fx' "$(echo "$mutool / $2" | bc -l)")
  [ -n "${4:-}" ] && text+=$(printf ' %6.2fx' "$4")
  echo "$text"
}
# run NAME SCRIPT INPUT: the best of REPEAT runs; the tools that take one
# file at a time run once per file.
run() {
  local best='' most=0
  for ((r = 0; r < repeat; ++r)); do
    once "$2" "$3"
    keep best "$took"
    ((peak > most)) && most=$peak
  done
  case $1 in
  "pdfimages -png") base=$best ;;
  "mutool extract") mutool=$best ;;
  esac
  line "$1" "$best" "$most"
}
# scale N FORMAT [eatmydata]: --jobs N against --jobs 1, the two run in turn
# REPEAT times so that both meet the machine as it is at that moment; the
# ratio is of the best of each. With eatmydata, both run without fsync.
scale() {
  local one='' many='' most=0
  for ((r = 0; r < repeat; ++r)); do
    once "${3:-} \"$vextrel\" --quiet --jobs 1 \"\$1\" $2 ./" "$input"
    keep one "$took"
    once "${3:-} \"$vextrel\" --quiet --jobs $1 \"\$1\" $2 ./" "$input"
    keep many "$took"
    ((peak > most)) && most=$peak
  done
  line "vextrel --jobs $1 $2${3:+ without fsync}" "$many" "$most" "$(echo "$one / $many" | bc -l)"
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
  for n in "${counts[@]}"; do scale "$n" PNG24; done
  ((jobs > 1)) && scale "$jobs" NATIVE
  # What the machine allows: n separate --jobs 1 runs at once, each into a
  # folder of its own, in turn with one run alone; "x" is n times the one
  # run's time over their wall time (the best of REPEAT of each), the
  # speed-up a perfect --jobs n would show here.
  for n in "${counts[@]}"; do
    one='' all=''
    for ((r = 0; r < repeat; ++r)); do
      once "\"$vextrel\" --quiet --jobs 1 \"\$1\" PNG24 ./" "$input"
      keep one "$took"
      rm -rf "$out" && mkdir -p "$out"
      start=$(date +%s%N)
      for ((i = 0; i < n; ++i)); do
        mkdir "$out/$i" && "$vextrel" --quiet --jobs 1 "$input" PNG24 "$out/$i/" &
      done
      wait
      keep all "$(echo "scale=6; ($(date +%s%N) - $start) / 1000000000" | bc)"
    done
    printf '  %-36s %7.3f s %6.2fx\n' "$n separate --jobs 1 PNG24 runs" "$all" "$(echo "$n * $one / $all" | bc -l)"
  done
  if command -v eatmydata >/dev/null; then
    run "vextrel --jobs 1 PNG24 without fsync" "eatmydata \"$vextrel\" --quiet --jobs 1 \"\$1\" PNG24 ./" "$input"
    for n in "${counts[@]}"; do scale "$n" PNG24 eatmydata; done
  fi
done
# What the disk itself takes: files flushed and renamed a second, by threads.
echo "the disk under $work, 800 files flushed and renamed:"
python3 bench/fsync_rate.py "$work" 800 | sed 's/^/  /'
