#!/usr/bin/env python3
"""A damaged save.dat met at the start, through the whole player.

- A file whose archive does not read: the box says so in the player's words and where the file
  was kept; the file stays byte for byte under a free name beginning with "save.dat" (an older copy
  of that name stays as it was), the story starts with no saved games, and its save makes a fresh
  save.dat that a second run loads and saves again (scene-save-check compares the two slots).
- A file of a real run whose status entry is damaged, beside a game entry whose caption is damaged:
  the box says the saved games stay and where the copy is; the copy is the file as it was, byte for
  byte; the intact slot loads and shows the scene it saved; at the end save.dat holds a new status
  entry and every game entry, the damaged one as it was.
- Only a game entry's caption damaged: no box, the log names that slot, the other slot loads.
- A file of a real run cut short inside a game entry after its slot 1 and status: the box names the
  slot lost; the copy is the file as it was, byte for byte; slot 1 loads and shows the scene it
  saved; at the end save.dat is a sound archive of slot 1 as it was, the status and the slot the
  loaded game saved, and a later start neither copies nor tells anything.
- A project that saves no status (its flag off) and a damaged status entry: three starts give one
  copy and one box, and the saved game stays as it was."""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import log_lines
from png_rows import read_png
from save_archive import read_members, write_members
from status_entry import DAMAGED as DAMAGED_STATUS, STATUS, damage_status as damage_status_entry

HEADLESS_RUN = sys.argv[1]
SCENE_SAVE_CHECK = sys.argv[2]
FRAMES = 8
# An archive header whose member count is far beyond the file: its directory cannot be read.
DAMAGED = b"vf\x66\x00\x00\x00\xff\xff\xff\x7f garbage"
OLDER_COPY = b"an older damaged copy"
# A game entry whose caption is as long as the damaged status entry's variable count.
DAMAGED_CAPTION = b"\x86\x00\x00\x00" + b"\xff\xff\xff\x7f" + b"rest"
SET_ASIDE_TEXT = "壊れたファイルは同じフォルダに「save.dat.damaged-2」として残してあります。"
STATUS_TEXT = "元のファイルの写しは同じフォルダに「save.dat.damaged」として残してあります。"
GAMES_STAY_TEXT = "セーブしたゲームはこれまでどおりロードできます。"
SLOT_LOST_TEXT = "セーブデータ（save.dat）の一部が壊れていて、セーブ番号 3 のゲームを読み込めませんでした。"
COPY_TEXT = "元のファイルの写しは同じフォルダに「save.dat.damaged」として残してあります。"
OTHER_GAMES_TEXT = "ほかのセーブしたゲームはこれまでどおりロードできます。"
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(*arguments):
    done = subprocess.run(list(arguments), capture_output=True, text=True, errors="replace", timeout=120)
    print(done.stdout + done.stderr)
    return done


def whole_file_set_aside(work):
    data = work / "data"
    log = work / "player.log"
    check(run(SCENE_SAVE_CHECK, "save", str(data)).returncode == 0, "the saving project is written")
    (data / "save.dat").write_bytes(DAMAGED)
    (data / "save.dat.damaged").write_bytes(OLDER_COPY)

    first = run(HEADLESS_RUN, "--answer", "ok", "--frames", str(FRAMES), "--log", str(log), str(data))
    check(first.returncode == 0, f"the run goes on past the damaged file to frame {FRAMES} (exit {first.returncode})")
    check(f"frames {FRAMES}," in first.stdout, f"{FRAMES} frames ran")
    check(first.stderr.count("message box: ") == 1 and SET_ASIDE_TEXT in first.stderr,
          "one box says where the damaged file was kept")

    kept = sorted(path.name for path in data.iterdir() if path.name.startswith("save.dat."))
    check(kept == ["save.dat.damaged", "save.dat.damaged-2"], f"the damaged file is set aside: {kept}")
    check((data / "save.dat.damaged").read_bytes() == OLDER_COPY, "the older copy is not overwritten")
    check((data / "save.dat.damaged-2").read_bytes() == DAMAGED, "the damaged file is kept byte for byte")

    told = [line for line in log_lines(log) if "save.dat.damaged-2" in line and "no saved games" in line]
    check(len(told) == 1, f"one log line tells where the file went: {told}")

    check((data / "save.dat").exists() and (data / "save.dat").read_bytes() != DAMAGED,
          "the story's save wrote a fresh save.dat")
    check(run(SCENE_SAVE_CHECK, "reload", str(data)).returncode == 0, "the reloading page is written")
    second = run(HEADLESS_RUN, "--frames", str(FRAMES), str(data))
    check(second.returncode == 0 and "message box" not in second.stderr,
          "a second run loads the new save.dat without a message")
    check(run(SCENE_SAVE_CHECK, "compare", str(data)).returncode == 0,
          "the slot saved after the damage loads and saves the same scene")


def one_entry_damaged(work, damage_status):
    """A first run saves slot 1; its save.dat then gets a slot 3 whose caption does not read and,
    with damage_status, a status entry that does not read; a second run loads slot 1."""
    label = "status and caption" if damage_status else "caption only"
    data = work / "data"
    saved_shot, loaded_shot, log = work / "saved.png", work / "loaded.png", work / "player.log"
    check(run(SCENE_SAVE_CHECK, "save", str(data)).returncode == 0, f"{label}: the saving project is written")
    check(run(HEADLESS_RUN, "--frames", str(FRAMES), "--shot", f"{FRAMES}={saved_shot}", str(data)).returncode == 0,
          f"{label}: the saving run ends")
    members = read_members((data / "save.dat").read_bytes())
    names = [name for name, _ in members]
    check("GAMESAVEDATA1" in names and STATUS in names, f"{label}: the run saved slot 1 and its status")
    slot1 = dict(members).get("GAMESAVEDATA1")
    if damage_status:
        members = [(name, DAMAGED_STATUS if name == STATUS else entry) for name, entry in members]
    members.append(("GAMESAVEDATA3", DAMAGED_CAPTION))
    before = write_members(members)
    (data / "save.dat").write_bytes(before)

    check(run(SCENE_SAVE_CHECK, "reload", str(data)).returncode == 0, f"{label}: the reloading page is written")
    answers = ["--answer", "ok"] if damage_status else []
    loaded = run(HEADLESS_RUN, *answers, "--frames", str(FRAMES), "--shot", f"{FRAMES}={loaded_shot}",
                 "--log", str(log), str(data))
    check(loaded.returncode == 0, f"{label}: the run goes on (exit {loaded.returncode})")
    copies = sorted(path.name for path in data.iterdir() if path.name.startswith("save.dat."))
    if damage_status:
        check(loaded.stderr.count("message box: ") == 1 and STATUS_TEXT in loaded.stderr
              and GAMES_STAY_TEXT in loaded.stderr, f"{label}: one box says the saved games stay and where the copy is")
        check(copies == ["save.dat.damaged"], f"{label}: one copy is kept: {copies}")
        check((data / "save.dat.damaged").read_bytes() == before, f"{label}: the copy is the file as it was")
    else:
        check("message box" not in loaded.stderr, f"{label}: no box")
        check(copies == [], f"{label}: no copy: {copies}")
    lines = log_lines(log)
    check(any("GAMESAVEDATA3" in line for line in lines), f"{label}: the log names the damaged slot")
    check(not any("GAMESAVEDATA1" in line for line in lines), f"{label}: the log has nothing on slot 1")

    if saved_shot.exists() and loaded_shot.exists():
        check(read_png(saved_shot) == read_png(loaded_shot), f"{label}: the loaded slot shows the scene it saved")
        check((255, 0, 0) in {tuple(row[i:i + 3]) for row in read_png(loaded_shot)[2] for i in range(0, len(row), 3)},
              f"{label}: the red box is on the screen")
    else:
        check(False, f"{label}: both runs wrote their pictures")

    after = dict(read_members((data / "save.dat").read_bytes()))
    check(after.get("GAMESAVEDATA1") == slot1, f"{label}: slot 1 is as it was")
    check(after.get("GAMESAVEDATA3") == DAMAGED_CAPTION, f"{label}: the damaged slot is as it was")
    check("GAMESAVEDATA2" in after, f"{label}: the loaded game saved slot 2")
    check(after.get(STATUS, DAMAGED_STATUS) != DAMAGED_STATUS, f"{label}: a readable status entry is written")
    check(run(SCENE_SAVE_CHECK, "compare", str(data)).returncode == 0,
          f"{label}: slot 2, saved after the load, holds the same scene as slot 1")
    if damage_status:
        check((data / "save.dat.damaged").read_bytes() == before, f"{label}: the copy is still the file as it was")


def copies_in(data):
    return sorted(path.name for path in data.iterdir() if path.name.startswith("save.dat."))


def cut_inside_a_game_entry(work):
    data = work / "data"
    saved_shot, loaded_shot, log = work / "saved.png", work / "loaded.png", work / "player.log"
    check(run(SCENE_SAVE_CHECK, "save", str(data)).returncode == 0, "cut: the saving project is written")
    check(run(HEADLESS_RUN, "--frames", str(FRAMES), "--shot", f"{FRAMES}={saved_shot}", str(data)).returncode == 0,
          "cut: the saving run ends")
    members = dict(read_members((data / "save.dat").read_bytes()))
    slot1, status = members.get("GAMESAVEDATA1", b""), members.get(STATUS, b"")
    check(slot1 != b"" and status != b"", "cut: the run saved slot 1 and its status")
    # Slot 3 comes last, stored as it is: the file ends inside it.
    whole = write_members([("GAMESAVEDATA1", slot1), (STATUS, status), ("GAMESAVEDATA3", slot1)])
    cut = whole[:len(whole) - len(slot1) // 2]
    (data / "save.dat").write_bytes(cut)

    check(run(SCENE_SAVE_CHECK, "reload", str(data)).returncode == 0, "cut: the reloading page is written")
    loaded = run(HEADLESS_RUN, "--answer", "ok", "--frames", str(FRAMES), "--shot", f"{FRAMES}={loaded_shot}",
                 "--log", str(log), str(data))
    check(loaded.returncode == 0, f"cut: the run goes on (exit {loaded.returncode})")
    check(loaded.stderr.count("message box: ") == 1 and SLOT_LOST_TEXT in loaded.stderr and COPY_TEXT in loaded.stderr
          and OTHER_GAMES_TEXT in loaded.stderr, "cut: one box names slot 3, the copy and that the other games stay")
    check(copies_in(data) == ["save.dat.damaged"], f"cut: one copy is kept: {copies_in(data)}")
    check((data / "save.dat.damaged").read_bytes() == cut, "cut: the copy is the file as it was, byte for byte")
    told = [line for line in log_lines(log) if "GAMESAVEDATA3" in line and "past the end" in line]
    check(len(told) == 1 and "GAMESAVEDATA1" not in told[0], f"cut: one log line names the entry lost: {told}")
    if saved_shot.exists() and loaded_shot.exists():
        check(read_png(saved_shot) == read_png(loaded_shot), "cut: slot 1 loads and shows the scene it saved")
    else:
        check(False, "cut: both runs wrote their pictures")

    try:
        after = read_members((data / "save.dat").read_bytes())
    except (AssertionError, IndexError, ValueError) as error:
        after = []
        check(False, f"cut: save.dat is a sound archive at the end ({error})")
    names = [name for name, _ in after]
    check(sorted(names) == ["GAMESAVEDATA1", "GAMESAVEDATA2", STATUS],
          f"cut: save.dat holds slot 1, the slot saved after the load and the status: {names}")
    check(dict(after).get("GAMESAVEDATA1") == slot1, "cut: slot 1 is as it was, byte for byte")
    check(run(SCENE_SAVE_CHECK, "compare", str(data)).returncode == 0,
          "cut: slot 2, saved after the load, holds the same scene as slot 1")
    later = run(HEADLESS_RUN, "--frames", str(FRAMES), str(data))
    check(later.returncode == 0 and "message box" not in later.stderr and copies_in(data) == ["save.dat.damaged"],
          "cut: a later start neither copies nor tells anything")


def without_status_save(project):
    """vorn.vpb (version 104 or later) with its status-save flag off: the byte after the title,
    the four screen sizes, the start page, the exit page (version 110 on), the registry key and
    the identification code."""
    version, = struct.unpack_from("<i", project, 0)
    pos = 4

    def skip_str(at):
        length, = struct.unpack_from("<i", project, at)
        return at + 4 + length

    pos = skip_str(pos) + 16
    pos = skip_str(pos)
    if version >= 110:
        pos = skip_str(pos)
    pos = skip_str(pos) + 4
    assert version >= 104 and project[pos] == 1, "no status-save flag set"
    return project[:pos] + b"\x00" + project[pos + 1:]


def status_damaged_with_status_save_off(work):
    data = work / "data"
    check(run(SCENE_SAVE_CHECK, "save", str(data)).returncode == 0, "flag off: the saving project is written")
    check(run(HEADLESS_RUN, "--frames", str(FRAMES), str(data)).returncode == 0, "flag off: the saving run ends")
    members = read_members((data / "save.dat").read_bytes())
    slot1 = dict(members).get("GAMESAVEDATA1")
    damaged = damage_status_entry(data / "save.dat")
    project = data / "vorn.vpb"
    project.write_bytes(without_status_save(project.read_bytes()))

    boxes = 0
    for start in (1, 2, 3):
        # One frame ends before the page's game save: only the end of the run may write save.dat.
        done = run(HEADLESS_RUN, "--answer", "ok", "--frames", "1", str(data))
        check(done.returncode == 0, f"flag off: start {start} runs (exit {done.returncode})")
        boxes += done.stderr.count("message box: ")
        if start == 1:
            check(STATUS_TEXT in done.stderr, "flag off: the first start tells where the copy is")
        after = read_members((data / "save.dat").read_bytes())
        check(after == [("GAMESAVEDATA1", slot1)], f"flag off: after start {start} save.dat holds slot 1 as it was")
    check(boxes == 1, f"flag off: three starts show one box: {boxes}")
    check(copies_in(data) == ["save.dat.damaged"], f"flag off: three starts keep one copy: {copies_in(data)}")
    check((data / "save.dat.damaged").read_bytes() == damaged, "flag off: the copy is the file as it was")


for case in (whole_file_set_aside, lambda work: one_entry_damaged(work, True),
             lambda work: one_entry_damaged(work, False), cut_inside_a_game_entry,
             status_damaged_with_status_save_off):
    with tempfile.TemporaryDirectory() as folder:
        case(Path(folder))

if failures:
    sys.exit(1)
