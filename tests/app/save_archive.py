"""save.dat as an archive, read and written by code of its own (Python's zlib and struct) for the
whole-player tests that damage single entries of a file the player wrote."""
import struct
import zlib

KEY = 0x5B2E91C4


def _keys():
    state = 0
    while True:
        state = (state * 5 + KEY) & 0xFFFFFFFF
        yield state


def read_members(data):
    """The members of a sound version 102 archive as a list of (name, inflated bytes), in order."""
    assert data[:2] == b"vf" and struct.unpack_from("<I", data, 2)[0] == 102, "not a version 102 archive"
    count, = struct.unpack_from("<I", data, 6)
    pos = 10
    names, stream = [], _keys()
    for _ in range(count):
        length, = struct.unpack_from("<I", data, pos)
        names.append(bytes(b ^ (next(stream) & 0xFF) for b in data[pos + 4:pos + 4 + length]))
        pos += 4 + length
    offsets, stream = [], _keys()
    for _ in range(count + 1):
        low, high = struct.unpack_from("<II", data, pos)
        pos += 8
        k = next(stream)
        offsets.append((high ^ (0xFFFFFFFF if k & 0x80000000 else 0)) << 32 | (low ^ k))
    assert all(a <= b for a, b in zip(offsets, offsets[1:])) and offsets[-1] <= len(data), \
        "a member lies outside the archive"
    stored = data[pos:pos + count]
    members = []
    for i in range(count):
        written = data[offsets[i]:offsets[i + 1]]
        members.append((names[i].decode("cp932"), written if stored[i] == 1 else zlib.decompress(written)))
    return members


def write_members(members, packed=False):
    """A version 102 archive of the (name, bytes) members, each stored as it is, or with `packed`
    compressed by zlib whatever its size (its CRC over the inflated bytes)."""
    written = [zlib.compress(plain, 9) if packed else plain for _, plain in members]
    out = bytearray(b"vf" + struct.pack("<II", 102, len(members)))
    stream = _keys()
    for name, _ in members:
        raw = name.encode("cp932")
        out += struct.pack("<I", len(raw)) + bytes(b ^ (next(stream) & 0xFF) for b in raw)
    n = len(members)
    offsets = [len(out) + (n + 1) * 8 + n * 10]
    for data in written:
        offsets.append(offsets[-1] + len(data))
    stream = _keys()
    for offset in offsets:
        k = next(stream)
        high = (offset >> 32) ^ (0xFFFFFFFF if k & 0x80000000 else 0)
        out += struct.pack("<II", (offset & 0xFFFFFFFF) ^ k, high)
    out += bytes([0 if packed else 1] * n)
    out += b"".join(struct.pack("<I", 0) for _ in range(n))
    # Each CRC covers the member's inflated bytes, as the flags after them say.
    out += b"".join(struct.pack("<I", zlib.crc32(plain)) for _, plain in members)
    out += bytes([1] * n)
    for data in written:
        out += data
    return bytes(out)


def members_of(folder):
    """The members of folder/save.dat by name; none where the file is missing."""
    save = folder / "save.dat"
    return dict(read_members(save.read_bytes())) if save.exists() else {}
