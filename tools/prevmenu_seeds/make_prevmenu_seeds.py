#!/usr/bin/env python3
"""Writes the preview-menu fuzz seeds from the format's field table, independently of the C++
fixture writer: two buttons per version 100..103 and a bare head claiming 2^31-1 buttons."""
import os
import struct
import sys


def string(text, length=None):
    data = text.encode('latin1') if isinstance(text, str) else text
    n = len(data) if length is None else length
    return struct.pack('<i', n) + (data if n > 0 else b'')


def first(v):
    r = struct.pack('<ii', 10, 20) + string('a.pel') + b'\x01' + string(b'\x95\x5c1')
    r += string('..\\h.pel') + string('C:\\l.pel') + string('', 0)
    if v > 100:
        r += string('', -1)
    if v > 102:
        r += string('dh.pel') + string('dl.pel')
    r += string('ho.pel') + string('lo.pel') + string('so.pel')
    if v > 101:
        r += string('p15.pel') + string('p16.pel')
    return r + struct.pack('<ii', -3, 7) + string('c.ani')


def second(v):
    r = struct.pack('<ii', 100, 0) + string('b.pel') + b'\x00' + string('B')
    r += string('bh.pel') + string('') + string('bs.pel')
    if v > 100:
        r += string('bd.pel')
    if v > 102:
        r += string('') * 2
    r += string('') * 3
    if v > 101:
        r += string('') * 2
    return r + struct.pack('<ii', 0, -10) + string('')


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for v in (100, 101, 102, 103):
        head = b'VornPrevMenu' + str(v).encode() + struct.pack('<iii', 320, 200, 2)
        with open(os.path.join(folder, 'two-buttons-v%d.bin' % v), 'wb') as out:
            out.write(head + first(v) + second(v))
    with open(os.path.join(folder, 'bare-head-huge-count.bin'), 'wb') as out:
        out.write(b'VornPrevMenu103' + struct.pack('<iii', 1, 1, 0x7FFFFFFF))


if __name__ == '__main__':
    main(sys.argv[1])
