#!/usr/bin/env python3
"""Writes PDF files of 8-bit CMYK images.
  make_cmyk_pdfs.py large FILE    one 8000 x 8000 Flate image (256 MB of samples)
  make_cmyk_pdfs.py small FOLDER  small images through every kind of stored data
                                  NATIVE treats differently: Flate, Flate with a
                                  PNG or TIFF predictor, a filter chain, raw
                                  samples, Flate data cut short, an inverting
                                  /Decode, an ICCBased space of four components,
                                  an image of many strips, and an inline image
The samples are smooth gradients, so that the data compresses as scans do."""
import os
import sys
import zlib


def samples(width, height, y0=0, rows=None):
    """Rows y0 .. y0+rows of the gradient, as bytes: cyan across, magenta
    down, yellow and black in bands."""
    rows = height - y0 if rows is None else rows
    out = bytearray()
    cyan = bytes((x * 255 // max(width - 1, 1)) for x in range(width))
    black = bytes(((x // 16) * 9) & 0x3F for x in range(width))
    for y in range(y0, y0 + rows):
        line = bytearray(width * 4)
        line[0::4] = cyan
        line[1::4] = bytes([y * 255 // max(height - 1, 1)]) * width
        line[2::4] = bytes([(y // 7) * 5 & 0xFF]) * width
        line[3::4] = black
        out += line
    return bytes(out)


def png_predicted(data, width, height):
    """PNG Up predictor on every row."""
    row = width * 4
    out = bytearray()
    prev = bytes(row)
    for y in range(height):
        cur = data[y * row:(y + 1) * row]
        out.append(2)
        out += bytes((c - p) & 0xFF for c, p in zip(cur, prev))
        prev = cur
    return bytes(out)


def tiff_predicted(data, width, height):
    row = width * 4
    out = bytearray()
    for y in range(height):
        cur = data[y * row:(y + 1) * row]
        out += cur[:4]
        out += bytes((cur[i] - cur[i - 4]) & 0xFF for i in range(4, row))
    return bytes(out)


class Pdf:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def stream(self, dictionary, data):
        return self.add(b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")

    def write(self, path, images, inline=b""):
        """images: object numbers drawn one below the other on one page."""
        names = b" ".join(b"/Im%d %d 0 R" % (i, n) for i, n in enumerate(images))
        content = b"".join(b"q 100 0 0 100 0 %d cm /Im%d Do Q\n" % (i * 100, i) for i in range(len(images)))
        content += inline
        contents = self.stream(b"", content)
        page = self.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 600 %d] /Resources << /XObject << "
                        % (len(self.objects) + 2, max(len(images), 1) * 100 + 100) + names +
                        b" >> >> /Contents %d 0 R >>" % contents)
        pages = self.add(b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
        catalog = self.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages)
        with open(path, "wb") as out:
            out.write(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
            offsets = []
            for i, body in enumerate(self.objects):
                offsets.append(out.tell())
                out.write(b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n")
            xref = out.tell()
            out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1))
            for offset in offsets:
                out.write(b"%010d 00000 n \n" % offset)
            out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" %
                      (len(self.objects) + 1, catalog, xref))


def image_dict(width, height, extra=b"", space=b"/DeviceCMYK"):
    return (b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace " % (width, height) + space +
            b" /BitsPerComponent 8 " + extra)


def large(path):
    width = height = 8000
    pdf = Pdf()
    z = zlib.compressobj(6)
    parts = []
    for y in range(0, height, 500):
        parts.append(z.compress(samples(width, height, y, 500)))
    parts.append(z.flush())
    number = pdf.stream(image_dict(width, height, b"/Filter /FlateDecode"), b"".join(parts))
    pdf.write(path, [number])


def small(folder):
    os.makedirs(folder, exist_ok=True)
    w, h = 97, 61
    data = samples(w, h)
    pdf = Pdf()
    images = [
        pdf.stream(image_dict(w, h, b"/Filter /FlateDecode"), zlib.compress(data)),
        pdf.stream(image_dict(w, h, b"/Filter [/FlateDecode] /DecodeParms [<< /Predictor 12 /Colors 4 "
                                    b"/Columns %d >>]" % w), zlib.compress(png_predicted(data, w, h))),
        pdf.stream(image_dict(w, h, b"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 4 "
                                    b"/Columns %d >>" % w), zlib.compress(tiff_predicted(data, w, h))),
        pdf.stream(image_dict(w, h, b"/Filter [/ASCIIHexDecode /FlateDecode]"),
                   zlib.compress(data).hex().encode() + b">"),
        pdf.stream(image_dict(w, h), data),
        pdf.stream(image_dict(w, h, b"/Filter /FlateDecode"), zlib.compress(data)[:len(zlib.compress(data)) // 2]),
        pdf.stream(image_dict(w, h, b"/Filter /FlateDecode /Decode [1 0 1 0 1 0 1 0]"), zlib.compress(data)),
    ]
    profile = pdf.stream(b"/N 4 /Alternate /DeviceCMYK /Filter /FlateDecode", zlib.compress(bytes(200)))
    images.append(pdf.stream(image_dict(w, h, b"/Filter /FlateDecode", b"[/ICCBased %d 0 R]" % profile),
                             zlib.compress(data)))
    # More than the writer's strips of 8 KiB, and longer than the decoder's pieces.
    bw, bh = 700, 400
    images.append(pdf.stream(image_dict(bw, bh, b"/Filter /FlateDecode"), zlib.compress(samples(bw, bh))))
    iw, ih = 5, 3
    inline = (b"q 50 0 0 50 300 0 cm BI /W %d /H %d /CS /CMYK /BPC 8 /F /Fl ID " % (iw, ih) +
              zlib.compress(samples(iw, ih)) + b"\nEI Q\n")
    pdf.write(os.path.join(folder, "cmyk-kinds.pdf"), images, inline)


if __name__ == "__main__":
    if sys.argv[1] == "large":
        large(sys.argv[2])
    else:
        small(sys.argv[2])
