#!/usr/bin/env python3
"""Starts that cannot run a game, and a story that reaches a page that can never load, through
headless-run and through the real player (under SDL's offscreen video driver, skipped where SDL
lacks it).

A data folder that does not exist, that is empty, that lacks vorn.vpb or holds one that cannot be
read, or the path of a game.dat instead of its folder: one log line names the folder as it was
typed and what it lacks, and the player exits 1 without a frame. A damaged vorn.vpb or game.dat
(cut short, a count beyond its bytes, a screen size beyond any surface or below none): one line
names the file and what is wrong, a box with the player's title says it in the player's words,
exit 1. A screen size of no pixels is no damage, but nothing runs: one line says so. A start
without an argument in a folder without install.dat ends with 1 after the box that asks to
reinstall. A second player on the same folder, however written, and also when the folder was
replaced at its path meanwhile, ends with 1 and says nothing; folders whose paths differ only in
letter case or in "-" against "/" play side by side. A start
page, or a page reached by a Jump or a Call, whose bytes are no page shows the page's fault in a
box and ends the player by itself with 1; a Jump to a page the project does not hold only leaves
its line, and the story runs on. The player's boxes come out on stderr as "title: text" where it
has no display to show them on.

Starts that must not fail: a data folder (and an executable's folder) whose path Shift-JIS cannot
spell plays, given by its full path or a relative one; --help and -h print the usage."""
import os
import queue
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from checklist import check, finish

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))
from check_archive import write as write_archive  # noqa: E402

HEADLESS_RUN = sys.argv[1]
MAKE_MISTAKES_DEMO = sys.argv[2]
VORNPLAYER = sys.argv[3] if len(sys.argv) > 3 else None
GUARD_SECONDS = 120
# A story that ran on past a fault that should have ended it would reach this frame.
LATE_FRAME = 300
INVALID_COMMAND = "不正なコマンド"
REINSTALL = "インストールし直してください"
CAPTION = "警告"
# A box the real player has no display to show on: one line of its own, "title: text"; the
# reinstall box is titled "情報".
BOX_LINE = f"vornplayer: {CAPTION}: "
BOX_LINES = (BOX_LINE, "vornplayer: 情報: ")
DAMAGED = " が壊れていて読み込めません"


def global_count_at(project):
    """Where vorn.vpb (version 110) keeps its global variable count, read from its field table."""
    at = 4

    def string():
        nonlocal at
        length, = struct.unpack_from("<i", project, at)
        at += 4 + max(length, 0)
    string()        # title
    at += 16        # screen and full-screen sizes
    string()        # start page
    string()        # exit page
    string()        # registry key
    at += 4 + 2     # identification code, status-save and fixed-wait flags
    for _ in range(3):
        string()    # media extensions, disc prompt, quit text
    return at


# A data folder the way a French desktop names downloads, under a home folder with an accent.
UNNAMED_PLACE = Path("Téléchargements") / "josé" / "jeu"
NOWHERE_LINE = "vornplayer: page nowhere.vsb is not in the project (start.vsb line 6)"
FLAT_LINE = "vornplayer: vorn.vpb has a screen of 640 x 0 pixels: no scene is made and no frame runs"


def player_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith("vornplayer: ")]


def log_lines(stderr):
    """The player's lines but those of its boxes, which come out as lines where no display shows them."""
    return [line for line in player_lines(stderr) if not line.startswith(BOX_LINES)]


def boxes_of(stderr):
    return [line[len("message box: "):] for line in stderr.splitlines() if line.startswith("message box: ")]


def lay_out(work):
    """The folders of the cases, beside the mistakes projects in work."""
    subprocess.run([MAKE_MISTAKES_DEMO, str(work)], check=True)
    good = work / "jump"
    shutil.copytree(good, work / UNNAMED_PLACE)
    (work / "jump-link").symlink_to(good)
    for folder in ("Game/data", "game/data", "a-b/data", "a/b/data", "replaced"):
        shutil.copytree(good, work / folder)
    (work / "exé").mkdir()
    (work / "exe").mkdir()
    (work / "empty").mkdir()
    shutil.copytree(good, work / "no-project")
    (work / "no-project" / "vorn.vpb").unlink()
    shutil.copytree(good, work / "project-folder")
    (work / "project-folder" / "vorn.vpb").unlink()
    (work / "project-folder" / "vorn.vpb").mkdir()
    project = (good / "vorn.vpb").read_bytes()
    count = global_count_at(project)
    lying = project[:count] + (12).to_bytes(4, "little") + project[count + 4:]
    # The screen size follows the version and the title.
    screen = 8 + struct.unpack_from("<i", project, 4)[0]
    vast = project[:screen] + struct.pack("<ii", 100000, 100000) + project[screen + 8:]
    negative = project[:screen] + struct.pack("<ii", -640, 480) + project[screen + 8:]
    flat = project[:screen] + struct.pack("<ii", 640, 0) + project[screen + 8:]
    for name, data in (("empty-project", b""), ("cut-project", project[:6]), ("count-project", lying),
                       ("screen-project", vast), ("negative-screen-project", negative), ("flat-screen-project", flat),
                       ("newer-project", (111).to_bytes(4, "little") + project[4:])):
        shutil.copytree(good, work / name)
        (work / name / "vorn.vpb").write_bytes(data)
    # A game.dat cut short after its directory: its members lie past its end.
    shutil.copytree(good, work / "cut-archive")
    archive = work / "cut-archive" / "game.dat"
    write_archive(str(archive), str(work / "manifest"))
    archive.write_bytes(archive.read_bytes()[:200])
    # The archive's bytes are never read: the folder is asked for its game.dat, not the file.
    (work / "packed").mkdir()
    (work / "packed" / "game.dat").write_bytes(b"vf102" + bytes(16))


# (folder given, the player's log line or None, its message box or None)
FAILED_STARTS = [
    ("missing", "{folder}: no such folder", None),
    ("empty", "{folder} is empty: a data folder holds vorn.vpb or a game.dat with it", None),
    ("no-project", "{folder} holds neither vorn.vpb nor a game.dat", None),
    ("project-folder", "{folder}: its vorn.vpb is a folder, not the project file", None),
    ("jump/start.vsb", "{folder} is a file, not a data folder", None),
    ("packed/game.dat", "{folder} is the game's archive, not a data folder: give the folder that holds it, {parent}",
     None),
    ("empty-project", "vorn.vpb is empty", "プロジェクトがありません"),
    ("newer-project", "vorn.vpb has version 111, newer than 110", None),
    ("cut-project", "vorn.vpb is damaged: Stream read error", "vorn.vpb" + DAMAGED),
    ("count-project", "vorn.vpb is damaged: bad global variable count 12", "vorn.vpb" + DAMAGED),
    ("screen-project", "vorn.vpb is damaged: bad screen size 100000 x 100000", "vorn.vpb" + DAMAGED),
    ("negative-screen-project", "vorn.vpb is damaged: bad screen size -640 x 480", "vorn.vpb" + DAMAGED),
    ("cut-archive", "cut-archive/game.dat is damaged: member offset outside the archive", "game.dat" + DAMAGED),
]

# Two players at once, the second started while the first plays: (the first's folder, the
# second's, whether both play).
TWO_PLAYERS = [
    ("jump", "{work}/jump/", False),
    ("jump", "{work}//jump", False),
    ("jump", "jump-link", False),
    ("Game/data", "game/data", True),
    ("a-b/data", "a/b/data", True),
]

# (project, the page's log line, the box)
UNREADABLE_PAGES = [
    ("bad-start", "start.vsb line 7: 不正なコマンド", INVALID_COMMAND),
    ("bad-jumped", "bad.vsb line 9: 不正なコマンド (reached from start.vsb line 2)", INVALID_COMMAND),
    ("bad-called", "bad.vsb line 3: 不正なコマンド (reached from start.vsb line 4)", INVALID_COMMAND),
    ("cut-jumped", "cut.vsb: Stream read error (reached from start.vsb line 5)", "cut.vsb:Stream read error"),
]


def headless(work, arguments, frames=20, extra=()):
    return subprocess.run([HEADLESS_RUN, "--frames", str(frames), "--exe-dir", str(work / "exe"), *extra, *arguments],
                          capture_output=True, text=True, encoding="utf-8", errors="replace", timeout=GUARD_SECONDS,
                          cwd=work)


def check_failed_start(case, result, line, box):
    lines = player_lines(result.stderr)
    boxes = boxes_of(result.stderr)
    check(result.returncode == 1, f"{case}: exit 1 (got {result.returncode}): {result.stderr.strip()[-300:]}")
    # headless-run says so itself when the player returned 0 without reaching the last frame.
    check("headless-run:" not in result.stderr, f"{case}: the player itself ended with 1")
    if line is not None:
        check(lines == [f"vornplayer: {line}"], f"{case}: one line {line!r}: {lines}")
    else:
        check(lines == [], f"{case}: no line but the box: {lines}")
    if box is None:
        check(boxes == [], f"{case}: no message box: {boxes}")
    else:
        check(len(boxes) == 1 and boxes[0].startswith(box), f"{case}: the box {box!r}: {boxes}")


def run_headless(work):
    for folder, line, box in FAILED_STARTS:
        parent = str(Path(folder).parent)
        result = headless(work, [folder], extra=("--answer", "ok") if box else ())
        check_failed_start(f"headless {folder}",
                           result, line.format(folder=folder, parent=parent) if line else None, box)

    # Without an argument the executable's folder must hold install.dat.
    result = headless(work, [], extra=("--answer", "ok"))
    check_failed_start("headless without an argument", result,
                       f"no install.dat in the executable's folder {work / 'exe'}/ nor in the executable: "
                       "start the player with the game's data folder as its argument", REINSTALL)

    for project, line, box in UNREADABLE_PAGES:
        late = work / f"{project}-late.png"
        log = work / f"{project}.log"
        result = headless(work, [project], frames=LATE_FRAME,
                          extra=("--answer", "ok", "--shot", f"{LATE_FRAME}={late}", "--log", str(log)))
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        check(result.returncode == 1, f"{project}: exit 1 (got {result.returncode}): {result.stderr.strip()[-300:]}")
        check(lines == [line], f"{project}: the log tells {line!r} once, and nothing else: {lines}")
        check(boxes_of(result.stderr) == [box], f"{project}: the box {box!r}: {boxes_of(result.stderr)}")
        check(not late.exists(), f"{project}: the player ended by itself before frame {LATE_FRAME}")

    # A screen of no pixels is no damage, but no scene is made and no frame runs (headless-run
    # tells that its loop would wait for good): one line names vorn.vpb and says why.
    result = headless(work, ["flat-screen-project"])
    lines = player_lines(result.stderr)
    check(lines.count(FLAT_LINE) == 1 and "frames " not in result.stdout and boxes_of(result.stderr) == [],
          f"headless flat-screen-project: one line says why no frame runs, and none runs: {lines} {result.stdout!r}")

    # A page the project does not hold is passed over: the story runs to the last frame.
    result = headless(work, ["jump"], frames=LATE_FRAME)
    check(result.returncode == 0 and f"frames {LATE_FRAME}," in result.stdout,
          f"jump to a missing page: the story runs on to frame {LATE_FRAME} (exit {result.returncode})")

    # Folders whose names Shift-JIS cannot spell: the data folder by its full path, and the
    # executable's folder.
    result = headless(work, [str(work / UNNAMED_PLACE)], extra=("--exe-dir", str(work / "exé")))
    check(result.returncode == 0 and player_lines(result.stderr) == [NOWHERE_LINE],
          f"headless on {UNNAMED_PLACE}: plays (exit {result.returncode}): {result.stderr.strip()[-300:]}")


def offscreen_available():
    try:
        import ctypes
        import ctypes.util
        sdl = ctypes.CDLL(ctypes.util.find_library("SDL2") or "libSDL2-2.0.so.0")
        sdl.SDL_GetVideoDriver.restype = ctypes.c_char_p
        return any(sdl.SDL_GetVideoDriver(i) == b"offscreen" for i in range(sdl.SDL_GetNumVideoDrivers()))
    except OSError:
        return False


def run_player(work):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
    env.update(SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=str(work / "config"),
               XDG_DATA_HOME=str(work / "share"), XDG_RUNTIME_DIR=str(work), TMPDIR=str(work))

    def player(arguments):
        return subprocess.run([VORNPLAYER, *arguments], env=env, capture_output=True, text=True, encoding="utf-8",
                              errors="replace", timeout=GUARD_SECONDS, cwd=work)

    for folder, line, box in FAILED_STARTS:
        result = player([folder])
        lines = log_lines(result.stderr)
        check(result.returncode == 1, f"vornplayer {folder}: exit 1 (got {result.returncode})")
        if line is not None:
            expected = f"vornplayer: {line.format(folder=folder, parent=str(Path(folder).parent))}"
            check(lines == [expected], f"vornplayer {folder}: one line {expected!r}: {lines}")
        if box is not None:
            shown = [text for text in result.stderr.splitlines() if text.startswith(BOX_LINE)]
            check(len(shown) == 1 and shown[0].startswith(BOX_LINE + box),
                  f"vornplayer {folder}: the box {box!r} as one line: {result.stderr!r}")

    # The build folder holds no install.dat.
    result = player([])
    lines = log_lines(result.stderr)
    check(result.returncode == 1, f"vornplayer without an argument: exit 1 after the box (got {result.returncode})")
    check(len(lines) == 1 and "no install.dat in the executable's folder" in lines[0],
          f"vornplayer without an argument: one line on install.dat: {lines}")

    for project in ("bad-start", "bad-jumped"):
        result = player([project])
        check(result.returncode == 1, f"vornplayer {project}: ends by itself with 1 (got {result.returncode})")
        check(BOX_LINE + INVALID_COMMAND in result.stderr.splitlines(),
              f"vornplayer {project}: the box with its title: {result.stderr!r}")

    def until_playing(arguments, cwd, then, sign="nowhere.vsb"):
        """Starts a player on the jump project and, once it plays (its first frame tells the page the
        story jumps to that the project lacks, or a line holds sign), runs then(); a SIGTERM ends
        it. Returns whether it played, its exit code and its stderr lines."""
        running = subprocess.Popen([VORNPLAYER, *arguments], env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, encoding="utf-8", errors="replace")
        lines = queue.Queue()
        reader = threading.Thread(target=lambda: [lines.put(line.rstrip("\n")) for line in running.stderr], daemon=True)
        reader.start()
        told = []
        try:
            deadline = time.monotonic() + GUARD_SECONDS
            while not any(sign in line for line in told) and time.monotonic() < deadline \
                    and running.poll() is None:
                try:
                    told.append(lines.get(timeout=1))
                except queue.Empty:
                    pass
            playing = any(sign in line for line in told)
            if playing:
                then()
        finally:
            running.send_signal(signal.SIGTERM)
            try:
                running.wait(timeout=30)
            except subprocess.TimeoutExpired:
                running.kill()
                running.wait()
        reader.join(timeout=GUARD_SECONDS)
        while not lines.empty():
            told.append(lines.get())
        return playing, running.returncode, told

    # A second player while one plays (by its first frame the first one holds its folder's lock):
    # on the same folder, however written, it ends with 1 and says nothing; on another folder, also
    # one whose path differs only in letter case or in "-" against "/", both play side by side.
    for first, second, side_by_side in TWO_PLAYERS:
        second = second.format(work=work)

        def second_player():
            if side_by_side:
                playing, code, told = until_playing([second], work, lambda: None)
                check(playing and code == 128 + signal.SIGTERM and told == [NOWHERE_LINE],
                      f"{second} plays beside {first} (exit {code}): {told}")
                return
            try:
                result = player([second])
                check(result.returncode == 1 and result.stderr == "",
                      f"a second player on {first} as {second} ends with 1 and no word (got {result.returncode}, "
                      f"{result.stderr!r})")
            except subprocess.TimeoutExpired:
                check(False, f"a second player on {first} as {second} ends")
        playing, code, _ = until_playing([first], work, second_player)
        check(playing, f"the first player runs the game in {first}")
        check(code == 128 + signal.SIGTERM, f"the first player on {first} ends at SIGTERM with 143 (got {code})")

    # The first player's folder renamed away and copied back while it plays: still the folder the
    # first one writes its save.dat to, so a second player on it ends with 1 and says nothing.
    def replace_then_start_second():
        (work / "replaced").rename(work / "replaced-away")
        shutil.copytree(work / "replaced-away", work / "replaced")
        try:
            result = player(["replaced"])
            check(result.returncode == 1 and result.stderr == "",
                  f"a second player on a folder replaced meanwhile ends with 1 and no word (got {result.returncode}, "
                  f"{result.stderr!r})")
        except subprocess.TimeoutExpired:
            check(False, "a second player on a folder replaced meanwhile ends")
    playing, code, _ = until_playing(["replaced"], work, replace_then_start_second)
    check(playing and code == 128 + signal.SIGTERM, f"the first player plays on in its replaced folder ({code})")

    # A screen of no pixels: the window opens, no frame runs, and one line names vorn.vpb and says
    # why; the player waits to be closed.
    playing, code, told = until_playing(["flat-screen-project"], work, lambda: time.sleep(0.5), sign="vorn.vpb")
    check(playing and code == 128 + signal.SIGTERM and told == [FLAT_LINE],
          f"vornplayer flat-screen-project: one line, then it waits to be closed (exit {code}): {told}")

    # A folder whose name Shift-JIS cannot spell plays, given by its full path or relative to the
    # current folder; its status goes to its own save.dat when the player ends.
    unnamed = work / UNNAMED_PLACE
    for arguments, cwd in (([str(unnamed)], work), ([unnamed.name], unnamed.parent)):
        save = unnamed / "save.dat"
        save.unlink(missing_ok=True)
        playing, code, told = until_playing(arguments, cwd, lambda: None)
        check(playing and code == 128 + signal.SIGTERM and told == [NOWHERE_LINE],
              f"vornplayer {arguments[0]}: plays, only its line about the missing page (exit {code}): {told}")
        check(save.is_file(), f"vornplayer {arguments[0]}: save.dat in that folder")

    for option in ("--help", "-h"):
        result = player([option])
        check(result.returncode == 0 and result.stdout.startswith("usage: vornplayer [DATA_FOLDER")
              and "/config" in result.stdout and result.stderr == "",
              f"vornplayer {option}: the usage, exit 0 (got {result.returncode}): {result.stdout!r} {result.stderr!r}")


with tempfile.TemporaryDirectory() as temporary:
    work = Path(temporary)
    lay_out(work)
    run_headless(work)
    if VORNPLAYER is None:
        print("the player executable was not built: its cases are left out")
    elif not offscreen_available():
        print("SDL lacks the offscreen video driver: the player executable's cases are left out")
    else:
        run_player(work)

finish()
