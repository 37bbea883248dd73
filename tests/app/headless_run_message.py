#!/usr/bin/env python3
"""headless-run on the message demo (tools/make-message-demo): a story text in the message window
"mes" at (20, 300), 600 x 160, 24-pixel characters on a white box. Every character takes one
24 x 24 cell whatever the font, so which cells hold ink is exact:
  - reveal: WAIT 50 at 16 ms frames uncovers the first five characters in frames f0, f0 + 4,
    f0 + 7, f0 + 10, f0 + 13; the characters after the event cue appear only once its handler ran;
  - link: drawn in blue (R = G < B), in green (R = B < G) once the pointer rests on it; the click
    hands the handler its characters and "go";
  - paging and backlog: a click shows page 2; the backlog then holds one page, and CallHist shows
    page 1 in the window "hist" with the same pixels it had in "mes";
  - read registry: a second run on the same folder finds page 1 read ("1") and page 2, left before
    its end, unread ("0");
  - save and load mid-reveal: after the load the window shows what it showed when the game was
    saved (plus at most the next character), and the reveal runs on to the end.
The handlers' arguments are read back from the variable `rec` of the game saved in slot 2.
Pictures come from ImageMagick's convert as raw RGB."""
import subprocess
import sys
import tempfile
from pathlib import Path

from magick_shot import magick_rgb

HEADLESS_RUN = sys.argv[1]
MAKE_MESSAGE_DEMO = sys.argv[2]
CHECK_ARCHIVE = str(Path(__file__).resolve().parent.parent / "python" / "check_archive.py")
SCREEN = (640, 480)
MES = (20, 300)
HIST = (20, 40)
WINDOW = (600, 160)
CELL = 24
COLUMNS = 25
WHITE = b"\xff\xff\xff"
LINK_CELLS = (8, 9, 10)  # after five kana and three more
LINK_POINT = (MES[0] + 9 * CELL + 12, MES[1] + 12)
ELSEWHERE = (560, 430)  # inside "mes", away from the text
MARKERS = {"mstart": 10, "mnotify": 40, "mend": 70, "mlink": 100}  # left edges, 20 x 20 at y 5
REVEAL_SHOTS = range(1, 21)
REVEALED = 50        # page 1 whole, the pointer not yet moved
HOVERED = 62         # the pointer moved onto the link at 60
LINK_CLICKED = 70    # the link clicked at 64
PAGE_1_LAST = 74     # the click at 75 pages on
PAGE_2 = 84          # page 2 part-way; the click at 85 leaves it
HIST_SHOWN = 140
SAVE_LOAD_SHOTS = range(150, 191)
LAST = 300
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def cp932(text):
    return text.encode("cp932")


class Picture:
    def __init__(self, picture):
        _, height, pixels = picture
        self.strip = height - SCREEN[1]  # the tool strip above the scene
        self.rows = [pixels[y * SCREEN[0] * 3:(y + 1) * SCREEN[0] * 3] for y in range(height)]

    @classmethod
    def read(cls, paths):
        return [cls(picture) for picture in magick_rgb(paths)]

    def pixel(self, x, y):
        row = self.rows[self.strip + y]
        return tuple(row[x * 3:x * 3 + 3])

    def area(self, left, top, width, height):
        return b"".join(self.rows[self.strip + y][left * 3:(left + width) * 3] for y in range(top, top + height))

    def cell_inked(self, origin, index):
        left = origin[0] + (index % COLUMNS) * CELL
        top = origin[1] + (index // COLUMNS) * CELL
        return any(self.rows[self.strip + y][left * 3:(left + CELL) * 3] != WHITE * CELL
                   for y in range(top, top + CELL))

    def cells(self, origin):
        """The inked cells of a window's first two rows, in reading order."""
        return [self.cell_inked(origin, i) for i in range(2 * COLUMNS)]

    def marker(self, name):
        return self.pixel(MARKERS[name] + 10, 15) != (255, 255, 255)

    def inked_in_cells(self, origin, indexes):
        found = []
        for index in indexes:
            left = origin[0] + index * CELL
            for y in range(origin[1], origin[1] + CELL):
                for x in range(left, left + CELL):
                    colour = self.pixel(x, y)
                    if colour != (255, 255, 255):
                        found.append(colour)
        return found


def prefix_count(cells):
    """How many cells hold ink when they are the first ones in reading order, else None."""
    count = sum(cells)
    return count if all(cells[:count]) and not any(cells[count:]) else None


def run(work, shots):
    """One run of the demo folder; the pictures by frame and the game saved in slot 2."""
    data = work / "data"
    pictures = work / f"shots-{len(list(work.glob('shots-*')))}"
    pictures.mkdir()
    strip = Picture.read([first])[0].strip
    script = work / "input.txt"
    script.write_text("".join(f"{frame} {event} {x} {y + strip}\n" for frame, event, (x, y) in [
        (60, "move", LINK_POINT), (64, "down left", LINK_POINT), (65, "up left", LINK_POINT),
        (74, "move", ELSEWHERE), (75, "down left", ELSEWHERE), (76, "up left", ELSEWHERE),
        (85, "down left", ELSEWHERE), (86, "up left", ELSEWHERE)]))
    arguments = [HEADLESS_RUN, "--frames", str(LAST), "--input", str(script), "--log", str(work / "log.txt"),
                 "--exe-dir", str(work / "exe")]
    for frame in shots:
        arguments += ["--shot", f"{frame}={pictures}/{frame}.png"]
    result = subprocess.run(arguments + [str(data)], capture_output=True, text=True, timeout=600)
    print(result.stdout, result.stderr, sep="")
    check(result.returncode == 0, f"the player ran (exit {result.returncode})")
    saved = subprocess.run([sys.executable, CHECK_ARCHIVE, "member", str(data / "save.dat"), "GAMESAVEDATA2"],
                           capture_output=True)
    check(saved.returncode == 0, "save.dat holds the game of slot 2")
    read = Picture.read([pictures / f"{frame}.png" for frame in shots])
    return dict(zip(shots, read)), saved.stdout


def string_variable(game, name):
    """The value of a string variable as the game entry stores it (name, type 4, length, bytes)."""
    at = game.find(len(name).to_bytes(4, "little") + name.encode())
    if at < 0:
        return None
    at += 4 + len(name)
    at = game.find(b"\x01\x00\x00\x00", at) + 4
    length = int.from_bytes(game[at:at + 4], "little")
    return game[at + 4:at + 4 + length]


with tempfile.TemporaryDirectory() as temp:
    work = Path(temp)
    (work / "exe").mkdir()
    subprocess.run([MAKE_MESSAGE_DEMO, str(work / "data")], check=True)
    # Window coordinates begin above the tool strip: its height comes from a first picture, taken
    # in a folder of its own so that no status entry is left behind.
    subprocess.run([MAKE_MESSAGE_DEMO, str(work / "probe")], check=True)
    first = work / "first.png"
    subprocess.run([HEADLESS_RUN, "--frames", "1", "--png", str(first), "--exe-dir", str(work / "exe"),
                    str(work / "probe")], capture_output=True, timeout=120)

    shots = sorted({*REVEAL_SHOTS, REVEALED, HOVERED, LINK_CLICKED, PAGE_1_LAST, PAGE_1_LAST + 2, PAGE_2,
                    HIST_SHOWN, *SAVE_LOAD_SHOTS, LAST})
    pictures, game = run(work, shots)
    log = (work / "log.txt").read_text(errors="replace")
    print("log:", log, sep="\n")

    # ---- reveal ----
    counts = {frame: prefix_count(pictures[frame].cells(MES)) for frame in REVEAL_SHOTS}
    check(all(count is not None for count in counts.values()),
          f"the inked cells are always the first ones, the rest background: {counts}")
    started = [frame for frame, count in counts.items() if count]
    if started:
        f0 = started[0]
        expected = {f: 16 * (f - f0) // 50 + 1 for f in range(f0, f0 + 14)}
        check(all(counts.get(f) == n for f, n in expected.items() if f in counts),
              f"from frame {f0} one character per 50 ms of 16 ms frames: {expected} against {counts}")
        cue_frames = [f for f in REVEAL_SHOTS if pictures[f].marker("mnotify")]
        sixth = [f for f in REVEAL_SHOTS if (counts[f] or 0) >= 6]
        check(bool(cue_frames) and bool(sixth) and cue_frames[0] <= sixth[0],
              f"the cue's handler ran (from frame {cue_frames[:1]}) before the sixth character showed ({sixth[:1]})")
        check(all(counts[f] == 5 for f in REVEAL_SHOTS if f0 + 13 <= f < (sixth or [99])[0]),
              "the reveal holds at the cue until its handler ran")
    else:
        check(False, "page 1 shows")
    check(prefix_count(pictures[REVEALED].cells(MES)) == 11, "page 1 is whole: eleven characters")
    check(pictures[REVEALED].marker("mend"), "its end was reported")

    # ---- link ----
    plain = pictures[REVEALED].inked_in_cells(MES, range(8))
    check(bool(plain) and all(r == g == b for r, g, b in plain), "the text is black on white")
    link = pictures[REVEALED].inked_in_cells(MES, LINK_CELLS)
    check(bool(link) and all(r == g < b for r, g, b in link), "the link is blue on white: R = G < B")
    hovered = pictures[HOVERED].inked_in_cells(MES, LINK_CELLS)
    check(bool(hovered) and all(r == b < g for r, g, b in hovered), "under the pointer it is green: R = B < G")
    check(not pictures[HOVERED].marker("mlink") and pictures[LINK_CLICKED].marker("mlink"),
          "the click on the link ran its handler")

    # ---- paging and the backlog ----
    check(prefix_count(pictures[PAGE_1_LAST].cells(MES)) == 11, "page 1 stays until the click")
    check(prefix_count(pictures[PAGE_1_LAST + 2].cells(MES)) in (0, 1), "the click starts page 2")
    part = prefix_count(pictures[PAGE_2].cells(MES))
    check(part is not None and 0 < part < 20, f"page 2 reveals ({part} of 20) when it is left")
    check(prefix_count(pictures[HIST_SHOWN].cells(HIST)) == 11, "the backlog shows page 1 in \"hist\"")
    check(pictures[HIST_SHOWN].area(*HIST, *WINDOW) == pictures[REVEALED].area(*MES, *WINDOW),
          "with the pixels page 1 had in \"mes\"")
    link_text = cp932("リンク")
    check(string_variable(game, "rec") == b"S0NcueEL" + link_text + b",goH1S0",
          f"the handlers were given: start \"0\", the cue, the end, the link's characters and \"go\"; "
          f"the backlog held one page when page 2 began; page 2 started \"0\" ({string_variable(game, 'rec')})")

    # ---- save and load mid-reveal ----
    load_counts = {f: prefix_count(pictures[f].cells(MES)) for f in SAVE_LOAD_SHOTS}
    check(all(count is not None for count in load_counts.values()), f"page 3 reveals in order: {load_counts}")
    drops = [f for f in SAVE_LOAD_SHOTS if f - 1 in load_counts and (load_counts[f] or 0) < (load_counts[f - 1] or 0)]
    check(len(drops) == 1, f"one load took the window back: frames {drops}")
    if drops:
        loaded = drops[0]
        # The save is made after the script step of its frame, before the scene's frame work; the
        # load 12 frames later likewise, and that frame's reveal step may uncover the next one.
        saved_at = loaded - 12
        at_save = load_counts.get(saved_at - 1)
        check(at_save is not None and at_save <= load_counts[loaded] <= at_save + 1,
              f"after the load {load_counts[loaded]} characters show, {at_save} when the game was saved")
        check(load_counts[loaded - 1] >= at_save + 2, "the reveal had gone on in between")
    final = pictures[LAST].cells(MES)
    check(final == [True] * 40 + [False] * 10, "the reveal runs on to the end of page 3 (40 characters)")

    # ---- the read registry, on a second run ----
    check(not any(pictures[f].marker("mstart") for f in shots), "nothing was read before the first run")
    again, game = run(work, [30])
    check(again[30].marker("mstart"), "on the second run page 1 starts as read")
    check(string_variable(game, "rec") == b"S1NcueEL" + link_text + b",goH1S0",
          f"page 1 starts \"1\", page 2, left early, \"0\" ({string_variable(game, 'rec')})")

if failures:
    sys.exit(1)
