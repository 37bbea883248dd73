#!/usr/bin/env python3
"""What the first paint of many components over the whole panel costs, through the whole player on
one core:
- a saved game of tens of thousands of opaque tiles over the whole panel, their pattern mirrored
  (68,248 in 61 KB took 58 s: every tile laid its pattern over the panel pixel by pixel; 20,000
  took 15 s): a tile under an opaque one painted after it is not painted, so each costs what a
  tile of 16 x 16 costs;
- a page whose While loop makes 20,000 half-opaque buttons over the whole panel (each blended all
  of its pixels: 6.5 s): what one paint draws is bounded, the buttons past it are drawn as nothing
  with one line naming the command that made the first of them, so past that bound a button over
  the whole panel costs what a button of 4 x 4 costs.
Each large run stays within 10 s of processor time; the costs are compared between runs of the
same test, never against the clock."""
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, log_lines, run_bounded, sized
from checklist import check, finish
import save_archive

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
ONLY = sys.argv[4] if len(sys.argv) > 4 else ""
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
# What the promise allows a file of at most 64 KB, in processor seconds.
PROMISED_SECONDS = 10
FRAMES = 8
SAVE_BYTES_ALLOWED = 64 * 1024
WHOLE_PANEL = ["WIDTH=640", "HEIGHT=480"]
# By how much the work of the large components may pass that of the small ones: their first
# paint's own drawing (the panel once, or the bound's worth) and a busy core's noise, no more.
WORK_RATIO_ALLOWED = 2.0
NOISE_SECONDS = 0.3
# The buttons one paint draws over the whole panel (2^28 pixels, 640 x 480 each), and fewer.
BUTTONS_WITHIN_THE_BOUND = 800
BOUND_LINE = re.compile(r"component object\d+ and those painted after it pass the 268435456 pixels one paint of "
                        r"the scene may draw: drawn as nothing \(start\.vsb line \d+\)")


def tool(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace", timeout=120)
    if done.returncode != 0:
        print((done.stdout + done.stderr)[-2000:])
    return done.returncode == 0


def play(data, what):
    log = Path(str(data) + ".log")
    log.unlink(missing_ok=True)
    ran = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(ran.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({ran.cost()})")
    check(ran.returncode == 0, f"{what}: plays on to its last frame (exit {ran.returncode}, {ran.stderr[-300:]})")
    print(f"{what}: {ran.cost()}")
    return ran, log_lines(log)


def compare(what, large, small, base_large, base_small):
    """The work of the large components beyond their base run against that of the small ones."""
    work_large = max(0.0, large.cpu_seconds - base_large.cpu_seconds)
    work_small = max(0.0, small.cpu_seconds - base_small.cpu_seconds)
    allowed = WORK_RATIO_ALLOWED * work_small + max(NOISE_SECONDS, 0.2 * base_large.cpu_seconds)
    check(work_large <= allowed, f"{what}: over the whole panel they cost {work_large:.2f} s, small ones "
                                 f"{work_small:.2f} s (at most {allowed:.2f} s)")
    if not SANITIZED:
        check(large.cpu_seconds < PROMISED_SECONDS, f"{what}: {large.cpu_seconds:.1f} s of processor time")


def tiles(work):
    count = sized(40000, SANITIZED)
    saved = {}

    def run_at(size, properties):
        name = "x".join(value.split("=")[1] for value in properties)
        if name not in saved:
            saved[name] = Path(work) / f"saved-{name}"
            check(tool(HOSTILE_SAVE, "make", saved[name], "TileNew", 1, 'SOURCE="pic.pel"', "FLIPH=1", *properties),
                  "the saving project is written")
            check(tool(HEADLESS_RUN, "--frames", 4, saved[name]), "the saving run ends")
            check(tool(HOSTILE_SAVE, "reload", saved[name]), "the reloading page is written")
        data = Path(work) / f"tiles-{name}-{size}"
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(saved[name], data)
        check(tool(HOSTILE_SAVE, "repeat", data, "x0", size), f"the saved tile is repeated {size} times")
        save = data / "save.dat"
        save.write_bytes(save_archive.write_members(save_archive.read_members(save.read_bytes()), packed=True))
        check(save.stat().st_size <= SAVE_BYTES_ALLOWED, f"save.dat is {save.stat().st_size} bytes")
        ran, lines = play(data, f"{size} tiles of {name}")
        check(lines == [], f"{size} tiles of {name}: nothing to tell: {lines[:2]}")
        return ran

    small = ["WIDTH=16", "HEIGHT=16"]
    compare(f"{count} mirrored opaque tiles", run_at(count, WHOLE_PANEL), run_at(count, small), run_at(1, WHOLE_PANEL),
            run_at(1, small))


def buttons(work):
    count = sized(20000, SANITIZED)

    def run_at(size, properties):
        name = "x".join(value.split("=")[1] for value in properties)
        data = Path(work) / f"buttons-{name}-{size}"
        shutil.rmtree(data, ignore_errors=True)
        check(tool(HOSTILE_SAVE, "loop", f"{data}/", "Button", size, *properties, "ALPHA=128"), "the game is written")
        ran, lines = play(data, f"{size} half-opaque buttons of {name}")
        beyond = properties == WHOLE_PANEL and size > BUTTONS_WITHIN_THE_BOUND
        expected = (len(lines) == 1 and BOUND_LINE.fullmatch(lines[0]) is not None) if beyond else lines == []
        check(expected, f"{size} buttons of {name}: {'one line' if beyond else 'nothing'} to tell: {lines[:2]}")
        return ran

    small = ["WIDTH=4", "HEIGHT=4"]
    compare(f"{count} half-opaque buttons", run_at(count, WHOLE_PANEL), run_at(count, small),
            run_at(BUTTONS_WITHIN_THE_BOUND, WHOLE_PANEL), run_at(BUTTONS_WITHIN_THE_BOUND, small))


with tempfile.TemporaryDirectory() as work:
    for name, case in (("tiles", tiles), ("buttons", buttons)):
        if ONLY in ("", name):
            print(f"--- {name}")
            case(work)

finish()
