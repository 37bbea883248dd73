#!/usr/bin/env python3
"""Requests a page's expression makes past what the player lets one hold, through the whole player:
each is refused in one line naming the page and the line that asked, the expression has no value,
and the page goes on (its next line sets the status string s, which the end's save.dat holds).
- a text that runs Calc on itself: the call past the nesting bound had no value and said nothing;
- texts past the size one may hold, made by StringOfChar, StringReplace, IntToHex and
  ArrayToString: each was passed over without a word;
- a page that calls itself without end: its frames grew until memory ran out (500 MiB in 45 s of
  processor time, and on). The call past the bound is refused, and the calls below it return.
  (This one's line is on the calling page, and the status counts the calls made.)
- the same page passing on a text of 1,000,000 characters, as one argument or as 16 of 62,500: each
  frame kept its own copies (several made per call), 21 s and 1 GiB before a call was refused; and
  setting its result to such a text before calling itself: 1 GiB, then 196 refusals. The calls'
  arguments and results hold at most 64 MiB together: the call past that is refused in one line,
  the others return.
- Calc of a text of 8,000,000 terms "1+1+...+1": 5.4 s and 557 MiB before the operation bound
  refused it, the whole text taken apart first. Its cost follows the terms up to the bound: four
  Calcs of a text of 16 MB, its first 8,000,000 terms or 500,000 and spaces in place of the rest,
  cost alike and hold alike."""
import shutil
import struct
import sys
import tempfile
from pathlib import Path

from bounded_run import GROWTH_ATTEMPTS, GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE, limits, measure_growth, run_bounded
from checklist import check, finish
from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
TEXT_LIMIT = 1 << 24
DECLARED = ["status str s", "var str t", "var str a"]
TOO_LARGE = ("the expression asks for a text ", f", past the {TEXT_LIMIT} one may hold, and has no value")

# (what, the expressions after the declarations, the last of them asks; its refusal's line starts
# with the first text and ends with the second and the place)
CASES = [
    ("Calc of a text that runs Calc on itself", ['t = "Calc(t)"', "Calc(t)"],
     ("Calc: nested more than 64 deep, no value", "")),
    ("StringOfChar of 100,000 copies of 100,000",
     ['t = StringOfChar(StringOfChar("a", 100000), 100000)'], (TOO_LARGE[0] + "of 10000000000 bytes", TOO_LARGE[1])),
    ("StringReplace of a million characters by 10,000 each",
     ['t = StringReplace(StringOfChar("a", 1000000), "a", StringOfChar("b", 10000), TRUE)'], TOO_LARGE),
    ("IntToHex of 100,000,000 digits", ["t = IntToHex(1, 100000000)"], (TOO_LARGE[0] + "of 100000000 bytes", TOO_LARGE[1])),
    ("ArrayToString of 20,000 elements joined by 1,000 characters",
     ["SetArray(a, 20000)", 't = ArrayToString(a, StringOfChar("x", 1000))'], TOO_LARGE),
]


CALL_DEPTH = 1 << 16
MILLION = 1_000_000
HELD = "Call: the arguments and results of the calls in progress would hold more than 64 MiB, again.vsb not called"


def calling_itself(pieces, result=False):
    """A page that calls itself passing on the arguments it was given: `pieces` texts of a million
    characters together (none without pieces), or setting its result to such a text. The status n
    counts the pages entered, the start page's too."""
    declared = "var str t\n"
    if pieces or result:
        declared += f'calc t = StringOfChar("x", {MILLION // max(pieces, 1)})\n'
    given = " t" * pieces
    passed = "".join(f" @ParamStr[{i}]" for i in range(pieces))
    returned = " str\ncalc @Result = t" if result else ""
    return (f"{declared}status int n\ncalc n = 1\ncall again.vsb 0{given}\n"
            f"page again.vsb{returned}\ncalc n = n + 1\ncall again.vsb 0{passed}\n")


# (what, the page, the refusal's line, the pages entered): with a million characters a call, the
# one that would take the calls past 64 MiB is refused. A call's arguments count from the call on,
# the called page's result only once that page has set it: one call more.
HELD_CALLS = (64 << 20) // MILLION + 1
CALLS = [
    ("a page calling itself", calling_itself(0),
     f"Call: calls nest at most {CALL_DEPTH} deep, again.vsb not called (again.vsb line 2)", CALL_DEPTH + 1),
    ("a page calling itself with a long argument", calling_itself(1), HELD + " (again.vsb line 2)", HELD_CALLS),
    ("a page calling itself with 16 arguments", calling_itself(16), HELD + " (again.vsb line 2)", HELD_CALLS),
    ("a page calling itself with a long result", calling_itself(0, result=True), HELD + " (again.vsb line 3)",
     HELD_CALLS + 1),
]


OPERATIONS_REFUSED = "Calc: expression of more than 262144 operations"
LONG_TERMS = 8_000_000
REFUSED_CALCS = 4
LEAST_TERMS_REFUSED = 300_000
# The Calcs of many terms may cost this many times those of few in work, the text being as long.
REFUSED_WORK_TIMES = 4
REFUSED_MORE_RESIDENT = 64 << 20


def refused_calc_at(work, terms):
    """Four Calcs of a text of LONG_TERMS terms' length whose first `terms` terms are kept and the rest
    are spaces but for "+1" at the end; the run."""
    data = Path(work) / f"calc-{terms}" / "data"
    shutil.rmtree(data.parent, ignore_errors=True)
    length = 2 * LONG_TERMS + 1
    expressions = [f'a = StringOfChar("1+", {LONG_TERMS}) ++ "1"',
                   f't = Copy(a, 1, {2 * terms - 1}) ++ StringOfChar(" ", {length - 2 * terms - 1}) ++ "+1"']
    # The texts are let go before the game is saved: saving them costs after their kind.
    expressions += ["Calc(t)"] * REFUSED_CALCS + ['t = ""', 'a = ""', 's = "after"']
    made = run_bounded([HOSTILE_SAVE, "calc", data, *DECLARED, *expressions], 60)
    check(made.returncode == 0, f"Calc of {terms} terms: the project is written ({made.stderr[-200:]})")
    log = data.parent / "player.log"
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"Calc of {terms} terms: within the bounds ({done.cost()})")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    first = len(DECLARED) + 3
    expected = [f"{OPERATIONS_REFUSED} (start.vsb line {first + k})" for k in range(REFUSED_CALCS)]
    check(lines == expected, f"Calc of {terms} terms: each Calc refused in one line naming its place: {lines[:3]}")
    check(stored("after") in status_member(data), f"Calc of {terms} terms: the page goes on and its status is saved")
    return done


def refused_calc(work):
    # The least of the shape is a text just past the bound.
    for _ in range(GROWTH_ATTEMPTS):
        grown = measure_growth(lambda terms: refused_calc_at(work, terms), LONG_TERMS // 16, LONG_TERMS,
                               base=LEAST_TERMS_REFUSED)
        noise = max(GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE * grown.runs[0].cpu_seconds)
        allowed = REFUSED_WORK_TIMES * max(grown.work(1), noise)
        if grown.work(2) <= allowed:
            break
    check(grown.work(2) <= allowed,
          f"Calcs refused at the operation bound: work {grown.work(1):.2f} s at {grown.sizes[1]} terms, "
          f"{grown.work(2):.2f} s at {grown.sizes[2]} (at most {allowed:.2f} s) beyond "
          f"{grown.runs[0].cpu_seconds:.2f} s at {grown.sizes[0]}")
    if SANITIZED:
        return
    held = grown.runs[2].peak_resident_bytes - grown.runs[1].peak_resident_bytes
    check(held < REFUSED_MORE_RESIDENT, f"Calcs refused at the operation bound: {held >> 20} MiB more resident at "
          f"{grown.sizes[2]} terms than at {grown.sizes[1]} (at most {REFUSED_MORE_RESIDENT >> 20} MiB)")


def stored(text):
    raw = text.encode("cp932")
    return struct.pack("<i", len(raw)) + raw


def status_member(data):
    save = data / "save.dat"
    if not save.exists():
        return b""
    return next((member for name, member in read_members(save.read_bytes()) if name == "STATUSSAVEDATA"), b"")


with tempfile.TemporaryDirectory() as work:
    for what, expressions, (start, end) in CASES:
        data = Path(work) / what.split(" ")[0] / "data"
        made = run_bounded([HOSTILE_SAVE, "calc", data, *DECLARED, *expressions, 's = "after"'], 60)
        check(made.returncode == 0, f"{what}: the project is written ({made.stderr[-200:]})")
        log = data.parent / "player.log"
        done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
        check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
        check(done.returncode == 0, f"{what}: plays on to its last frame (exit {done.returncode}, {done.stderr[-300:]})")
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        where = f" (start.vsb line {len(DECLARED) + len(expressions)})"
        told = [line for line in lines if line.startswith(start) and line.endswith(end + where)]
        check(len(told) == 1 and len(lines) == 1, f"{what}: refused in one line naming its place: {lines[:3]}")
        check(stored("after") in status_member(data), f"{what}: the page goes on and its status is saved")

    for number, (what, page, refused, entered) in enumerate(CALLS):
        data = Path(work) / f"calling-{number}" / "data"
        script = Path(work) / f"calling-{number}.txt"
        script.write_text(page)
        made = run_bounded([HOSTILE_SAVE, "script", data, script], 60)
        check(made.returncode == 0, f"{what}: the project is written ({made.stderr[-200:]})")
        log = data.parent / "player.log"
        done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
        check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
        check(done.returncode == 0, f"{what}: plays on to its last frame (exit {done.returncode})")
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        check(lines == [refused], f"{what}: the deepest call is refused in one line: {lines[:3]}")
        calls = struct.pack("<i", 1) + struct.pack("<i", entered)
        check(calls in status_member(data), f"{what}: the calls return and the status is saved")

    refused_calc(work)

finish()
