#!/usr/bin/env python3
"""Script tables and screenshots whose cost a few bytes choose, each run by `hostile-save calc`
pages held to the wall time and peak resident size one run may take (bounded_run):
- a save.dat of at most 64 KB whose status holds a table of one boolean field and 60,000,000
  records of one byte: it loads, the game goes on and saves, and the status written at exit holds
  the table byte for byte. What it costs beyond the same table of 6,000,000 records grows by the
  stored bytes alone (a few bytes of memory for each record, not a block of its own);
- a table file of a few bytes whose one field claims 16,000,000 bytes, 16 rows, loaded into two
  tables: each load is refused with a line naming the page and line (its records at their width
  would take the saved game past what an entry of save.dat may hold), the tables the page made
  besides are saved, and save.dat stays small;
- a table file of 70,000 dialogue lines (4.1 MB, made here) in a field declared 1,024 characters
  wide: it loads without a word, DBLoadTsvFile answers true and the saved game holds every record
  at its width (72 MB). The tables counted each record at its declared width and refused it;
- SaveScreen of 16384 x 16384 pixels: refused with a line naming the page and line, and a
  screenshot of 64 x 48 after it is written.
- a status table given 70,000 fields named with 4,097 to 4,101 bytes each (287 MB of names): the
  fields whose names would take the status past what an entry of save.dat may hold are refused,
  told in one line with the page and line, and the status is written at exit and read back at the
  next start, which refuses the rest again. The names went to the entry uncounted: the status was
  not written, in this run or any later one.
Each hostile run costs about what the same page without the hostile request costs."""
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish
from save_archive import members_of, write_members
from status_entry import STATUS, read_variables, stored

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
GAME = "GAMESAVEDATA1"
MOST_BYTES = 64 * 1024
SMALL_RECORDS = 6_000_000
LARGE_RECORDS = 60_000_000
# Each record of one byte may cost a few bytes in all: the inflated status, the table, and the
# status written again at exit (the sanitizers keep what is freed a while, and shadow it). A record
# held as a block of its own costs 50 and more.
BYTES_PER_RECORD_ALLOWED = 16 if SANITIZED else 8
# What a refused request may cost beyond the same page without it.
REFUSED_BYTES_ALLOWED = 64 << 20
# The tables' saved manager stream, version 100, when the player's own status holds none.
NO_TABLES = struct.pack("<ii", 100, 0)
CLAIM_TSV = b"a str 16000000\r\n" + b"".join(b"row %02d\r\n" % i for i in range(16))
DIALOGUE_LINES = 70_000
DIALOGUE_WIDTH = 1024
PLAIN_TSV = b"name\tn int\r\nfoo\t1\r\nbar\t2\r\n"


def table_record(name, status, fields, records, current):
    """A table as the manager stream holds it, after its kind byte: fields as (size, name, type)."""
    out = stored(name) + bytes([status]) + struct.pack("<i", len(fields))
    for size, field, kind in fields:
        out += struct.pack("<i", size) + stored(field) + bytes([kind])
    return out + struct.pack("<i", len(records) // max(1, sum(f[0] for f in fields))) + records + \
        struct.pack("<i", current)


def run(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace",
                          timeout=120)
    if done.returncode != 0:
        print(done.stdout + done.stderr)
    return done


def project(work, name, *expressions, files=()):
    data = Path(work) / name
    check(run(HOSTILE_SAVE, "calc", data, *expressions).returncode == 0, f"the {name} project is written")
    for file_name, content in files:
        (data / file_name).write_bytes(content)
    return data


def play(data, name):
    """Plays the project, its wall time held only to the kill of a run gone wrong (a busy machine
    must not fail it): the run and its log lines."""
    log = data / f"{name}.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"the {name} run ends well: {done.returncode} {done.stderr[-300:]}")
    check(not done.timed_out and done.peak_resident_bytes < RESIDENT_BYTES_ALLOWED,
          f"the {name} run is within the bounds: {done.cost()}")
    check(GAME in members_of(data), f"the {name} run's page went on to save its game")
    return done, log.read_text(encoding="utf-8").splitlines() if log.exists() else []


def write_status_table(data, name, records):
    """Replaces the project's save.dat by one whose status holds a table of `records` one-byte
    records; answers the table's length and CRC. What it made is gone when it returns, so that the
    player forked next does not start out with it."""
    own = members_of(data).get(STATUS, b"")
    check(own.endswith(NO_TABLES), f"the {name} project's own status holds no table")
    table = b"\x00" + table_record("flags", 1, [(1, "f", 3)], b"\x01\x00" * (records // 2), records - 1)
    save = write_members([(STATUS, own[:-len(NO_TABLES)] + struct.pack("<ii", 100, 1) + table)], packed=True)
    (data / "save.dat").write_bytes(save)
    check(len(save) <= MOST_BYTES, f"the {name} save.dat is {len(save)} bytes")
    return len(table), zlib.crc32(table)


def status_table_run(work, records):
    """The run of a save.dat holding a status table of `records` one-byte records, which the
    status written at exit must hold as it was."""
    name = f"status-{records}"
    data = project(work, name, 'DBCreateTable("g", FALSE)', 'DBAddField("v", 1)', "DBInsert(42)")
    check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, f"the {name} project plays")
    length, crc = write_status_table(data, name, records)
    done, lines = play(data, name)
    check(lines == [], f"the {name} status loads without a word: {lines[:3]}")
    written = members_of(data).get(STATUS, b"")
    check(zlib.crc32(written[-length:]) == crc, f"the {name} status written at exit holds the table byte for byte")
    return done


with tempfile.TemporaryDirectory() as work:
    made = ['DBCreateTable("s", TRUE)', 'DBAddField("v", 1)', "DBInsert(7)", 'DBCreateTable("t", FALSE)']
    loads = ['DBLoadTsvFile("claim.tsv")', 'DBCreateTable("u", FALSE)', 'DBLoadTsvFile("claim.tsv")']
    after = ['DBCreateTable("plain", FALSE)', 'DBLoadTsvFile("plain.tsv")']
    files = [("claim.tsv", CLAIM_TSV), ("plain.tsv", PLAIN_TSV)]
    plain = project(work, "plain-tables", *made, *after, files=files)
    baseline, lines = play(plain, "plain-tables")
    check(lines == [], f"the plain tables load without a word: {lines[:3]}")
    claim = project(work, "claimed-tables", *made, *loads, *after, files=files)
    done, lines = play(claim, "claimed-tables")
    refused = ("table {}: 16 records of 16000001 bytes would take a saved game past the 256 MiB an entry of "
               "save.dat may hold: refused (start.vsb line {})")
    check(lines == [refused.format("t", 5), refused.format("u", 7)], f"each claim is refused where it was made: {lines}")
    check(done.peak_resident_bytes - baseline.peak_resident_bytes < REFUSED_BYTES_ALLOWED,
          f"the claims cost {done.cost()}, the page without them {baseline.cost()}")
    size = (claim / "save.dat").stat().st_size
    check(size <= MOST_BYTES, f"save.dat stays small: {size} bytes")
    members = members_of(claim)
    plain_table = table_record("plain", 0, [(81, "name", 4), (4, "n", 1)],
                               b"foo".ljust(81, b"\0") + struct.pack("<i", 1) + b"bar".ljust(81, b"\0") +
                               struct.pack("<i", 2), 1)
    check(plain_table in members.get(GAME, b""), "the saved game holds the table loaded after the claims")
    check(table_record("s", 1, [(4, "v", 1)], struct.pack("<i", 7), 0) in members.get(STATUS, b""),
          "the status holds the status table made before them")
    check(all(table_record(name, 0, [], b"", -1) in members.get(GAME, b"") for name in "tu"),
          "the saved game holds the tables whose loads were refused, empty")

with tempfile.TemporaryDirectory() as work:
    shots = ['SaveScreen("s1.pel", 64, 48)', 'DBCreateTable("after", TRUE)']
    plain = project(work, "plain-screenshot", *shots)
    baseline, lines = play(plain, "plain-screenshot")
    check(lines == [], f"the plain screenshot is taken without a word: {lines[:3]}")
    data = project(work, "huge-screenshot", 'SaveScreen("s0.pel", 16384, 16384)', *shots)
    done, lines = play(data, "huge-screenshot")
    check(lines == ["screenshot of 16384 x 16384 pixels is too large: not saved (start.vsb line 1)"],
          f"the screenshot is refused where it was asked: {lines}")
    check(done.peak_resident_bytes - baseline.peak_resident_bytes < REFUSED_BYTES_ALLOWED,
          f"the refused screenshot costs {done.cost()}, the page without it {baseline.cost()}")
    check(not (data / "s0.pel").exists() and (data / "s1.pel").exists(), "only the screenshot within the bound is written")
    check(table_record("after", 1, [], b"", -1) in members_of(data).get(STATUS, b""),
          "the page went on past the refusal")


NAMED_FIELDS = 70_000
NAMES_SCRIPT = """status int starts
status int kept
var int i
var str p
calc starts = starts + 1
calc p = StringOfChar("a", 4096)
calc DBCreateTable("s", TRUE)
while i < {fields}
if DBAddField(p ++ IntToStr(i), 1)
calc kept = kept + 1
fi
calc i = i + 1
end
"""


def play_names(data, run_name):
    """A run of the named fields' project: its log lines and the variables of the status written."""
    log = data / f"{run_name}.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"the {run_name} run ends well: {done.returncode} {done.stderr[-300:]}")
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"the {run_name} run is within the bounds: {done.cost()}")
    status = members_of(data).get(STATUS, b"")
    values = {name: value for _, name, value in read_variables(status)} if status else {}
    return log.read_text(encoding="utf-8").splitlines() if log.exists() else [], values, status


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "named-fields"
    page = Path(work) / "named-fields.txt"
    page.write_text(NAMES_SCRIPT.format(fields=NAMED_FIELDS))
    check(run(HOSTILE_SAVE, "script", data, page).returncode == 0, "the named-fields project is written")
    refused = ("table s: a field named with {} bytes would take the status past the 256 MiB an entry of save.dat "
               "may hold: refused (start.vsb line 10)")
    lines, values, status = play_names(data, "named-fields")
    kept = values.get("kept", 0)
    check(values.get("starts") == 1 and 0 < kept < NAMED_FIELDS,
          f"the status is written at exit, holding {kept} fields of the {NAMED_FIELDS} asked for: {values}")
    # The refusals come after the first 10,000 names, of 4,096 + 5 bytes.
    check(lines == [refused.format(4101)], f"the refusal is told once, where it was asked: {lines[:3]}")
    check(stored("s") + b"\x01" + struct.pack("<i", kept) in status, f"the status holds the table's {kept} fields")
    lines, values, status = play_names(data, "named-fields-again")
    check(values.get("starts") == 2 and values.get("kept") == kept,
          f"the next run reads the status back and adds no field: {values}")
    check(lines == [refused.format(4097 + digits) for digits in range(5)],
          f"the next run's refusals are told, the status read without a word: {lines[:6]}")


def dialogue_tsv():
    """A header of an integer and a string field declared DIALOGUE_WIDTH wide, and DIALOGUE_LINES rows
    of about 55 characters."""
    rows = [f"{i}\tline {i}: " + "ab cd ef gh "[i % 5:] * 4 for i in range(DIALOGUE_LINES)]
    return ("id int\tline str %d\r\n" % DIALOGUE_WIDTH + "\r\n".join(rows) + "\r\n").encode("ascii")


with tempfile.TemporaryDirectory() as work:
    tsv = dialogue_tsv()
    data = project(work, "dialogue", 'DBCreateTable("t0", FALSE)', "var int ok", 'ok = DBLoadTsvFile("lines.tsv")',
                   files=[("lines.tsv", tsv)])
    done, lines = play(data, "dialogue")
    check(lines == [], f"{len(tsv)} bytes of dialogue load without a word: {lines[:3]}")
    game = members_of(data).get(GAME, b"")
    check(b"\x01" + stored("ok") + struct.pack("<iii", 0, 1, 1) in game, "DBLoadTsvFile answered true")
    fields = [(4, "id", 1), (DIALOGUE_WIDTH + 1, "line", 4)]
    head = table_record("t0", 0, fields, b"", 0)[:-8]
    at = game.find(head)
    check(at >= 0 and struct.unpack_from("<i", game, at + len(head))[0] == DIALOGUE_LINES,
          f"the saved game holds the table's {DIALOGUE_LINES} records")
    record = struct.pack("<i", 69_999) + b"line 69999: " + b"ab cd ef gh "[69_999 % 5:] * 4
    check(record.ljust(4 + DIALOGUE_WIDTH + 1, b"\0") in game, "at their full width, the last one as the file has it")

with tempfile.TemporaryDirectory() as work:
    small = status_table_run(work, SMALL_RECORDS)
    large = status_table_run(work, LARGE_RECORDS)
    per_record = (large.peak_resident_bytes - small.peak_resident_bytes) / (LARGE_RECORDS - SMALL_RECORDS)
    check(per_record <= BYTES_PER_RECORD_ALLOWED,
          f"a record costs {per_record:.1f} bytes ({small.cost()} for {SMALL_RECORDS}, {large.cost()} for "
          f"{LARGE_RECORDS})")
    check(large.seconds < 3 * small.seconds * LARGE_RECORDS / SMALL_RECORDS, "its time grows with the records")

finish()
