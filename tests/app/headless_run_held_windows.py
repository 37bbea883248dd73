#!/usr/bin/env python3
"""A page that fills what the player may hold through requests that are each allowed: status and game
integer arrays as large as their save.dat entries take, then as many message windows of 640 x 480
pixels with text as the scene has room for. Their page surfaces are made at the next frame, not by
the command that made the window; what the gate counts would pass its cap, so the last windows are
made empty, each told in one line naming the window and the page's line, and the run stays within
1 GiB of peak resident size (bounded_run). The player is then at its cap: the commands after the
frame may be refused, each with its line, and the status is still written at the end. With the
surfaces made outside every scope the gate counted 1029 MiB against its cap and no window was
refused."""
import re
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, log_lines, run_shown
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SECONDS, RESIDENT = limits(False)
FRAMES = 8
WINDOWS = 349
ARRAYS = ["status int a1", "status int a2", "status int a3", "status int a4",
          "var int b1", "var int b2", "var int b3", "var int b4"]
INTEGERS = 15_000_000
AFTER_THE_FRAME = re.compile(r"^start\.vsb line (\d+): the command asks for more memory than the player gives one "
                             r"request; the story goes on at the next command$")
# At the cap the commands after the frame may be refused, those cutting the arrays too: the status is
# then large, and written again once the scene is freed.
STATUS_AT_THE_END = re.compile(r"^save\.dat: the status at the end asks for more memory than the player gives one "
                               r"request; (the scene is freed and it is written again outside every request|"
                               r"it is written again outside every request, the scene not freed)$")
REFUSED = re.compile(r"^message window m(\d+): 640 x 480 pixels of text take more memory than the player has "
                     r"left: made empty \(start\.vsb line (\d+)\)$")

with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    names = [line.split()[2] for line in ARRAYS]
    first_window = len(ARRAYS) * 2 + 1
    page = [*ARRAYS,
            *[f"calc SetArray({name}, {INTEGERS})" for name in names],
            *[f'new MesNew NAME="m{n}" WIDTH=640 HEIGHT=480 TEXTDELAY=0 TEXT="abc"' for n in range(1, WINDOWS + 1)],
            "frame",
            # The windows are what is tried: the status written at the end stays small.
            *[f"calc SetArray({name}, 1)" for name in names]]
    script = work / "page.txt"
    script.write_text("\n".join(page) + "\n", encoding="utf-8")
    data = work / "data"
    check(run_shown([HOSTILE_SAVE, "script", data, script], 60).returncode == 0, "the project is written")
    log = work / "player.log"
    done = run_shown([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS)
    check(done.within(SECONDS, RESIDENT), f"the run stays within the bounds ({done.cost()})")
    check(done.returncode == 0 and "bad_alloc" not in done.stderr, f"the player plays to its end ({done.returncode})")
    check((data / "save.dat").exists(), "the status is written at the end")
    lines = log_lines(log)
    refused = [m for m in map(REFUSED.match, lines) if m]
    frame_line = first_window + WINDOWS
    others = [line for line in lines if not REFUSED.match(line) and not STATUS_AT_THE_END.match(line)
              and not ((m := AFTER_THE_FRAME.match(line)) and int(m.group(1)) > frame_line)]
    check(refused and not others, f"the lines make windows empty or refuse what comes after: {others[:4]}")
    if refused:
        numbers = sorted(int(m.group(1)) for m in refused)
        check(all(int(m.group(2)) == first_window + int(m.group(1)) - 1 for m in refused),
              "each line names its own page line")
        # Near the cap a window may still fit after one refused (what a refused one made is given
        # back, and the room left varies with what the process held at its start).
        check(numbers[0] > WINDOWS // 2 and len(numbers) >= (WINDOWS - numbers[0] + 1) // 2,
              f"the first windows show, of the last {WINDOWS - numbers[0] + 1} {len(numbers)} are made empty")

finish()
