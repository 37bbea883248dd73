#!/usr/bin/env python3
"""Scenes of many components, each holding its peak resident size within 1 GiB, the story going on,
and its cost growing in proportion to its count (bounded_run.measure_growth: the same case at a
quarter of its count and at its count). What the components of a scene hold together (surfaces,
text, drawing) is bounded; a component asking for its part must not cost a walk over all the
others, nor a refused one a line of its own.
- saved games of one real record repeated thousands of times (save.dat deflated): message windows
  of 400 x 300 pixels (the scene has room for some 900 of them), labels of "a" and memos of
  1000 x 1000 (all of them fit: a text field draws through pixels its host shares), cinemas and
  menus beyond what the scene holds, and waves of 10 x 100000 pixels and fires of 400 x 300 beyond
  what the scene works through in a frame (32 waves, a wave working out only the rows a layer may
  show, and 34 fires fit): each loads with one line for all the components of a kind it made empty;
- map images naming one region file of 60 KB: the file is parsed once for all of them (each parsed
  its own copy, some 0.5 MB, and the load was refused after some 2,000);
- a game page whose While loop makes thousands of labels of one character;
- game pages whose While loops make components past the count a scene holds: boxes (500,000 took
  14 s, each put among the layer's children by moving the rest) and cinemas (100,000 took 12.6 s
  and 990 MB, each a scene of its own): the command past it makes none, told in one line, and what
  it made costs nothing more; a message window counts as four (100,000 took 8.6 s and 790 MB);
- a film of four fires of 512 x 512 cells played in eight cinemas at once: the films in the
  cinemas' own scenes draw from the budgets of the scene holding the cinemas, so eight cost no
  more than one scene: it works through 16 of the 32 fires in a frame."""
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded, sized
from checklist import check, finish
import save_archive

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
# A frame of a scene full to its budget (fires fill it) costs seconds under the sanitizers: the
# growth of what a frame costs shows in a few.
FRAMES = 4
LOADING = "(loading saved game 1)"
SAVE_BYTES_ALLOWED = 64 * 1024
# The small run of a growth holds this share of the large one's count.
SMALL_SHARE = 4


def made_empty(kind, size, beyond="has room for"):
    """One line for all the components of the kind the load made empty, the first named x0."""
    return re.compile(rf"(\d+) {kind}s \(the first x0: {re.escape(size)}\) are more than the scene {beyond}: "
                      rf"made empty {re.escape(LOADING)}")


WORKS = "works through in a frame"


# (what, `hostile-save make` arguments of the one component, how many of it the save holds, the
# line its load must tell (None: none), how many of them the scene has room for, at most)
SAVES = [
    ("message windows", ["MesNew", "WIDTH=400", "HEIGHT=300", 'TEXT="a"'], 8000,
     made_empty("message window", "400 x 300 pixels"), 1000),
    ("labels", ["Caption", 'TEXT="a"'], 10000, None, 0),
    ("memos", ["MemoNew", "WIDTH=1000", "HEIGHT=1000"], 8000, None, 0),
    ("waves", ["WaveNew", "WIDTH=10", "HEIGHT=100000"], 10000, made_empty("wave", "10 x 100000 pixels", WORKS), 32),
    ("fires", ["FireNew", "ORIGWIDTH=400", "ORIGHEIGHT=300"], 6000, made_empty("fire", "400 x 300 pixels", WORKS), 34),
    ("cinemas", ["Cinema", "WIDTH=400", "HEIGHT=300"], 8000, made_empty("cinema", "400 x 300 pixels"), 1500),
    ("menus", ["Menu", "FONTHEIGHT=400", 'TEXT="WWWW"'], 6000,
     re.compile(r"(\d+) menus \(the first x0: \d+ pixels of items\) are more than the scene has room for: made "
                rf"empty {re.escape(LOADING)}"), 1000),
    ("map images", ["MapImgNew", 'SOURCE="pic.pel"', 'MAPSOURCE="map.dat"'], 8000, None, 0),
]


def zigzag_regions(regions, points, height):
    """A region file of polygons of that many points, each edge running from row 0 to the last."""
    data = struct.pack("<i", regions)
    for r in range(regions):
        name = b"r%d" % r
        corners = b"".join(struct.pack("<ii", k, 0 if k % 2 == 0 else height - 1) for k in range(points))
        data += struct.pack("<i", len(name)) + name + b"\x02" + struct.pack("<i", points) + corners
    return data


# Files the saving project holds besides its pictures.
FILES = {"map images": {"map.dat": zigzag_regions(2, 3800, 480)}}


def tool(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace", timeout=120)
    if done.returncode != 0:
        print((done.stdout + done.stderr)[-2000:])
    return done.returncode == 0


def play(data, log, what, frames=FRAMES):
    """A bounded run of the player; the run, and what its log told of the scene's bounds."""
    ran = run_bounded([HEADLESS_RUN, "--frames", frames, "--log", log, data], SECONDS_ALLOWED)
    print((ran.stdout + ran.stderr)[-2000:])
    check(ran.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({ran.cost()})")
    check(ran.returncode == 0 and not ran.timed_out,
          f"{what}: the player plays on to its last frame (exit {ran.returncode})")
    check("message box:" not in ran.stderr, f"{what}: no box")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    return ran, [line for line in lines if "made empty" in line or "left " in line or "save.dat" in line]


def only(pattern, least):
    return lambda told: (len(told) == 1 and (match := pattern.fullmatch(told[0])) is not None
                         and int(match.group(1)) >= least)


def growth(what, count, run_at):
    grown = measure_growth(run_at, max(2, count // SMALL_SHARE), count)
    check(grown.linear(), f"{what}: the cost grows with the count ({grown.describe()})")


for what, made, count, line, room in SAVES:
    if len(sys.argv) > 4 and sys.argv[4] not in what:
        continue
    count = sized(count, SANITIZED)
    print(f"--- {count} {what} in a saved game")
    with tempfile.TemporaryDirectory() as work:
        saved = Path(work) / "saved"
        check(tool(HOSTILE_SAVE, "make", saved, made[0], 1, *made[1:]), "the saving project is written")
        for name, content in FILES.get(what, {}).items():
            (saved / name).write_bytes(content)
        check(tool(HEADLESS_RUN, "--frames", FRAMES, saved), "the saving run ends")
        check(tool(HOSTILE_SAVE, "reload", saved), "the reloading page is written")

        def load(size):
            data = Path(work) / f"data-{size}"
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(saved, data)
            check(tool(HOSTILE_SAVE, "repeat", data, "x0", size), f"the saved component is repeated {size} times")
            save = data / "save.dat"
            save.write_bytes(save_archive.write_members(save_archive.read_members(save.read_bytes()), packed=True))
            check(save.stat().st_size <= SAVE_BYTES_ALLOWED, f"save.dat is {save.stat().st_size} bytes")
            ran, told = play(data, Path(work) / f"player-{size}.log", f"{size} {what}")
            if size == count:
                expected = (lambda lines: lines == []) if line is None else only(line, count - room)
                check(expected(told), f"the load tells what it made empty in one line: {told[:4]}")
            return ran

        growth(what, count, load)

if len(sys.argv) <= 4 or sys.argv[4] == "a game page":
    count = sized(10000, SANITIZED)
    print(f"--- a game page whose loop makes {count} labels")
    with tempfile.TemporaryDirectory() as work:
        def loop(size):
            data = Path(work) / f"data-{size}"
            shutil.rmtree(data, ignore_errors=True)
            check(tool(HOSTILE_SAVE, "loop", data, "Caption", size, 'TEXT="a"'), "the game is written")
            page = data / "start.vsb"
            check(page.stat().st_size < 4096, f"its page is {page.stat().st_size} bytes")
            ran, told = play(data, Path(work) / f"player-{size}.log", f"a loop of {size} labels")
            check(told == [], f"nothing is made empty: {told[:4]}")
            return ran

        growth("a game page's labels", count, loop)

# Loops past the count a scene holds: (kind, count of the large run, the components the scene
# holds of it). The small run holds as many: the large one makes no more.
PAST_THE_COUNT = [("BoxNew", 480_000, 100_000), ("Cinema", 100_000, 12_500), ("MesNew", 100_000, 25_000)]
FULL = ("the scene holds as many components as it may (100000, a cinema counting as 8, a message window, fire, "
        "particle emitter, movie or preview menu as 4): the command makes no more (start.vsb line 3)")

if len(sys.argv) <= 4 or sys.argv[4] == "past the count":
    for kind, count, held in PAST_THE_COUNT:
        count = sized(count, SANITIZED)
        print(f"--- a game page whose loop makes {count} of {kind}")
        with tempfile.TemporaryDirectory() as work:
            def past(size):
                data = Path(work) / f"data-{size}"
                shutil.rmtree(data, ignore_errors=True)
                check(tool(HOSTILE_SAVE, "loop", data, kind, size), "the game is written")
                log = Path(work) / f"player-{size}.log"
                ran = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
                what = f"a loop of {size} of {kind}"
                check(ran.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({ran.cost()})")
                check(ran.returncode == 0, f"{what}: the player plays on to its last frame (exit {ran.returncode})")
                lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
                told = [line for line in lines if "counting" in line]
                expected = [FULL] if size > held else []
                check(told == expected, f"{what}: tells {expected}: {told[:3]}")
                return ran

            grown = measure_growth(past, max(2, count // SMALL_SHARE), count)
            check(grown.linear(), f"{kind} past the count: the cost grows with the count ({grown.describe()})")
            small, large = grown.runs[1], grown.runs[2]
            if not SANITIZED:
                beyond = (large.peak_resident_bytes - small.peak_resident_bytes) / (count - count // SMALL_SHARE)
                check(beyond < 256, f"{kind}: one past the count costs {beyond:.0f} bytes of peak resident size "
                                    f"({small.peak_resident_bytes >> 20} MiB with {count // SMALL_SHARE}, "
                                    f"{large.peak_resident_bytes >> 20} MiB with {count})")

if len(sys.argv) <= 4 or sys.argv[4] == "cinemas of fires":
    print("--- a film of four fires of 512 x 512 cells in eight cinemas")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        check(tool(HOSTILE_SAVE, "cinema-fires", data, 8, 4, 512), "the game is written")
        _, told = play(data, Path(work) / "player.log", "fires in cinemas", frames=3)
        fires = [entry for entry in told if re.fullmatch(r"fire .*: 512 x 512 pixels is more than the scene works "
                                                         r"through in a frame: made empty \(film fires\.vmn, started at "
                                                         r"start\.vsb line \d\)", entry)]
        # The scene holding the cinemas works through 16 of the 32 fires: the four fires of each of the
        # last four films are refused alike, told once for the command that started the film.
        places = sorted(re.search(r"line (\d)\)$", entry).group(1) for entry in fires)
        check(places == ["5", "6", "7", "8"] and len(fires) == len(told),
              f"the fires beyond the scene's work are made empty, once per command: {len(fires)} of {told[:3]}")

finish()
