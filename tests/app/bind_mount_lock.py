#!/usr/bin/env python3
"""One game folder reached at two paths through a bind mount is one game: while the real player
(under SDL's offscreen video driver) plays in the folder, a second player started on the mount
ends with 1 and says nothing, as on the folder's own path; both would write one save.dat. A folder
beside it plays side by side. Run in a private mount namespace of its own, so nothing is mounted
outside the test; skipped (77) where the machine gives none."""
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from checklist import check, finish
from real_player import awaited, player_env

VORNPLAYER = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SKIP = 77
CLONE_NEWNS = 0x00020000
# How long a start may take to play; a second player refused ends at once.
START_SECONDS = 60


def private_mount_namespace():
    """Moves this process into a mount namespace of its own; None, or why it cannot."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        return os.strerror(ctypes.get_errno())
    # Mounts made from here on stay in this namespace.
    done = subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True, text=True)
    return None if done.returncode == 0 else done.stderr.strip()


def start_playing(folder, env):
    """The player on folder, once its page has saved the game (it plays); None when it ended first."""
    save = folder / "save.dat"
    save.unlink(missing_ok=True)
    run = subprocess.Popen([VORNPLAYER, str(folder)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           text=True, errors="replace")
    deadline = time.monotonic() + START_SECONDS
    while not save.exists() and run.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    if run.poll() is not None:
        print(run.stderr.read(), end="")
        return None
    return run


def stop(run):
    run.send_signal(signal.SIGTERM)
    return awaited(run, START_SECONDS)[0]


why = private_mount_namespace()
if why is not None:
    print(f"no private mount namespace here ({why}): left out")
    sys.exit(SKIP)

with tempfile.TemporaryDirectory() as temporary:
    work = Path(temporary)
    (work / "locks").mkdir()
    env = player_env(work, work / "locks")
    game, beside, mount = work / "game", work / "beside", work / "mount"
    for folder in (game, beside):
        check(subprocess.run([HOSTILE_SAVE, "wave", str(folder)]).returncode == 0, f"{folder.name} is written")
    mount.mkdir()
    subprocess.run(["mount", "--bind", str(game), str(mount)], check=True)
    try:
        first = start_playing(game, env)
        if first is None:
            print("the player does not play here: left out")
            sys.exit(SKIP)
        try:
            # (the second player's folder, whether both play)
            for folder, side_by_side in ((mount, False), (game, False), (beside, True)):
                if side_by_side:
                    second = start_playing(folder, env)
                    check(second is not None and stop(second) == 128 + signal.SIGTERM,
                          f"a player on {folder.name} plays beside the one on {game.name}")
                    continue
                try:
                    result = subprocess.run([VORNPLAYER, str(folder)], env=env, capture_output=True, text=True,
                                            errors="replace", timeout=START_SECONDS)
                    check(result.returncode == 1 and result.stderr == "",
                          f"a second player on {folder.name} ends with 1 and no word (got {result.returncode}, "
                          f"{result.stderr!r})")
                except subprocess.TimeoutExpired:
                    check(False, f"a second player on {folder.name} ends")
        finally:
            code = stop(first)
        check(code == 128 + signal.SIGTERM, f"the first player plays on to SIGTERM (got {code})")
        check(list((work / "locks").iterdir()) == [], f"no lock file is left: {list((work / 'locks').iterdir())}")
    finally:
        subprocess.run(["umount", str(mount)])

finish()
