#!/usr/bin/env python3
"""What a message window's or a bitmap-font label's text costs, through the whole player, on projects
of `hostile-save make` whose start page makes one component "x0", shows a few frames and saves the
game in slot 1; a second run loads that slot, holds its peak resident size within 1 GiB and plays
on to its last frame. A text of many repeats costs in proportion to their count
(bounded_run.measure_growth: the same text at a quarter of its count and at its count):
- a tag flood: the saved text becomes <B> millions of times (21.5 million, a save.dat of 63 KB,
  took 12-24 s and 1.6 GiB): tags hold the scene's text room as characters do, the markup beyond
  is not read, told in one line naming the saved game;
- plain characters: the saved text becomes "a" hundreds of thousands of times, one row of glyphs
  each looking for its neighbours among them (a million ran past 120 s);
- a flood of line breaks: the saved text becomes millions of LFs, cut into as many empty lines of
  32 bytes each before they were joined again, and shows nothing;
- many variables: the saved text becomes <VAR NAME=1> tens of thousands of times, each value
  inserted where it belongs, moving every glyph after it (200000 took 89 s);
- a shadow offset of 2000000000 in the markup: drawn at 64, told once with the command and again
  with the saved game, and no page of two billion pixels is drawn down;
- a page higher than its surfaces may be (a character of 1024 pixels with ruby in a window 2000
  wide): the line that tells it drawn down names the command that gave the text, and the saved game
  when loaded, though pages are drawn at a later frame;
- a bitmap-font label of glyphs of one pixel cut from an animated picture, its saved text made
  millions of characters (60,000,000 in a save.dat of 58.6 KB took 0.9 s a frame for as long as
  the game ran: every frame drew every glyph, those off the screen too): the text is cut where the
  scene's text room ends, told in one line naming the saved game, and a hundred frames of the
  label cost about what those of a label of one glyph cost, whatever the count;
- the same label made by the page with a text of 2^24 characters: cut, told naming the command."""
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import GROWTH_ATTEMPTS, GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE, limits, measure_growth, run_bounded, sized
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
GLYPHS_BEYOND = "bitmap-font label text beyond what the scene may hold: "
# A bitmap-font label of glyphs of one pixel, the sheet animated so that every frame paints it.
GLYPHS = ["CGCaption", 'SOURCE="blink.pel"', 'MAPTEXT="A"', "GLYPHWIDTH=1", "GLYPHHEIGHT=1", "ALPHA=255"]
# The frames a label's text is shown for: enough that drawing what never shows would count (every
# glyph drawn at each frame cost 1.1 s over 92 frames at a million).
GLYPHS_FRAMES = 100
# The characters a scene holds of one text with no line break: 2^20 less the line's own 16.
GLYPHS_KEPT = 1048560
# What the checks below look for in a log.
TOLD = ("left out", "left blank", "drawn down", "drawn at", "made empty")
# The small run of a growth holds this share of the large one's count.
SMALL_SHARE = 4



def window(width, height, text):
    return ["MesNew", f"WIDTH={width}", f"HEIGHT={height}", f"TEXT={text}"]


# (what, the creating command and its properties, [string replaced in the saved game, by what,
#  how many times], lines told by the saving run, lines told by the loading run)
CASES = [
    ("a tag flood", window(600, 400, '"abc"'), ["abc", "<B>", sized(4_000_000, SANITIZED)],
     [], [f"{BEYOND}the markup after the first 0 characters and 1048576 tags left out {LOADING}"]),
    ("plain characters", window(600, 400, '"abc"'), ["abc", "a", sized(400_000, SANITIZED)], [], []),
    ("a flood of line breaks", window(600, 400, '"abc"'), ["abc", "%0A", sized(8_000_000, SANITIZED)], [], []),
    ("many variables", window(600, 400, '"abc"'), ["abc", "<VAR NAME=1>", sized(80_000, SANITIZED)], [], []),
    ("a shadow of 2000000000 pixels", window(600, 400, '"<FONT SHADOW=2000000000>a</FONT>"'), None,
     [f"font shadow 2000000000 of message text drawn at 64 {MADE}"],
     [f"font shadow 2000000000 of message text drawn at 64 {LOADING}"]),
    ("a page higher than its surfaces",
     window(2000, 100, '"<FONT SIZE=1024 BORDER=8 SHADOW=64><RUBY VALUE=a>a</RUBY></FONT>"'), None,
     [f"text page of 2000 x 1616 pixels drawn down to 1048 {MADE}"],
     [f"text page of 2000 x 1616 pixels drawn down to 1048 {LOADING}"]),
    ("a bitmap-font label's saved glyphs", GLYPHS + ['TEXT="abc"'], ["abc", "A", sized(16_000_000, SANITIZED)], [],
     [f"{GLYPHS_BEYOND}the characters after the first {GLYPHS_KEPT} left out {LOADING}"]),
    ("a bitmap-font label's own glyphs", GLYPHS + ['TEXT=StringOfChar("A",16777216)'], None,
     [f"{GLYPHS_BEYOND}the characters after the first {GLYPHS_KEPT} left out {MADE}"], []),
]


def tool(*arguments):
    done = run_bounded([HOSTILE_SAVE, *arguments], 60)
    check(done.returncode == 0, f"hostile-save {' '.join(str(a) for a in arguments)[:80]}")


def play(data, what, frames=FRAMES):
    """Runs the player on data within the bounds; the run and the log's lines of what it bounded."""
    log = data.parent / f"{data.name}.log"
    log.unlink(missing_ok=True)
    done = run_bounded([HEADLESS_RUN, "--frames", frames, "--log", log, data], SECONDS_ALLOWED)
    print((done.stdout + done.stderr)[-2000:])
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"{what}: plays on to its last frame without a box (exit {done.returncode})")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    return done, [line for line in lines if any(word in line for word in TOLD)]


def pack(data, what):
    save = data / "save.dat"
    # Compressed whatever its size, as a hostile file would be.
    save.write_bytes(write_members(read_members(save.read_bytes()), packed=True))
    check(save.stat().st_size <= SAVE_BYTES_ALLOWED, f"{what}: a save.dat of {save.stat().st_size} bytes")


for what, made, change, saving_told, loading_told in CASES:
    if len(sys.argv) > 4 and sys.argv[4] not in what:
        continue
    print(f"--- {what}")
    frames = GLYPHS_FRAMES if made[0] == "CGCaption" else FRAMES
    with tempfile.TemporaryDirectory() as work:
        saved = Path(work) / "saved"
        tool("make", saved, made[0], 1, *made[1:])
        _, told = play(saved, f"{what}, the saving run")
        check(told == saving_told, f"{what}: the saving run tells {saving_told}: {told[:4]}")
        tool("reload", saved)
        if change is None:
            pack(saved, what)
            _, told = play(saved, f"{what}, the loading run", frames)
            check(told == loading_told, f"{what}: the load tells {loading_told}: {told[:4]}")
            continue
        replaced, by, count = change

        def load(size, frames=frames):
            data = Path(work) / f"data-{size}"
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(saved, data)
            tool("set-str", data, replaced, by, size)
            pack(data, f"{what} {size} times")
            done, told = play(data, f"{what} {size} times, the loading run", frames)
            if size == count:
                check(told == loading_told, f"{what}: the load tells {loading_told}: {told[:4]}")
            return done

        grown = measure_growth(load, count // SMALL_SHARE, count)
        check(grown.linear(), f"{what}: the cost grows with the count ({grown.describe()})")
        if frames > FRAMES:
            # The frames past the first few cost what shows, not the text: as much for the count's
            # glyphs as for one. The load and the save.dat written at the end, which follow the
            # size of the saved text, cost the same in the shorter runs and drop out.
            # Four runs' differences: a busy machine's noise is allowed four times over and measured
            # once more (a walk of every glyph cost 1.4 s more).
            noise = 4 * max(GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE * grown.runs[0].cpu_seconds)
            for _ in range(GROWTH_ATTEMPTS):
                later = {size: load(size).cpu_seconds - load(size, FRAMES).cpu_seconds for size in (1, count)}
                if later[count] <= later[1] + noise:
                    break
            check(later[count] <= later[1] + noise,
                  f"{what}: frames {FRAMES + 1} to {frames} of {count} glyphs cost {later[count]:.2f} s, of one "
                  f"{later[1]:.2f} s (and {noise:.2f} s of noise)")

finish()
