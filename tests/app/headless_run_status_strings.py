#!/usr/bin/env python3
"""Status strings that grow toward what one entry of save.dat may hold (256 MiB), each run held to the
processor time and peak resident size one run may take (bounded_run):
- a page doubles a status string from 16 MiB to 128 MiB, doubles it once more and copies it into a
  second status string: the last doubling and the copy are refused, each told with its page and
  line, and the story goes on. The status written at the end holds the 128 MiB string, and the next
  start reads it (its page stores the string's length in a status integer, which the status written
  at that end holds). The player wrote 268 MB that the next start refused as damaged;
- status strings of 32 and 64 MiB: writing them at the end costs next to no memory beyond the
  strings and their making (the entry goes to the file as it is made: it was built whole in memory
  three times over), against strings of 1 and 2 MiB; the next start reads both;
- a game string of 8 MiB doubled three times: the doubling costs in proportion to what it makes
  against one of 512 KiB (bounded_run.measure_growth), and 32 requests that make next to nothing of
  the 64 MiB string (Length, Copy of ten characters) cost less than the doubling (they copied the
  whole string each: ten times the doubling). Doubling 16 MiB three times and measuring it took
  14.4 s."""
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import GROWTH_NOISE_SECONDS, limits, measure_growth, run_bounded
from checklist import check, finish
from status_entry import INTEGER, STRING, saved_status

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
MIB = 1 << 20
REFUSED = ("a value growing by {} bytes would take the status past the 256 MiB an entry of save.dat may "
           "hold: refused (start.vsb line {})")
# Status strings of 32 and 64 MiB, the second made from the first through a temporary of its size:
# what the run may cost beyond the same page making strings of 1 and 2 MiB. The strings and their
# making take 160 MiB; the entry built in memory took three times the strings besides.
STRINGS_BYTES = 96 * MIB
GROWN_BYTES_ALLOWED = int((3.5 if SANITIZED else 2.5) * STRINGS_BYTES) + 32 * MIB
# The requests that read the doubled string may cost this share of the doubling's work; a reading
# that looks costlier is measured once more (a busy machine's page faults vary).
READING_SHARE_ALLOWED = 1.0
READING_ATTEMPTS = 2


def project(data, *expressions):
    done = run_bounded([HOSTILE_SAVE, "calc", data, *expressions], 60)
    check(done.returncode == 0, f"the page of {data.name} is written: {done.stderr[-200:]}")


def play(data, what):
    """Plays the project: the run and its log lines."""
    log = data.parent / f"{what}.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"{what}: the run ends well ({done.returncode}, {done.stderr[-300:]})")
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: {done.cost()}")
    return done, log.read_text(encoding="utf-8").splitlines() if log.exists() else []


def status_of(data, *integers):
    """What the status in save.dat holds: the lengths of s and t, and whether it holds each of the
    (name, value) status integers. The strings are passed over in the file, never read: a player
    forked while this script held them (or the memory they took) would count them in its peak."""
    variables = saved_status(data / "save.dat")
    strings = {name: value for kind, name, value in variables if kind == STRING}
    held = {(name, value) for kind, name, value in variables if kind == INTEGER}
    return strings.get("s"), strings.get("t"), [integer in held for integer in integers]


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "doubled" / "data"
    project(data, "status str s", "status str t", 's = StringOfChar("a", 16777216)', "s = s ++ s", "s = s ++ s",
            "s = s ++ s", "s = s ++ s", "t = s")
    done, lines = play(data, "doubling run")
    # The copy into the empty t grows it by the string's block: the characters, their terminator and
    # what malloc may round it up by.
    check(lines == [REFUSED.format(128 * MIB, 7), REFUSED.format(128 * MIB + 1 + 15, 8)],
          f"the doubling past the bound and the copy are refused, each with its line: {lines}")
    check(status_of(data)[:2] == (128 * MIB, 0), "the status written at the end holds s of 128 MiB and t empty")
    project(data, "status str s", "status int u", "u = Length(s)")
    done, lines = play(data, "next start")
    check(lines == [], f"the next start reads the status without a word: {lines}")
    check(not list(data.glob("save.dat.damaged*")), "nothing is set aside as damaged")
    check(status_of(data, ("u", 128 * MIB)) == (128 * MIB, 0, [True]),
          "the next start read s: its length is in the status it wrote, and s is in it still")

with tempfile.TemporaryDirectory() as work:
    def strings_run(name, strings_bytes):
        """s of a third of strings_bytes and t of two thirds."""
        data = Path(work) / name / "data"
        project(data, "status str s", "status str t", f's = StringOfChar("b", {strings_bytes // 12})', "s = s ++ s",
                "s = s ++ s", "t = s ++ s")
        return data, play(data, name)[0]

    small_data, small = strings_run("small strings", 3 * MIB)
    data, large = strings_run("large strings", STRINGS_BYTES)
    grown = large.peak_resident_bytes - small.peak_resident_bytes
    check(grown < GROWN_BYTES_ALLOWED,
          f"status strings of 32 and 64 MiB cost {grown / MIB:.0f} MiB more than strings of 1 and 2 MiB (at "
          f"most {GROWN_BYTES_ALLOWED / MIB:.0f} MiB): {large.cost()}")
    check(status_of(data)[:2] == (32 * MIB, 64 * MIB), "the status written at the end holds both strings")
    project(data, "status str s", "status str t", "status int u", "u = Length(s) + Length(t)")
    done, lines = play(data, "next start of the large strings")
    check(lines == [] and status_of(data, ("u", STRINGS_BYTES))[2] == [True],
          f"the next start reads both strings: {lines}")

with tempfile.TemporaryDirectory() as work:
    READS = ["n = Length(s)", 'c = Copy(s, 5, 10)'] * 16

    def doubling(size, reads=()):
        data = Path(work) / f"doubling-{size}-{len(reads)}" / "data"
        shutil.rmtree(data, ignore_errors=True)
        project(data, "var str s", "var int n", "var str c", f's = StringOfChar("c", {size})', "s = s ++ s",
                "s = s ++ s", "s = s ++ s", *reads, 's = ""')
        return play(data, f"doubling {size} bytes, {len(reads)} reads")[0]

    grown = measure_growth(doubling, 512 * 1024, 8 * MIB)
    check(grown.linear(), f"doubling a string costs in proportion to what it makes: {grown.describe()}")
    doubled = grown.runs[2].cpu_seconds - grown.runs[0].cpu_seconds
    for _ in range(READING_ATTEMPTS):
        read = doubling(8 * MIB, READS).cpu_seconds - grown.runs[2].cpu_seconds
        if read < READING_SHARE_ALLOWED * doubled + GROWTH_NOISE_SECONDS:
            break
    check(read < READING_SHARE_ALLOWED * doubled + GROWTH_NOISE_SECONDS,
          f"{len(READS)} requests that make next to nothing of the 64 MiB string cost {read:.2f} s, its doubling "
          f"{doubled:.2f} s")

finish()
