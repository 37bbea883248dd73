#!/usr/bin/env python3
"""What a movie's or a sound's claimed rate may cost, through the whole player on one core:
- a movie of 4096 x 4096 pixels claiming 1000 pictures a second (65 KB of H.264, 870 pictures
  after one key frame) is refused before it decodes, in one line naming it and the page's line;
- a movie of 4096 x 4096 pixels at 25 pictures a second with one key frame, shown from 33 s,
  costs little more in its first updates than one shown from 4 s does: a catch-up from the key
  frame decodes at most a second's pixels of the bound on claims, then waits for the movie's
  clock, and each picture passed over is not converted; four such movies catching up at once cost
  what the one does, the second's pixels shared among them; a stop asked for while it catches up
  (the close box, which a stop signal asks for the same way) ends the run in order, the status
  written, with little more work (the catch-up went on to its end: 1.5 s and more);
- 300 looping Sound components of one 64 KB Ogg Vorbis file of 8 channels at 192 kHz cost no
  more than 30 of them: the voices that decode as they play are bounded by the samples a second
  they decode together, and one past the bound stays silent, told once; so with the default
  settings (the media library plays them) and with DirectSound=0 in game.ini (the player's own
  mixer reads each from a decoder: 300 took 11.5 s for 60 frames, 30 took 1.1 s).

The inputs were made so:
  ffmpeg -f lavfi -i color=c=blue:size=4096x4096:rate=1000 -t 1.5 -c:v libx264 -preset ultrafast
         -crf 51 -g 100000 x.mp4; ffmpeg -i x.mp4 -c copy -frames:v 870 h264-4096-1000fps.mp4
  ffmpeg -f lavfi -i color=c=blue:size=4096x4096:rate=25 -t 34 -c:v libx264 -preset ultrafast
         -crf 51 -g 100000 -pix_fmt yuv420p h264-4096-25fps-one-key.mp4
  sox -n -r 192000 -c 8 -b 16 s.wav trim 0 4.3; oggenc -q -1 s.wav -o vorbis-192k-8ch.ogg"""
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, log_lines, run_shown, sized
from checklist import check, finish
from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
DATA = Path(sys.argv[3])
SANITIZED = sys.argv[4] == "1"
SECONDS, RESIDENT = limits(SANITIZED)

# What the frame of a catch-up may cost once a stop is asked for in it: a stop must end the player
# within a second (the catch-up alone took 1.5 s and more).
AFTER_STOP_SECONDS = 1.0 * (10 if SANITIZED else 1)

# One core, as the slowest machine the player is held to.
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def play(work, name, page, media, frames, game_ini=None):
    """Makes a project of the page's lines with the media files beside it, runs it (with that
    game.ini beside the executable, where given), and gives the run and its log's lines."""
    folder = Path(work) / name
    data = folder / "data"
    folder.mkdir()
    options = []
    if game_ini is not None:
        (folder / "exe").mkdir()
        (folder / "exe" / "game.ini").write_text(game_ini, encoding="ascii")
        options = ["--exe-dir", folder / "exe"]
    script = folder / "page.txt"
    script.write_text("\n".join(page) + "\n", encoding="utf-8")
    check(run_shown([HOSTILE_SAVE, "script", data, script], SECONDS).returncode == 0, f"{name}: the project is written")
    for source, target in media:
        shutil.copy(source, data / target)
    log = folder / "player.log"
    done = run_shown([HEADLESS_RUN, "--frames", str(frames), "--log", log, *options, data], SECONDS)
    check(done.within(SECONDS, RESIDENT), f"{name}: the run stays within the bounds ({done.cost()})")
    check(done.returncode == 0, f"{name}: the player plays on to its last frame (exit {done.returncode})")
    check((data / "save.dat").exists(), f"{name}: the status is written")
    return done, log_lines(log)


with tempfile.TemporaryDirectory() as work:
    print("--- a movie claiming 1000 pictures a second of 4096 x 4096 pixels")
    done, lines = play(work, "claimed", ['new Movie NAME="m" SOURCE="m.mp4" REPEAT=1 WIDTH=640 HEIGHT=480', "frame"],
                       [(DATA / "movies/h264-4096-1000fps.mp4", "m.mp4")], 30)
    refused = re.compile(r"media library: the movie .*m\.mp4 is refused: its pictures of 4096 x 4096 pixels at 1000 "
                         r"a second pass the bound of \d+ pixels a second \(start\.vsb line 1\)$")
    told = [line for line in lines if "m.mp4" in line]
    check(len(told) == 1 and refused.search(told[0]) is not None, f"one line refuses the movie with the page's line: {told}")

    print("--- a movie of one key frame shown far from it, against one shown near it")
    seeks = {}
    for name, index in (("start", 0), ("near", 4000), ("far", 33000)):
        page = [f'new Movie NAME="m" SOURCE="m.mp4" WIDTH=640 HEIGHT=480 INDEX={index}', "frame"]
        seeks[name], _ = play(work, name, page, [(DATA / "movies/h264-4096-25fps-one-key.mp4", "m.mp4")], 10)
    near = max(0.0, seeks["near"].cpu_seconds - seeks["start"].cpu_seconds)
    far = max(0.0, seeks["far"].cpu_seconds - seeks["start"].cpu_seconds)
    # 100 pictures behind against 825: the far one decodes what a second of the bound allows (120
    # of these pictures) and then one a tick as its clock allows, never all 825 at once.
    allowed = 3 * max(near, 0.2 * seeks["start"].cpu_seconds, 0.2)
    check(far <= allowed, f"the far seek's work {far:.2f} s stays within {allowed:.2f} s (near {near:.2f} s)")

    print("--- four movies of one key frame shown far from it at once, against one")
    # As many of these as the memory gate lets open, all catching up in one frame: together they
    # decode one second's pixels of the bound past their clocks, as the one does (each with its
    # own second, four took 3-5 s more than four shown from the start, one 0.6-2 s more than one).
    # A busy core makes such runs cost a second and more over what they cost alone, never less: a
    # miss is measured again, each case judged by its cheapest run.
    cheapest = {(1, "start"): seeks["start"].cpu_seconds, (1, "far"): seeks["far"].cpu_seconds}
    for attempt in range(3):
        for count in (1, 4):
            for name, index in (("start", 0), ("far", 33000)):
                if count == 1 and attempt == 0:
                    continue
                page = [f'new Movie NAME="m{i}" SOURCE="m.mp4" WIDTH=640 HEIGHT=480 INDEX={index}'
                        for i in range(count)]
                done, _ = play(work, f"movies-{count}-{name}-{attempt}", page + ["frame"],
                               [(DATA / "movies/h264-4096-25fps-one-key.mp4", "m.mp4")], 10)
                cheapest[count, name] = min(cheapest.get((count, name), done.cpu_seconds), done.cpu_seconds)
        one_far = max(0.0, cheapest[1, "far"] - cheapest[1, "start"])
        four_far = max(0.0, cheapest[4, "far"] - cheapest[4, "start"])
        allowed = 2 * max(one_far, 0.2) + 0.2 * cheapest[4, "start"]
        if four_far <= allowed:
            break
    check(four_far <= allowed,
          f"four far seeks' work {four_far:.2f} s stays within {allowed:.2f} s (one's {one_far:.2f} s)")

    print("--- the far one's catch-up stopped by the close box")
    # The movie catches up in the second frame's paint; a close for the third reaches that frame
    # while it runs (headless-run hands a frame that runs long the next one's events), before its
    # catch-up, against one that comes before the second frame. A stop signal is asked for the
    # same way (the close box and the signals are one stop request).
    closed = {}
    for frame in (2, 3):
        data = Path(work) / "far" / "data"
        (data / "save.dat").unlink(missing_ok=True)
        script = Path(work) / f"close-{frame}.txt"
        script.write_text(f"{frame} close\n")
        closed[frame] = run_shown([HEADLESS_RUN, "--frames", "100000000", "--input", script, data], SECONDS)
        check(closed[frame].returncode == 1 and "the player ended before frame" in closed[frame].stderr,
              f"a close before frame {frame} ends the run ({closed[frame].returncode})")
        members = dict(read_members((data / "save.dat").read_bytes())) if (data / "save.dat").exists() else {}
        check("STATUSSAVEDATA" in members, f"a close before frame {frame}: the status entry is written: {sorted(members)}")
    stopped = closed[3].cpu_seconds - closed[2].cpu_seconds
    check(stopped <= AFTER_STOP_SECONDS,
          f"the frame of the catch-up, stopped, costs {stopped:.2f} s, within {AFTER_STOP_SECONDS} s "
          f"(a run closed before it {closed[2].cpu_seconds:.2f} s)")

    many = sized(300, SANITIZED)
    for setting, game_ini in (("the media library", None), ("the own mixer", "[Sound]\r\nDirectSound=0\r\n")):
        print(f"--- looping sounds of 8 channels at 192 kHz: many against few, played by {setting}")
        sounds = {}
        for count in (30, many):
            page = ["var int i", f"while i < {count}", 'new Sound SOURCE="s.ogg" REPEAT=1', "calc i = i + 1", "end"]
            sounds[count] = play(work, f"sounds-{count}-{setting.split()[-1]}", page,
                                 [(DATA / "sounds/vorbis-192k-8ch.ogg", "s.ogg")], 60, game_ini)
        few_run, few_lines = sounds[30]
        many_run, many_lines = sounds[many]
        bound = [line for line in many_lines if "samples a second together" in line]
        check(len(bound) == 1 and "sound s.ogg not played" in bound[0]
              and re.search(r"\(start\.vsb line \d+\)$", bound[0]) is not None,
              f"{setting}: the voices past the bound are told once, with the page's line: {bound}")
        allowed = 3 * few_run.cpu_seconds + 0.5
        check(many_run.cpu_seconds <= allowed,
              f"{setting}: {many} sounds cost {many_run.cpu_seconds:.2f} s, within {allowed:.2f} s "
              f"(30 cost {few_run.cpu_seconds:.2f} s)")

finish()
