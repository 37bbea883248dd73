"""save.dat as an archive, read and written by code of its own (Python's zlib and struct) for the
whole-player tests that damage single entries of a file the player wrote."""
import io
import struct
import zlib

KEY = 0x5B2E91C4


def _keys():
    state = 0
    while True:
        state = (state * 5 + KEY) & 0xFFFFFFFF
        yield state


def _directory(stream):
    """The directory at the start of a version 102 archive: its names, the offsets of its members
    and the end of the last, and whether each is stored as it is."""
    head = stream.read(10)
    assert head[:2] == b"vf" and len(head) == 10 and struct.unpack_from("<I", head, 2)[0] == 102, \
        "not a version 102 archive"
    count, = struct.unpack_from("<I", head, 6)
    names, keys = [], _keys()
    for _ in range(count):
        length, = struct.unpack("<I", stream.read(4))
        names.append(bytes(b ^ (next(keys) & 0xFF) for b in stream.read(length)).decode("cp932"))
    offsets, keys = [], _keys()
    for _ in range(count + 1):
        low, high = struct.unpack("<II", stream.read(8))
        k = next(keys)
        offsets.append((high ^ (0xFFFFFFFF if k & 0x80000000 else 0)) << 32 | (low ^ k))
    stored = [flag == 1 for flag in stream.read(count)]
    return names, offsets, stored


def read_members(data):
    """The members of a sound version 102 archive as a list of (name, inflated bytes), in order."""
    names, offsets, stored = _directory(io.BytesIO(data))
    assert all(a <= b for a, b in zip(offsets, offsets[1:])) and offsets[-1] <= len(data), \
        "a member lies outside the archive"
    members = []
    for i, name in enumerate(names):
        written = data[offsets[i]:offsets[i + 1]]
        members.append((name, written if stored[i] else zlib.decompress(written)))
    return members


class _Span:
    """The bytes of a file from `start` for `size` bytes, read and passed over in order."""

    def __init__(self, file, start, size):
        self._file, self._left = file, size
        file.seek(start)

    def read(self, size):
        size = min(size, self._left)
        self._left -= size
        return self._file.read(size)

    def skip(self, size):
        size = min(size, self._left)
        self._left -= size
        self._file.seek(size, io.SEEK_CUR)

    def close(self):
        self._file.close()


def stream_of(data):
    """Bytes in hand as the stream open_member gives."""
    return _Span(io.BytesIO(data), 0, len(data))


def open_member(save, wanted):
    """The member `wanted` of the archive file `save` as a stream with read(n) and skip(n), or None
    where there is no file or no such member. A member stored as it is is read from the file where
    it lies, a piece at a time; a packed one is inflated whole."""
    if not save.exists():
        return None
    file = open(save, "rb")
    names, offsets, stored = _directory(file)
    if wanted not in names:
        file.close()
        return None
    i = names.index(wanted)
    size = offsets[i + 1] - offsets[i]
    assert 0 <= size and offsets[i + 1] <= save.stat().st_size, "a member lies outside the archive"
    if stored[i]:
        return _Span(file, offsets[i], size)
    with file:
        file.seek(offsets[i])
        inflated = zlib.decompress(file.read(size))
    return stream_of(inflated)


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
