#!/usr/bin/env python3
"""Long expressions and searches through the whole player, each input at most 64 KB: every run ends,
its page goes on to save the game, and a large case costs in proportion to a small one of the same
kind (what grows with the square costs a hundred times as much at ten times the length).
- a saved message window whose text is one <VAR NAME=1+1+...+1> tag: 60,000 terms took 29 s (the
  compiler rescanned its tokens at every operator); 6,000 terms for the comparison. Its value
  shows, and no line tells of a failure;
- the same tag of 3,600,000 minus signs (32 s and 3.8 GiB): its expression holds the scene's text
  room as characters do, so the tag is left out, told with the saved game;
- a page whose message window shows Calc of "1+1+...+1": 40,000 terms took 13.6 s; 4,000 for the
  comparison; Calc of 3,200,000 minus signs ended the player;
- Pos and StringReplace of a pattern of 1,000,001 characters ("a" a million times, then "b") in
  2,000,001 (past a minute: the plain search compared the pattern again at every position),
  against 100,001 in 200,001;
- StringToArray of 2,000,000 commas cut at ",": 47 s (each piece cut was moved off the front of the
  rest), against 200,000; and of 1,000,000 characters cut at any of 1,000,000 delimiters: 15 s
  (each character was looked for among the delimiters), against 100,000;
- FileExists of "../" 400,000 times: each part of the name copied the path built so far (4,000,000
  times ran past ten minutes), against 40,000."""
import struct
import sys
import tempfile
from pathlib import Path

from bounded_run import RESIDENT_BYTES_ALLOWED, SANITIZED_RESIDENT_BYTES_ALLOWED, run_bounded
from checklist import check, finish
from save_archive import read_members, write_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
RESIDENT_ALLOWED = SANITIZED_RESIDENT_BYTES_ALLOWED if SANITIZED else RESIDENT_BYTES_ALLOWED
# Only a hang is cut short: cost is judged by the growth from the small case to the large one.
SECONDS_BEFORE_KILL = 300
FRAMES = 8
MOST_BYTES = 64 * 1024
LOADING = "(loading saved game 1)"
BEYOND = "message text beyond what the scene may hold: "


def stored(text):
    raw = text.encode("cp932")
    return struct.pack("<i", len(raw)) + raw


def tool(*arguments):
    done = run_bounded([HOSTILE_SAVE, *arguments], 60)
    check(done.returncode == 0, f"hostile-save {' '.join(str(a) for a in arguments)[:80]}")


def play(data, what):
    """Runs the player on data; (the run, the log's lines)."""
    log = data.parent / "player.log"
    log.unlink(missing_ok=True)
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_BEFORE_KILL / 3,
                       kill_after=SECONDS_BEFORE_KILL)
    check(not done.timed_out and done.returncode == 0 and "message box:" not in done.stderr,
          f"{what}: plays on to its last frame ({done.returncode}, {done.stderr[-200:]})")
    check(done.peak_resident_bytes < RESIDENT_ALLOWED, f"{what}: {done.cost()}")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    return done, lines


def saved_entry(data):
    """The saved game's entry (the member holding the window's name)."""
    for name, member in read_members((data / "save.dat").read_bytes()):
        if stored("x0") in member:
            return member
    return b""


def grows_linearly(small, large, what):
    # Ten times the length: about ten times the work on top of starting the player, where the square
    # gives a hundred times.
    check(large.seconds < 4 * small.seconds + 5, f"{what}: {small.seconds:.1f} s, ten times as long {large.seconds:.1f} s")


def saved_variable_window(work, name, expression):
    """A project whose saved window x0 holds <VAR NAME=expression>, ready to load; its data folder."""
    data = Path(work) / name / "data"
    tool("make", data, "MesNew", 1, "WIDTH=400", "HEIGHT=100", 'TEXT="abc"')
    play(data, f"{name}, the saving run")
    tool("reload", data)
    members = read_members((data / "save.dat").read_bytes())
    tag = stored("<VAR NAME=" + expression + ">")
    changed = [(n, m.replace(stored("abc"), tag)) if m.count(stored("abc")) == 1 else (n, m) for n, m in members]
    check(any(tag in m for _, m in changed), f"{name}: the saved text becomes the tag")
    save = write_members(changed, packed=True)
    (data / "save.dat").write_bytes(save)
    check(len(save) <= MOST_BYTES, f"{name}: a save.dat of {len(save)} bytes")
    return data


def terms(n):
    return "+".join(["1"] * n)


with tempfile.TemporaryDirectory() as work:
    runs = {}
    for name, count in (("6,000 terms", 6000), ("60,000 terms", 60000)):
        data = saved_variable_window(work, name, terms(count))
        runs[name], lines = play(data, f"{name}, the loading run")
        check(not any("VAR" in line or "left out" in line for line in lines), f"{name}: nothing told: {lines[:3]}")
    grows_linearly(runs["6,000 terms"], runs["60,000 terms"], "a variable of many terms")

    data = saved_variable_window(work, "minus signs", "-" * 3_600_000 + "1")
    _, lines = play(data, "3,600,000 minus signs, the loading run")
    told = [line for line in lines if "left out" in line]
    check(told == [f"{BEYOND}the characters after the first 0 left out {LOADING}"],
          f"3,600,000 minus signs: the tag is left out, told once: {told[:3]}")

# (what, the window's TEXT as a page expression, the text the saved window holds)
PAGE_CASES = [
    # Calc's text runs among the page expression's own temporaries: its first sum, 1+1, lands in the
    # page's first one, the "" in front.
    ("Calc of 4,000 terms", '"" ++ Calc(StringOfChar("1+", 4000) ++ "1")', "2TRUE"),
    ("Calc of 40,000 terms", '"" ++ Calc(StringOfChar("1+", 40000) ++ "1")', "2TRUE"),
    ("Calc of 3,200,000 minus signs", '"" ++ Calc(StringOfChar("-", 3200000) ++ "1")', None),
    ("Pos in 200,001", 'IntToStr(Pos(StringOfChar("a", 100000) ++ "b", StringOfChar("a", 200000) ++ "b"))', "100001"),
    ("Pos in 2,000,001",
     'IntToStr(Pos(StringOfChar("a", 1000000) ++ "b", StringOfChar("a", 2000000) ++ "b"))', "1000001"),
    ("StringReplace in 200,001",
     'IntToStr(Length(StringReplace(StringOfChar("a", 200000) ++ "b", StringOfChar("a", 100000) ++ "b", "x", TRUE)))',
     "100001"),
    ("StringReplace in 2,000,001",
     'IntToStr(Length(StringReplace(StringOfChar("a", 2000000) ++ "b", StringOfChar("a", 1000000) ++ "b", "x", '
     'TRUE)))', "1000001"),
    # The temporary array's pieces are lost with it; what is timed is the cutting.
    ("StringToArray of 200,000 commas", '"" ++ StringToArray(StringOfChar(",", 200000), "", ",")', None),
    ("StringToArray of 2,000,000 commas", '"" ++ StringToArray(StringOfChar(",", 2000000), "", ",")', None),
    ("StringToArray at 100,000 delimiters",
     '"" ++ StringToArray(StringOfChar("a", 100000), "", StringOfChar("b", 100000))', None),
    ("StringToArray at 1,000,000 delimiters",
     '"" ++ StringToArray(StringOfChar("a", 1000000), "", StringOfChar("b", 1000000))', None),
    ("FileExists of 40,000 parents", '"" ++ FileExists(StringOfChar("../", 40000) ++ "x")', None),
    ("FileExists of 400,000 parents", '"" ++ FileExists(StringOfChar("../", 400000) ++ "x")', None),
]

with tempfile.TemporaryDirectory() as work:
    runs = {}
    for what, expression, shown in PAGE_CASES:
        data = Path(work) / what.replace(" ", "-").replace(",", "") / "data"
        tool("make", data, "MesNew", 1, "WIDTH=400", "HEIGHT=100", f"TEXT={expression}")
        runs[what], lines = play(data, what)
        entry = saved_entry(data)
        check(entry != b"", f"{what}: the page goes on and saves the game")
        if shown is not None:
            check(stored(shown) in entry, f"{what}: the window shows {shown}")
    grows_linearly(runs["Calc of 4,000 terms"], runs["Calc of 40,000 terms"], "Calc")
    grows_linearly(runs["Pos in 200,001"], runs["Pos in 2,000,001"], "Pos")
    grows_linearly(runs["StringReplace in 200,001"], runs["StringReplace in 2,000,001"], "StringReplace")
    grows_linearly(runs["StringToArray of 200,000 commas"], runs["StringToArray of 2,000,000 commas"],
                   "StringToArray of many pieces")
    grows_linearly(runs["StringToArray at 100,000 delimiters"], runs["StringToArray at 1,000,000 delimiters"],
                   "StringToArray of many delimiters")
    grows_linearly(runs["FileExists of 40,000 parents"], runs["FileExists of 400,000 parents"],
                   "FileExists of a long name")

finish()
