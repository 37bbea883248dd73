#!/usr/bin/env python3
"""Scenes of many components, each within 10 s and 1 GiB peak resident size, the story going on.
What the components of a scene hold together (surfaces, text, drawing) is bounded; a component
asking for its part must not cost a walk over all the others, nor a refused one a line of its own.
- saved games of one real record repeated tens of thousands of times (save.dat deflated to at most
  64 KB): message windows of 400 x 300 pixels (the scene has room for some 900 of them), labels of
  "a" (all of them fit), and waves, fires, cinemas and menus beyond what the scene holds: each
  loads with one line for all the components of a kind it made empty;
- a game page whose While loop makes 45000 labels of one character;
- a film of four fires of 8192 x 8192 cells played in eight cinemas at once: the films in the
  cinemas' own scenes draw from the budgets of the scene holding the cinemas, so eight cost no
  more than one scene."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish
import save_archive

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
LOADING = "(loading saved game 1)"
SAVE_BYTES_ALLOWED = 64 * 1024


def made_empty(kind, size):
    """One line for all the components of the kind the load made empty, the first named x0."""
    return re.compile(rf"(\d+) {kind}s \(the first x0: {re.escape(size)}\) are more than the scene has room for: "
                      rf"made empty {re.escape(LOADING)}")


# (what, `hostile-save make` arguments of the one component, how many of it the save holds, the
# line its load must tell (None: none), the least number of components that line counts)
SAVES = [
    ("message windows", ["MesNew", "WIDTH=400", "HEIGHT=300", 'TEXT="a"'], 37000,
     made_empty("message window", "400 x 300 pixels"), 30000),
    ("labels", ["Caption", 'TEXT="a"'], 45000, None, 0),
    ("waves", ["WaveNew", "WIDTH=10", "HEIGHT=100000"], 45000, made_empty("wave", "10 x 100000 pixels"), 40000),
    ("fires", ["FireNew", "ORIGWIDTH=400", "ORIGHEIGHT=300"], 20000, made_empty("fire", "400 x 300 pixels"), 10000),
    ("cinemas", ["Cinema", "WIDTH=400", "HEIGHT=300"], 40000, made_empty("cinema", "400 x 300 pixels"), 35000),
    ("menus", ["Menu", "FONTHEIGHT=400", 'TEXT="WWWW"'], 12000,
     re.compile(r"(\d+) menus \(the first x0: \d+ pixels of items\) are more than the scene has room for: made "
                rf"empty {re.escape(LOADING)}"), 10000),
]


def tool(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace", timeout=120)
    if done.returncode != 0:
        print((done.stdout + done.stderr)[-2000:])
    return done.returncode == 0


def play(data, log, frames=FRAMES):
    """A bounded run of the player; what its log told of the scene's bounds."""
    ran = run_bounded([HEADLESS_RUN, "--frames", frames, "--log", log, data], SECONDS_ALLOWED)
    print((ran.stdout + ran.stderr)[-2000:])
    check(ran.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"within the bounds ({ran.cost()})")
    check(ran.returncode == 0 and not ran.timed_out, f"the player plays on to its last frame (exit {ran.returncode})")
    check("message box:" not in ran.stderr, "no box")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    return [line for line in lines if "made empty" in line or "left " in line or "save.dat" in line]


def only(pattern, least):
    return lambda told: (len(told) == 1 and (match := pattern.fullmatch(told[0])) is not None
                         and int(match.group(1)) >= least)


for what, made, count, line, least in SAVES:
    if len(sys.argv) > 4 and sys.argv[4] not in what:
        continue
    print(f"--- {count} {what} in a saved game")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        check(tool(HOSTILE_SAVE, "make", data, made[0], 1, *made[1:]), "the saving project is written")
        check(tool(HEADLESS_RUN, "--frames", FRAMES, data), "the saving run ends")
        check(tool(HOSTILE_SAVE, "reload", data), "the reloading page is written")
        check(tool(HOSTILE_SAVE, "repeat", data, "x0", count), f"the saved component is repeated {count} times")
        save = data / "save.dat"
        save.write_bytes(save_archive.write_members(save_archive.read_members(save.read_bytes()), packed=True))
        check(save.stat().st_size <= SAVE_BYTES_ALLOWED, f"save.dat is {save.stat().st_size} bytes")
        told = play(data, Path(work) / "player.log")
        expected = (lambda lines: lines == []) if line is None else only(line, least)
        check(expected(told), f"the load tells what it made empty in one line: {told[:4]}")

if len(sys.argv) <= 4 or sys.argv[4] == "a game page":
    print("--- a game page whose loop makes 45000 labels")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        check(tool(HOSTILE_SAVE, "loop", data, "Caption", 45000, 'TEXT="a"'), "the game is written")
        page = data / "start.vsb"
        check(page.stat().st_size < 4096, f"its page is {page.stat().st_size} bytes")
        check(play(data, Path(work) / "player.log") == [], "nothing is made empty")

if len(sys.argv) <= 4 or sys.argv[4] == "cinemas of fires":
    print("--- a film of four fires of 8192 x 8192 cells in eight cinemas")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        check(tool(HOSTILE_SAVE, "cinema-fires", data, 8, 4, 8192), "the game is written")
        told = play(data, Path(work) / "player.log", frames=10)
        fires = [entry for entry in told if re.fullmatch(r"fire .*: 8192 x 8192 pixels is more than the scene has room "
                                                         r"for: made empty \(film fires\.vmn, started at start\.vsb "
                                                         r"line \d\)", entry)]
        # The scene holding the cinemas has room for three of the 32 fires.
        check(len(fires) >= 28 and len(fires) == len(told), f"the fires beyond the scene's room are made empty: "
                                                            f"{len(fires)} of {told[:3]}")

finish()
