#!/usr/bin/env python3
"""The allocation drill through the whole player. A page shows a picture in an image, saves the game
in slot 1 and idles; a second page loads that slot. Every allocation the page's commands make inside
their memory scope fails in turn, one run each: each run plays on to its last frame with no box,
and the failure is told in one line at the most (a picture that cannot be held is the picture's
damage, a command that cannot be carried out is passed over). Then a spread of the allocations
save.dat's reading makes at the start and in the load fails in turn: a status entry that cannot be
held is damage (its box, a copy kept, the status starts afresh), a saved game that cannot be loaded
is refused with its box and the player ends in order; either way the saved game stays in save.dat
byte for byte and the failure is told in one line."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
# Under the sanitizers a run costs ten times as much: the commands' allocations are drilled at a
# spread there too (the drill targets fail every one of each reader's, in-process).
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
FRAMES = "6"
# Lines a failed allocation leaves: the command's, the picture's, the saved game's.
MEMORY_LINES = ("more memory than the player gives one", "asks for more memory")
# Runs drilled at most where not every allocation is (spread evenly over what the scope makes).
MOST_LOADS = 40
MOST_COMMANDS = 40 if SANITIZED else None
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(*arguments):
    return subprocess.run([str(a) for a in arguments], capture_output=True, text=True, timeout=120)


def drilled(data, log, kind, n, answers=()):
    answered = [a for answer in answers for a in ("--answer", answer)]
    done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, "--allocation-drill", f"{kind}:{n}", *answered, data)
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
    return {name: data for name, data in read_members(save_file.read_bytes()) if not name.upper().startswith("STATUS")}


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
    command_step = max(1, commands_made // MOST_COMMANDS) if MOST_COMMANDS else 1
    for n in sorted(set(range(1, commands_made + 1, command_step)) | {commands_made}):
        shutil.rmtree(data)
        shutil.copytree(fresh, data)
        done, counted = drilled(data, log, "command", n)
        lines = memory_lines(log)
        told_once += len(lines) == 1
        if done.returncode != 0 or counted is None or not counted[1] or len(lines) > 1 or "message box:" in done.stderr:
            wrong.append((n, done.returncode, counted, lines[:3], done.stderr[-300:]))
    check(not wrong, f"each failed allocation (every {command_step}th of {commands_made}) leaves the player playing on, "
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
    outcomes = set()
    for n in sorted(set(range(1, load_made + 1, step)) | {load_made}):
        for left in data.glob("save.dat.damaged*"):
            left.unlink()
        save_file.write_bytes(saved)
        done, counted = drilled(data, log, "saved-game", n, answers=("ok", "ok"))
        lines = memory_lines(log)
        kept = game_entries(save_file) == entries
        status_damaged = "a copy of save.dat is kept" in "".join(lines)
        refused = "message box: このセーブデータは使用できません" in done.stderr
        outcomes.add("status" if status_damaged else "refused" if refused else "other")
        # A refused load ends the player in order before its last frame (exit 1); nothing else may.
        ended_well = done.returncode == 0 or (refused and done.returncode == 1)
        if not ended_well or counted is None or not counted[1] or len(lines) != 1 or not kept or \
                (status_damaged and not (data / "save.dat.damaged").exists()):
            wrong.append((n, done.returncode, counted, lines[:3], kept, done.stderr[-300:]))
    check(not wrong, f"each drilled read of save.dat (every {step}th of {load_made}) fails in one line, "
                     f"ends in order and keeps the saved game: {wrong[:4]}")
    check({"status", "refused"} <= outcomes, f"both the status and the saved game were drilled: {sorted(outcomes)}")

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
