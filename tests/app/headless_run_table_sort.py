#!/usr/bin/env python3
"""DBSort given one field named again and again: a page makes an array naming the table's one
field n times and sorts r equal records by it, n and r growing together. Each record comparison
walked every name given (4,000,000 names over 128 records: 15 s, where 1,000,000 over 32 took
0.4 s); a field named again decides nothing, so the cost grows with the names plus the records.
The page goes on to save its game after the sort."""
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
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
NAMES_A_STEP = sized(125_000, SANITIZED)
RECORDS_A_STEP = 64


def sort_run(work, step):
    data = Path(work) / f"sort-{step}"
    shutil.rmtree(data, ignore_errors=True)
    names = step * NAMES_A_STEP
    expressions = [f"SetArray(a, {names})", 'FillMem(a, "f")', f"SetArray(b, {names})", 'FillMem(b, "FALSE")',
                   'DBCreateTable("t", FALSE)', 'DBAddField("f", 1)']
    expressions += ["DBInsert(7)"] * (step * RECORDS_A_STEP)
    # The arrays go before the game is saved: what is timed is the sort.
    expressions += ["DBSort(a, b)", "SetArray(a, 1)", "SetArray(b, 1)"]
    made = run_bounded([HOSTILE_SAVE, "calc-vars", data, "a,b", *expressions], 60)
    check(made.returncode == 0, f"the project of {names} names is written: {made.stderr[-200:]}")
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, data], SECONDS_ALLOWED)
    check(done.returncode == 0 and not done.timed_out, f"{names} names: the run ends well ({done.returncode})")
    check(done.peak_resident_bytes < RESIDENT_BYTES_ALLOWED, f"{names} names: {done.cost()}")
    saved = (data / "save.dat").exists() and any(name == "GAMESAVEDATA1" for name, _ in
                                                 read_members((data / "save.dat").read_bytes()))
    check(saved, f"{names} names: the page goes on to save its game")
    return done


with tempfile.TemporaryDirectory() as work:
    growth = measure_growth(lambda step: sort_run(work, step), 2, 8)
    check(growth.linear(), f"sorting by a field named many times: {growth.describe()}")

finish()
