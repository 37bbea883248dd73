#!/usr/bin/env python3
"""Real saved games made hostile: a first run saves slot 1, a size in save.dat is then changed, and a
second run loads that slot. Whatever the sizes, the load must end fast and without the memory: a
component beyond the bound of one is made empty, and so is one beyond what the scene's components
may hold together, with one log line naming it and the saved game (one line with their number for
the components of one kind); the game goes on, with no box. Each load is held to the peak resident size a save.dat may cost
and to a processor time (bounded_run) far below what the rows, surfaces and pages the sizes ask
for would take; a case of a count the player reads in full (windows, characters) is run at a
quarter of its count too, and its cost grows in proportion (bounded_run.measure_growth).
- a wave of 100 x 4321 pixels whose height becomes 1432964199 (one offset per row: 5.6 GB);
- a message window of 437 x 313 pixels that becomes 23000 x 23000 (its page: 2.6 GB);
- six cinemas of 437 x 313 .. 442 x 318 pixels that each become 8191 x 8191, just within the bound
  of one component (each one's own scene: 805 MB).
What a scene's text costs, from windows, labels and lists of a project made by `hostile-save make`:
- 160 message windows of 437 x 313 pixels whose paging is turned off, each page of 300 rows 3600
  pixels tall: the windows the scene has no room for are made empty;
- a message window of 3 million characters (12 million: about 2 GB of glyphs) keeps the first
  1048576;
- six windows of 田 at 1024 pixels with a border of 8, piled and paging off (3 s each), and one
  window of 4096 x 4096 pixels of them (25 s): what the scene may draw is drawn, the rest left
  blank;
- a label of 20000 lines of 田 at 1024 piled by a line space of -1023 (17 s): drawn four times
  its area deep;
- 100000 pictures piled in a window at half opacity (each laid out loads its frames, and each
  frame lays each on the screen): the scene holds 1024 of them, and four times the window's area
  of those is drawn."""
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded, sized
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
# 1 in the sanitizer builds.
SANITIZED = sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
# The small run of a growth holds this share of the large one's count.
SMALL_SHARE = 4
FRAMES = 8
# The saving run plays on well past its save, as long as a page that came round to its creating
# commands again would take to save a second time: what slot 1 holds must be the page's one pass.
SAVING_FRAMES = 24
TOO_LARGE = "is too large: made empty (loading saved game 1)"
# The refusals of one kind a load makes are told in one line with their number.
NO_ROOM_MANY = "more than the scene has room for: made empty (loading saved game 1)"
CINEMAS = 6
LOADING = "(loading saved game 1)"
DEN = "%93%63"  # 田 in CP932
PILED = f'"<FONT SIZE=1024 BORDER=8 SHADOW=2>{DEN * 200}</FONT>"'
# The line space -1000 before the paging flag 1 and the link colour: the flag becomes 0.
PAGING_OFF = ["set-bytes", "18fcffff010000FF00", "18fcffff000000FF00"]
PAGE_ROWS = '"' + "a<BR>" * 300 + '"'
PICTURES = '"' + "<IMG SRC=blink.pel>" * 2 + '"'


def told_exactly(expected):
    return lambda told: told == expected


def told_only(line, at_least):
    """At least `at_least` lines, each matching the pattern."""
    return lambda told: len(told) >= at_least and all(re.fullmatch(line, entry) for entry in told)


def told_counted(line, at_least):
    """One line matching the pattern, whose first group counts at least `at_least`."""
    return lambda told: (len(told) == 1 and (match := re.fullmatch(line, told[0])) is not None
                         and int(match.group(1)) >= at_least)


def set_int(value, new_value, count):
    return ["set-int", value, new_value, count]


# The scene has room for fewer than half of them, whatever the build.
WINDOWS = 160
CHARACTERS = sized(3_000_000, SANITIZED)

# (what, project, [hostile-save commands changing the saved game], what the load's lines must be,
# None or the count whose growth is measured: then project and commands are functions of a count)
CASES = [
    ("a wave of a hostile height", ["wave"], [set_int(4321, 1432964199, 1)],
     told_exactly([f"wave pond: 100 x 1432964199 pixels {TOO_LARGE}"]), None),
    ("a message window of 23000 x 23000 pixels", ["mes", "1"], [set_int(437, 23000, 2), set_int(313, 23000, 2)],
     told_exactly([f"message window m0: 23000 x 23000 pixels {TOO_LARGE}"]), None),
    ("cinemas each just within the bound of one", ["cinema", str(CINEMAS)],
     [set_int(first + i, 8191, 1) for i in range(CINEMAS) for first in (437, 313)],
     told_exactly([f"{CINEMAS} cinemas (the first c0: 8191 x 8191 pixels) are {NO_ROOM_MANY}"]), None),
    (f"{WINDOWS} windows whose pages reach below them",
     lambda n: ["make", "MesNew", str(n), "WIDTH=437", "HEIGHT=313", "LINESPACE=0", "TEXTDELAY=0", f"TEXT={PAGE_ROWS}"],
     lambda n: [["set-bytes", "00000000010000FF00", "00000000000000FF00", str(n)]],
     told_counted(r"(\d+) message windows \(the first x\d+: 437 x \d+ pixels\) are " + re.escape(NO_ROOM_MANY),
                  WINDOWS // 2), WINDOWS),
    (f"a window of {CHARACTERS} characters", lambda n: ["make", "MesNew", "1", "TEXT=\"abc\""],
     lambda n: [["set-str", "abc", DEN, str(n)]],
     told_exactly(["message text beyond what the scene may hold: the characters after the first 1048576 left "
                   f"out {LOADING}"]), CHARACTERS),
    ("six windows of piled bordered text", ["make", "MesNew", "6", "WIDTH=437", "HEIGHT=313", "LINESPACE=-1000",
                                             f"TEXT={PILED}"],
     [PAGING_OFF + ["6"]],
     told_only(r"(text page of 437 x 9400 pixels drawn down to 4798|message text beyond what the scene may draw: the "
               rf"characters after the first \d+ left blank) {re.escape(LOADING)}", 2), None),
    ("a window of 4096 x 4096 pixels of piled bordered text",
     ["make", "MesNew", "1", "WIDTH=437", "HEIGHT=313", "LINESPACE=-1000", f"TEXT={PILED}"],
     [set_int(437, 4096, 2), set_int(313, 4096, 2)],
     told_only(r"message text beyond what the scene may draw: the characters after the first \d+ left blank "
               + re.escape(LOADING), 1), None),
    ("a label of 20000 piled lines", ["make", "Caption", "1", "FONTHEIGHT=24", "LINESPACE=0", "TEXT=\"abc\""],
     [["set-bytes", "180000000000000000ff000000", "0004000001fcffff00ff000000"],
      ["set-str", "abc", DEN + "%0D%0A", "20000"]],
     told_only(r"label text piled up on its surface: the characters after the first \d+ left blank "
               + re.escape(LOADING), 1), None),
    ("100000 pictures piled at half opacity",
     ["make", "MesNew", "1", "WIDTH=640", "HEIGHT=480", "LINESPACE=-480", "TEXTDELAY=0", "ALPHA=128",
      f"TEXT={PICTURES}"],
     [["set-str", PICTURES[1:-1], "<IMG SRC=blink.pel>", "100000"]],
     told_exactly([f"message text beyond what the scene may hold: the characters after the first 1024 left out {LOADING}",
                   f"message text piled up on its surface: the characters after the first 4 left blank {LOADING}"]),
     None),
]


def run(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace",
                          timeout=120)
    print((done.stdout + done.stderr)[-2000:])
    return done


def load(work, what, project, changes, expected, name="data"):
    """Makes the project and saves (or copies the one saved before for the same project), changes
    the saved game and loads it: the loading run."""
    data = Path(work) / name
    log = Path(work) / f"{name}.log"
    shutil.rmtree(data, ignore_errors=True)
    saved = Path(work) / ("saved-" + "-".join(project).replace("/", "_").replace('"', "")[:100])
    if not saved.exists():
        check(run(HOSTILE_SAVE, project[0], saved, *project[1:]).returncode == 0, "the saving project is written")
        check(run(HEADLESS_RUN, "--frames", SAVING_FRAMES, saved).returncode == 0, "the saving run ends")
        check(run(HOSTILE_SAVE, "reload", saved).returncode == 0, "the reloading page is written")
    shutil.copytree(saved, data)
    for change in changes:
        check(run(HOSTILE_SAVE, change[0], data, *change[1:]).returncode == 0,
              f"the saved game is changed: {' '.join(str(a) for a in change)[:80]}")

    loaded = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    print((loaded.stdout + loaded.stderr)[-2000:])
    check(loaded.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED),
          f"{what}: the saved game loads within {SECONDS_ALLOWED} s of processor time and "
          f"{RESIDENT_BYTES_ALLOWED >> 20} MiB peak resident ({loaded.cost()})")
    check(loaded.returncode == 0, f"the player plays on to its last frame (exit {loaded.returncode})")
    check("message box:" not in loaded.stderr, "no box")
    if expected is not None:
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        told = [line for line in lines if "made empty" in line or "save.dat" in line or "left " in line or
                "drawn down" in line]
        check(expected(told), f"the load tells what it bounded, once each: {told[:6]}")
    return loaded


for what, project, changes, expected, count in CASES:
    if len(sys.argv) > 4 and sys.argv[4] not in what:
        continue
    print(f"--- {what}")
    with tempfile.TemporaryDirectory() as work:
        if count is None:
            load(work, what, project, changes, expected)
            continue
        grown = measure_growth(lambda n: load(work, f"{what} ({n})", project(n), changes(n),
                                              expected if n == count else None, f"data-{n}"),
                               count // SMALL_SHARE, count)
        check(grown.linear(), f"{what}: the cost grows with the count ({grown.describe()})")

finish()
