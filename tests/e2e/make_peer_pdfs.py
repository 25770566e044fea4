#!/usr/bin/env python3
"""Writes PDF files made by other tools into the folder given as argument:
reportlab (Flate RGB image), img2pdf (JPEG, PNG kept with its predictors,
lossless JPEG 2000, and a bilevel TIFF that becomes CCITT Group 4 data with
/BlackIs1 true), ghostscript (images large enough to become XObjects: 8-bit
RGB, 1-bit gray, 2- and 4-bit indexed, 4-bit gray and RGB, and a gray image in
an ICCBased space, and Group 3 fax data without end-of-line codes), qpdf
copies encrypted with 40-bit RC4 and an empty user password, and four files written here by hand (filters RunLength, LZW,
ASCIIHex and ASCII85 before Flate, a content array, resources inherited from
the page tree, a rotated page, nested forms, raw sample data that begins with
white-space bytes, an incremental update that replaces an image and adds a
page, a JBIG2 image coded with MMR, and stencil masks of both polarities
drawn directly and inside forms). Prints the names of the files it made."""
import base64
import binascii
import os
import subprocess
import sys
import zlib

from PIL import Image

folder = sys.argv[1]


def path(name):
    return os.path.join(folder, name)


def picture(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256)
                   for y in range(height) for x in range(width)])
    return image


made = []
small = picture(37, 23)
small.save(path("small.png"))
small.save(path("small.jpg"), quality=95)

from reportlab.pdfgen import canvas  # noqa: E402

page = canvas.Canvas(path("reportlab.pdf"))
page.drawImage(path("small.png"), 50, 50, 100, 60)
page.drawString(50, 200, "Hello")
page.showPage()
page.save()
made.append("reportlab.pdf")

subprocess.run(["img2pdf", path("small.jpg"), "-o", path("img2pdf.pdf")], check=True)
made.append("img2pdf.pdf")

large = picture(120, 90)
with open(path("large.ps"), "w") as ps:
    ps.write("%!PS\n100 100 translate 240 180 scale\n")
    ps.write("120 90 8 [120 0 0 -90 0 90] {currentfile 360 string readhexstring pop} false 3 colorimage\n")
    data = large.tobytes().hex()
    ps.write("\n".join(data[i:i + 72] for i in range(0, len(data), 72)))
    ps.write("\nshowpage\n")
subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dCompatibilityLevel=1.4",
                "-dEncodeColorImages=false",
                "-sOutputFile=" + path("ghostscript.pdf"), path("large.ps")], check=True)
made.append("ghostscript.pdf")

bilevel = Image.new("1", (45, 21))
bilevel.putdata([255 if (x // 3 + y // 2) % 2 else 0 for y in range(21) for x in range(45)])
bilevel.save(path("bilevel.tif"))
# img2pdf reports a PIL setting on standard output for TIFF input.
subprocess.run(["img2pdf", path("bilevel.tif"), "-o", path("img2pdf-ccitt.pdf")], check=True,
               stdout=subprocess.DEVNULL)
made.append("img2pdf-ccitt.pdf")

# PNG files that img2pdf copies as they are: Flate data with the PNG row
# predictors (PIL picks a filter type per row), in RGB, gray and 4-bit indexed.
for kind, image in (("rgb", small), ("gray", small.convert("L")),
                    ("indexed", small.convert("P", palette=Image.ADAPTIVE, colors=16))):
    image.save(path("predictor-" + kind + ".png"), bits=4 if kind == "indexed" else 8)
    subprocess.run(["img2pdf", path("predictor-" + kind + ".png"), "-o", path("img2pdf-png-" + kind + ".pdf")],
                   check=True, stdout=subprocess.DEVNULL)
    made.append("img2pdf-png-" + kind + ".pdf")


def packed(rows, bits):
    """Samples of bits each, every row starting on a byte boundary."""
    out = bytearray()
    for row in rows:
        acc = count = 0
        for value in row:
            acc, count = (acc << bits) | value, count + bits
            if count == 8:
                out.append(acc)
                acc = count = 0
        if count:
            out.append(acc << (8 - count))
    return bytes(out)


def ps_image(width, height, bits, space, components, sample):
    """One page drawing an image at one point per sample, read as hex."""
    rows = [[sample(x, y, c) for x in range(width) for c in range(components)] for y in range(height)]
    decode = ("0 %d" % ((1 << bits) - 1)) if space.startswith("[/Indexed") else "0 1"
    data = packed(rows, bits).hex()
    return ("100 100 translate %d %d scale %s setcolorspace\n" % (width, height, space) +
            "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent %d /Decode [%s] " %
            (width, height, bits, " ".join([decode] * components)) +
            "/ImageMatrix [%d 0 0 -%d 0 %d] /DataSource currentfile /ASCIIHexDecode filter >> image\n" %
            (width, height, height) + "\n".join(data[i:i + 72] for i in range(0, len(data), 72)) + ">\nshowpage\n")


def palette(n):
    table = bytes(v for i in range(n) for v in ((i * 53) % 256, (i * 101) % 256, (i * 29 + 40) % 256))
    return "[/Indexed /DeviceRGB %d <%s>]" % (n - 1, table.hex())


def ghostscript(name, ps, *options):
    with open(path(name + ".ps"), "w") as out:
        out.write("%!PS\n" + ps)
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dCompatibilityLevel=1.4",
                    "-dEncodeColorImages=false", "-dEncodeGrayImages=false", "-dEncodeMonoImages=false",
                    "-dAutoFilterColorImages=false", "-dAutoFilterGrayImages=false",
                    "-dDownsampleColorImages=false", "-dDownsampleGrayImages=false",
                    "-dDownsampleMonoImages=false", *options,
                    "-sOutputFile=" + path(name + ".pdf"), path(name + ".ps")], check=True)
    made.append(name + ".pdf")


ghostscript("ghostscript-depths",
            ps_image(400, 160, 1, "/DeviceGray", 1, lambda x, y, c: (x // 3 + y // 2) % 2) +
            ps_image(193, 100, 2, palette(4), 1, lambda x, y, c: (x // 3 + y) % 4) +
            ps_image(191, 100, 4, palette(16), 1, lambda x, y, c: (x + y * 2) % 16) +
            ps_image(201, 100, 4, "/DeviceGray", 1, lambda x, y, c: (x + y) % 16) +
            ps_image(121, 90, 4, "/DeviceRGB", 3, lambda x, y, c: (x * (c + 1) + y) % 16))
# Ghostscript's Group 3 fax data: one-dimensional rows without end-of-line
# codes (the PDF default), ended by a return-to-control pattern.
ghostscript("ghostscript-g3",
            "<< /EncodeMonoImages true /MonoImageFilter /CCITTFaxEncode /MonoImageDict << /K 0 >> >> "
            "setdistillerparams\n" + ps_image(400, 160, 1, "/DeviceGray", 1, lambda x, y, c: (x // 7 + y // 5) % 2))
ghostscript("ghostscript-icc-gray", ps_image(110, 70, 8, "/DeviceGray", 1, lambda x, y, c: (x * 9 + y * 3) % 256),
            "-sColorConversionStrategy=UseDeviceIndependentColor")


class HandMade:
    """A PDF with a classic cross-reference table, written object by object."""

    def __init__(self):
        self.body = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        self.offsets = {}

    def add(self, number, text):
        self.offsets[number] = len(self.body)
        self.body += b"%d 0 obj\n" % number + text + b"\nendobj\n"

    def stream(self, number, entries, data):
        self.add(number, b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")

    def section(self, root, prev=None):
        """Appends a cross-reference section for the objects added since the last one."""
        start = len(self.body)
        size = max(self.offsets) + 1
        self.body += b"xref\n0 1\n0000000000 65535 f \n"
        for number in sorted(self.offsets):
            self.body += b"%d 1\n%010d 00000 n \n" % (number, self.offsets[number])
        self.body += b"trailer\n<< /Size %d /Root %d 0 R" % (size, root)
        self.body += (b" /Prev %d" % prev if prev is not None else b"") + b" >>\n"
        self.body += b"startxref\n%d\n%%%%EOF\n" % start
        self.offsets = {}
        return start


def rgb_samples(width, height, seed=0):
    return bytes(v for y in range(height) for x in range(width)
                 for v in ((x * 7 + seed) % 256, (y * 11) % 256, ((x + y) * 5) % 256))


def gray_samples(width, height):
    return bytes((x * 9 + y * 3) % 256 for y in range(height) for x in range(width))


def run_length(data):
    out = bytearray()
    for i in range(0, len(data), 128):
        chunk = data[i:i + 128]
        out += bytes([len(chunk) - 1]) + chunk
    return bytes(out) + b"\x80"


def lzw(data):
    """LZW codes (clear 256, end 257) with the early change of one."""
    out, acc, bits = bytearray(), 0, 0

    def put(code):
        nonlocal acc, bits
        acc, bits = (acc << width) | code, bits + width
        while bits >= 8:
            bits -= 8
            out.append((acc >> bits) & 0xff)

    table, following, width = {bytes([i]): i for i in range(256)}, 258, 9
    put(256)
    word = b""
    for byte in data:
        longer = word + bytes([byte])
        if longer in table:
            word = longer
            continue
        put(table[word])
        table[longer], following = following, following + 1
        if following + 1 > (1 << width) and width < 12:
            width += 1
        word = bytes([byte])
    put(table[word])
    following += 1
    if following + 1 > (1 << width) and width < 12:
        width += 1
    put(257)
    if bits:
        out.append((acc << (8 - bits)) & 0xff)
    return bytes(out)


W, H = 50, 30
IMAGE = b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 " % (W, H)

pdf = HandMade()
pdf.stream(1, IMAGE + b"/ColorSpace /DeviceRGB /Filter /RunLengthDecode", run_length(rgb_samples(W, H)))
pdf.stream(2, IMAGE + b"/ColorSpace /DeviceGray /Filter /LZWDecode", lzw(gray_samples(W, H)))
pdf.stream(3, IMAGE + b"/ColorSpace /DeviceRGB /Filter [/ASCIIHexDecode /FlateDecode]",
           binascii.hexlify(zlib.compress(rgb_samples(W, H, 40))) + b">")
pdf.stream(4, IMAGE + b"/ColorSpace /DeviceRGB /Filter [/ASCII85Decode /FlateDecode]",
           base64.a85encode(zlib.compress(rgb_samples(W, H, 80))) + b"~>")
pdf.stream(5, b"", bytes(v for i in range(8) for v in (i * 30, 255 - i * 30, (i * 70) % 256)))
indices = zlib.compress(bytes((x // 3 + y) % 8 for y in range(H) for x in range(W)))
pdf.add(6, b"%d" % len(indices))
pdf.add(7, b"<< " + IMAGE + b"/ColorSpace [/Indexed /DeviceRGB 7 5 0 R] /Filter /FlateDecode /Length 6 0 R >>\n"
        b"stream\n" + indices + b"\nendstream")
pdf.stream(8, b"", b"q 100 0 0 60 50 50 cm /A Do Q q 100 0 0 60 200 50 cm /B Do Q")
pdf.stream(9, b"", b"q 100 0 0 60 50 50 cm /C Do Q q 100 0 0 60 ")
pdf.stream(10, b"", b"200 50 cm /D Do Q")
pdf.stream(11, b"/Filter /FlateDecode", zlib.compress(b"q 100 0 0 60 50 50 cm /E Do Q"))
pdf.add(12, b"<< /Type /Page /Parent 15 0 R /Contents 8 0 R >>")
pdf.add(13, b"<< /Type /Page /Parent 15 0 R /Contents [9 0 R 10 0 R] /Rotate 90 >>")
pdf.add(14, b"<< /Type /Page /Parent 15 0 R /Contents 11 0 R >>")
pdf.add(15, b"<< /Type /Pages /Kids [12 0 R 13 0 R 14 0 R] /Count 3 /MediaBox [0 0 612 792] "
        b"/Resources << /XObject << /A 1 0 R /B 2 0 R /C 3 0 R /D 4 0 R /E 7 0 R >> >> >>")
pdf.add(16, b"<< /Type /Catalog /Pages 15 0 R >>")
pdf.section(16)
with open(path("handmade-filters.pdf"), "wb") as out:
    out.write(pdf.body)
made.append("handmade-filters.pdf")

pdf = HandMade()
pdf.stream(1, IMAGE + b"/ColorSpace /DeviceGray", bytes([32, 10, 13, 9] * 3) + gray_samples(W, H)[12:])
pdf.stream(2, IMAGE + b"/ColorSpace /DeviceRGB", b"\r\n " + rgb_samples(W, H)[3:])
pdf.stream(3, b"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im 2 0 R >> >>",
           b"/Im Do")
pdf.stream(4, b"/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] "
           b"/Resources << /XObject << /Im 1 0 R /In 3 0 R >> >>",
           b"q 100 0 0 60 10 10 cm /Im Do Q q 80 0 0 50 200 10 cm /In Do Q")
pdf.stream(5, b"", b"/Fm Do")
pdf.add(6, b"<< /Type /Page /Parent 7 0 R /Contents 5 0 R /Resources << /XObject << /Fm 4 0 R >> >> >>")
pdf.add(7, b"<< /Type /Pages /Kids [6 0 R] /Count 1 /MediaBox [0 0 612 792] >>")
pdf.add(8, b"<< /Type /Catalog /Pages 7 0 R >>")
first = pdf.section(8)
# The update draws a gray image instead of the RGB one and adds a page.
pdf.stream(2, IMAGE + b"/ColorSpace /DeviceGray /Filter /FlateDecode", zlib.compress(gray_samples(W, H)[::-1]))
pdf.stream(9, IMAGE + b"/ColorSpace /DeviceRGB /Filter /FlateDecode", zlib.compress(rgb_samples(W, H, 99)))
pdf.stream(10, b"", b"q 100 0 0 60 50 50 cm /B Do Q")
pdf.add(11, b"<< /Type /Page /Parent 7 0 R /Contents 10 0 R /Resources << /XObject << /B 9 0 R >> >> >>")
pdf.add(7, b"<< /Type /Pages /Kids [6 0 R 11 0 R] /Count 2 /MediaBox [0 0 612 792] >>")
pdf.section(8, first)
with open(path("handmade-update.pdf"), "wb") as out:
    out.write(pdf.body)
made.append("handmade-update.pdf")

# JPEG 2000 (lossless, PIL through OpenJPEG) that img2pdf embeds as /JPXDecode.
for kind, image in (("rgb", small), ("gray", small.convert("L"))):
    image.save(path("jpx-" + kind + ".jp2"))
    subprocess.run(["img2pdf", path("jpx-" + kind + ".jp2"), "-o", path("img2pdf-jpx-" + kind + ".pdf")],
                   check=True, stdout=subprocess.DEVNULL)
    made.append("img2pdf-jpx-" + kind + ".pdf")


def jbig2_segment(number, kind, data):
    """An embedded JBIG2 segment: no referred segments, page 1."""
    return number.to_bytes(4, "big") + bytes([kind, 0, 1]) + len(data).to_bytes(4, "big") + data


# JBIG2 as scanners write it: a page of one generic region coded with MMR
# (the Group 4 data of a TIFF that PIL writes).
scan = Image.new("1", (83, 41), 1)
scan.putdata([0 if (x // 5 + y // 3) % 3 == 0 or (x - y) % 17 == 0 else 1 for y in range(41) for x in range(83)])
scan.save(path("jbig2.tif"), compression="group4")
with Image.open(path("jbig2.tif")) as tif:
    offset, count = tif.tag_v2[273][0], tif.tag_v2[279][0]
with open(path("jbig2.tif"), "rb") as raw:
    raw.seek(offset)
    mmr = raw.read(count)
size = (83).to_bytes(4, "big") + (41).to_bytes(4, "big")
jbig2 = (jbig2_segment(0, 48, size + bytes(8) + bytes(3)) +
         jbig2_segment(1, 38, size + bytes(8) + bytes([0, 1]) + mmr) + jbig2_segment(2, 49, b""))
pdf = HandMade()
pdf.stream(1, b"/Type /XObject /Subtype /Image /Width 83 /Height 41 /ColorSpace /DeviceGray /BitsPerComponent 1 "
           b"/Filter /JBIG2Decode", jbig2)
pdf.stream(2, b"", b"q 83 0 0 41 50 50 cm /Im Do Q")
pdf.add(3, b"<< /Type /Page /Parent 4 0 R /Contents 2 0 R /Resources << /XObject << /Im 1 0 R >> >> >>")
pdf.add(4, b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>")
pdf.add(5, b"<< /Type /Catalog /Pages 4 0 R >>")
pdf.section(5)
with open(path("handmade-jbig2.pdf"), "wb") as out:
    out.write(pdf.body)
made.append("handmade-jbig2.pdf")

# Stencil masks with and without /Decode [1 0], as image XObjects and inline
# images, drawn from the page and from inside forms: pdfimages shows the
# stored bits of each, a set bit black.
pdf = HandMade()
STENCIL = b"/Type /XObject /Subtype /Image /ImageMask true /Width 8 /Height 2 /BitsPerComponent 1"
pdf.stream(1, STENCIL, b"\xf0\x0f")
pdf.stream(2, STENCIL + b" /Decode [1 0]", b"\xc0\x3f")
pdf.stream(3, STENCIL, b"\xe0\x1f")
pdf.stream(4, STENCIL + b" /Decode [1 0]", b"\x80\x7f")
FORM = b"/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
pdf.stream(5, FORM + b"/Resources << /XObject << /S 3 0 R >> >>", b"/S Do")
pdf.stream(6, FORM + b"/Resources << /XObject << /S 4 0 R >> >>", b"/S Do")
pdf.stream(7, FORM, b"BI /IM true /W 8 /H 2 /BPC 1 ID \xfe\x01 EI")
pdf.stream(8, FORM, b"BI /IM true /W 8 /H 2 /BPC 1 /D [1 0] ID \x88\x77 EI")
pdf.stream(9, b"", b"0 0 1 rg q 80 0 0 20 20 600 cm /A Do Q q 80 0 0 20 120 600 cm /B Do Q "
           b"q 80 0 0 20 220 600 cm /C Do Q q 80 0 0 20 320 600 cm /D Do Q "
           b"q 80 0 0 20 20 500 cm BI /IM true /W 8 /H 2 /BPC 1 ID \xfc\x03 EI Q "
           b"q 80 0 0 20 120 500 cm BI /IM true /W 8 /H 2 /BPC 1 /D [1 0] ID \xf8\x07 EI Q "
           b"q 80 0 0 20 220 500 cm /E Do Q q 80 0 0 20 320 500 cm /F Do Q")
pdf.add(10, b"<< /Type /Page /Parent 11 0 R /Contents 9 0 R "
        b"/Resources << /XObject << /A 1 0 R /B 2 0 R /C 5 0 R /D 6 0 R /E 7 0 R /F 8 0 R >> >> >>")
pdf.add(11, b"<< /Type /Pages /Kids [10 0 R] /Count 1 /MediaBox [0 0 612 792] >>")
pdf.add(12, b"<< /Type /Catalog /Pages 11 0 R >>")
pdf.section(12)
with open(path("handmade-stencils.pdf"), "wb") as out:
    out.write(pdf.body)
made.append("handmade-stencils.pdf")

for name in ["reportlab.pdf", "img2pdf.pdf"]:
    encrypted = "rc4-" + name
    subprocess.run(["qpdf", "--allow-weak-crypto", "--object-streams=disable", "--encrypt", "", "owner", "40",
                    "--", path(name), path(encrypted)], check=True)
    made.append(encrypted)

print("\n".join(made))
