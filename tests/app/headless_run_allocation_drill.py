#!/usr/bin/env python3
"""The allocation drill through the whole player. A page shows a picture in an image, saves the game
in slot 1 and idles. Every allocation the page's commands make inside their memory scope fails in
turn, one run each: each run plays on to its last frame with no box, and the failure is told in
exactly one line (a picture that cannot be held is the picture's damage, a command or an expression
that cannot be carried out is passed over). A second page makes six images, doubles a string,
saves the game and resets the scene: a spread of its allocations fails, and every one of the
Reset's (the scene taken apart) and of the idle loop after it. Then a page that makes the six
images again loads the game over them: a spread of the allocations save.dat's reading makes at the
start and in the load fails in turn, and every one of the status's writing at the end. A status
entry that cannot be held is damage (its box, a copy kept, the status starts afresh), a saved game
that cannot be loaded is refused with its box and the player ends in order, a status that cannot
be written at the end inside its scope is written outside it; whatever fails, the saved game stays
in save.dat byte for byte, the player never ends without writing its status, and the failure is
told in one line."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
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
MOST_LOADS = 24 if SANITIZED else 40
MOST_COMMANDS = 30 if SANITIZED else None
# The second page's commands from the string's doubling on (line 7): the save, the Reset (the six
# images taken apart) and the idle loop after it, every allocation drilled (every eighth under the
# sanitizers); the images before them at a spread.
DOUBLING_LINE = 7
IMAGES_SPREAD = 5 if SANITIZED else 20
DOUBLING_STEP = 8 if SANITIZED else 1
# The status written at the end makes the last allocations of the saved-game scopes: every one
# drilled (every eighth under the sanitizers).
STATUS_STEP = 8 if SANITIZED else 1
# Drilled runs at once: each has a folder of its own, and none depends on another.
WORKERS = max(1, min(4, len(os.sched_getaffinity(0))))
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
            # "none failed" holds "one failed": the words after the comma decide.
            counted = (int(line.split()[2]), line.split(", ")[-1] == "one failed")
    if counted is None:
        print(done.stdout[-1500:], done.stderr[-1500:], sep="")
    return done, counted


def memory_lines(log):
    text = log.read_text(errors="replace") if log.exists() else ""
    return [line for line in text.splitlines() if any(m in line for m in MEMORY_LINES)]


def spread(made, most):
    step = max(1, made // most) if most else 1
    return set(range(1, made + 1, step)) | {made}


def told_line(lines):
    """The page line the one memory line names, or 0."""
    found = re.search(r"start\.vsb line (\d+)", lines[0]) if len(lines) == 1 else None
    return int(found.group(1)) if found else 0


def first_told(fresh_copy, data, log, kind, made, told):
    """The first of `made` allocations whose failure is told as `told` finds in the memory lines,
    found by halving: the scopes of a kind allocate in the order of the run."""
    low, high = 1, made
    while low < high:
        middle = (low + high) // 2
        fresh_copy()
        drilled(data, log, kind, middle, answers=("ok", "ok"))
        if told(memory_lines(log)):
            high = middle
        else:
            low = middle + 1
    return low


def told_once(n, folder, log, before, done, counted):
    """(what was wrong with the run, or None; its memory lines): a drilled command's run plays on to
    its last frame with no box, its failure told in exactly one line naming the page and line."""
    lines = memory_lines(log)
    if done.returncode != 0 or counted is None or not counted[1] or len(lines) != 1 or \
            "start.vsb line" not in lines[0] or "message box:" in done.stderr:
        return (n, done.returncode, counted, lines[:3], done.stderr[-300:]), lines
    return None, lines


def status_written(save_file, before):
    """Whether the run wrote save.dat anew (the end's status) and it holds a status entry."""
    if not save_file.exists() or save_file.stat().st_mtime_ns == before:
        return False
    return any(name.upper().startswith("STATUS") for name, _ in read_members(save_file.read_bytes()))


def game_entries(save_file):
    return {name: data for name, data in read_members(save_file.read_bytes()) if not name.upper().startswith("STATUS")}


def each_drilled(fresh, kind, runs, judge, answers=()):
    """judge(n, folder, log, before, done, counted) for each allocation n of `runs` failed in a copy
    of `fresh` of its own (before: its save.dat's time before the run), WORKERS runs at once; the
    judgements in the order of `runs`."""
    def one(n):
        folder = fresh.parent / f"{fresh.name}-{kind}-{n}"
        log = folder.with_suffix(".log")
        shutil.copytree(fresh, folder)
        try:
            before = (folder / "save.dat").stat().st_mtime_ns if (folder / "save.dat").exists() else None
            done, counted = drilled(folder, log, kind, n, answers)
            return judge(n, folder, log, before, done, counted)
        finally:
            shutil.rmtree(folder)
            log.unlink(missing_ok=True)

    with ThreadPoolExecutor(WORKERS) as pool:
        return list(pool.map(one, runs))


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    data = work / "data"
    log = work / "player.log"

    def fresh_copy(fresh):
        if data.exists():
            shutil.rmtree(data)
        shutil.copytree(fresh, data)

    print("--- the page's commands")
    fresh = work / "fresh"
    check(run(HOSTILE_SAVE, "make", fresh, "ImgNew", "1", 'SOURCE="pic.pel"').returncode == 0, "the project is written")
    fresh_copy(fresh)
    done, counted = drilled(data, log, "command", 0)
    check(done.returncode == 0 and counted is not None and counted[0] > 0 and not counted[1],
          f"an undrilled run counts the commands' allocations ({counted})")
    commands_made = counted[0] if counted else 0
    drilled_runs = sorted(spread(commands_made, MOST_COMMANDS))
    wrong = [w for w, _ in each_drilled(fresh, "command", drilled_runs, told_once) if w]
    check(not wrong, f"each failed allocation ({len(drilled_runs)} of {commands_made}) leaves the player playing on, "
                     f"told in exactly one line naming the page and line: {wrong[:4]}")

    print("--- a page that resets the scene")
    drill = work / "drill"
    check(run(HOSTILE_SAVE, "drill", drill).returncode == 0, "the resetting project is written")
    fresh_copy(drill)
    done, counted = drilled(data, log, "command", 0)
    check(done.returncode == 0 and counted is not None and counted[0] > 0 and not counted[1],
          f"an undrilled run counts the commands' allocations ({counted})")
    reset_made = counted[0] if counted else 0
    doubling = first_told(lambda: fresh_copy(drill), data, log, "command", reset_made,
                          lambda lines: told_line(lines) >= DOUBLING_LINE)
    runs = sorted(spread(doubling, IMAGES_SPREAD) | set(range(doubling, reset_made + 1, DOUBLING_STEP)))
    judged = each_drilled(drill, "command", runs, told_once)
    wrong = [w for w, _ in judged if w]
    told_lines = {line.split(":")[0] for _, lines in judged for line in lines}
    check(not wrong, f"each failed allocation ({len(runs)} of {reset_made}) leaves the player playing on, "
                     f"told in exactly one line naming the page and line: {wrong[:4]}")
    # The page's lines: 1-6 the images, 7 and 8 the string, 12 the Reset.
    check({"start.vsb line 7", "start.vsb line 12"} <= told_lines,
          f"the drill reached the doubled string and the Reset: {sorted(told_lines)}")

    print("--- the saved game's load over six images")
    fresh_copy(drill)
    check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, "the saving run ends")
    check(run(HOSTILE_SAVE, "drill-reload", data).returncode == 0, "the reloading page is written")
    loading = work / "loading"
    shutil.copytree(data, loading)
    save_file = data / "save.dat"
    entries = game_entries(save_file)
    check(len(entries) == 1, f"save.dat holds the saved game: {sorted(entries)}")
    done, counted = drilled(data, log, "saved-game", 0)
    check(done.returncode == 0 and counted is not None and counted[0] > 0 and not counted[1],
          f"an undrilled load counts its allocations ({counted})")
    load_made = counted[0] if counted else 0
    end_save = first_told(lambda: fresh_copy(loading), data, log, "saved-game", load_made,
                          lambda lines: any("the status at the end" in line for line in lines))
    runs = sorted(spread(load_made, MOST_LOADS) | set(range(end_save, load_made + 1, STATUS_STEP)))

    def load_judged(n, folder, log, before, done, counted):
        save_file = folder / "save.dat"
        lines = memory_lines(log)
        kept = game_entries(save_file) == entries
        status_damaged = "a copy of save.dat is kept" in "".join(lines)
        refused = "message box: このセーブデータは使用できません" in done.stderr
        written_again = "it is written again outside every request" in "".join(lines)
        outcome = "status" if status_damaged else "refused" if refused else "end" if written_again else "other"
        # A refused load ends the player in order before its last frame (exit 1); nothing else may.
        ended_well = done.returncode == 0 or (refused and done.returncode == 1)
        # A failure the player gets round without losing anything (a copy settling for a smaller
        # buffer) needs no line; every other one is told once.
        recovered = not lines and done.returncode == 0 and not refused and not status_damaged
        if not ended_well or counted is None or not counted[1] or (len(lines) != 1 and not recovered) or not kept or \
                not status_written(save_file, before) or \
                (status_damaged and not (folder / "save.dat.damaged").exists()):
            return (n, done.returncode, counted, lines[:3], kept, done.stderr[-300:]), outcome
        return None, outcome

    judged = each_drilled(loading, "saved-game", runs, load_judged, answers=("ok", "ok"))
    wrong = [w for w, _ in judged if w]
    outcomes = {outcome for _, outcome in judged}
    check(not wrong, f"each drilled read and write of save.dat ({len(runs)} of {load_made}) fails in one line, "
                     f"ends in order with the status written and keeps the saved game: {wrong[:4]}")
    check({"status", "refused", "end"} <= outcomes,
          f"the status, the saved game and the end's status were drilled: {sorted(outcomes)}")

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
