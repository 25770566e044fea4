#!/usr/bin/env bash
# Fails when a C or C++ source file of the project is not formatted by .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' | grep -v '^build')
((${#files[@]})) || exit 0
clang-format --dry-run -Werror "${files[@]}"
