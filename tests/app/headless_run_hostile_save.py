#!/usr/bin/env python3
"""A real saved game made hostile: a wave of 100 x 4321 pixels is saved in slot 1, its height then
changed to 1432964199 in save.dat (one offset per row would be 5.6 GB). Loading that slot must
refuse the saved game quickly and without the memory: the player shows its unusable-save message,
logs one line naming the wave and its size, and stops there, waiting to be closed. Outside the
sanitizer builds the run has an address-space limit far below what the rows would take."""
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
# 0 in the sanitizer builds, whose shadow memory alone is beyond any such limit.
ADDRESS_SPACE_LIMIT = int(sys.argv[3])
FRAMES = 8
HOSTILE_HEIGHT = 1432964199
UNUSABLE = "このセーブデータは使用できません\n終了してください"
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(*arguments, limit=0):
    def limited():
        if limit > 0:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    done = subprocess.run(list(arguments), capture_output=True, text=True, errors="replace", timeout=60,
                          preexec_fn=limited)
    print(done.stdout + done.stderr)
    return done


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "data"
    log = Path(work) / "player.log"
    check(run(HOSTILE_SAVE, "wave", str(data)).returncode == 0, "the saving project is written")
    check(run(HEADLESS_RUN, "--frames", str(FRAMES), str(data)).returncode == 0, "the saving run ends")
    check(run(HOSTILE_SAVE, "reload", str(data)).returncode == 0, "the reloading page is written")
    check(run(HOSTILE_SAVE, "set-int", str(data), "4321", str(HOSTILE_HEIGHT)).returncode == 0,
          "the saved wave's height is changed")

    started = time.monotonic()
    loaded = run(HEADLESS_RUN, "--answer", "ok", "--frames", str(FRAMES), "--log", str(log), str(data),
                 limit=ADDRESS_SPACE_LIMIT)
    seconds = time.monotonic() - started
    check(seconds < 10, f"the saved game is refused quickly ({seconds:.1f} s)")
    check(loaded.returncode >= 0, f"the player is not killed (exit {loaded.returncode})")
    check(f"message box: {UNUSABLE}" in loaded.stderr, "the player shows the unusable-save message")
    check("the message loop would wait with no event left" in loaded.stderr,
          "the player stops and waits to be closed")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    told = [line for line in lines if "save.dat" in line and f"wave pond of 100 x {HOSTILE_HEIGHT}" in line]
    check(len(told) == 1, f"one log line names the wave and its size: {lines}")

if failures:
    sys.exit(1)
