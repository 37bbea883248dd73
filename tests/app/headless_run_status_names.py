#!/usr/bin/env python3
"""Status entries that cost by their shape, written here into a save.dat of at most 64 KB: the player
starts with them, plays its page (which saves the game in slot 1) and exits, writing the status
again, within the peak resident size and processor time one run may take.
- 250,000 status integers all named "a" (125,000 in the sanitizer builds): they load, and the
  status written at exit holds them all, each with its value; the cost grows in proportion to
  their count (bounded_run.measure_growth, against a quarter of them).
- an integer x and a chain of 8000 references r1 -> x, r2 -> r1, ... rN -> r(N-1), in that order: the
  status written at the save and at exit holds r1, x, r2, ..., rN, each reference to a reference
  after its target."""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded, sized
from checklist import check, finish
from save_archive import members_of, write_members
from status_entry import HEADER, STATUS, integer, read_variables, reference

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
MOST_BYTES = 64 * 1024
EQUAL_NAMES = sized(250_000, SANITIZED)
CHAIN = 8000
# The small run of the growth holds this share of the large one's count.
SMALL_SHARE = 4
CHAIN_END_VALUE = 4321


def run(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace",
                          timeout=120)
    if done.returncode != 0:
        print(done.stdout + done.stderr)
    return done


def prepare(work, name, records):
    """A project whose page saves slot 1, and a save.dat holding only a status entry of records
    (the rest of the entry as the player itself wrote it)."""
    data = Path(work) / name
    check(run(HOSTILE_SAVE, "wave", data).returncode == 0, f"the {name} project is written")
    check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, f"the {name} project plays")
    status = members_of(data).get(STATUS, b"")
    empty = HEADER + struct.pack("<i", 0)
    check(status.startswith(empty), f"the {name} project's own status holds no variable")
    entry = HEADER + struct.pack("<i", len(records)) + b"".join(records) + status[len(empty):]
    save = write_members([(STATUS, entry)], packed=True)
    (data / "save.dat").write_bytes(save)
    check(len(save) <= MOST_BYTES, f"the {name} save.dat is {len(save)} bytes")
    return data


def play(data, name):
    """Plays the project within the bounds; the status entry written at exit, or None. The run goes
    to `runs`."""
    log = data / f"{name}.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    runs.append(done)
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"the {name} run ends well: {done.returncode} {done.stderr[-300:]}")
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"the {name} run is within the bounds: {done.cost()}")
    members = members_of(data)
    check(any(member != STATUS for member in members), f"the {name} run's page saved its game")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    check(not any("save.dat" in line or "STATUS" in line for line in lines), f"the {name} status loads: {lines[:3]}")
    return members.get(STATUS)


runs = []


def equal_names(count):
    with tempfile.TemporaryDirectory() as work:
        data = prepare(work, "equal-names", [integer("a", 7)] * count)
        status = play(data, "equal-names")
        records = read_variables(status) if status else []
        check(records == [(1, "a", 7)] * count,
              f"the status written at exit holds every \"a\" ({len(records)} variables of {count})")
    return runs[-1]


def chain_of(length):
    with tempfile.TemporaryDirectory() as work:
        chain = [reference(f"r{i}", f"r{i - 1}" if i > 1 else "x") for i in range(1, length + 1)]
        data = prepare(work, "chain", [integer("x", CHAIN_END_VALUE)] + chain)
        status = play(data, "chain")
        records = read_variables(status) if status else []
        expected = ([(0, "r1", "x"), (1, "x", CHAIN_END_VALUE)] +
                    [(0, f"r{i}", f"r{i - 1}") for i in range(2, length + 1)])
        check(records == expected, f"the status written holds the chain of {length}, each reference after its "
                                   f"target ({records[:3]} ... of {len(records)})")
    return runs[-1]


grown = measure_growth(equal_names, EQUAL_NAMES // SMALL_SHARE, EQUAL_NAMES)
check(grown.linear(), f"equal names: the cost grows with the count ({grown.describe()})")
chain_of(CHAIN)

finish()
