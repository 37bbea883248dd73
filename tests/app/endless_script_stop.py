#!/usr/bin/env python3
"""A game whose script never waits (a Calc and a Jump back, so its frame never ends) is still
stopped in order. Its start page counts its starts in the status integer n, saves the game and
then adds 1 to the status integer i for ever.

Through headless-run, and through the real player under SDL's offscreen video driver where it was
built: SIGTERM and SIGINT end the run with 128 + the signal, and the window's close box (the input
script's close, which reaches a frame that runs long) ends it as a close does. The real player on a
real X display (Xvfb, where installed): the close box (a window manager's close request) ends it
with 0, and the display going away ends it with 1. Each time the
status entry is written with i above 0, and the next start reads it: n counts every start. Without
a stop that reaches the loop the run would never end; it is killed after a grace that only a hang
passes, and the status is lost."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from checklist import check, finish
from real_player import awaited, player_env
from save_archive import members_of
from status_entry import HEADER, INTEGER, STATUS, read_variables
from x_server import press_close_box, start_server, stop_server, windows

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
VORNPLAYER = sys.argv[3] if len(sys.argv) > 3 else None
ENDLESS = "100000000"
# How long a start may take to save its game and begin the loop.
START_SECONDS = 60
# The processor time after the save that shows the loop runs.
LOOPING = 0.2


def status_integers(data):
    """The status entry's integers by name, or None without a status entry."""
    entry = members_of(data).get(STATUS)
    if entry is None or not entry.startswith(HEADER):
        return None
    return {name: value for kind, name, value in read_variables(entry) if kind == INTEGER}


def processor_seconds(pid):
    """The processor time the process has spent, user and system."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def on_x(work, data, starts):
    """The real player on Xvfb: its close box pressed, then its display gone, while the script loops."""
    for case, expected in (("the close box", 0), ("the display goes", 1)):
        server, display = start_server(work)
        try:
            before = loop_count(data)
            run = run_until_looping([VORNPLAYER, str(data)], data, player_env(work, work, display))
            if run is None or isinstance(run, str):
                check(False, f"vornplayer on X, {case}: the page saves its game and loops: {run}")
                return starts
            starts += 1
            if case == "the close box":
                player = [ident for ident, line in windows(display) if '("vornplayer"' in line]
                check(len(player) == 1 and press_close_box(display, player[0]),
                      f"vornplayer on X: its window's close box is pressed: {windows(display)}")
            else:
                server.send_signal(signal.SIGTERM)
                server.wait()
            stop_and_check(f"vornplayer on X, {case}", run, None, starts, data, expected, before)
        finally:
            stop_server(server, display)
    return starts


def run_until_looping(command, data, env=None):
    """Starts the run; returns it once its page has saved the game (the loop comes next), or None
    when it ended first (its stderr told)."""
    save = data / "save.dat"
    before = save.stat().st_mtime_ns if save.exists() else None
    run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
                           env=env, cwd=data.parent)
    deadline = time.monotonic() + START_SECONDS
    while run.poll() is None and time.monotonic() < deadline:
        if save.exists() and save.stat().st_mtime_ns != before:
            # The loop comes next: it runs once the player spends processor time without a pause.
            spent = processor_seconds(run.pid)
            while run.poll() is None and time.monotonic() < deadline and processor_seconds(run.pid) < spent + LOOPING:
                time.sleep(0.02)
            return run
        time.sleep(0.02)
    return run if run.poll() is None else awaited(run)[1]


def loop_count(data):
    """i as the last run left it."""
    return (status_integers(data) or {}).get("i", 0)


def stop_and_check(case, run, stop, starts, data, expected_status, before):
    if run is None or isinstance(run, str):
        check(False, f"{case}: the page saves its game and loops: {run}")
        return
    if stop is not None:
        run.send_signal(stop)
    status, errors = awaited(run)
    check(status == expected_status, f"{case}: the run ends with {expected_status} (got {status}): {errors[-300:]}")
    values = status_integers(data)
    check(values is not None and values.get("n") == starts and values.get("i", 0) > before,
          f"{case}: the status entry is written, start {starts}, the loop ran on from {before}: {values}")


with tempfile.TemporaryDirectory() as temporary:
    work = Path(temporary)
    data = work / "data"
    check(subprocess.run([HOSTILE_SAVE, "spin", str(data)]).returncode == 0, "the looping project is written")
    headless = [HEADLESS_RUN, "--frames", ENDLESS, str(data)]
    close = work / "close.txt"
    # The save ends the first frame, the loop begins in the second: the close comes while it runs.
    close.write_text("3 close\n")
    starts = 0
    # (case, command, how it is stopped, what the run ends with)
    cases = [
        ("headless, SIGTERM", headless, signal.SIGTERM, 128 + signal.SIGTERM),
        ("headless, SIGINT", headless, signal.SIGINT, 128 + signal.SIGINT),
        # headless-run tells that the player ended before its last frame.
        ("headless, the close box", [HEADLESS_RUN, "--frames", ENDLESS, "--input", str(close), str(data)], None, 1),
    ]
    for case, command, stop, expected in cases:
        starts += 1
        before = loop_count(data)
        stop_and_check(case, run_until_looping(command, data), stop, starts, data, expected, before)

    if VORNPLAYER is None:
        print("the player executable was not built: its cases are left out")
    else:
        for stop in (signal.SIGTERM, signal.SIGHUP):
            before = loop_count(data)
            run = run_until_looping([VORNPLAYER, str(data)], data, player_env(work, work))
            if isinstance(run, str) and "cannot start the window system" in run:
                print(f"the player cannot open its window here, its cases are left out: {run.strip()}")
                break
            starts += 1
            stop_and_check(f"vornplayer, {stop.name}", run, stop, starts, data, 128 + stop, before)
            check(not any(p.name.endswith(".lock") for p in work.iterdir()),
                  f"vornplayer, {stop.name}: the lock files are gone")

        if shutil.which("Xvfb") is None or shutil.which("xwininfo") is None:
            print("no Xvfb or xwininfo to run a display on: the cases on X are left out")
        else:
            starts = on_x(work, data, starts)

finish()
