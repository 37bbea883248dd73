#!/usr/bin/env python3
"""The allocation drill through the whole player. A page shows a picture in an image, saves the game
in slot 1 and idles; a second page loads that slot. Every allocation the page's commands make inside
their memory scope fails in turn, one run each, and so does a spread of those the saved game's load
makes: each run plays on to its last frame, the saved game stays in save.dat byte for byte, and a
failure is told in one line at the most (a picture that cannot be held is the picture's damage, a
command that cannot be carried out is passed over, a saved game that cannot be loaded is refused)."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
FRAMES = "6"
# Lines a failed allocation leaves: the command's, the picture's, the saved game's.
MEMORY_LINES = ("more memory than the player gives one", "asks for more memory")
# Loads drilled at most (spread evenly over what one load makes): a load makes thousands.
MOST_LOADS = 40
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(*arguments):
    return subprocess.run([str(a) for a in arguments], capture_output=True, text=True, timeout=120)


def drilled(data, log, kind, n):
    done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, "--allocation-drill", f"{kind}:{n}", data)
    counted = None
    for line in done.stdout.splitlines():
        if line.startswith("allocation drill: "):
            counted = (int(line.split()[2]), "one failed" in line)
    if counted is None:
        print(done.stdout[-1500:], done.stderr[-1500:], sep="")
    return done, counted


def memory_lines(log):
    return [line for line in log.read_text(errors="replace").splitlines() if any(m in line for m in MEMORY_LINES)]


def game_entries(save_file):
    return {name: data for name, data in read_members(save_file.read_bytes()) if name.lower() != "status"}


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    fresh = work / "fresh"
    check(run(HOSTILE_SAVE, "make", fresh, "ImgNew", "1", 'SOURCE="pic.pel"').returncode == 0, "the project is written")
    data = work / "data"
    log = work / "player.log"

    print("--- the page's commands")
    shutil.copytree(fresh, data)
    done, counted = drilled(data, log, "command", 0)
    check(done.returncode == 0 and counted is not None and counted[0] > 0,
          f"an undrilled run counts the commands' allocations ({counted})")
    commands_made = counted[0] if counted else 0
    wrong = []
    told_once = 0
    for n in range(1, commands_made + 1):
        shutil.rmtree(data)
        shutil.copytree(fresh, data)
        done, counted = drilled(data, log, "command", n)
        lines = memory_lines(log)
        told_once += len(lines) == 1
        if done.returncode != 0 or counted is None or not counted[1] or len(lines) > 1 or "message box:" in done.stderr:
            wrong.append((n, done.returncode, counted, lines[:3], done.stderr[-300:]))
    check(not wrong, f"each of the {commands_made} failed allocations leaves the player playing on, "
                     f"told in one line at the most: {wrong[:4]}")
    check(told_once > 0, f"a failure is told ({told_once} of {commands_made} runs told one line)")

    print("--- the saved game's load")
    shutil.rmtree(data)
    shutil.copytree(fresh, data)
    check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, "the saving run ends")
    check(run(HOSTILE_SAVE, "reload", data).returncode == 0, "the reloading page is written")
    save_file = data / "save.dat"
    saved = save_file.read_bytes()
    entries = game_entries(save_file)
    check(len(entries) == 1, f"save.dat holds the saved game: {sorted(entries)}")
    done, counted = drilled(data, log, "saved-game", 0)
    check(done.returncode == 0 and counted is not None and counted[0] > 0,
          f"an undrilled load counts its allocations ({counted})")
    load_made = counted[0] if counted else 0
    step = max(1, load_made // MOST_LOADS)
    wrong = []
    for n in list(range(1, load_made + 1, step)) + [load_made]:
        save_file.write_bytes(saved)
        done, counted = drilled(data, log, "saved-game", n)
        lines = memory_lines(log)
        kept = game_entries(save_file) == entries
        if done.returncode != 0 or counted is None or not counted[1] or len(lines) != 1 or not kept:
            wrong.append((n, done.returncode, counted, lines[:3], kept, done.stderr[-300:]))
    check(not wrong, f"each drilled load (every {step}th of {load_made}) is refused in one line, the player "
                     f"plays on and the saved game stays: {wrong[:4]}")

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
