#!/usr/bin/env python3
"""Controls nested deeper than the player allows (64 levels), through the whole player; each run
held to 1 GiB of peak resident size and a generous processor time, and the story goes on: the loaded game plays its
frames, saves again in slot 2 and the player exits.
- A page that makes 70 boxes n0, n1, ..., each inside the one before: n64 would stand at level 65,
  so it goes onto the layer instead, told in one line with the page and line of its command; the
  game saves, and the load of that save tells nothing.
- A save.dat of a few kilobytes whose box n0 holds a chain of 40000 boxes (20000 in the sanitizer
  builds), each the only child of the one before: those beyond level 64 join the deepest box
  allowed, told in one line with their count and the saved game; the load's cost grows in
  proportion to the chain's length (bounded_run.measure_growth, against a chain of a quarter)."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded, sized
from checklist import check, finish
from save_archive import read_members, write_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FRAMES = 10
CHAIN = sized(40000, SANITIZED)
# The small run of the growth holds this share of the chain.
SMALL_SHARE = 4
SAVE_BYTES_ALLOWED = 64 * 1024


def tool(*arguments):
    done = subprocess.run([HOSTILE_SAVE, *[str(a) for a in arguments]], capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        print(done.stdout + done.stderr)
    return done.returncode == 0


def play(data, work, name):
    """Runs the player held to the bounds; the lines it logged."""
    log = Path(work) / f"{name}.log"
    run = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS)
    played = run.returncode == 0 and "message box:" not in run.stderr
    check(played, f"the {name} run plays its frames without a box" + ("" if played else ": " + run.stderr[-400:]))
    check(run.within(SECONDS, RESIDENT), f"the {name} run stays within {SECONDS} s of processor time and "
                                         f"{RESIDENT >> 20} MiB: {run.cost()}")
    return run, log.read_text(encoding="utf-8").splitlines() if log.exists() else []


def slots(data):
    names = [name for name, _ in read_members((Path(data) / "save.dat").read_bytes())]
    return [name for name in names if name.startswith("GAMESAVEDATA")]


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "page"
    check(tool("nest", data, 70), "the page of 70 nested boxes is written")
    _, told = play(data, work, "nesting")
    check(told == ["n64 cannot go inside n63: controls nest at most 64 levels deep, put on its layer instead "
                   "(start.vsb line 65)"], f"one line names the box, the bound and the command: {told}")
    check(slots(data) == ["GAMESAVEDATA1"], "the page saves the game")
    check(tool("reload", data), "the reloading page is written")
    _, told = play(data, work, "reloading")
    check(told == [], f"the saved boxes load with nothing to tell: {told}")
    check(sorted(slots(data)) == ["GAMESAVEDATA1", "GAMESAVEDATA2"], "the loaded game saves again")

with tempfile.TemporaryDirectory() as work:
    saved = Path(work) / "saved"
    check(tool("nest", saved, 2), "the page of two nested boxes is written")
    play(saved, work, "saving")

    def load(length):
        data = Path(work) / f"chain-{length}"
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(saved, data)
        check(tool("deepen", data, length), f"the saved box holds a chain of {length}")
        save = Path(data) / "save.dat"
        # Packed whatever its size, as the player itself packs the entries it writes below 5 MiB.
        save.write_bytes(write_members(read_members(save.read_bytes()), packed=True))
        size = save.stat().st_size
        check(size <= SAVE_BYTES_ALLOWED, f"save.dat of {size} bytes")
        check(tool("reload", data), "the reloading page is written")
        run, told = play(data, work, f"loading-{length}")
        if length == CHAIN:
            check(told == [f"saved scene: {CHAIN - 64} controls nested deeper than 64 levels put at level 64 "
                           "(loading saved game 1)"], f"one line tells the count and the saved game: {told}")
        check(sorted(slots(data)) == ["GAMESAVEDATA1", "GAMESAVEDATA2"], "the loaded game saves again")
        return run

    grown = measure_growth(load, CHAIN // SMALL_SHARE, CHAIN)
    check(grown.linear(), f"the chain's cost grows with its length ({grown.describe()})")

finish()
