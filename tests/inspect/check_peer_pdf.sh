#!/bin/sh
# Runs vextrel-inspect on PDF files written by img2pdf (from a PNG and from a
# JPEG made at test time) and checks that it succeeds with a well-formed report
# that lists the page and its image.
# Usage: check_peer_pdf.sh PROGRAM SCRATCH_FOLDER
set -eu
program=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"

/usr/bin/python3 - "$dir" <<'PY'
import sys
from PIL import Image
folder = sys.argv[1]
image = Image.new("RGB", (24, 16), (200, 40, 10))
image.save(folder + "/photo.png")
image.save(folder + "/photo.jpg", quality=90)
Image.new("L", (8, 8), 128).save(folder + "/gray.png")
PY

status=0
for name in photo.png photo.jpg gray.png; do
    pdf="$dir/$name.pdf"
    img2pdf -o "$pdf" "$dir/$name"
    result=0
    "$program" "$pdf" > "$pdf.xml" || result=$?
    if [ "$result" -ne 0 ]; then
        echo "$name: vextrel-inspect returned $result"
        status=1
        continue
    fi
    if ! /usr/bin/python3 - "$pdf.xml" <<'PY'
import sys, xml.dom.minidom
report = xml.dom.minidom.parse(sys.argv[1])
root = report.documentElement
assert root.tagName == "doc", root.tagName
pages = root.getElementsByTagName("page")
assert len(pages) == 1, len(pages)
assert pages[0].getAttribute("number") == "1"
assert len(pages[0].getElementsByTagName("image")) == 1
PY
    then
        echo "$name: report is not as expected:"
        cat "$pdf.xml"
        status=1
    fi
done
exit $status
