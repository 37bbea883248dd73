#!/usr/bin/env python3
"""Real saved games made hostile: a first run saves slot 1, a size in save.dat is then changed, and a
second run loads that slot. Whatever the sizes, the load must end fast and without the memory: a
component beyond the bound of one is made empty, and so is one beyond what the scene's components
may hold together, each with one log line naming it and the saved game; the game goes on, with no
box. Outside the sanitizer builds the loading run has an address-space limit that the rows,
surfaces and pages the sizes ask for would pass by far, so that a load that made them would be
refused an allocation instead.
- a wave of 100 x 4321 pixels whose height becomes 1432964199 (one offset per row: 5.6 GB);
- a message window of 437 x 313 pixels that becomes 23000 x 23000 (its page: 2.6 GB);
- six cinemas of 437 x 313 .. 442 x 318 pixels that each become 8191 x 8191, just within the bound
  of one component (each one's own scene: 805 MB)."""
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
# 0 in the sanitizer builds, whose shadow memory alone is beyond any such limit.
ADDRESS_SPACE_LIMIT = int(sys.argv[3])
FRAMES = 8
TOO_LARGE = "is too large: made empty (loading saved game 1)"
NO_ROOM = "is more than the scene has room for: made empty (loading saved game 1)"
CINEMAS = 6
# (what, project, [(value, new value, occurrences in the game entry)], the log lines of the load)
CASES = [
    ("a wave of a hostile height", ["wave"], [(4321, 1432964199, 1)],
     [f"wave pond: 100 x 1432964199 pixels {TOO_LARGE}"]),
    ("a message window of 23000 x 23000 pixels", ["mes", "1"], [(437, 23000, 2), (313, 23000, 2)],
     [f"message window m0: 23000 x 23000 pixels {TOO_LARGE}"]),
    ("cinemas each just within the bound of one", ["cinema", str(CINEMAS)],
     [(first + i, 8191, 1) for i in range(CINEMAS) for first in (437, 313)],
     [f"cinema c{i}: 8191 x 8191 pixels {NO_ROOM}" for i in range(CINEMAS)]),
]
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(*arguments, limit=0):
    def limited():
        if limit > 0:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace",
                          timeout=60, preexec_fn=limited)
    print(done.stdout + done.stderr)
    return done


for what, project, changes, expected in CASES:
    print(f"--- {what}")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "player.log"
        check(run(HOSTILE_SAVE, project[0], data, *project[1:]).returncode == 0, "the saving project is written")
        check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, "the saving run ends")
        check(run(HOSTILE_SAVE, "reload", data).returncode == 0, "the reloading page is written")
        for value, new_value, count in changes:
            check(run(HOSTILE_SAVE, "set-int", data, value, new_value, count).returncode == 0,
                  f"{value} becomes {new_value} in the saved game")

        started = time.monotonic()
        loaded = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, data, limit=ADDRESS_SPACE_LIMIT)
        seconds = time.monotonic() - started
        check(seconds < 10, f"the saved game is loaded quickly ({seconds:.1f} s)")
        check(loaded.returncode == 0, f"the player plays on to its last frame (exit {loaded.returncode})")
        check("message box:" not in loaded.stderr, "no box")
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        told = [line for line in lines if "made empty" in line or "save.dat" in line]
        check(told == expected, f"the load tells each component made empty once: {told}")

if failures:
    sys.exit(1)
