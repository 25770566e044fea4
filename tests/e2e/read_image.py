#!/usr/bin/env python3
"""Prints what an independent reader sees in an image file: format, size, mode,
and the RGB value of every pixel as hex, one row per line."""
import sys

from PIL import Image

image = Image.open(sys.argv[1])
image.load()
print(image.format, image.width, image.height, image.mode)
rgb = image.convert("RGB")
for y in range(rgb.height):
    print(" ".join("%02x%02x%02x" % rgb.getpixel((x, y)) for x in range(rgb.width)))
