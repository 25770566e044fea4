#!/usr/bin/env python3
"""Draws the about window's picture, app/window/resources/about.png.

The picture is 506 x 384 pixels on a pure white background. White is the
window's colour key: the about window keeps only the pixels that differ from
the top-left pixel, so the white around the artwork is cut away and the window
takes the artwork's outline. Nothing inside the artwork may be pure white, or
it becomes a hole. The light panel at the bottom right carries the version
label (at 296,208) and the web-site link (at 176,320), which the window draws
on top of the picture.

Run once after changing the artwork (needs python3-pil):
    python3 scripts/make_about_picture.py
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 506, 384
KEY = (255, 255, 255)

NAVY = (18, 38, 84)
TEAL = (20, 112, 138)
PANEL = (236, 242, 250)
PANEL_EDGE = (150, 170, 200)
LIGHT_TEXT = (242, 246, 252)
ACCENT = (246, 176, 44)
INK = (40, 52, 70)

FONT_DIR = "/usr/share/fonts/truetype/dejavu"


def font(name, size):
    try:
        return ImageFont.truetype(os.path.join(FONT_DIR, name), size)
    except OSError:
        return ImageFont.load_default()


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def shape_mask():
    """The outline of the artwork: a rounded plate with a lens disc breaking
    out of its top-left corner and a tab of photographs above its top edge."""
    mask = Image.new("1", (WIDTH, HEIGHT), 0)
    d = ImageDraw.Draw(mask)
    d.rounded_rectangle((18, 52, 488, 366), radius=44, fill=1)
    d.ellipse((14, 8, 150, 144), fill=1)
    d.polygon([(330, 52), (352, 14), (470, 30), (462, 60)], fill=1)
    # A notch at the bottom left keeps the outline from being a plain box.
    d.pieslice((-40, 300, 110, 450), 270, 360, fill=0)
    return mask


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "app", "window", "resources", "about.png")

    gradient = Image.new("RGB", (WIDTH, HEIGHT))
    gp = gradient.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            t = min(1.0, max(0.0, (x * 0.6 + y) / (WIDTH * 0.6 + HEIGHT)))
            gp[x, y] = lerp(TEAL, NAVY, t)

    picture = Image.new("RGB", (WIDTH, HEIGHT), KEY)
    picture.paste(gradient, (0, 0), shape_mask())
    d = ImageDraw.Draw(picture)

    # Photographs in the top tab: three tilted frames.
    for i, colour in enumerate([(96, 150, 190), (130, 182, 120), (214, 120, 96)]):
        cx, cy = 380 + i * 26, 40 + i * 4
        angle = math.radians(-8 + i * 7)
        corners = []
        for px, py in [(-24, -18), (24, -18), (24, 18), (-24, 18)]:
            corners.append((cx + px * math.cos(angle) - py * math.sin(angle),
                            cy + px * math.sin(angle) + py * math.cos(angle)))
        d.polygon(corners, fill=LIGHT_TEXT, outline=NAVY)
        inner = [(cx + (x - cx) * 0.78, cy + (y - cy) * 0.72) for x, y in corners]
        d.polygon(inner, fill=colour)

    # The lens disc.
    d.ellipse((14, 8, 150, 144), fill=NAVY)
    for r, colour in [(58, (34, 70, 130)), (44, TEAL), (30, (14, 28, 60)), (12, (70, 140, 190))]:
        d.ellipse((82 - r, 76 - r, 82 + r, 76 + r), fill=colour)
    d.ellipse((60, 54, 74, 68), fill=LIGHT_TEXT)

    # Title and tagline.
    d.text((170, 74), "Vextrel", font=font("DejaVuSans-Bold.ttf", 54), fill=LIGHT_TEXT)
    d.text((174, 140), "The pictures inside your PDF files", font=font("DejaVuSans.ttf", 17), fill=ACCENT)

    # Panel for the version and the web-site link.
    d.rounded_rectangle((150, 190, 470, 348), radius=14, fill=PANEL, outline=PANEL_EDGE, width=2)
    small = font("DejaVuSans.ttf", 12)
    d.text((170, 206), "Image extraction", font=small, fill=INK)
    d.text((170, 236), "Open a PDF file, browse its images as", font=small, fill=INK)
    d.text((170, 252), "thumbnails, export, print or copy them,", font=small, fill=INK)
    d.text((170, 268), "or extract whole folders from the", font=small, fill=INK)
    d.text((170, 284), "command line.", font=small, fill=INK)
    d.line((170, 308, 450, 308), fill=PANEL_EDGE, width=1)

    # Nothing inside the artwork may carry the key colour.
    px = picture.load()
    mask = shape_mask().load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if mask[x, y] and px[x, y] == KEY:
                px[x, y] = LIGHT_TEXT
    assert px[0, 0] == KEY

    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    picture.save(out, optimize=True)


if __name__ == "__main__":
    main()
