# Sourced by the batch benchmarks: builds the program and the fixture maker in
# Release, and makes the fixtures once in a disk folder. Sets build, vextrel,
# work and inputs; the caller is at the repository's top.
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXTREL_BENCH=ON -DVEXTREL_TESTS=OFF >/dev/null
cmake --build "$build" --target vextrel make_batch_fixtures >/dev/null
vextrel=$(realpath "$build/app/vextrel")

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
