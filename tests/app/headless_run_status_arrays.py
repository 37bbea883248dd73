#!/usr/bin/env python3
"""String arrays whose elements are short or empty, each element counted toward its save.dat entry at
what it holds once read back, each run held to the processor time and peak resident size one run
may take (bounded_run):
- a page makes four status string arrays of 8,000,000 elements: each is refused with its page and
  line, the story goes on, and the next start reads the status without a word. They were counted at
  the 4 bytes an empty element takes stored: the end wrote them, and the next start, which holds
  each element as a string of 32 bytes, set the status aside as damaged. The same four arrays as
  game variables are refused alike, and the game saved after them loads;
- the most the bound allows of that shape, four status arrays of 1,900,000 one-character elements,
  are written at the end and the next start reads them back: its page finds their sizes and
  elements there and keeps them in the status it writes;
- four game string arrays of 1,900,000 elements are saved in slot 1; the next start makes four such
  arrays of its own and loads slot 1 over them: the load finds the saved elements, without a word;
- the status and a saved game each as large as the bound allows in integers, four arrays of
  15,000,000: the next start reads the status, makes eight such arrays and loads the game within
  the limits, and a start that reads only that status holds it once, not once more as the bytes it
  was read from (the entry was read whole into memory before it was parsed, 22.7 s and 700 MB).
  The sanitizer builds, whose shadow memory grows with what is held, check the limits only."""
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, log_lines, run_bounded, sized
from checklist import check, finish
from status_entry import INTEGER, STRING, saved_status

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
ARRAYS = ["a1", "a2", "a3", "a4"]
REFUSED = ("a value growing by {} bytes would take {} past the 256 MiB an entry of save.dat may hold: refused "
           "(start.vsb line {})")
# An array of 8,000,000 empty strings grows by as many strings less the one element it had.
CLAIMED = 8_000_000
STRING_BYTES = 32
ALLOWED = sized(1_900_000, SANITIZED, 4)
# Integers at the bound: four arrays of them take 229 MiB of an entry.
INTEGERS = sized(15_000_000, SANITIZED, 4)
# What a start reading a status of integers may hold beyond a start without one, as a share of the
# status entry's size: the values it made, the piece of the file it reads through, malloc's rounding.
HELD_SHARE = 1.25


def project(data, *expressions):
    done = run_bounded([HOSTILE_SAVE, "calc", data, *expressions], 60)
    check(done.returncode == 0, f"the page of {data.name} is written: {done.stderr[-200:]}")


def play(data, what, runs=None):
    """Plays the project: its log lines (and its run appended to `runs`)."""
    log = data.parent / f"{what}.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"{what}: the run ends well ({done.returncode}, {done.stderr[-300:]})")
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: {done.cost()}")
    check(not list(data.glob("save.dat.damaged*")), f"{what}: nothing is set aside as damaged")
    if runs is not None:
        runs.append(done)
    return log_lines(log)


def loading(first, before, after):
    """The expressions of a page that runs `before`, loads slot 1 saved by the page of the expressions
    `first` and, where that page idled and the load resumes (three commands past its expressions),
    runs `after`."""
    page = [*before, "load"]
    return page + ["0"] * (len(first) + 3 - len(page)) + after


def status_of(data):
    """The status integers in save.dat by name, with their first elements, and its strings, with
    their first element's length (the arrays are passed over in the file, never read)."""
    variables = saved_status(data / "save.dat")
    return {name: value for kind, name, value in variables if kind in (INTEGER, STRING)}


declared = [f"status str {name}" for name in ARRAYS]

with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "claimed" / "data"
    project(data, *declared, *[f"SetArray({name}, {CLAIMED})" for name in ARRAYS], "status int n", "n = 7")
    lines = play(data, "four arrays claimed")
    grown = (CLAIMED - 1) * STRING_BYTES
    check(lines == [REFUSED.format(grown, "the status", line) for line in range(5, 9)],
          f"each array is refused with its line: {lines}")
    check(status_of(data).get("n") == 7, "the page goes on and the end writes the status")
    project(data, *declared, "status int n", "status int m", "m = n + GetArraySize(a1)")
    lines = play(data, "next start after the claim")
    check(lines == [], f"the next start reads the status without a word: {lines}")
    check(status_of(data).get("m") == 8, "the next start read n")

    data = Path(work) / "claimed game" / "data"
    games = [f"var str {name}" for name in ARRAYS]
    first = [*games, *[f"SetArray({name}, {CLAIMED})" for name in ARRAYS], 'a1 = "kept"', "status str t"]
    project(data, *first)
    lines = play(data, "four game arrays claimed")
    check(lines == [REFUSED.format(grown, "a saved game", line) for line in range(5, 9)],
          f"each game array is refused with its line: {lines}")
    project(data, *loading(first, [*games, "status str t"], ["t = a1"]))
    lines = play(data, "the claimed game loaded")
    check(lines == [] and status_of(data).get("t") == len("kept"),
          f"the game saved after the refusals loads: {lines}")

with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "allowed" / "data"
    made = [f"SetArray({name}, {ALLOWED})" for name in ARRAYS] + [f'FillMem({name}, "{name[1]}")' for name in ARRAYS]
    project(data, *declared, *made, f'a4[{ALLOWED - 1}] = "last"')
    lines = play(data, "four arrays allowed")
    check(lines == [], f"arrays the bound allows are made without a word: {lines}")
    project(data, *declared, "status int n", "status str t",
            "n = " + " + ".join(f"GetArraySize({name})" for name in ARRAYS),
            f"t = a1[0] ++ a2[{ALLOWED // 2}] ++ a3[{ALLOWED - 1}] ++ a4[{ALLOWED - 1}]")
    lines = play(data, "next start after the allowed arrays")
    check(lines == [], f"the next start reads the status without a word: {lines}")
    status = status_of(data)
    check((status.get("n"), status.get("t")) == (4 * ALLOWED, len("123last")),
          f"the next start read every array whole: {status}")

with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "game" / "data"
    games = [f"var str {name}" for name in ARRAYS]
    made = [f"SetArray({name}, {ALLOWED})" for name in ARRAYS]
    saved = made + [f'FillMem({name}, "{name[1]}")' for name in ARRAYS]
    first = [*games, "status str t", *saved]
    project(data, *first)
    lines = play(data, "four game arrays saved")
    check(lines == [], f"the game is saved without a word: {lines}")
    # The next start makes arrays of its own before it loads, and reads the loaded ones into the
    # status.
    project(data, *loading(first, [*games, "status str t", *made],
                           [f"t = a1[0] ++ a2[{ALLOWED // 2}] ++ a3[{ALLOWED - 1}] ++ a4[{ALLOWED - 1}]"]))
    lines = play(data, "the game loaded")
    check(lines == [], f"slot 1 loads without a word: {lines}")
    check(status_of(data).get("t") == len("1234"), "the load brought back the saved arrays")

with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "integers" / "data"
    games = ["g1", "g2", "g3", "g4"]
    declared_integers = [f"status int {name}" for name in ARRAYS] + [f"var int {name}" for name in games]
    made = [f"SetArray({name}, {INTEGERS})" for name in ARRAYS + games]
    first = [*declared_integers, "status int n", *made, f"a4[{INTEGERS - 1}] = 5", f"g4[{INTEGERS - 1}] = 6"]
    project(data, *first)
    lines = play(data, "status and game of integers saved")
    check(lines == [], f"the status and the game are written without a word: {lines}")
    entry_bytes = 4 * 4 * INTEGERS
    project(data, *loading(first, [*declared_integers, "status int n", *made],
                           [f"n = a4[{INTEGERS - 1}] * 10 + g4[{INTEGERS - 1}]"]))
    lines = play(data, "status read, arrays made, game loaded")
    check(lines == [] and status_of(data).get("n") == 56, f"the start read the status and loaded the game: {lines}")

    reading = [*declared_integers, "status int n", "n = GetArraySize(a1)"]
    runs = []
    project(data, *reading)
    play(data, "status of integers read", runs)
    check(status_of(data).get("n") == INTEGERS, "the start read the arrays of the status")
    fresh = Path(work) / "fresh" / "data"
    project(fresh, *reading)
    play(fresh, "no status to read", runs)
    if not SANITIZED:
        held = runs[0].peak_resident_bytes - runs[1].peak_resident_bytes
        check(held < HELD_SHARE * entry_bytes,
              f"a start reading a status of {entry_bytes >> 20} MiB holds {held >> 20} MiB more than one without")

finish()
