#!/usr/bin/env python3
"""A save.dat the player cannot read, met at the start: the player shows its message, keeps the
damaged file byte for byte under a free name beginning with "save.dat" (an older copy of that name
stays as it was), starts the story with no saved games and says so in its log. The story runs to
the end of the run and saves slot 1 into a fresh save.dat, which a second run loads and saves
again (scene-save-check compares the two slots)."""
import subprocess
import sys
import tempfile
from pathlib import Path

HEADLESS_RUN = sys.argv[1]
SCENE_SAVE_CHECK = sys.argv[2]
FRAMES = 8
# An archive header whose member count is far beyond the file: its directory cannot be read.
DAMAGED = b"vf\x66\x00\x00\x00\xff\xff\xff\x7f garbage"
OLDER_COPY = b"an older damaged copy"
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(*arguments):
    done = subprocess.run(list(arguments), capture_output=True, text=True, timeout=120)
    print(done.stdout + done.stderr)
    return done


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "data"
    log = Path(work) / "player.log"
    check(run(SCENE_SAVE_CHECK, "save", str(data)).returncode == 0, "the saving project is written")
    (data / "save.dat").write_bytes(DAMAGED)
    (data / "save.dat.damaged").write_bytes(OLDER_COPY)

    first = run(HEADLESS_RUN, "--answer", "ok", "--frames", str(FRAMES), "--log", str(log), str(data))
    check(first.returncode == 0, f"the run goes on past the damaged file to frame {FRAMES} (exit {first.returncode})")
    check(f"frames {FRAMES}," in first.stdout, f"{FRAMES} frames ran")
    check("message box: " in first.stderr and "save.dat" in first.stderr, "the message names save.dat")

    kept = sorted(path.name for path in data.iterdir() if path.name.startswith("save.dat."))
    check(kept == ["save.dat.damaged", "save.dat.damaged-2"], f"the damaged file is set aside: {kept}")
    check((data / "save.dat.damaged").read_bytes() == OLDER_COPY, "the older copy is not overwritten")
    check((data / "save.dat.damaged-2").read_bytes() == DAMAGED, "the damaged file is kept byte for byte")

    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    told = [line for line in lines if "save.dat.damaged-2" in line and "no saved games" in line]
    check(len(told) == 1, f"one log line tells where the file went: {told}")

    check((data / "save.dat").exists() and (data / "save.dat").read_bytes() != DAMAGED,
          "the story's save wrote a fresh save.dat")
    check(run(SCENE_SAVE_CHECK, "reload", str(data)).returncode == 0, "the reloading page is written")
    second = run(HEADLESS_RUN, "--frames", str(FRAMES), str(data))
    check(second.returncode == 0 and "message box" not in second.stderr,
          "a second run loads the new save.dat without a message")
    check(run(SCENE_SAVE_CHECK, "compare", str(data)).returncode == 0,
          "the slot saved after the damage loads and saves the same scene")

if failures:
    sys.exit(1)
