#!/usr/bin/env bash
# Makes the picture fixtures of this folder once (needs python3 and the imagemagick package); the
# results are committed, so the tests do not need either.
set -euo pipefail
cd "$(dirname "$0")"
python3 - <<'P'
W, H = 13, 7
rgba = bytearray()
for y in range(H):
    for x in range(W):
        if y == 0 and x < 6:
            r, g, b, a = 200, 10, 30, 255  # a run for the run-length writers
        else:
            r, g, b, a = (x * 19) % 256, (y * 37) % 256, (x * y * 11 + 5) % 256, (255 if (x + y) % 3 else 128)
        rgba += bytes([r, g, b, a])
open('src.rgba', 'wb').write(rgba)
open('src.gray', 'wb').write(bytes(((x * 17 + y * 29) if not (y == 1 and x < 5) else 77) % 256
                                   for y in range(H) for x in range(W)))
cols = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (10, 20, 30), (250, 240, 230)]
open('src_pal.rgb', 'wb').write(b''.join(bytes(cols[(x // 3 + y) % 5]) for y in range(H) for x in range(W)))
open('src32.rgba', 'wb').write(b''.join(bytes([x * 8, y * 8, (x + y) * 4, 255 - x * 4])
                                        for y in range(32) for x in range(32)))
P
# This convert stores the top row first in files whose header says bottom-up (other readers show them
# upside down), so the bottom-up files are written from the flipped source: they then show the source.
convert -size 13x7 -depth 8 rgba:src.rgba -alpha off -flip -compress none rgb24.tga
convert -size 13x7 -depth 8 rgba:src.rgba -alpha off -flip -compress RLE rgb24_rle.tga
convert -size 13x7 -depth 8 rgba:src.rgba -flip -compress none rgba32.tga
convert -size 13x7 -depth 8 rgba:src.rgba -flip -compress RLE rgba32_rle.tga
convert -size 13x7 -depth 8 gray:src.gray -flip -compress none grey8.tga
convert -size 13x7 -depth 8 gray:src.gray -flip -compress RLE grey8_rle.tga
convert -size 13x7 -depth 8 rgb:src_pal.rgb -type Palette -flip -compress none pal8.tga
convert -size 13x7 -depth 8 rgb:src_pal.rgb -type Palette -flip -compress RLE pal8_rle.tga
convert -size 13x7 -depth 8 rgba:src.rgba -alpha off -orient TopLeft -compress none rgb24_top.tga
convert -size 32x32 -depth 8 rgba:src32.rgba -alpha off -define dds:compression=dxt1 -define dds:mipmaps=5 dxt1.dds
convert -size 32x32 -depth 8 rgba:src32.rgba -define dds:compression=dxt5 -define dds:mipmaps=5 dxt5.dds
# What the same tool decodes from its DDS files (level 0), for comparing decoders.
convert 'dxt1.dds[0]' -depth 8 rgba:dxt1_level0.rgba
convert 'dxt5.dds[0]' -depth 8 rgba:dxt5_level0.rgba
# A thumbnail file of two entries (a.tga 4 x 4, bb.tga 8 x 2), written field by field.
python3 - <<'P'
import struct
entries = [("a.tga", 4, 4, 64, 64, 7, 7), ("bb.tga", 8, 2, 256, 64, 9, 20)]
offset = 16 + sum(36 + len(e[0]) for e in entries)
out = b"THU6" + struct.pack("<III", len(entries), offset, sum(e[1] * e[2] * 2 for e in entries))
at = offset
for name, w, h, fw, fh, levels, fmt in entries:
    out += struct.pack("<9I", 0x5A5A1234, at, w, h, fw, fh, levels, fmt, len(name)) + name.encode()
    at += w * h * 2
for i, e in enumerate(entries):
    out += bytes((j * 37 + i) % 256 for j in range(e[1] * e[2] * 2))
open("two_entries.th6", "wb").write(out)
P
