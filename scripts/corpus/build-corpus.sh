#!/usr/bin/env bash
# Rebuilds the real-world PDF corpus from Debian packages: downloads each
# package named in packages.txt (apt-get download, nothing is installed),
# unpacks it with dpkg -x and copies its PDF files, up to a size limit, into
# one flat folder. The files stay out of the repository.
#   scripts/corpus/build-corpus.sh [OUTPUT_FOLDER] [MAX_MB_PER_FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/work/corpus}
max_mb=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"
grep -v '^#' "$here/packages.txt" | grep -v '^$' | while read -r pkg; do
    apt-get download -qq "$pkg" >/dev/null 2>&1 || { echo "build-corpus: cannot download $pkg" >&2; continue; }
    deb=$(ls -1 "${pkg}"_*.deb | head -n 1)
    mkdir -p "x-$pkg"
    dpkg -x "$deb" "x-$pkg"
    find "x-$pkg" -type f -iname '*.pdf' -size -"${max_mb}"M | while read -r f; do
        name="$pkg--$(basename "$f")"
        cp "$f" "$out/${name// /_}"
    done
    # Compressed documentation is unpacked too.
    find "x-$pkg" -type f -iname '*.pdf.gz' | while read -r f; do
        name="$pkg--$(basename "${f%.gz}")"
        gzip -dc "$f" >"$out/${name// /_}"
    done
    rm -rf "x-$pkg" "$deb"
done
echo "build-corpus: $(ls -1 "$out" | wc -l) PDF files in $out"
