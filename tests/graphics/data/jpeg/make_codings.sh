#!/bin/sh
# Makes the JPEG codings of the decoder's tests with independent tools (ImageMagick and
# libjpeg-turbo's cjpeg) and Python's stdlib. Run from this folder; the outputs are committed so
# the tests do not need the tools.
set -e
convert -seed 7 -size 160x120 plasma:fractal plasma.ppm
convert -size 640x480 xc:gray50 flat.ppm
cjpeg -quality 75 plasma.ppm > plasma-baseline.jpg
# libjpeg-turbo's own decode of it: the colours whose nearest palette entries a palette picture's
# JPEG plane must hold.
djpeg -ppm plasma-baseline.jpg > plasma-baseline-djpeg.ppm
cjpeg -progressive plasma.ppm > plasma-progressive.jpg
cjpeg -arithmetic plasma.ppm > plasma-arithmetic.jpg
cjpeg -arithmetic -progressive plasma.ppm > plasma-arithmetic-progressive.jpg
cjpeg -grayscale -progressive plasma.ppm > plasma-grey-progressive.jpg
convert plasma.ppm -interlace JPEG -quality 80 jpg:plasma-magick-progressive.jpg
# The densest real files: one flat colour, progressive (ten scans) and ImageMagick's baseline.
cjpeg -progressive flat.ppm > flat-640x480-progressive.jpg
convert flat.ppm -quality 92 jpg:flat-640x480-magick.jpg
# An arithmetic-coded black picture of 8192 x 8192 in a few hundred bytes.
python3 -c "import sys; sys.stdout.buffer.write(b'P5\n8192 8192\n255\n' + bytes(8192 * 8192))" > black-8192.pgm
cjpeg -arithmetic -grayscale black-8192.pgm > arithmetic-black-8192.jpg
# Progressive black pictures of AC refinement scans only (no DC scan), each scan a few bytes of
# end-of-band runs over the whole picture: from cjpeg with a scan script, the DC scan taken out
# and the refinement scan repeated.
python3 - <<'PY'
import subprocess

def segments(data):
    """(start, end, marker) of each marker segment, a scan's entropy-coded data with its header."""
    at, found = 2, []
    while at + 1 < len(data):
        marker = data[at + 1]
        if marker == 0xD9:
            break
        end = at + 2 + (data[at + 2] << 8 | data[at + 3])
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        found.append((at, end, marker))
        at = end
    return found

def refinements(side, scans, out):
    with open("refine.pgm", "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (side, side) + bytes(side * side))
    with open("refine.scans", "w") as f:
        f.write("0: 0 0 0 1;\n0: 1 63 0 1;\n0: 1 63 1 0;\n")
    data = subprocess.run("cjpeg -grayscale -scans refine.scans refine.pgm", shell=True, check=True,
                          capture_output=True).stdout
    parts = segments(data)
    sos = [p for p in parts if p[2] == 0xDA]
    dc, refine = sos[0], sos[-1]
    kept = b"".join(data[a:b] for a, b, m in parts if (a, b, m) not in (dc, refine))
    with open(out, "wb") as f:
        f.write(data[:2] + kept + data[refine[0]:refine[1]] * scans + b"\xff\xd9")

refinements(1024, 300, "refinements-1024-300-scans.jpg")
refinements(8, 1001, "refinements-8-1001-scans.jpg")
refinements(8, 20, "refinements-8-20-scans.jpg")
PY
rm -f plasma.ppm flat.ppm black-8192.pgm refine.pgm refine.scans
