#!/usr/bin/env python3
"""Stopping the player from outside, as a user's `timeout`, Ctrl+C or a closed terminal does.

A game is saved in a first run (scene-save-check's project). A second run clicks the strip's quit
button, whose question box nobody answers (headless-run --hold-boxes). SIGTERM while that box is up
dismisses it and ends the run as without a box, with status 128 + 15: the status entry, taken out
of save.dat before, is written again, slot 1 is as it was, and no temporary file is left. SIGINT
and SIGHUP while the frames run (the start page has loaded slot 1 and saved it as slot 2) end it
with status 128 + the signal, and save.dat reads back whole.

The real player (under SDL's offscreen video driver, when it was built) on a save.dat whose status
entry is damaged: the box that says so waits for the user (a stand-in for the zenity program SDL
shows it with), and SIGHUP dismisses it: the box's program is gone, the box's log line is printed
as when the box is answered, the status entry is written afresh, the lock file is gone and the
player ends with 128 + 1.

Ctrl+C in a terminal and a closed terminal signal the whole process group, and SDL's X11 driver
shows a box from a fork of the player, which keeps the player's signal handlers. With the boxes
shown so (a library preloaded into the player, which also clicks its window as a user would), a
signal to the group ends the run as one to the player does: SIGINT at the strip's quit question
and SIGHUP at the damaged-save box write the status entry, take the lock file away and end with
128 + the signal, and the start after the damaged-save box finds no damage and copies nothing.

A closed terminal hangs the player up twice within a millisecond (the kernel's signal to the
process group and the shell's to the player): that is one request, and the player still ends in
order, both while the frames run and at the damaged-save box: the status entry is written, the
lock file is gone and the status is 129."""
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from checklist import check, finish
from real_player import awaited, kill_if_running, player_env
from save_archive import read_members, write_members
from status_entry import DAMAGED, STATUS, damage_status, strip_status

HEADLESS_RUN = sys.argv[1]
SCENE_SAVE_CHECK = sys.argv[2]
VORNPLAYER = sys.argv[3] if len(sys.argv) > 3 else None
FORKED_BOX = sys.argv[4] if len(sys.argv) > 4 else None
QUIT_BUTTON = (30, 11)
# A run ends its frames long after the test has stopped it.
ENDLESS = "100000000"
# How long the real player may take to put its box up.
BOX_UP_SECONDS = 60


def files_in(folder):
    return sorted(p.name for p in folder.iterdir())


def wait_for_box(run):
    """The line headless-run writes when the box goes up, or None when the run ended first."""
    for line in run.stderr:
        if line.startswith("message box up:"):
            return line.strip()
    return None


def player_lines(text):
    return [line for line in text.splitlines() if line.startswith("vornplayer: ")]


def stop_at_the_quit_question(work, data, exe):
    save = data / "save.dat"
    members = read_members(save.read_bytes())
    slot1 = dict(members).get("GAMESAVEDATA1")
    check(slot1 is not None and STATUS in dict(members), "the first run saved slot 1 and its status")
    save.write_bytes(write_members([(name, entry) for name, entry in members if name != STATUS]))

    script = work / "quit.txt"
    x, y = QUIT_BUTTON
    script.write_text(f"3 move {x} {y}\n3 down left {x} {y}\n4 up left {x} {y}\n")
    run = subprocess.Popen([HEADLESS_RUN, "--frames", ENDLESS, "--hold-boxes", "--input", str(script),
                            "--exe-dir", str(exe), str(data)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
    box = wait_for_box(run)
    check(box is not None and "終了しますか" in box, f"the quit question is up and waits: {box}")
    listed = files_in(data)
    run.send_signal(signal.SIGTERM)
    status, errors = awaited(run)
    check(status == 128 + signal.SIGTERM, f"SIGTERM ends the run while the box is up: status {status}")
    check("message box: 「Scene save」を終了しますか？" in errors, "the player went on past the box to its end")
    after = dict(read_members(save.read_bytes()))
    check(STATUS in after, f"the status entry is written: {sorted(after)}")
    check(after.get("GAMESAVEDATA1") == slot1, "slot 1 is as it was")
    check(files_in(data) == listed, f"no file is left or lost beside it: {files_in(data)}")


def stop_running_frames(data, exe):
    # While the frames run: the window closes as its close box closes it. The start page now loads
    # slot 1 and saves it again as slot 2.
    save = data / "save.dat"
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
        status, errors = awaited(run)
        check(status == 128 + stop, f"{stop.name} ends the running frames: status {status} {errors}")
        check(files_in(data) == listed, f"{stop.name}: no temporary file is left: {files_in(data)}")
        compared = subprocess.run([SCENE_SAVE_CHECK, "compare", str(data)], capture_output=True, text=True)
        check(compared.returncode == 0, f"{stop.name}: save.dat is whole, both slots read back {compared.stderr}")


def write_box_program(folder):
    """SDL shows a box without a window system through the zenity program on PATH. This one tells
    its process id in folder/up and waits for a user who never comes."""
    program = folder / "zenity"
    program.write_text(f"#!/bin/sh\necho $$ > '{folder}/up.part' && mv '{folder}/up.part' '{folder}/up'\n"
                       "exec sleep 1000\n")
    program.chmod(0o755)
    return folder / "up"


def damage(data, exe):
    """A saved game whose status entry is damaged; the bytes of the damaged save.dat."""
    subprocess.run([SCENE_SAVE_CHECK, "save", str(data)], check=True)
    subprocess.run([HEADLESS_RUN, "--frames", "8", "--exe-dir", str(exe), str(data)], check=True,
                   capture_output=True, timeout=120)
    return damage_status(data / "save.dat")


def stop_the_player_at_the_damaged_save_box(work, exe):
    if os.environ.get("VORN_FORK_UNSAFE_ALLOCATOR"):
        print("SDL forks for the box from the running player, which this build's allocator does not survive: "
              "the case at the damaged-save box is left out")
        return
    data = work / "damaged"
    damaged = damage(data, exe)
    save = data / "save.dat"
    listed = files_in(data)

    # The box answered: what the player tells of the damage. Then the folder as it was again.
    answered = subprocess.run([HEADLESS_RUN, "--answer", "ok", "--frames", "2", "--exe-dir", str(exe), str(data)],
                              capture_output=True, text=True, errors="replace", timeout=120)
    told = [line for line in player_lines(answered.stderr) if "save.dat" in line]
    check(answered.returncode == 0 and told, f"an answered box leaves its log line: {told}")
    for name in files_in(data):
        if name not in listed:
            (data / name).unlink()
    save.write_bytes(damaged)

    programs, locks = work / "programs", work / "locks"
    programs.mkdir()
    locks.mkdir()
    up = write_box_program(programs)
    env = player_env(work, locks, PATH=f"{programs}:{os.environ['PATH']}")
    run = subprocess.Popen([VORNPLAYER, str(data)], env=env, cwd=work, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, errors="replace")
    box = None
    try:
        deadline = time.monotonic() + BOX_UP_SECONDS
        while not up.exists() and run.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if run.poll() is not None and not up.exists():
            errors = run.stderr.read()
            if "cannot start the window system" in errors:
                print(f"the player cannot open its window here, its case is left out: {errors.strip()}")
                return
        check(up.exists(), "the damaged-save box is up and waits for the user")
        box = int(up.read_text()) if up.exists() else None
        check(len(files_in(locks)) == 2,
              f"the player holds its lock files (path and identity) meanwhile: {files_in(locks)}")
        run.send_signal(signal.SIGHUP)
        status, errors = awaited(run)
    finally:
        kill_if_running(run)
        if box is not None:
            try:
                os.kill(box, signal.SIGKILL)
            except ProcessLookupError:
                box = None
    check(status == 128 + signal.SIGHUP, f"SIGHUP at the box ends the player with 129: status {status}")
    check(box is None, "the box went with its program")
    lines = player_lines(errors)
    check(all(line in lines for line in told), f"the box's log line is printed: {told} in {lines}")
    check(files_in(locks) == [], f"the lock file is gone: {files_in(locks)}")
    entry = dict(read_members(save.read_bytes())).get(STATUS)
    check(entry is not None and entry != DAMAGED, "a fresh status entry is written")


def taken(pid, stop):
    """Whether the signal stop sent to the process waits for it no more: its handler has it."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("ShdPnd:"):
                return not int(line.split()[1], 16) & (1 << (stop - 1))
    return True


def hang_up(run, stop, twice):
    """The signal to the player's process group; twice: then to the player too, as a closed
    terminal's kernel and shell send it. Two signals of one kind that wait together are one, so
    the second goes once the player has taken the first: a few microseconds later."""
    os.killpg(run.pid, stop)
    if twice:
        deadline = time.monotonic() + 1
        while not taken(run.pid, stop) and time.monotonic() < deadline:
            pass
        os.kill(run.pid, stop)


def stop_the_group_at_a_forked_box(work, name, data, stop, click=None, twice=False):
    """Starts the real player with its boxes shown from a fork of it, waits for a box (clicking the
    window at click until one is up), signals the player's process group (twice: and the player)
    and returns the player's stderr, or None when the player cannot open its window here."""
    boxes, locks = work / f"{name}-box", work / f"{name}-locks"
    boxes.mkdir()
    locks.mkdir()
    up = boxes / "up"
    # Without a display the player asks SDL for a box only where SDL could show one through the
    # zenity program; the preloaded box takes its place, so this one must never run.
    programs = work / f"{name}-programs"
    programs.mkdir()
    (programs / "zenity").write_text("#!/bin/sh\necho 'zenity ran in place of the forked box' >&2\nexit 1\n")
    (programs / "zenity").chmod(0o755)
    env = player_env(work, locks, LD_PRELOAD=FORKED_BOX, FORKED_BOX_DIR=str(boxes),
                     PATH=f"{programs}:{os.environ['PATH']}")
    run = subprocess.Popen([VORNPLAYER, str(data)], env=env, cwd=work, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, errors="replace", start_new_session=True)
    box, status, errors = None, None, ""
    try:
        deadline = time.monotonic() + BOX_UP_SECONDS
        clicked = 0.0
        while not up.exists() and run.poll() is None and time.monotonic() < deadline:
            # A click that came before the window could take it is asked for again.
            if click is not None and time.monotonic() - clicked > 1:
                (boxes / "click.part").write_text(f"{click[0]} {click[1]}\n")
                (boxes / "click.part").rename(boxes / "click")
                clicked = time.monotonic()
            time.sleep(0.05)
        if run.poll() is not None and not up.exists():
            errors = run.stderr.read()
            if "cannot start the window system" in errors:
                print(f"the player cannot open its window here, its case is left out: {errors.strip()}")
                return None
        check(up.exists(), f"{name}: the box is up, in a fork of the player, and waits for the user")
        box = int(up.read_text()) if up.exists() else None
        check(len(files_in(locks)) == 2,
              f"{name}: the player holds its lock files (path and identity) meanwhile: {files_in(locks)}")
        hang_up(run, stop, twice)
        status, errors = awaited(run)
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
        if box is not None:
            try:
                os.kill(box, signal.SIGKILL)
            except ProcessLookupError:
                box = None
    check(status == 128 + stop, f"{name}: {stop.name} to the process group ends the player with {128 + stop}: "
                                f"status {status} {errors[-300:]}")
    check(box is None, f"{name}: the box went with the player")
    check(files_in(locks) == [], f"{name}: the lock file is gone: {files_in(locks)}")
    return errors


def stop_the_group_at_forked_boxes(work, exe):
    # The forked box calls only what is safe in a fork of a process with threads, so a sanitizer's
    # allocator has nothing to lock up in it.
    # The quit question, Ctrl+C: the status entry, taken out before, is written again.
    data = work / "group-quit"
    subprocess.run([SCENE_SAVE_CHECK, "save", str(data)], check=True)
    subprocess.run([HEADLESS_RUN, "--frames", "8", "--exe-dir", str(exe), str(data)], check=True,
                   capture_output=True, timeout=120)
    save = data / "save.dat"
    members = read_members(save.read_bytes())
    slot1 = dict(members).get("GAMESAVEDATA1")
    save.write_bytes(write_members([(name, entry) for name, entry in members if name != STATUS]))
    listed = files_in(data)
    if stop_the_group_at_a_forked_box(work, "quit", data, signal.SIGINT, click=QUIT_BUTTON) is None:
        return
    after = dict(read_members(save.read_bytes()))
    check(STATUS in after, f"quit: the status entry is written: {sorted(after)}")
    check(after.get("GAMESAVEDATA1") == slot1, "quit: slot 1 is as it was")
    check(files_in(data) == listed, f"quit: no file is left or lost beside it: {files_in(data)}")

    # The damaged-save box, a closed terminal (one hang-up to the group, then both of a real
    # terminal's): a fresh status entry; the next start finds nothing to tell and copies nothing
    # aside again.
    for name, twice in (("damaged", False), ("damaged, hung up twice", True)):
        data = work / ("group-" + name.replace(",", "").replace(" ", "-"))
        damaged = damage(data, exe)
        if stop_the_group_at_a_forked_box(work, name.replace(",", "").replace(" ", "-"), data, signal.SIGHUP,
                                          twice=twice) is None:
            return
        entry = dict(read_members((data / "save.dat").read_bytes())).get(STATUS)
        check(entry is not None and entry != DAMAGED, f"{name}: a fresh status entry is written")
        listed = files_in(data)
        again = subprocess.run([HEADLESS_RUN, "--frames", "2", "--exe-dir", str(exe), str(data)], capture_output=True,
                               text=True, errors="replace", timeout=120)
        told = [line for line in player_lines(again.stderr) if "save.dat" in line]
        check(again.returncode == 0 and not told, f"{name}: the next start finds no damage: {told}")
        check(files_in(data) == listed, f"{name}: the next start copies nothing aside: {files_in(data)}")
        check((data / "save.dat").read_bytes() != damaged, f"{name}: save.dat is no longer the damaged one")


def hang_up_twice_while_playing(work, exe):
    """The real player's frames run (the start page has saved slot 1 again) when its terminal closes:
    the status entry, taken out meanwhile, is written, and the lock file goes."""
    data = work / "hung-up"
    subprocess.run([SCENE_SAVE_CHECK, "save", str(data)], check=True)
    subprocess.run([HEADLESS_RUN, "--frames", "8", "--exe-dir", str(exe), str(data)], check=True,
                   capture_output=True, timeout=120)
    save = data / "save.dat"
    written = save.stat().st_mtime_ns
    locks = work / "hung-up-locks"
    locks.mkdir()
    run = subprocess.Popen([VORNPLAYER, str(data)], env=player_env(work, locks), cwd=work, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, errors="replace", start_new_session=True)
    status, errors = None, ""
    try:
        deadline = time.monotonic() + BOX_UP_SECONDS
        while save.stat().st_mtime_ns == written and run.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if run.poll() is not None:
            errors = run.stderr.read()
            if "cannot start the window system" in errors:
                print(f"the player cannot open its window here, its case is left out: {errors.strip()}")
                return
        check(save.stat().st_mtime_ns != written, "hung up: the frames run")
        check(len(files_in(locks)) == 2,
              f"hung up: the player holds its lock files (path and identity) meanwhile: {files_in(locks)}")
        # The game's save wrote the status entry too: only the end writes it again.
        strip_status(save)
        hang_up(run, signal.SIGHUP, twice=True)
        status, errors = awaited(run)
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
    check(status == 128 + signal.SIGHUP, f"hung up: the player ends with 129: status {status} {errors[-300:]}")
    check(STATUS in dict(read_members(save.read_bytes())), "hung up: the status entry is written")
    check(files_in(locks) == [], f"hung up: the lock file is gone: {files_in(locks)}")


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    data, exe = work / "data", work / "exe"
    exe.mkdir()
    subprocess.run([SCENE_SAVE_CHECK, "save", str(data)], check=True)
    subprocess.run([HEADLESS_RUN, "--frames", "8", "--exe-dir", str(exe), str(data)], check=True,
                   capture_output=True, timeout=120)
    stop_at_the_quit_question(work, data, exe)
    stop_running_frames(data, exe)
    if VORNPLAYER is None:
        print("the player executable was not built: its case is left out")
    else:
        hang_up_twice_while_playing(work, exe)
        stop_the_player_at_the_damaged_save_box(work, exe)
        if FORKED_BOX is not None:
            stop_the_group_at_forked_boxes(work, exe)

finish()
