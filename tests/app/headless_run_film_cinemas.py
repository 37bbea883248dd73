#!/usr/bin/env python3
"""Many cinemas of one small film through the whole player: a page makes CINEMAS Cinema components in
a While loop, each playing one film of 450 fire tracks of one cell (about 60 KB), repeating. Every
cinema plays the film's tracks in components of its own: together they are bounded, and the
cinemas past the bound stay empty, told in one line naming the film; the story goes on to its end
and the status is written. Before the bound, 2,000 such cinemas took 3 GB and 50 s, and the player
ended for want of memory with its status lost (bounded_run.py holds the run to the bounds of a
hostile file)."""
import struct
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, log_lines, run_shown, sized
from checklist import check, finish
from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = sys.argv[3] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FIRES = 450
CINEMAS = sized(2000, SANITIZED)
FRAMES = 8
STATUS_MARK = 7


def status_integer(name, value):
    """A status integer as the status entry holds it: no extents, one element."""
    text = name.encode("cp932")
    return (b"\x01" + struct.pack("<i", len(text)) + text + struct.pack("<iii", 0, 1, value) + b"\x01\x00"
            + struct.pack("<i", -1) + b"\x00")


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    made = run_shown([HOSTILE_SAVE, "cinema-fires", work / "film", "0", FIRES, "1"], SECONDS)
    check(made.returncode == 0, "the film is written")
    film = (work / "film" / "fires.vmn").read_bytes()
    check(len(film) <= 64 * 1024, f"the film is at most 64 KB ({len(film)})")
    script = work / "cinemas.txt"
    script.write_text("status int n\nvar int i\n"
                      f"while i < {CINEMAS}\n"
                      'new Cinema SOURCE="fires.vmn" REPEAT=1 LEFT=i\n'
                      "calc i = i + 1\n"
                      "end\n"
                      f"calc n = {STATUS_MARK}\n")
    data = work / "data"
    made = run_shown([HOSTILE_SAVE, "script", data, script], SECONDS)
    check(made.returncode == 0, "the project is written")
    (data / "fires.vmn").write_bytes(film)
    log = work / "player.log"
    done = run_shown([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS)
    what = f"{CINEMAS} cinemas of a film of {FIRES} fires"
    check(done.within(SECONDS, RESIDENT), f"{what} play within the bounds ({done.cost()})")
    check(done.returncode == 0, f"{what}: the player plays on to its last frame (exit {done.returncode})")
    lines = log_lines(log)
    told = [line for line in lines if "fires.vmn" in line]
    check(len(told) == 1 and "tracks films may hold at once" in told[0],
          f"{what}: the cinemas past the bound are told in one line naming the film: {told[:3]}")
    check(not any("status not saved" in line for line in lines), f"{what}: nothing tells of a status lost")
    status = dict(read_members((data / "save.dat").read_bytes())).get("STATUSSAVEDATA", b"") \
        if (data / "save.dat").exists() else b""
    check(status_integer("n", STATUS_MARK) in status, f"{what}: the story ran to its end and its status is written")
finish()
