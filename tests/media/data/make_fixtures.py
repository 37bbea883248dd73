#!/usr/bin/env python3
"""Makes the sound fixtures of the media tests with sox and oggenc, with the raw PCM each holds.

For every WAV, sox first writes the raw samples (<name>.raw) and then wraps exactly those samples
in a WAV header, so a decoder's output can be compared byte for byte with what sox was given. For
every Ogg, oggdec --raw writes the reference PCM (<name>.ogg.raw).
"""
import pathlib
import subprocess
import sys

out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def run(*args):
    subprocess.run([str(a) for a in args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def raw_args(rate, bits, channels):
    encoding = "unsigned-integer" if bits == 8 else "signed-integer"
    return ["-t", "raw", "-r", rate, "-b", bits, "-c", channels, "-e", encoding, "-L"]


def wav(name, rate, bits, channels, seconds=0.5, synth=("sine", "440")):
    raw = out / f"{name}.raw"
    run("sox", "-n", "-V1", *raw_args(rate, bits, channels), raw, "synth", seconds, *synth, "vol", "0.5")
    run("sox", "-V1", *raw_args(rate, bits, channels), raw, out / f"{name}.wav")


serials = iter(range(1001, 2000))


def ogg(name, rate, channels, seconds=0.5, freq="440"):
    source = out / f"{name}.source.wav"
    run("sox", "-n", "-V1", "-r", rate, "-b", 16, "-c", channels, source, "synth", seconds, "sine", freq, "vol", "0.5")
    run("oggenc", "-Q", "-q", "2", "--serial", next(serials), "-o", out / f"{name}.ogg", source)
    run("oggdec", "-Q", "--raw", "-o", out / f"{name}.ogg.raw", out / f"{name}.ogg")


wav("u8-mono-22050", 22050, 8, 1)
wav("s16-mono-44100", 44100, 16, 1)
wav("s16-stereo-44100", 44100, 16, 2)
wav("s16-mono-22050", 22050, 16, 1)
wav("s16-stereo-22050", 22050, 16, 2)
wav("s16-stereo-48000", 48000, 16, 2)
wav("s24-stereo-44100", 44100, 24, 2)
wav("s16-6ch-44100", 44100, 16, 6)
wav("s16-stereo-44100-1s", 44100, 16, 2, seconds=1.0)
ogg("ogg-mono-44100", 44100, 1)
ogg("ogg-stereo-44100", 44100, 2)
ogg("ogg-stereo-22050", 22050, 2)
ogg("ogg-mono-48000", 48000, 1)
ogg("ogg-stereo-44100-2s", 44100, 2, seconds=2.0)
ogg("link-a", 44100, 1, seconds=0.25, freq="440")
ogg("link-b", 44100, 1, seconds=0.25, freq="880")
ogg("link-c", 22050, 1, seconds=0.25, freq="880")
# Distinct serial numbers make the concatenations proper chains. Two links of one format play as one sound; a later link in another format ends it.
(out / "ogg-chained.ogg").write_bytes((out / "link-a.ogg").read_bytes() + (out / "link-b.ogg").read_bytes())
(out / "ogg-chained.ogg.raw").write_bytes((out / "link-a.ogg.raw").read_bytes() + (out / "link-b.ogg.raw").read_bytes())
(out / "ogg-chained-rate-change.ogg").write_bytes((out / "link-a.ogg").read_bytes() + (out / "link-c.ogg").read_bytes())


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
        crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    """(header, lacing, body) of each page, in order."""
    pages, at = [], 0
    while at < len(data):
        count = data[at + 26]
        lacing = data[at + 27:at + 27 + count]
        start = at + 27 + count
        pages.append((bytearray(data[at:at + 27]), lacing, data[start:start + sum(lacing)]))
        at = start + sum(lacing)
    return pages


def page_bytes(header, lacing, body):
    header[26] = len(lacing)
    header[22:26] = bytes(4)
    whole = bytes(header) + bytes(lacing) + body
    return whole[:22] + ogg_crc(whole).to_bytes(4, "little") + whole[26:]


def codebooks_end(setup):
    """The bit, counted after the packet's type and "vorbis", where a set-up's codebooks end."""
    bits = int.from_bytes(setup[7:], "little")
    at = 0

    def read(width):
        nonlocal at
        value = (bits >> at) & ((1 << width) - 1)
        at += width
        return value

    for _ in range(read(8) + 1):
        assert read(24) == 0x564342
        dimensions, entries = read(16), read(24)
        if read(1):
            read(5)
            done = 0
            while done < entries:
                done += read((entries - done).bit_length())
        else:
            sparse = read(1)
            for _ in range(entries):
                if not sparse or read(1):
                    read(5)
        lookup = read(4)
        if lookup:
            read(64)
            value_bits = read(4) + 1
            read(1)
            if lookup == 1:
                values = 1
                while (values + 1) ** dimensions <= entries:
                    values += 1
            else:
                values = entries * dimensions
            read(values * value_bits)
    return at


def with_huge_book(name, entries):
    """The Ogg with an ordered codebook of `entries` entries (a full tree: entries = 2^n - 1) after
    its own, in a dozen bytes. oggenc puts the comment and the whole set-up on the second page."""
    pages = ogg_pages((out / f"{name}.ogg").read_bytes())
    header, lacing, body = pages[1]
    comment_end = next(i for i, v in enumerate(lacing) if v < 255) + 1
    assert lacing[-1] < 255, "the set-up ends on the second page"
    setup_start = sum(lacing[:comment_end])
    setup = body[setup_start:]
    n = entries.bit_length()
    book, book_bits = 0, 0
    for value, width in ((0x564342, 24), (1, 16), (entries, 24), (1, 1), (n - 2, 5), (1, n), (entries - 1, n), (0, 4)):
        book |= value << book_bits
        book_bits += width
    rest = int.from_bytes(setup[7:], "little")
    end = codebooks_end(setup)
    books = ((rest & ((1 << end) - 1)) + 1) | (book << end)
    grown = books | ((rest >> end) << (end + book_bits))
    setup = setup[:7] + grown.to_bytes((len(setup[7:]) * 8 + book_bits + 7) // 8, "little")
    new_lacing = bytes(lacing[:comment_end]) + bytes([255] * (len(setup) // 255) + [len(setup) % 255])
    assert len(new_lacing) <= 255
    return page_bytes(*pages[0]) + page_bytes(header, new_lacing, body[:setup_start] + setup) + b"".join(
        page_bytes(*page) for page in pages[2:])


# A chain whose second link declares a codebook of 2^20 - 1 entries: past what the decoder's stack
# holds while it builds the book's tables.
(out / "ogg-chained-huge-book.ogg").write_bytes((out / "link-a.ogg").read_bytes() + with_huge_book("link-b", (1 << 20) - 1))

# MIDI files written by csvmidi from the CSV kept beside this script; for each, midicsv's reading
# of the written file turned into the (tick, track, bytes) list a reader must produce: events of
# all tracks merged by tick, equal ticks in track order.
META_TYPES = {"Sequence_number": 0x00, "Text_t": 0x01, "Copyright_t": 0x02, "Title_t": 0x03,
              "Instrument_name_t": 0x04, "Lyric_t": 0x05, "Marker_t": 0x06, "Cue_point_t": 0x07,
              "End_track": 0x2F, "Tempo": 0x51, "SMPTE_offset": 0x54, "Time_signature": 0x58,
              "Key_signature": 0x59}
CHANNEL_STATUS = {"Note_off_c": 0x80, "Note_on_c": 0x90, "Poly_aftertouch_c": 0xA0, "Control_c": 0xB0,
                  "Program_c": 0xC0, "Channel_aftertouch_c": 0xD0, "Pitch_bend_c": 0xE0}


def csv_fields(line):
    import csv
    return next(csv.reader([line], skipinitialspace=True))


def event_bytes(kind, args):
    if kind in CHANNEL_STATUS:
        status = CHANNEL_STATUS[kind] | int(args[0])
        values = [int(a) for a in args[1:]]
        if kind == "Pitch_bend_c":
            values = [values[0] & 0x7F, values[0] >> 7]
        return bytes([status] + values)
    if kind == "System_exclusive":
        return bytes([0xF0] + [int(a) for a in args[1:]])
    if kind in ("Text_t", "Copyright_t", "Title_t", "Instrument_name_t", "Lyric_t", "Marker_t", "Cue_point_t"):
        return bytes([0xFF, META_TYPES[kind]]) + args[0].encode("latin-1")
    if kind == "Tempo":
        return bytes([0xFF, 0x51]) + int(args[0]).to_bytes(3, "big")
    if kind == "Time_signature":
        return bytes([0xFF, 0x58] + [int(a) for a in args])
    if kind == "Key_signature":
        return bytes([0xFF, 0x59, int(args[0]) & 0xFF, 0 if args[1] == "major" else 1])
    if kind == "End_track":
        return bytes([0xFF, 0x2F])
    return None


source_dir = pathlib.Path(__file__).resolve().parent
for csv_file in sorted(source_dir.glob("*.csv")):
    mid = out / (csv_file.stem + ".mid")
    run("csvmidi", "-z", csv_file, mid)
    listing = subprocess.run(["midicsv", str(mid)], check=True, capture_output=True, text=True, encoding="latin-1").stdout
    events = []
    for line in listing.splitlines():
        fields = csv_fields(line)
        data = event_bytes(fields[2], fields[3:])
        if data is not None:
            events.append((int(fields[1]), int(fields[0]) - 1, data))
    events.sort(key=lambda e: e[0])  # stable: track order, then file order, stays for equal ticks
    with open(out / (mid.name + ".events"), "w") as listing_out:
        for tick, track, data in events:
            listing_out.write(f"{tick} {track} {data.hex()}\n")

(out / "stamp").write_text("made\n")
