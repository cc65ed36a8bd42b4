# The cells of one of the renderer's BMP files as lines of 0 and 1, the top row first (a BMP's rows
# are stored bottom-up), as examples/grow prints them.
# usage: python3 tests/support/bmp_as_text.py FILE.bmp
# SPDX-License-Identifier: MIT
import struct
import sys

data = open(sys.argv[1], "rb").read()
offset = struct.unpack_from("<I", data, 10)[0]
width, height = struct.unpack_from("<ii", data, 18)
stride = (width + 3) & ~3
rows = [data[offset + r * stride: offset + r * stride + width] for r in range(height)]
sys.stdout.write("".join("".join("1" if b else "0" for b in row) + "\n" for row in reversed(rows)))
