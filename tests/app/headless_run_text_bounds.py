#!/usr/bin/env python3
"""What a message window's text costs, through the whole player, on projects of `hostile-save make`
whose start page makes one window "x0", shows a few frames and saves the game in slot 1; a second
run loads that slot, held to 10 s and 1 GiB of peak resident size, and plays on to its last frame:
- a tag flood: the saved text becomes <B> 21.5 million times (a save.dat of 63 KB, zlib) and took
  12-24 s and 1.6 GiB: tags hold the scene's text room as characters do, the markup beyond is not
  read, told in one line naming the saved game;
- a million plain characters: the saved text becomes "a" a million times (a save.dat of 5 KB), one
  row of a million glyphs, each looking for its neighbours among them, and ran past 120 s;
- a flood of line breaks: the saved text becomes 60 million LFs (a save.dat of 58 KB), cut into as
  many empty lines of 32 bytes each before they were joined again, and shows nothing;
- many variables: the saved text becomes <VAR NAME=1> 300000 times (a save.dat of 7 KB), each
  value inserted where it belongs, moving every glyph after it (200000 took 89 s);
- a shadow offset of 2000000000 in the markup: drawn at 64, told once with the command and again
  with the saved game, and no page of two billion pixels is drawn down;
- a page higher than its surfaces may be (a character of 1024 pixels with ruby in a window 2000
  wide): the line that tells it drawn down names the command that gave the text, and the saved game
  when loaded, though pages are drawn at a later frame."""
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish
from save_archive import read_members, write_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
SAVE_BYTES_ALLOWED = 64 * 1024
LOADING = "(loading saved game 1)"
MADE = "(start.vsb line 1)"
BEYOND = "message text beyond what the scene may hold: "
# What the checks below look for in a log.
TOLD = ("left out", "left blank", "drawn down", "drawn at", "made empty")

# (what, window size, TEXT, [string replaced in the saved game, by what, how many times],
#  lines told by the saving run, lines told by the loading run)
CASES = [
    ("a tag flood", (600, 400), '"abc"', ["abc", "<B>", 21_500_000],
     [], [f"{BEYOND}the markup after the first 0 characters and 1048576 tags left out {LOADING}"]),
    ("a million plain characters", (600, 400), '"abc"', ["abc", "a", 1_000_000], [], []),
    ("a flood of line breaks", (600, 400), '"abc"', ["abc", "%0A", 60_000_000], [], []),
    ("many variables", (600, 400), '"abc"', ["abc", "<VAR NAME=1>", 300_000], [], []),
    ("a shadow of 2000000000 pixels", (600, 400), '"<FONT SHADOW=2000000000>a</FONT>"', None,
     [f"font shadow 2000000000 of message text drawn at 64 {MADE}"],
     [f"font shadow 2000000000 of message text drawn at 64 {LOADING}"]),
    ("a page higher than its surfaces", (2000, 100),
     '"<FONT SIZE=1024 BORDER=8 SHADOW=64><RUBY VALUE=a>a</RUBY></FONT>"', None,
     [f"text page of 2000 x 1616 pixels drawn down to 1048 {MADE}"],
     [f"text page of 2000 x 1616 pixels drawn down to 1048 {LOADING}"]),
]


def tool(*arguments):
    done = run_bounded([HOSTILE_SAVE, *arguments], 60)
    check(done.returncode == 0, f"hostile-save {' '.join(str(a) for a in arguments)[:80]}")


def play(data, what):
    """Runs the player on data within the bounds; the log's lines of what it bounded."""
    log = data.parent / "player.log"
    log.unlink(missing_ok=True)
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    print((done.stdout + done.stderr)[-2000:])
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"{what}: plays on to its last frame without a box (exit {done.returncode})")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    return [line for line in lines if any(word in line for word in TOLD)]


for what, (width, height), text, change, saving_told, loading_told in CASES:
    if len(sys.argv) > 4 and sys.argv[4] not in what:
        continue
    print(f"--- {what}")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        tool("make", data, "MesNew", 1, f"WIDTH={width}", f"HEIGHT={height}", f"TEXT={text}")
        told = play(data, f"{what}, the saving run")
        check(told == saving_told, f"{what}: the saving run tells {saving_told}: {told[:4]}")
        tool("reload", data)
        if change is not None:
            tool("set-str", data, *change)
        save = data / "save.dat"
        # Compressed whatever its size, as a hostile file would be.
        save.write_bytes(write_members(read_members(save.read_bytes()), packed=True))
        check(save.stat().st_size <= SAVE_BYTES_ALLOWED, f"{what}: a save.dat of {save.stat().st_size} bytes")
        told = play(data, f"{what}, the loading run")
        check(told == loading_told, f"{what}: the load tells {loading_told}: {told[:4]}")

finish()
