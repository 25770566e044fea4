#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the hand-written sources
# and their headers, using the compile commands of the given build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
root=$(pwd)
mapfile -t files < <(git ls-files -co --exclude-standard -- 'pdf/*.cpp' 'filters/*.cpp' 'content/*.cpp' \
                     'extract/*.cpp' 'app/*.cpp' 'app/writers/*.cpp' 'app/window/*.cpp' 'shared/*.cpp' \
                     'launcher/*.cpp' 'inspect/*.cpp')
((${#files[@]})) || exit 0
# Headers are matched by absolute path: those of this checkout's source
# folders, not the generated ones of the build folder.
headers="^${root//./\\.}/(pdf|filters|content|extract|app|app/writers|app/window|shared|launcher|inspect)/[^/]+\\.h\$"
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --header-filter="$headers" --extra-arg=-Wno-unknown-warning-option 2>/dev/null
