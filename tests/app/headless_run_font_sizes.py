#!/usr/bin/env python3
"""Text cycling over more glyphs than the glyph cache keeps, through the whole player on one core,
on projects of `hostile-save make` (a page under 64 KB): a message window whose text is ten
thousand letters, five letters at each of sixty sizes in turn, 300 glyphs; a negative
line space lays every row above the one before, so that one row shows and the rest lie outside the
window's surfaces. A second run loads the game the first one saved.
- near the largest font size (1024), each run within its bounds, the story playing on;
- the cost follows what is shown, not the sizes: the same text near 1024 costs about what it costs
  near 128 (bounded_run.measure_growth over the sizes: each glyph was rendered whole at its size
  whenever it came round again, the cost growing with the text times the size squared: 12 s near
  1024);
- and not how many sizes the text cycles over: 800 glyphs cost about what 200 do, by growth over
  the number of sizes near 1024 (200 glyphs stayed in the cache, 800 were each rendered again);
- what outlines and shadows add: the same near 1024 with a border and a shadow."""
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
PAGE_BYTES_ALLOWED = 64 * 1024
LETTERS = "WMB#@"
SIZES = 60
# The 60 sizes, each with the five letters: a cycle of 300 glyphs, 36 times over.
RUNS = 36 * SIZES


def tool(*arguments):
    done = run_bounded([HOSTILE_SAVE, *arguments], 60)
    check(done.returncode == 0, f"hostile-save {' '.join(str(a) for a in arguments)[:80]}: {done.stderr[-300:]}")


def text(largest, sizes):
    return "".join(f"<FONT SIZE={largest - i % sizes}>{LETTERS}</FONT>" for i in range(RUNS))


def play(data, what):
    log = data.parent / f"{data.name}.log"
    log.unlink(missing_ok=True)
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    print((done.stdout + done.stderr)[-1000:])
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"{what}: plays on to its last frame (exit {done.returncode})")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    check(lines == [], f"{what}: nothing to tell: {lines[:3]}")
    return done


def make(data, largest, *properties, sizes=SIZES):
    shutil.rmtree(data, ignore_errors=True)
    # Each row one above the last, clear of the window whatever its glyphs' borders.
    tool("make", data, "MesNew", 1, "WIDTH=600", "HEIGHT=400", "FONTCOLOR=16777215", "DELAY=0",
         f"LINESPACE={-(2 * largest + 200)}", *properties, f'TEXT="{text(largest, sizes)}"')
    page = (data / "start.vsb").stat().st_size
    check(page <= PAGE_BYTES_ALLOWED, f"a page of {page} bytes")


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    # The largest border and shadow the player draws.
    for what, properties in (("plain", ()), ("outlined and shadowed", ("FONTBORDER=8", "FONTSHADOW=64"))):
        data = work / what.replace(" ", "-")
        make(data, 1024, *properties)
        play(data, f"{what} text near 1024")
        tool("reload", data)
        play(data, f"{what} text near 1024, the saved game loaded")

    def run_at(largest):
        data = work / f"sizes-{largest}"
        make(data, largest)
        return play(data, f"text near {largest}")

    grown = measure_growth(run_at, 128, 1024, base=64)
    check(grown.linear(), f"the cost follows what is shown, not the font sizes ({grown.describe()})")

    def cycling(sizes):
        data = work / f"cycle-{sizes}"
        make(data, 1024, sizes=sizes)
        return play(data, f"text cycling over {sizes} sizes")

    grown = measure_growth(cycling, 40, 160)
    check(grown.linear(), f"the cost follows the text, not how many sizes it cycles over ({grown.describe()})")

finish()
