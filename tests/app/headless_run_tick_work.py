#!/usr/bin/env python3
"""What a scene works through at each frame is bounded, however many components a saved game of a
few kilobytes holds: a frame of many fires or waves costs no more than one of the few that the
scene works through, and the rest load made empty with one line.
- fires of 64 x 64 cells (83,036 of them in a save.dat of 61 KB fitted the scene's memory and took
  about 0.65 s of processor time a frame: every cell of every fire is worked out again each step);
- waves of 640 x 480 pixels (86,562 in 61 KB took about 3 s a frame: a sine for every row of every
  wave on the layer).
Each case is one real record repeated (save.dat deflated) at two counts, the smaller already past
what a frame works through; each count is played for a few frames and for many. What the many
frames cost beyond the few is a frame's work: the larger count's is held to about the smaller's.
Processor time only, of runs on the same machine: never a wall clock."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import GROWTH_ATTEMPTS, GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE, limits, run_bounded, sized
from checklist import check, finish
import save_archive

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
ONLY = sys.argv[4] if len(sys.argv) > 4 else ""
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
SAVE_BYTES_ALLOWED = 64 * 1024
FEW_FRAMES = 4
# Fewer under the sanitizers, which run the same work several times slower.
MANY_FRAMES = 24 if SANITIZED else 64
# The larger count's frames may cost this many times the smaller's: without a bound they cost the
# ratio of counts (eight); the larger count's components made empty still cost a little each.
FRAME_WORK_RATIO_ALLOWED = 4
LOADING = "(loading saved game 1)"

# (what, `hostile-save make` arguments of the one component, the smaller count (past what a frame
# works through: 1,024 fires, 546 waves) and the larger, the start of the one line the load tells)
CASES = [
    ("fires", ["FireNew", "ORIGWIDTH=64", "ORIGHEIGHT=64", "ZOOMX=256", "ZOOMY=256"], 2048, 16384,
     "fires (the first x0: 64 x 64 pixels) are more than the scene works through in a frame: made empty"),
    ("waves", ["WaveNew", "WIDTH=640", "HEIGHT=480"], 1024, 8192,
     "waves (the first x0: 640 x 480 pixels) are more than the scene works through in a frame: made empty"),
]


def tool(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace", timeout=120)
    if done.returncode != 0:
        print((done.stdout + done.stderr)[-2000:])
    return done.returncode == 0


def play(data, log, what, frames):
    """A bounded run of the player; the run and its log's lines."""
    log.unlink(missing_ok=True)
    ran = run_bounded([HEADLESS_RUN, "--frames", frames, "--log", log, data], SECONDS_ALLOWED)
    check(ran.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED),
          f"{what}, {frames} frames: within the bounds ({ran.cost()})")
    check(ran.returncode == 0 and "message box:" not in ran.stderr,
          f"{what}, {frames} frames: plays on to its last frame (exit {ran.returncode}, {ran.stderr[-300:]})")
    return ran, (log.read_text(encoding="utf-8").splitlines() if log.exists() else [])


for what, made, small, large, told in CASES:
    if ONLY and ONLY != what:
        continue
    large = sized(large, SANITIZED)
    print(f"--- {what}: {small} and {large} in a saved game")
    with tempfile.TemporaryDirectory() as work:
        saved = Path(work) / "saved"
        check(tool(HOSTILE_SAVE, "make", saved, made[0], 1, *made[1:]), "the saving project is written")
        check(tool(HEADLESS_RUN, "--frames", FEW_FRAMES, saved), "the saving run ends")
        check(tool(HOSTILE_SAVE, "reload", saved), "the reloading page is written")

        def made_with(count):
            data = Path(work) / f"data-{count}"
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(saved, data)
            check(tool(HOSTILE_SAVE, "repeat", data, "x0", count), f"the saved component is repeated {count} times")
            save = data / "save.dat"
            save.write_bytes(save_archive.write_members(save_archive.read_members(save.read_bytes()), packed=True))
            check(save.stat().st_size <= SAVE_BYTES_ALLOWED, f"save.dat is {save.stat().st_size} bytes")
            return data

        def frame_work(count, data):
            """What the many frames cost beyond the few, and the processor time of the few."""
            few, _ = play(data, Path(work) / "few.log", f"{count} {what}", FEW_FRAMES)
            many, lines = play(data, Path(work) / "many.log", f"{count} {what}", MANY_FRAMES)
            check(len(lines) == 1 and lines[0].endswith(f" {told} {LOADING}"),
                  f"{count} {what}: the load tells what it made empty in one line: {lines[:3]}")
            return max(0.0, many.cpu_seconds - few.cpu_seconds), few.cpu_seconds

        datas = {count: made_with(count) for count in (small, large)}
        for _ in range(GROWTH_ATTEMPTS):
            small_work, small_base = frame_work(small, datas[small])
            large_work, _ = frame_work(large, datas[large])
            allowed = FRAME_WORK_RATIO_ALLOWED * max(small_work, GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE * small_base)
            if large_work <= allowed:
                break
        check(large_work <= allowed,
              f"{what}: {MANY_FRAMES - FEW_FRAMES} frames of {large} cost {large_work:.2f} s, of {small} "
              f"{small_work:.2f} s (at most {allowed:.2f} s)")

finish()
