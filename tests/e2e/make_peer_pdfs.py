#!/usr/bin/env python3
"""Writes PDF files made by other tools into the folder given as argument:
reportlab (Flate RGB image), img2pdf (JPEG), ghostscript (an image large enough
to become an XObject), and qpdf copies of them encrypted with 40-bit RC4 and an
empty user password. Prints the names of the files it made."""
import os
import subprocess
import sys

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

for name in ["reportlab.pdf", "img2pdf.pdf"]:
    encrypted = "rc4-" + name
    subprocess.run(["qpdf", "--allow-weak-crypto", "--object-streams=disable", "--encrypt", "", "owner", "40",
                    "--", path(name), path(encrypted)], check=True)
    made.append(encrypted)

print("\n".join(made))
