#!/usr/bin/env python3
"""Starts that cannot run a game, and a story that reaches a page that can never load, through
headless-run and through the real player (under SDL's offscreen video driver, skipped where SDL
lacks it).

A data folder that does not exist, that is empty, that lacks vorn.vpb or holds one that cannot be
read, or the path of a game.dat instead of its folder: one log line names the folder as it was
typed and what it lacks, and the player exits 1 without a frame. A start without an argument in a
folder without install.dat ends with 1 after the box that asks to reinstall. A second player on
the same folder ends with 1 and says nothing. A Jump or Call to a page whose bytes are no page
shows the page's fault in a box and ends the player by itself with 1; a Jump to a page the
project does not hold only leaves its line, and the story runs on."""
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
MAKE_MISTAKES_DEMO = sys.argv[2]
VORNPLAYER = sys.argv[3] if len(sys.argv) > 3 else None
GUARD_SECONDS = 120
# A story that ran on past a fault that should have ended it would reach this frame.
LATE_FRAME = 300
INVALID_COMMAND = "不正なコマンド"
REINSTALL = "インストールし直してください"


def player_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith("vornplayer: ")]


def boxes_of(stderr):
    return [line[len("message box: "):] for line in stderr.splitlines() if line.startswith("message box: ")]


def lay_out(work):
    """The folders of the cases, beside the mistakes projects in work."""
    subprocess.run([MAKE_MISTAKES_DEMO, str(work)], check=True)
    good = work / "jump"
    (work / "exe").mkdir()
    (work / "empty").mkdir()
    shutil.copytree(good, work / "no-project")
    (work / "no-project" / "vorn.vpb").unlink()
    shutil.copytree(good, work / "project-folder")
    (work / "project-folder" / "vorn.vpb").unlink()
    (work / "project-folder" / "vorn.vpb").mkdir()
    project = (good / "vorn.vpb").read_bytes()
    for name, data in (("empty-project", b""), ("cut-project", project[:6]),
                       ("newer-project", (111).to_bytes(4, "little") + project[4:])):
        shutil.copytree(good, work / name)
        (work / name / "vorn.vpb").write_bytes(data)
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
    # Cut short inside its title: the read error names the file, in the box.
    ("cut-project", None, "vorn.vpb: "),
]

# (project, the page's log line, the box)
UNREADABLE_PAGES = [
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
        check(lines.count(line) == 1, f"{project}: the log tells {line!r} once: {lines}")
        check(boxes_of(result.stderr) == [box], f"{project}: the box {box!r}: {boxes_of(result.stderr)}")
        check(not late.exists(), f"{project}: the player ended by itself before frame {LATE_FRAME}")

    # A page the project does not hold is passed over: the story runs to the last frame.
    result = headless(work, ["jump"], frames=LATE_FRAME)
    check(result.returncode == 0 and f"frames {LATE_FRAME}," in result.stdout,
          f"jump to a missing page: the story runs on to frame {LATE_FRAME} (exit {result.returncode})")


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
        if box is not None:
            continue
        result = player([folder])
        lines = player_lines(result.stderr)
        expected = f"vornplayer: {line.format(folder=folder, parent=str(Path(folder).parent))}"
        check(result.returncode == 1, f"vornplayer {folder}: exit 1 (got {result.returncode})")
        check(lines == [expected], f"vornplayer {folder}: one line {expected!r}: {lines}")

    # The build folder holds no install.dat.
    result = player([])
    lines = player_lines(result.stderr)
    check(result.returncode == 1, f"vornplayer without an argument: exit 1 after the box (got {result.returncode})")
    check(len(lines) == 1 and "no install.dat in the executable's folder" in lines[0],
          f"vornplayer without an argument: one line on install.dat: {lines}")

    result = player(["bad-jumped"])
    check(result.returncode == 1, f"vornplayer on a jump to a bad page: ends by itself with 1 "
                                  f"(got {result.returncode})")

    # A second player on a folder that one already plays. The first one's line about the missing
    # page comes from its first frame: by then it holds the folder.
    first = subprocess.Popen([VORNPLAYER, "jump"], env=env, cwd=work, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, encoding="utf-8", errors="replace")
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in first.stderr], daemon=True).start()
    try:
        deadline = time.monotonic() + GUARD_SECONDS
        running = False
        while not running and time.monotonic() < deadline and first.poll() is None:
            try:
                running = "nowhere.vsb" in lines.get(timeout=1)
            except queue.Empty:
                pass
        check(running, "the first player runs the game")
        try:
            second = player([str(work / "jump") + "/"])
            check(second.returncode == 1 and second.stderr == "",
                  f"a second player on the same folder ends with 1 and no word (got {second.returncode}, "
                  f"{second.stderr!r})")
        except subprocess.TimeoutExpired:
            check(False, "a second player on the same folder ends")
    finally:
        first.send_signal(signal.SIGTERM)
        try:
            first.wait(timeout=30)
        except subprocess.TimeoutExpired:
            first.kill()
            first.wait()
    check(first.returncode == 128 + signal.SIGTERM, f"the first player ends at SIGTERM with 143 (got {first.returncode})")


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
