#!/usr/bin/env python3
"""The real player on a real X display (Xvfb) that goes away while the game runs: the server
ends, as at a logout, or is killed, as when it crashes. The player ends as when its window is
closed, not as Xlib would end it (at once, with "X connection to :N broken"): the status entry,
taken out of save.dat meanwhile, is written again beside the saved game, the lock file is gone, stderr
holds one line that says the display was lost, and the exit status is 1. Skipped (77) where no
Xvfb is installed."""
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from checklist import check, finish
from real_player import kill_if_running, player_env
from save_archive import members_of
from status_entry import STATUS, strip_status
from x_server import start_server, stop_server, take_the_display_away

VORNPLAYER = sys.argv[1]
HEADLESS_RUN = sys.argv[2]
SCENE_SAVE_CHECK = sys.argv[3]
SKIP = 77
# How long the server and the player may take to start; they take about a second.
START_SECONDS = 60


def lose_the_display(work, case, stop, data, game_lines):
    save = data / "save.dat"
    written = save.stat().st_mtime_ns
    locks = work / f"{case}-locks"
    locks.mkdir()
    server, display = start_server(work)
    env = player_env(work, locks, display)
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
        strip_status(save)
        status, errors = take_the_display_away(server, player, stop)
    finally:
        kill_if_running(player)
        stop_server(server, display)
    lines = [line for line in errors.splitlines() if line not in game_lines]
    check(status == 1, f"{case}: the player ends by itself with 1 (got {status})")
    check(len(lines) == 1 and lines[0].startswith("vornplayer: ") and f"display {display} is lost" in lines[0],
          f"{case}: besides the game's own lines, one line says the display is lost: {lines}")
    check(list(locks.iterdir()) == [], f"{case}: the lock file is gone: {list(locks.iterdir())}")
    after = members_of(data)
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
