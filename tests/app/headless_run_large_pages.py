#!/usr/bin/env python3
"""Pages that inflate from a game.dat of at most 64 KB to millions of commands, through headless-run
on one core: 2,150,000 empty Calc commands (32 MB) as the start page took 1.2 GiB outside every
scope, and then every command was refused and the story stood still. A page is read in its own
scope, wherever it is read: one that cannot be held is the page's fault, told in one line with
its name (and the command that reached it); the start page's ends the player with 1, as any start
page that cannot be read. Each run stays within 1 GiB of peak resident size and its processor
time allowance. A page of the same commands that can be held plays to its end."""
import struct
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))
from check_archive import pack  # noqa: E402

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_ALLOWED = limits(SANITIZED)
MOST_BYTES = 64 * 1024
FRAMES = 10
TOO_LARGE = "more memory than the player gives one page"

MASK_ROWS = 61
MASK_ROW_BYTES = 21
CALC = 14
JUMP = 4


def command(code, line, record):
    # indent, skip, run flag, line
    return bytes([code]) + struct.pack("<iBBi", 0, 0, 1, line) + record


def page(commands, count=1):
    """A version 110 page of `commands` (bytes) repeated `count` times, with an empty mask table."""
    return (struct.pack("<iBii", 110, 1, MASK_ROWS, MASK_ROW_BYTES) + bytes(MASK_ROWS * MASK_ROW_BYTES)
            + struct.pack("<i", len(commands) * count) + b"".join(commands) * count)


def empty_calcs(count):
    """A page of `count` Calc commands of no operations, all on line 1: 15 bytes each."""
    return page([command(CALC, 1, struct.pack("<i", 0))], count)


def stored(text):
    raw = text.encode("cp932")
    return struct.pack("<i", len(raw)) + raw


def jump_to(name):
    # the page's name, the command to go on at, the condition: one operation, ____arg := 1
    condition = struct.pack("<iB", 1, 1) + stored("____arg") + struct.pack("<iBi", 1, 1, 1)
    return page([command(JUMP, 1, stored(name) + struct.pack("<i", 0) + condition)])


def project(work, name, pages):
    """A data folder whose vorn.vpb starts at start.vsb, with `pages` (name, bytes) in its game.dat."""
    data = Path(work) / name / "data"
    done = run_bounded([HOSTILE_SAVE, "make", data, "BoxNew", 1], 60)
    check(done.returncode == 0, f"{name}: hostile-save makes the project: {done.stderr[-200:]}")
    (data / "start.vsb").unlink()
    archive = pack(pages)
    check(len(archive) <= MOST_BYTES, f"{name}: a game.dat of {len(archive)} bytes")
    (data / "game.dat").write_bytes(archive)
    return data


def play(data):
    return run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--answer", "ok", data], SECONDS_ALLOWED)


def lines_of(run):
    return [line for line in run.stderr.splitlines() if line.startswith("vornplayer: ")]


def boxes_of(run):
    return [line for line in run.stderr.splitlines() if line.startswith("message box: ")]


# (case, the pages of its game.dat, the line that ends it)
REFUSED = [
    ("2,150,000 empty Calc commands as the start page", [("start.vsb", empty_calcs(2_150_000))],
     f"vornplayer: start.vsb: {TOO_LARGE}"),
    # Enough to pass what a page may hold, and no more: the run stays short under the sanitizers.
    ("600,000 empty Calc commands jumped to", [("start.vsb", jump_to("huge.vsb")),
                                               ("huge.vsb", empty_calcs(600_000))],
     f"vornplayer: huge.vsb: {TOO_LARGE} (reached from start.vsb line 1)"),
]

with tempfile.TemporaryDirectory() as work:
    for what, pages, line in REFUSED:
        data = project(work, what.replace(" ", "-").replace(",", ""), pages)
        run = play(data)
        check(run.within(SECONDS_ALLOWED, RESIDENT_ALLOWED), f"{what}: {run.cost()}")
        check(run.returncode == 1, f"{what}: exit 1 (got {run.returncode}): {run.stderr[-300:]}")
        check(lines_of(run) == [line], f"{what}: one line {line!r}: {lines_of(run)[:4]}")
        boxes = boxes_of(run)
        check(len(boxes) == 1 and TOO_LARGE in boxes[0], f"{what}: the page's fault in a box: {boxes}")

    what = "20,000 empty Calc commands as the start page"
    run = play(project(work, "held", [("start.vsb", empty_calcs(20_000))]))
    check(run.returncode == 0 and lines_of(run) == [] and boxes_of(run) == [],
          f"{what}: plays to its last frame ({run.returncode}): {run.stderr[-300:]}")

finish()
