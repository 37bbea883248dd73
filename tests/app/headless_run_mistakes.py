#!/usr/bin/env python3
"""headless-run on projects with the mistakes authors make: files the project does not hold, named
by a command or a property; pages that do not exist, named by a Jump, a Call or a timer's event;
commands of an unknown code; files used later or more than once: a transition's mask picture that is
missing or damaged in two flips, a damaged MIDI song played twice, a picture that a film's particle
track loads while the film plays, pictures a preview menu shows on hover; a film whose box names a
transition track as its parent (such a film once hung the player in its frame loop: the command
after the film's must run and the story go on). Each mistake leaves one log line naming the file
and the page and line that caused it (for the film: the film and the command that started it),
however often the script comes back to it; a command the player cannot run also ends the run with
its box and exit code 1."""
import subprocess
import sys
import tempfile
from pathlib import Path

HEADLESS_RUN = sys.argv[1]
MAKE_MISTAKES_DEMO = sys.argv[2]
FRAMES = 20
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


# (project, the log line, the exit code, a message box the run shows or None)
CASES = [
    ("picture-command", "picture missing.pel is not in the project (start.vsb line 4)", 0, None),
    ("picture-property", "picture gone.pel is not in the project (start.vsb line 6)", 0, None),
    ("sound", "sound missing.ogg is not in the project (start.vsb line 4)", 0, None),
    ("movie", "movie missing.mpg is not in the project (start.vsb line 4)", 0, None),
    ("film", "film missing.vmn is not in the project (start.vsb line 4)", 0, None),
    ("preview-menu", "preview menu missing.vpm is not in the project (start.vsb line 4)", 0, None),
    ("jump", "page nowhere.vsb is not in the project (start.vsb line 6)", 0, None),
    ("call", "page absent.vsb is not in the project (start.vsb line 7)", 0, None),
    ("handler", "event handler page handler.vsb is not in the project: the event handler.vsb:go of tick is dropped"
                " (made at start.vsb line 3)", 0, None),
    ("bad-start", "start.vsb line 7: 不正なコマンド", 1, "不正なコマンド"),
    ("bad-jumped", "bad.vsb line 9: 不正なコマンド (reached from start.vsb line 2)", 1, "不正なコマンド"),
    ("loop", "page nowhere.vsb is not in the project (start.vsb line 3)", 0, None),
    ("mask-missing", "mask picture ramp.pel is not in the project: the screen fades evenly (start.vsb line 4)", 0,
     None),
    ("mask-damaged", "mask picture ramp.pel does not decode: layered image: bad frame count, the screen fades evenly"
                     " (start.vsb line 4)", 0, None),
    ("midi", "MIDI file broken.mid does not decode: it has no MIDI header, nothing plays (start.vsb line 4)", 0, None),
    ("film-picture", "picture flake.pel is not in the project (film snow.vmn, started at start.vsb line 4)", 0, None),
    ("film-loop", "track 1 of the film cannot follow track 0, which has no size to start it from, and plays on its"
                  " own (film loop.vmn, started at start.vsb line 4)", 0, None),
    ("film-loop", "picture after.pel is not in the project (start.vsb line 6)", 0, None),
    ("menu-pictures", "picture Hover.pel is not in the project (start.vsb line 4)", 0, None),
    ("menu-pictures", "picture Flake.pel is not in the project (start.vsb line 4)", 0, None),
]
# The files of these projects are named by one line each: one told twice, or once more without the
# place, is a fault too.
ONLY_LINE = {"mask-missing": ["ramp.pel"], "mask-damaged": ["ramp.pel"], "midi": ["broken.mid"],
             "film-picture": ["flake.pel"], "menu-pictures": ["Hover.pel", "Flake.pel"]}

with tempfile.TemporaryDirectory() as work:
    subprocess.run([MAKE_MISTAKES_DEMO, work], check=True)
    (Path(work) / "exe").mkdir()
    for project, expected, exit_code, box in CASES:
        log = Path(work) / f"{project}.log"
        result = subprocess.run([HEADLESS_RUN, "--frames", str(FRAMES), "--log", str(log), "--exe-dir",
                                 str(Path(work) / "exe"), str(Path(work) / project)],
                                capture_output=True, text=True, encoding="utf-8", errors="strict", timeout=120)
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        check(lines.count(expected) == 1, f"{project}: the log tells {expected!r} once: {lines}")
        for name in ONLY_LINE.get(project, []):
            naming = [line for line in lines if name in line]
            check(len(naming) == 1, f"{project}: one line names {name}: {naming}")
        check(result.returncode == exit_code, f"{project}: exit {exit_code} (got {result.returncode}): "
                                              f"{result.stderr.strip()[-300:]}")
        boxes = [line for line in result.stderr.splitlines() if line.startswith("message box: ")]
        check(boxes == ([f"message box: {box}"] if box else []), f"{project}: message boxes {boxes}")
        if exit_code == 0:
            check(f"frames {FRAMES}," in result.stdout, f"{project}: the story runs on to frame {FRAMES}")

sys.exit(1 if failures else 0)
