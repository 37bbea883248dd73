#!/usr/bin/env python3
"""The real player's message boxes on a real X display (Xvfb) set up as the README says: the X core
fonts of the Debian packages xfonts-base and xfonts-intl-japanese on the server's font path, the
player in a UTF-8 locale (ja_JP.UTF-8 where the machine has it). SDL draws its boxes with X core
font sets, so without Japanese core fonts a box shows its text as 7-bit JIS codes.

- The box of a data folder whose vorn.vpb is empty: a screenshot of the box holds its text
  "プロジェクトがありません" drawn as twelve Japanese glyphs, compared with a rendering of the text
  by ImageMagick in the IPA font: as many glyphs as that rendering, give or take the strokes a
  glyph draws apart, where the 7-bit codes would draw twice as many.
- The box of a damaged save.dat, three lines of text, up when the display goes: the player ends as
  when its window closes, and every line it leaves on stderr is one of its own ("vornplayer: "),
  the box's text whole on one of them.

Skipped (77) where no Xvfb or no Japanese X core font is installed, and in the sanitizer builds."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import Counter
from pathlib import Path

from checklist import check, finish
from real_player import awaited, kill_if_running, player_env
from status_entry import damage_status
from x_server import start_server, stop_server, take_the_display_away, windows

VORNPLAYER = sys.argv[1]
HEADLESS_RUN = sys.argv[2]
SCENE_SAVE_CHECK = sys.argv[3]
SKIP = 77
FONT_FOLDER = Path("/usr/share/fonts/X11/misc")
IPA_FONT = Path("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")
NO_PROJECT = "プロジェクトがありません"
STATUS_LOST = "セーブデータ（save.dat）のうち、既読の記録や設定などを収めた部分が壊れていました。"
GAMES_STAY = "セーブしたゲームはこれまでどおりロードできます。"
# How long the server, the player and its box may take to come up; they take about a second.
START_SECONDS = 60
# How far a pixel of text is from the box's background, in grey levels.
INK = 60


def utf8_locale():
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    for name in ("ja_JP.UTF-8", "ja_JP.utf8"):
        if name in listed:
            return name
    return "C.UTF-8"


def utf8_player_env(work, display, locks):
    """The player's environment on the display, in a UTF-8 locale."""
    env = player_env(work, locks, display, LANG=utf8_locale())
    for name in ("LC_ALL", "LC_CTYPE"):
        env.pop(name, None)
    return env


def wait_for_box(display, player):
    """The id of the box's window once it is up beside the player's, or None."""
    deadline = time.monotonic() + START_SECONDS
    while player.poll() is None and time.monotonic() < deadline:
        # The player's own windows carry its class; a box's window carries none.
        boxes = [ident for ident, line in windows(display) if '"' in line and '("vornplayer"' not in line]
        if boxes:
            # Drawn a moment after it is mapped.
            time.sleep(0.5)
            return boxes[0]
        time.sleep(0.1)
    return None


def grey_rows(path):
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True, text=True,
                          check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    grey = subprocess.run(["convert", str(path), "-colorspace", "gray", "-depth", "8", "gray:-"], capture_output=True,
                          check=True).stdout
    return [grey[y * width:(y + 1) * width] for y in range(height)]


def first_text_line(rows):
    """The top band of rows holding ink: (its height, the runs of columns with ink in it)."""
    background = Counter(value for row in rows for value in row).most_common(1)[0][0]
    ink = [[abs(value - background) > INK for value in row] for row in rows]
    inked = [any(row) for row in ink]
    if True not in inked:
        return 0, 0
    top = inked.index(True)
    bottom = top
    while bottom < len(ink) and inked[bottom]:
        bottom += 1
    columns = [any(ink[y][x] for y in range(top, bottom)) for x in range(len(rows[0]))]
    runs = sum(1 for x, on in enumerate(columns) if on and (x == 0 or not columns[x - 1]))
    return bottom - top, runs


def the_box_reads(work, display, locks):
    folder = work / "empty-project"
    folder.mkdir()
    (folder / "vorn.vpb").write_bytes(b"")
    player = subprocess.Popen([VORNPLAYER, str(folder)], env=utf8_player_env(work, display, locks), cwd=work,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
    try:
        box = wait_for_box(display, player)
        check(box is not None, f"the box of the empty vorn.vpb is up on {display}")
        if box is None:
            return
        shot = work / "box.png"
        subprocess.run(["import", "-window", box, str(shot)], env={**os.environ, "DISPLAY": display}, check=True)
    finally:
        # The stop dismisses the box.
        player.send_signal(signal.SIGTERM)
        awaited(player)
    reference = work / "reference.png"
    subprocess.run(["convert", "-background", "black", "-fill", "white", "-font", str(IPA_FONT), "-pointsize", "16",
                    f"label:{NO_PROJECT}", "-bordercolor", "black", "-border", "4", str(reference)], check=True)
    _, expected = first_text_line(grey_rows(reference))
    height, runs = first_text_line(grey_rows(shot))
    # A glyph may draw a stroke apart (the voicing marks); the 7-bit codes draw two glyphs for each.
    check(expected <= runs <= expected + len(NO_PROJECT) // 4,
          f"the box draws {NO_PROJECT} in Japanese glyphs: {runs} glyphs {height} pixels high, the rendering "
          f"{expected}; the 7-bit codes would draw about {2 * len(NO_PROJECT)}")


def damaged_save(work):
    data = work / "damaged"
    exe = work / "exe"
    exe.mkdir()
    subprocess.run([SCENE_SAVE_CHECK, "save", str(data)], check=True)
    subprocess.run([HEADLESS_RUN, "--frames", "8", "--exe-dir", str(exe), str(data)], check=True,
                   capture_output=True, timeout=120)
    damage_status(data / "save.dat")
    return data


def the_display_goes_under_the_box(work, data, locks):
    server, display = start_server(work, "-fp", str(FONT_FOLDER))
    player = subprocess.Popen([VORNPLAYER, str(data)], env=utf8_player_env(work, display, locks), cwd=work,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
    status, errors = None, ""
    try:
        box = wait_for_box(display, player)
        check(box is not None, f"the damaged-save box is up on {display}")
        status, errors = take_the_display_away(server, player)
    finally:
        kill_if_running(player)
        stop_server(server, display)
    lines = errors.splitlines()
    check(status == 1, f"the player ends as when its window closes (got {status})")
    check(lines != [] and all(line.startswith("vornplayer: ") for line in lines),
          f"every line on stderr is the player's own: {lines}")
    told = [line for line in lines if STATUS_LOST in line]
    check(len(told) == 1 and GAMES_STAY in told[0], f"the box's text is whole on one line: {told}")


if os.environ.get("VORN_FORK_UNSAFE_ALLOCATOR"):
    print("SDL shows its X11 box from a fork of the running player, which this build's allocator does not survive: "
          "left out")
    sys.exit(SKIP)
if shutil.which("Xvfb") is None or shutil.which("xwininfo") is None or shutil.which("import") is None:
    print("no Xvfb, xwininfo or ImageMagick to show and look at a box: left out")
    sys.exit(SKIP)
fonts_dir = FONT_FOLDER / "fonts.dir"
if not fonts_dir.exists() or "jisx0208" not in fonts_dir.read_text(errors="replace"):
    print(f"no Japanese X core font in {FONT_FOLDER} (xfonts-intl-japanese, scripts/debian-packages.txt): left out")
    sys.exit(SKIP)

with tempfile.TemporaryDirectory() as temporary:
    work = Path(temporary)
    locks = work / "locks"
    locks.mkdir()
    server, display = start_server(work, "-fp", str(FONT_FOLDER))
    try:
        the_box_reads(work, display, locks)
    finally:
        stop_server(server, display)
    the_display_goes_under_the_box(work, damaged_save(work), locks)

finish()
