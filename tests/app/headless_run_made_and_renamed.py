#!/usr/bin/env python3
"""Components and tables made, deleted and renamed in a While loop with no frame between, through
the whole player on one core, each project a few hundred bytes: the page runs to its end and saves
its game within the bounds, and a large count costs in proportion to a small one
(bounded_run.measure_growth).
- deleted: a BoxNew then an ObjDel of it (with an ImgNew of one picture, 20,000 turns took
  23.8 s: the delete clears the name, which left the layer's children to be sorted again whole
  at the next component made);
- renamed: a BoxNew of one name, each new box renaming the one before (s_2, s_3, ...): the rename
  left the children to be sorted whole, and each new name was searched from s_2 on;
- tables: DBCreateTable of as many distinct names (100,000 took 38 s: each name was compared with
  every table's before the table was made), then a second loop's DBDeleteTable of each from the
  first made on (100,000 took 11.6 s: each deletion moved the tables after it and renumbered
  their places)."""
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded, sized
from checklist import check, finish
from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
ONLY = sys.argv[4] if len(sys.argv) > 4 else ""
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 4
# The small run of a growth holds this share of the large one's count.
SMALL_SHARE = 4

# (case, the count of the large run, the loop's body, the body of a second loop after it over the
# status integer m, which counts what it deletes in d)
CASES = [
    ("deleted", 40_000, ['new BoxNew NAME="p" WIDTH=10 HEIGHT=10', 'del "p"'], []),
    ("renamed", 40_000, ['new BoxNew NAME="s" WIDTH=10 HEIGHT=10'], []),
    ("tables", 60_000, ['calc DBCreateTable("t" ++ IntToStr(n), TRUE)'],
     ['calc d = d + DBDeleteTable("t" ++ IntToStr(m))']),
]


def status_integer(name, value):
    """A status integer as the status entry holds it: no extents, one element."""
    raw = name.encode("cp932")
    return (b"\x01" + len(raw).to_bytes(4, "little") + raw + (0).to_bytes(4, "little") + (1).to_bytes(4, "little")
            + value.to_bytes(4, "little") + b"\x01\x00" + (-1).to_bytes(4, "little", signed=True) + b"\x00")


def run_at(work, case, body, after, size):
    data = Path(work) / f"{case}-{size}"
    shutil.rmtree(data, ignore_errors=True)
    script = Path(work) / f"{case}-{size}.txt"
    lines = ["status int n", f"while n < {size}", *body, "calc n = n + 1", "end"]
    if after:
        lines += ["status int m", "status int d", f"while m < {size}", *after, "calc m = m + 1", "end"]
    script.write_text("\n".join(lines) + "\n")
    made = run_bounded([HOSTILE_SAVE, "script", data, script], 60)
    check(made.returncode == 0, f"{case} {size}: the project is written: {made.stderr[-200:]}")
    log = Path(work) / f"{case}-{size}.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{case} {size}: within the bounds ({done.cost()})")
    check(done.returncode == 0, f"{case} {size}: plays on to its last frame (exit {done.returncode})")
    lines = log.read_text(encoding="utf-8", errors="replace").splitlines() if log.exists() else []
    check(lines == [], f"{case} {size}: nothing to tell: {lines[:3]}")
    members = dict(read_members((data / "save.dat").read_bytes())) if (data / "save.dat").exists() else {}
    check("GAMESAVEDATA1" in members and status_integer("n", size) in members.get("STATUSSAVEDATA", b""),
          f"{case} {size}: the loop ends and the game is saved after it")
    if after:
        check(status_integer("d", size) in members.get("STATUSSAVEDATA", b""),
              f"{case} {size}: the second loop does what it asks each time")
    return done


with tempfile.TemporaryDirectory() as work:
    for case, count, body, after in CASES:
        if ONLY and case != ONLY:
            continue
        large = sized(count, SANITIZED)
        growth = measure_growth(lambda size: run_at(work, case, body, after, size), large // SMALL_SHARE, large)
        check(growth.linear(), f"{case}: the cost grows with the count ({growth.describe()})")

finish()
