#!/usr/bin/env python3
"""The real player on a real X display (Xvfb) that goes away while the game runs: the server
ends, as at a logout, or is killed, as when it crashes. The player ends as when its window is
closed, not as Xlib would end it (at once, with "X connection to :N broken"): the status entry,
taken out of save.dat meanwhile, is written again beside the saved game, the lock file is gone, stderr
holds one line that says the display was lost, and the exit status is 1. Skipped (77) where no
Xvfb is installed."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from checklist import check, finish
from save_archive import read_members, write_members
from x_server import remove_server_files, start_server

VORNPLAYER = sys.argv[1]
HEADLESS_RUN = sys.argv[2]
SCENE_SAVE_CHECK = sys.argv[3]
SKIP = 77
STATUS = "STATUSSAVEDATA"
# How long the server and the player may take to start; they take about a second.
START_SECONDS = 60
# How long the player may take to end once its display is gone; it ends at once when it works.
GRACE_SECONDS = 30


def lose_the_display(work, case, stop, data, game_lines):
    save = data / "save.dat"
    written = save.stat().st_mtime_ns
    locks = work / f"{case}-locks"
    locks.mkdir()
    server, display = start_server(work)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER")}
    env.update(DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=str(work / "config"),
               XDG_DATA_HOME=str(work / "share"), XDG_RUNTIME_DIR=str(locks), TMPDIR=str(work))
    # In the sanitizer build the leak checker lists the suppressions it used on stderr at exit.
    if "LSAN_OPTIONS" in env:
        env["LSAN_OPTIONS"] += ":print_suppressions=0"
    player = subprocess.Popen([VORNPLAYER, str(data)], env=env, cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, errors="replace")
    status, errors = None, ""
    try:
        # The start page saves slot 1 again: from then on the frames run.
        deadline = time.monotonic() + START_SECONDS
        while save.stat().st_mtime_ns == written and player.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        playing = player.poll() is None and save.stat().st_mtime_ns != written
        check(playing, f"{case}: the player plays on {display}")
        check(len(list(locks.iterdir())) == 2, f"{case}: the player holds its lock files (path and identity) meanwhile")
        # The game's save wrote the status entry too: only the end writes it again.
        stripped = save.with_name("stripped.part")
        stripped.write_bytes(write_members([(name, entry) for name, entry in read_members(save.read_bytes())
                                            if name != STATUS]))
        stripped.rename(save)
        server.send_signal(stop)
        server.wait()
        try:
            _, errors = player.communicate(timeout=GRACE_SECONDS)
            status = player.returncode
        except subprocess.TimeoutExpired:
            player.kill()
            _, errors = player.communicate()
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()
        if server.poll() is None:
            server.kill()
            server.wait()
        remove_server_files(display)
    lines = [line for line in errors.splitlines() if line not in game_lines]
    check(status == 1, f"{case}: the player ends by itself with 1 (got {status})")
    check(len(lines) == 1 and lines[0].startswith("vornplayer: ") and f"display {display} is lost" in lines[0],
          f"{case}: besides the game's own lines, one line says the display is lost: {lines}")
    check(list(locks.iterdir()) == [], f"{case}: the lock file is gone: {list(locks.iterdir())}")
    after = dict(read_members(save.read_bytes()))
    check(STATUS in after, f"{case}: the status entry is written: {sorted(after)}")
    check(after.get("GAMESAVEDATA1") is not None, f"{case}: slot 1 is still there")


if shutil.which("Xvfb") is None:
    print("no Xvfb to run a display on: left out")
    sys.exit(SKIP)

with tempfile.TemporaryDirectory() as temporary:
    work = Path(temporary)
    data, exe = work / "data", work / "exe"
    exe.mkdir()
    subprocess.run([SCENE_SAVE_CHECK, "save", str(data)], check=True)
    first = subprocess.run([HEADLESS_RUN, "--frames", "8", "--exe-dir", str(exe), str(data)], check=True,
                           capture_output=True, text=True, errors="replace", timeout=120)
    # What the game tells of its own pictures at every start.
    game_lines = {line for line in first.stderr.splitlines() if line.startswith("vornplayer: ") and ".vsb line" in line}
    for case, stop in (("the server ends", signal.SIGTERM), ("the server crashes", signal.SIGKILL)):
        lose_the_display(work, case, stop, data, game_lines)

finish()
