"""The status entry of save.dat, made and read by code of its own for the whole-player tests: its
header, then its variables (type, name, value, and the status flag, a reserved byte, the frame id
and the local flag), then what the player writes after them."""
import struct

from save_archive import open_member, read_members, stream_of, write_members

STATUS = "STATUSSAVEDATA"
HEADER = b"Status103"
# A status entry whose variable count no file holds.
DAMAGED = HEADER + b"\xff\xff\xff\x7f"
# A variable's type byte: a reference is 0 whatever its target holds.
REFERENCE, INTEGER, STRING = 0, 1, 4
# Status flag 1, reserved byte 0, frame id -1, local flag 0.
TRAILER = b"\x01\x00" + struct.pack("<i", -1) + b"\x00"


def stored(text):
    """A string as the player stores it: its length, then its CP932 bytes."""
    raw = text.encode("cp932")
    return struct.pack("<i", len(raw)) + raw


def integer(name, value):
    """A status integer: no extents, one element."""
    return bytes([INTEGER]) + stored(name) + struct.pack("<iii", 0, 1, value) + TRAILER


def reference(name, target):
    """A status reference: no extents, the name it refers to and its target's, flag 0, index 0."""
    return bytes([REFERENCE]) + stored(name) + struct.pack("<i", 0) + stored(target) + stored(target) + b"\x00" + \
        struct.pack("<i", 0) + TRAILER


def read_variables(entry):
    """The entry's variables as (type, name, value) in order: an integer's first element, the byte
    count of a string's first element (a status string may hold hundreds of megabytes, passed
    over unread), a reference's target. `entry` is the entry's bytes or save_archive's stream of
    them."""
    stream = stream_of(entry) if isinstance(entry, (bytes, bytearray)) else entry

    def take(size):
        got = stream.read(size)
        assert len(got) == size, f"the entry ends {size - len(got)} bytes short"
        return got

    def take_int():
        return struct.unpack("<i", take(4))[0]

    def take_raw():
        return take(take_int())

    def pass_over(size):
        assert size >= 0, f"a length of {size}"
        stream.skip(size)

    assert take(len(HEADER)) == HEADER, "no status header"
    variables = []
    for _ in range(take_int()):
        kind = take(1)[0]
        name = take_raw().decode("cp932")
        pass_over(4 * take_int())
        if kind == REFERENCE:
            take_raw()
            value = take_raw().decode("cp932")
            take(5)
        elif kind == INTEGER:
            count = take_int()
            value = take_int() if count > 0 else None
            pass_over(4 * max(0, count - 1))
        elif kind == STRING:
            lengths = []
            for _ in range(take_int()):
                lengths.append(take_int())
                pass_over(lengths[-1])
            value = lengths[0] if lengths else None
        else:
            raise AssertionError(f"variable {name} of type {kind}")
        take(len(TRAILER))
        variables.append((kind, name, value))
    return variables


def saved_status(save):
    """The status variables of a save.dat, read where they lie in the file (no entry: none)."""
    entry = open_member(save, STATUS)
    if not entry:
        return []
    try:
        return read_variables(entry)
    finally:
        entry.close()


def strip_status(save):
    """save.dat without its status entry, put in place at once."""
    stripped = save.with_name("stripped.part")
    stripped.write_bytes(write_members([(name, entry) for name, entry in read_members(save.read_bytes())
                                        if name != STATUS]))
    stripped.rename(save)


def damage_status(save):
    """Writes save.dat again with its status entry damaged; the bytes written."""
    damaged = write_members([(name, DAMAGED if name == STATUS else entry)
                             for name, entry in read_members(save.read_bytes())])
    save.write_bytes(damaged)
    return damaged
