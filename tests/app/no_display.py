#!/usr/bin/env python3
"""The real player started where no display can be reached: with the display variables removed,
and with DISPLAY naming a display nobody serves. It says so on stderr in one line and exits 1 at
once, instead of running on with a window nobody can see."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from checklist import check, finish

VORNPLAYER = sys.argv[1]
# A stopped player hangs here; one that works ends long before.
GUARD_SECONDS = 60


def unused_display():
    number = 97
    while Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
        number += 1
    return f":{number}"


with tempfile.TemporaryDirectory() as work:
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER")}
    base.update(XDG_CONFIG_HOME=str(Path(work) / "config"), XDG_DATA_HOME=str(Path(work) / "share"),
                XDG_RUNTIME_DIR=work, TMPDIR=work)
    # In the sanitizer build the leak checker lists the suppressions it used on stderr at exit.
    if "LSAN_OPTIONS" in base:
        base["LSAN_OPTIONS"] += ":print_suppressions=0"
    (Path(work) / "data").mkdir()
    no_runtime_folder = {k: v for k, v in base.items() if k != "XDG_RUNTIME_DIR"}
    # Without XDG_RUNTIME_DIR nothing may probe for a Wayland display: libwayland would add its own
    # complaint about the missing folder.
    for case, env in (("no display variable", base),
                      ("a display nobody serves", dict(base, DISPLAY=unused_display())),
                      ("a display nobody serves, no runtime folder",
                       dict(no_runtime_folder, DISPLAY=unused_display()))):
        try:
            done = subprocess.run([VORNPLAYER, str(Path(work) / "data")], env=env,
                                  capture_output=True, text=True, timeout=GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            check(False, f"{case}: the player ends")
            continue
        lines = done.stderr.splitlines()
        print(done.stdout + done.stderr, end="")
        check(done.returncode == 1, f"{case}: exit status 1 (got {done.returncode})")
        check(len(lines) == 1 and lines[0].startswith("vornplayer:") and "no display" in lines[0],
              f"{case}: stderr is one line, saying there is no display")

finish()
