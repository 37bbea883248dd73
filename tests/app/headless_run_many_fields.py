#!/usr/bin/env python3
"""Many components of one kind made in a While loop, each over the whole panel, through the whole
player on one core, the project a few kilobytes: text fields (3,000 memos took 47 s and 3.6 GiB for
8 frames: every field kept pixels of its own size and drew all of them after every frame), tiles
(20,000 took 12 s: each pixel of their pattern was read and written on its own) and buttons (80,000
took about 25 s: each row of their stretched picture was sampled again, also where it repeated
the row above):
- each kind plays its frames within the bounds, and its cost grows with the count, no faster
  (bounded_run.measure_growth); a field costs little peak resident size;
- memos given long texts (3,000 of 100,000 characters took 9.6 s and 1.06 GB: each field kept its
  text, four bytes a character): the scene's fields hold a bounded text together, the text beyond
  it left out and told, so that a memo past the bound costs little peak resident size;
- a stop: SIGTERM while such frames run ends the run with 128 + 15 and the status entry written,
  spending little processor time after the signal (a frame that drew every field cost seconds)."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded, sized
from checklist import check, finish
from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
ONLY = sys.argv[4] if len(sys.argv) > 4 else ""
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
PROJECT_BYTES_ALLOWED = 64 * 1024
SMALL_SHARE = 4
# The sanitizer builds run a share of each count: their slower paint still shows its growth.
SANITIZED_SHARE = 8
WHOLE_PANEL = ["WIDTH=640", "HEIGHT=480"]
TEXT = 'TEXT="' + "line of a memo " * 8 + '"'
# (kind, count of the large run, its properties besides its size)
KINDS = [("MemoNew", 12_000, [TEXT]), ("EditNew", 12_000, [TEXT]), ("TileNew", 40_000, []), ("Button", 80_000, [])]
# The stops: (kind, count, properties, the processor time the run has spent before the signal);
# by then the loop has made them, and the memos' frames run, the first paint of the half-opaque
# buttons (some seconds: each blends all of its pixels). What the run may spend after the signal.
STOPS = [("MemoNew", 3_000, [TEXT], 1.0), ("Button", 20_000, ["ALPHA=128"], 3.0)]
AFTER_STOP_SECONDS = 1.0
# Memos of long texts: the count of the large run and the characters each is given. The least run
# but the first gives them more than the scene's fields may hold.
LONG_TEXTS = (3_000, 100_000)
LEFT_OUT = "memo text beyond what the scene may hold: the characters after the first "
GRACE_SECONDS = 60
STATUS = "STATUSSAVEDATA"


def make(data, kind, count, properties):
    shutil.rmtree(data, ignore_errors=True)
    done = run_bounded([HOSTILE_SAVE, "loop", f"{data}/", kind, count, *WHOLE_PANEL, *properties], 60)
    check(done.returncode == 0, f"{count} {kind}: the project is written: {done.stderr[-300:]}")
    size = sum(path.stat().st_size for path in Path(data).iterdir() if path.is_file())
    check(size <= PROJECT_BYTES_ALLOWED, f"{count} {kind}: a project of {size} bytes")


def play(data, what):
    log = Path(data).parent / f"{Path(data).name}.log"
    log.unlink(missing_ok=True)
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    check(done.returncode == 0 and lines == [],
          f"{what}: plays on to its last frame, nothing to tell (exit {done.returncode}, {lines[:2]}, "
          f"{done.stderr[-300:]})")
    return done


def many(work, kind, count, properties):
    count = sized(count, SANITIZED, SANITIZED_SHARE)

    def run_at(size):
        data = Path(work) / f"{kind}-{size}"
        make(data, kind, size, properties)
        return play(data, f"{size} {kind}")

    grown = measure_growth(run_at, count // SMALL_SHARE, count)
    check(grown.linear(), f"{kind}: the cost grows with the count ({grown.describe()})")
    if SANITIZED:
        return
    few, large = grown.runs[0], grown.runs[2]
    per_field = (large.peak_resident_bytes - few.peak_resident_bytes) / (count - 1)
    check(per_field < 16 * 1024,
          f"{kind}: one over the whole panel costs {per_field / 1024:.1f} KiB of peak resident size "
          f"({few.peak_resident_bytes >> 20} MiB with 1, {large.peak_resident_bytes >> 20} MiB with {count})")


def long_texts(work):
    count, characters = LONG_TEXTS
    count = sized(count, SANITIZED)

    def run_at(size):
        data = Path(work) / f"long-{size}"
        make(data, "MemoNew", size, [f'TEXT=StringOfChar("a", {characters})'])
        log = Path(work) / f"long-{size}.log"
        log.unlink(missing_ok=True)
        done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
        what = f"{size} memos of {characters} characters"
        check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        check(done.returncode == 0, f"{what}: plays on to its last frame (exit {done.returncode}, {done.stderr[-300:]})")
        if size >= count // SMALL_SHARE:
            check(lines and all(line.startswith(LEFT_OUT) for line in lines),
                  f"{what}: the text beyond the scene's room is left out and told: {lines[:2]}")
        return done

    grown = measure_growth(run_at, count // SMALL_SHARE, count)
    check(grown.linear(), f"memos of long texts: the cost grows with the count ({grown.describe()})")
    small, large = grown.runs[1], grown.runs[2]
    # Under the sanitizers freed blocks wait in a quarantine: the peak tells nothing per memo there.
    if not SANITIZED:
        per_memo = (large.peak_resident_bytes - small.peak_resident_bytes) / (count - count // SMALL_SHARE)
        check(per_memo < 16 * 1024,
              f"a memo past the scene's room costs {per_memo / 1024:.1f} KiB of peak resident size "
              f"({small.peak_resident_bytes >> 20} MiB with {count // SMALL_SHARE}, "
              f"{large.peak_resident_bytes >> 20} MiB with {count})")


def processor_seconds(pid):
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def stop(work, kind, count, properties, running_seconds):
    count = sized(count, SANITIZED)
    data = Path(work) / f"stop-{kind}"
    make(data, kind, count, properties)
    with tempfile.TemporaryFile() as err:
        run = subprocess.Popen([HEADLESS_RUN, "--frames", "100000000", data], stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + GRACE_SECONDS
        spent = 0.0
        ended = None
        while time.monotonic() < deadline:
            ended = os.wait4(run.pid, os.WNOHANG)
            if ended[0] == run.pid:
                break
            ended = None
            spent = processor_seconds(run.pid) or spent
            if spent >= running_seconds:
                break
            time.sleep(0.01)
        check(ended is None and spent >= running_seconds, f"{count} {kind}: the run goes on ({spent:.2f} s of processor time)")
        if ended is None:
            run.send_signal(signal.SIGTERM)
            while time.monotonic() < deadline:
                ended = os.wait4(run.pid, os.WNOHANG)
                if ended[0] == run.pid:
                    break
                ended = None
                time.sleep(0.01)
            if ended is None:
                run.kill()
                ended = os.wait4(run.pid, 0)
        err.seek(0)
        errors = err.read().decode("utf-8", "replace")
    _, status, usage = ended
    returncode = os.waitstatus_to_exitcode(status)
    after = usage.ru_utime + usage.ru_stime - spent
    allowed = AFTER_STOP_SECONDS * (10 if SANITIZED else 1)
    check(returncode == 128 + signal.SIGTERM,
          f"{count} {kind}: SIGTERM ends the run with 143 (got {returncode}): {errors[-300:]}")
    check(after < allowed,
          f"{count} {kind}: the run ends after {after:.2f} s of processor time past the signal (at most {allowed})")
    save = data / "save.dat"
    members = dict(read_members(save.read_bytes())) if save.exists() else {}
    check(STATUS in members, f"{count} {kind}: the status entry is written: {sorted(members)}")


with tempfile.TemporaryDirectory() as work:
    for kind, count, properties in KINDS:
        if ONLY in ("", kind):
            print(f"--- {kind}")
            many(work, kind, count, properties)
    if ONLY in ("", "long"):
        print("--- memos of long texts")
        long_texts(work)
    if ONLY in ("", "stop"):
        for kind, count, properties, running_seconds in STOPS:
            print(f"--- stop, {kind}")
            stop(work, kind, count, properties, running_seconds)

finish()
