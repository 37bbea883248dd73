#!/usr/bin/env python3
"""Component names a page of a few hundred bytes makes a megabyte long, through the whole player on
one core: what the names take counts toward the saved game as they are given, so the game stays
one save.dat can hold.
- made: BoxNew in a While loop, each box named by 1,000,000 characters and its number, then the
  page's save of slot 1. 270 such boxes made save.dat refuse the game at the save, told only by a
  box (every later save failed while they lived); now each box whose name would take the game past
  what it may hold is refused with one line naming the page and line, the loop goes on, and the
  save holds the boxes made before;
- renamed: boxes of short names, each renamed to such a name by SetProp: the renames past the bound
  are refused with their line, the boxes keep their short names, and once the page deletes the
  renamed ones its save of the smaller scene holds what is left."""
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish
from save_archive import members_of, open_member

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 4
GAME = "GAMESAVEDATA1"
NAME_BYTES = 1_000_000
BOXES = 270
ENTRY_BOUND = 256 << 20
REFUSED = ("a component's name growing by {} bytes would take a saved game past the 256 MiB an entry of "
           "save.dat may hold: refused (start.vsb line {})")

# The creating command stands at line 6 (a While is two commands); the rename at line 8.
MADE = f"""var int i
var str p
calc p = StringOfChar("a", {NAME_BYTES})
while i < {BOXES}
new BoxNew NAME=p++IntToStr(i) LEFT=0 TOP=0 WIDTH=4 HEIGHT=4
calc i = i + 1
end
"""
RENAMED = f"""var int i
var int j
var str p
calc p = StringOfChar("r", {NAME_BYTES})
while i < {BOXES}
new BoxNew NAME="b"++IntToStr(i) LEFT=0 TOP=0 WIDTH=4 HEIGHT=4
set "b"++IntToStr(i) NAME p++IntToStr(i)
calc i = i + 1
end
while j < {BOXES}
del p++IntToStr(j)
calc j = j + 1
end
"""


def play(work, name, script):
    data = Path(work) / name
    source = Path(work) / f"{name}.txt"
    source.write_text(script)
    made = run_bounded([HOSTILE_SAVE, "script", data, source], 60)
    check(made.returncode == 0, f"{name}: the project is written: {made.stderr[-200:]}")
    log = Path(work) / f"{name}.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{name}: within the bounds ({done.cost()})")
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"{name}: plays on to its last frame without a box: {done.returncode} {done.stderr[-300:]}")
    lines = log.read_text(encoding="utf-8", errors="replace").splitlines() if log.exists() else []
    return data, lines


with tempfile.TemporaryDirectory() as work:
    data, lines = play(work, "made", MADE)
    # Every refused name is 1,000,003 bytes (numbers of three digits) in place of "object0": each refused
    # box is gone, and the next is given that automatic name again.
    check(lines == [REFUSED.format(NAME_BYTES + 3 - 7, 6)], f"made: each refusal is told with its line, once: {lines}")
    save = data / "save.dat"
    game = open_member(save, GAME)
    check(game is not None, "made: the page's save holds the game")
    if game is not None:
        game.close()
    size = save.stat().st_size if save.exists() else 0
    check(240 * NAME_BYTES < size < ENTRY_BOUND,
          f"made: save.dat holds the boxes made before the bound and stays within it: {size} bytes")

with tempfile.TemporaryDirectory() as work:
    data, lines = play(work, "renamed", RENAMED)
    # A box's name "bNNN" of four bytes becomes one of 1,000,003.
    check(lines == [REFUSED.format(NAME_BYTES + 3 - 4, 8)], f"renamed: each refusal is told with its line, once: {lines}")
    members = members_of(data)
    game = members.get(GAME, b"")
    check(len(game) > 0, "renamed: the save of the smaller scene holds the game")
    check(game.count(b"r" * NAME_BYTES) == 1, "renamed: no long name is left in it, only the variable p")
    check(all(b"b%d" % i in game for i in (250, 269)), "renamed: the boxes whose renames were refused kept their names")
    check((data / "save.dat").stat().st_size < 1 << 20, f"renamed: save.dat is small: {(data / 'save.dat').stat().st_size}")

finish()
