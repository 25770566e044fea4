#!/usr/bin/env python3
"""Writes PDF files with compressed cross-references and damaged files into the
folder given as argument, from the peer files that make_peer_pdfs.py writes
there: qpdf copies with object streams and a cross-reference stream
(--object-streams=generate), the same linearized, one whose cross-reference
stream is rewritten here without filter and predictor, and repair cases: a file
cut off before its cross-reference table, and a file with bytes appended after
its end. Prints the names of the
files it made."""
import os
import re
import subprocess
import sys
import zlib

folder = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
peers = subprocess.run([sys.executable, os.path.join(here, "make_peer_pdfs.py"), folder],
                       check=True, capture_output=True, text=True).stdout.split()


def path(name):
    return os.path.join(folder, name)


def undo_png_predictor(data, columns):
    rows = []
    previous = bytearray(columns)
    for start in range(0, len(data), columns + 1):
        kind = data[start]
        row = bytearray(data[start + 1:start + 1 + columns])
        for i in range(len(row)):
            left = row[i - 1] if i > 0 else 0
            up = previous[i]
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind != 0:
                raise ValueError("predictor row type %d" % kind)
        rows.append(bytes(row))
        previous = row
    return b"".join(rows)


def plain_xref_stream(data):
    """Rewrites the last object, the cross-reference stream, without filter."""
    start = data.rfind(b"/Type /XRef")
    begin = data.rfind(b" obj", 0, start) + 4
    end = data.rfind(b"endobj")
    dictionary_end = data.index(b"stream", start)
    dictionary = data[begin:dictionary_end]
    length = int(re.search(rb"/Length (\d+)", dictionary).group(1))
    body_start = data.index(b"\n", dictionary_end) + 1
    raw = zlib.decompress(data[body_start:body_start + length])
    columns = re.search(rb"/Columns (\d+)", dictionary)
    if columns:
        raw = undo_png_predictor(raw, int(columns.group(1)))
    dictionary = re.sub(rb"/DecodeParms << [^>]* >>", b"", dictionary)
    dictionary = dictionary.replace(b"/Filter /FlateDecode", b"")
    dictionary = re.sub(rb"/Length \d+", b"/Length %d" % len(raw), dictionary)
    return data[:begin] + dictionary + b"stream\n" + raw + b"\nendstream\n" + data[end:]


made = []
for name in peers:
    if name.startswith("handmade-update"):
        continue  # an incremental update: qpdf would flatten it
    for prefix, options in (("objstm-", []), ("linearized-", ["--linearize"])):
        out = prefix + name
        subprocess.run(["qpdf", "--object-streams=generate"] + options + [path(name), path(out)], check=True)
        made.append(out)

with open(path("objstm-reportlab.pdf"), "rb") as f:
    data = f.read()
with open(path("plainxref-reportlab.pdf"), "wb") as f:
    f.write(plain_xref_stream(data))
made.append("plainxref-reportlab.pdf")

with open(path("reportlab.pdf"), "rb") as f:
    classic = f.read()
table = classic.rfind(b"\nxref")
damaged = {
    "repair-cut-before-table.pdf": classic[:table + 1],
    "repair-appended.pdf": classic + b"\nsome bytes appended by a mail program [ <<\n",
}
for name, data in damaged.items():
    with open(path(name), "wb") as f:
        f.write(data)
    made.append(name)
print("\n".join(made))
