#!/usr/bin/env python3
"""Text beyond the font ceiling (1024 pixels) through the whole player, on the projects of
`hostile-save font` (tools/fixture/font_ceiling_project.h): 田 at a font size in the message window
"mes", by its TEXT markup, by a text command's glyph stream or by a film's label track.
  - drawn at the ceiling: 田 at 35000 (and 999999 as markup) looks as 田 at 1024 does, and one log
    line names the size and the command that asked for it;
  - the saved game loads within what a save.dat may cost (1 GiB peak resident size and a generous
    processor time: 35000 took 20 s and 1.8 GB, 999999 a page surface of 2 GB) with its line, and shows what the game
    showed when it was saved;
  - a saved game whose font heights (of the window "small", of the backlog's pages, of the
    FormatHist settings) were changed to those sizes loads the same way, one line for each.
Borders beyond the border ceiling (8 pixels), as markup and as a text command: 田 at 1024 with a
border of 20 took 4.5 s, of 50 27 s. Drawn as at 8 with one line, in play and after a load; the
saved borders of "small", the backlog and the FormatHist settings changed to 300 load as at 8, one
line each. And 300 of them at 281 piled on one spot by a negative line space (8 s): drawn until
they cover the window four times over, the rest left blank with one line naming the command that
gave the text (a TEXT property or a text command), in play and after a load."""
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish
from magick_shot import magick_rgb

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
# 1 in the sanitizer builds.
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(sys.argv[3] == "1")
SAVE_FRAMES = 16
SAVE_SHOT = 14
LOAD_FRAMES = 6
LOAD_SHOT = 4
# The font heights the saved game holds once each, and the log's names for them.
SAVED_HEIGHTS = {29: "message window small", 31: "backlog", 37: "FormatHist settings"}
LOADING = "(loading saved game 1)"
# What each way of showing 田 names, and where the command that asks for it stands.
WAYS = {
    "text": ("message text", "(story.vsb line 10)"),
    "script": ("message text", "(story.vsb line 10)"),
    "film": ("label track", "(film caption.vmn, started at story.vsb line 10)"),
}
def tool(*arguments):
    done = subprocess.run([HOSTILE_SAVE, *arguments], capture_output=True, text=True, errors="replace", timeout=120)
    print(done.stdout + done.stderr)
    check(done.returncode == 0, "hostile-save " + " ".join(arguments))


def play(data, frames, shot, what):
    """Runs the player on data; the scene's pixels at frame `shot` and the log's lines."""
    log = data.parent / (data.name + ".log")
    png = data.parent / (data.name + f"-{shot}.png")
    log.unlink(missing_ok=True)
    done = run_bounded([HEADLESS_RUN, "--frames", str(frames), "--shot", f"{shot}={png}", "--log", str(log),
                        str(data)], SECONDS_ALLOWED)
    print(done.stdout + done.stderr)
    check(done.returncode == 0 and "message box:" not in done.stderr, f"{what}: the run ends without a box")
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED),
          f"{what}: within {SECONDS_ALLOWED} s of processor time and {RESIDENT_BYTES_ALLOWED >> 20} MiB peak resident "
          f"({done.cost()})")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    if not png.exists():
        check(False, f"{what}: a shot")
        return b"", lines
    width, height, rgb = magick_rgb([png])[0]
    strip = height - 480  # the tool strip above the scene
    return rgb[strip * width * 3:], lines


def told(lines, size, name, place):
    line = f"font size {size} of {name} drawn at 1024 {place}"
    return [entry for entry in lines if entry == line]


def told_border(lines, border, name, place):
    return [entry for entry in lines if entry == f"font border {border} of {name} drawn at 8 {place}"]


PILED = "message text piled up on its surface: the characters after the first "


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    shots = {}
    # A text command lays 田 out as the markup does: the markup at 1024 is its reference too.
    for way, sizes in (("text", (1024, 35000, 999999)), ("script", (35000,)), ("film", (1024, 35000))):
        name, place = WAYS[way]
        reference = "film" if way == "film" else "text"
        for size in sizes:
            data = work / f"{way}-{size}"
            tool("font", str(data), way, str(size))
            pixels, lines = play(data, SAVE_FRAMES, SAVE_SHOT, f"{way} at {size}")
            shots[way, size] = pixels
            ceiling_lines = [line for line in lines if line.startswith("font size")]
            if size == 1024:
                check(ceiling_lines == [], f"{way} at 1024 is told nothing: {ceiling_lines}")
                # 田's strokes, far larger than the window: black over a good part of the scene.
                black = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == b"\0\0\0")
                check(black > 20000, f"{way} at 1024 draws 田 ({black} black pixels)")
            else:
                check(pixels == shots[reference, 1024], f"{way} at {size} is drawn as {reference} at 1024")
                check(len(told(lines, size, name, place)) == 1 and len(ceiling_lines) == 1,
                      f"{way} at {size}: one line names it and the command: {ceiling_lines}")

    for way, size in (("text", 35000), ("text", 999999), ("script", 35000), ("film", 35000)):
        name, place = WAYS[way]
        data = work / f"{way}-{size}"
        tool("reload", str(data))
        pixels, lines = play(data, LOAD_FRAMES, LOAD_SHOT, f"the saved game of {way} at {size}")
        check(pixels == shots[way, size], f"the saved game of {way} at {size} shows what was saved")
        # A film loaded again by the load names the film alone.
        load_place = "(film caption.vmn)" if way == "film" else LOADING
        check(len(told(lines, size, name, load_place)) == 1,
              f"the saved game of {way} at {size}: one line tells the load drew it at 1024: {lines}")

    for size in (35000, 999999):
        data = work / f"text-{size}"
        for height in SAVED_HEIGHTS:
            tool("set-int", str(data), str(height), str(size))
        _, lines = play(data, LOAD_FRAMES, LOAD_SHOT, f"the saved font heights changed to {size}")
        for name in list(SAVED_HEIGHTS.values()) + ["message text"]:
            check(len(told(lines, size, name, LOADING)) == 1,
                  f"the saved game at {size}: one line tells the load drew the {name} at 1024: {lines}")

    # The reference: 田 at 1024 with a border at the ceiling, told nothing.
    reference = work / "text-1024-border-8"
    tool("font", str(reference), "text", "1024", "8")
    border_shot, lines = play(reference, SAVE_FRAMES, SAVE_SHOT, "text at 1024, border 8")
    check([line for line in lines if line.startswith("font ")] == [], f"border 8 is told nothing: {lines}")
    check(border_shot != shots["text", 1024], "border 8 draws a border")
    for way, border in (("text", 300), ("script", 50)):
        data = work / f"{way}-1024-border-{border}"
        tool("font", str(data), way, "1024", str(border))
        pixels, lines = play(data, SAVE_FRAMES, SAVE_SHOT, f"{way} at border {border}")
        check(pixels == border_shot, f"{way} at border {border} is drawn as at 8")
        check(len(told_border(lines, border, "message text", "(story.vsb line 10)")) == 1 and
              len([line for line in lines if line.startswith("font ")]) == 1,
              f"{way} at border {border}: one line names it and the command: {lines}")
        tool("reload", str(data))
        loaded, lines = play(data, LOAD_FRAMES, LOAD_SHOT, f"the saved game of {way} at border {border}")
        check(loaded == border_shot, f"the saved game of {way} at border {border} shows what was saved")
        check(len(told_border(lines, border, "message text", LOADING)) == 1,
              f"the saved game of {way} at border {border}: one line tells the load: {lines}")

    # "small", the backlog's pages and the FormatHist settings each hold the border 7 before the
    # shadow 1; the first with the shadow colour 0 before it, the others with their font heights.
    data = work / "text-1024-border-300"
    for held, name in ((0, "message window small"), (31, "backlog"), (37, "FormatHist settings")):
        tool("set-int", str(data), f"{held},7,1", f"{held},300,1")
    _, lines = play(data, LOAD_FRAMES, LOAD_SHOT, "the saved borders changed to 300")
    for name in ("message window small", "backlog", "FormatHist settings", "message text"):
        check(len(told_border(lines, 300, name, LOADING)) == 1,
              f"the saved borders at 300: one line tells the load drew the {name} at 8: {lines}")

    for way in ("piled", "piled-script"):
        data = work / way
        tool("font", str(data), way, "281", "8")
        piled_shot, lines = play(data, SAVE_FRAMES, SAVE_SHOT, f"300 characters {way}")
        piled = [line for line in lines if line.startswith(PILED)]
        check(len(piled) == 1 and piled[0].endswith(" left blank (story.vsb line 10)"),
              f"300 characters {way}: one line names the command: {lines}")
        black = sum(1 for i in range(0, len(piled_shot), 3) if piled_shot[i:i + 3] == b"\0\0\0")
        check(black > 5000, f"300 characters {way} are drawn ({black} black pixels)")
        tool("reload", str(data))
        loaded, lines = play(data, LOAD_FRAMES, LOAD_SHOT, f"the saved game of 300 characters {way}")
        check(loaded == piled_shot, f"the saved game of 300 characters {way} shows what was saved")
        check([line for line in lines if line.startswith(PILED)] ==
              [piled[0].replace("(story.vsb line 10)", LOADING)],
              f"the saved game of 300 characters {way}: one line tells the load: {lines}")

finish()
