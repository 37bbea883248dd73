#!/usr/bin/env python3
"""Stopping the player from outside, as a user's `timeout`, Ctrl+C or a closed terminal does.

A game is saved in a first run (scene-save-check's project); a second run clicks the strip's quit
button, whose question box nobody answers (headless-run --hold-boxes). SIGTERM while that box is up
ends the run with status 128 + 15, and save.dat is the same bytes as before with no temporary file
beside it. SIGINT and SIGHUP while the frames run (the start page has loaded slot 1 and saved it
as slot 2) end it with status 128 + the signal, and save.dat reads back whole."""
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
SCENE_SAVE_CHECK = sys.argv[2]
QUIT_BUTTON = (30, 11)
# A run ends its frames long after the test has stopped it.
ENDLESS = "100000000"
# How long a stopped run may take to end at most; it ends at once when it works.
GRACE_SECONDS = 30


def files_in(folder):
    return sorted(p.name for p in folder.iterdir())


def wait_for_box(run):
    """The line headless-run writes when the box goes up, or None when the run ended first."""
    for line in run.stderr:
        if line.startswith("message box up:"):
            return line.strip()
    return None


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    data, exe = work / "data", work / "exe"
    exe.mkdir()
    subprocess.run([SCENE_SAVE_CHECK, "save", str(data)], check=True)
    subprocess.run([HEADLESS_RUN, "--frames", "8", "--exe-dir", str(exe), str(data)], check=True,
                   capture_output=True, timeout=120)
    save = data / "save.dat"
    check(save.exists(), "the first run saved a game")

    script = work / "quit.txt"
    x, y = QUIT_BUTTON
    script.write_text(f"3 move {x} {y}\n3 down left {x} {y}\n4 up left {x} {y}\n")
    run = subprocess.Popen([HEADLESS_RUN, "--frames", ENDLESS, "--hold-boxes", "--input", str(script),
                            "--exe-dir", str(exe), str(data)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
    box = wait_for_box(run)
    check(box is not None and "終了しますか" in box, f"the quit question is up and waits: {box}")
    before, listed = save.read_bytes(), files_in(data)
    run.send_signal(signal.SIGTERM)
    try:
        status = run.wait(timeout=GRACE_SECONDS)
    except subprocess.TimeoutExpired:
        run.kill()
        status = run.wait()
    run.stdout.close()
    run.stderr.close()
    check(status == 128 + signal.SIGTERM, f"SIGTERM ends the run while the box is up: status {status}")
    check(save.read_bytes() == before, "save.dat is the same bytes as before")
    check(files_in(data) == listed, f"no file is left or lost beside it: {files_in(data)}")

    # While the frames run: the window closes as its close box closes it. The start page now loads
    # slot 1 and saves it again as slot 2.
    subprocess.run([SCENE_SAVE_CHECK, "reload", str(data)], check=True)
    listed = files_in(data)
    for stop in (signal.SIGINT, signal.SIGHUP):
        written = save.stat().st_mtime_ns
        run = subprocess.Popen([HEADLESS_RUN, "--frames", ENDLESS, "--exe-dir", str(exe), str(data)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # The start page saves the game again: from then on the frames run.
        while save.stat().st_mtime_ns == written and run.poll() is None:
            time.sleep(0.05)
        run.send_signal(stop)
        try:
            output, errors = run.communicate(timeout=GRACE_SECONDS)
        except subprocess.TimeoutExpired:
            run.kill()
            output, errors = run.communicate()
        check(run.returncode == 128 + stop, f"{stop.name} ends the running frames: status {run.returncode} {errors}")
        check(files_in(data) == listed, f"{stop.name}: no temporary file is left: {files_in(data)}")
        compared = subprocess.run([SCENE_SAVE_CHECK, "compare", str(data)], capture_output=True, text=True)
        check(compared.returncode == 0, f"{stop.name}: save.dat is whole, both slots read back {compared.stderr}")

finish()
