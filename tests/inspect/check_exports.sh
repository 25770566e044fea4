#!/bin/sh
# Checks that the shared report library defines exactly the exported
# names Inspect, InspectWithPassword and _Inspect in its dynamic symbol table.
# Usage: check_exports.sh LIBRARY.so
set -eu
export LC_ALL=C
names=$(nm -D --defined-only "$1" | awk '{ print $3 }' | sort | tr '\n' ' ')
if [ "$names" != "Inspect InspectWithPassword _Inspect " ]; then
    echo "exported names: $names"
    exit 1
fi
