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
- Only a game entry's caption damaged: no box, the log names that slot, the other slot loads."""
import subprocess
import sys
import tempfile
from pathlib import Path

from png_rows import read_png
from save_archive import read_members, write_members

HEADLESS_RUN = sys.argv[1]
SCENE_SAVE_CHECK = sys.argv[2]
FRAMES = 8
# An archive header whose member count is far beyond the file: its directory cannot be read.
DAMAGED = b"vf\x66\x00\x00\x00\xff\xff\xff\x7f garbage"
OLDER_COPY = b"an older damaged copy"
# A status entry whose variable count no file holds, and a game entry whose caption is as long.
DAMAGED_STATUS = b"Status103" + b"\xff\xff\xff\x7f"
DAMAGED_CAPTION = b"\x86\x00\x00\x00" + b"\xff\xff\xff\x7f" + b"rest"
SET_ASIDE_TEXT = "壊れたファイルは同じフォルダに「save.dat.damaged-2」として残してあります。"
STATUS_TEXT = "元のファイルの写しは同じフォルダに「save.dat.damaged」として残してあります。"
GAMES_STAY_TEXT = "セーブしたゲームはこれまでどおりロードできます。"
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(*arguments):
    done = subprocess.run(list(arguments), capture_output=True, text=True, errors="replace", timeout=120)
    print(done.stdout + done.stderr)
    return done


def log_lines(path):
    return path.read_text(encoding="utf-8", errors="replace").splitlines() if path.exists() else []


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
    check("GAMESAVEDATA1" in names and "STATUSSAVEDATA" in names, f"{label}: the run saved slot 1 and its status")
    slot1 = dict(members).get("GAMESAVEDATA1")
    if damage_status:
        members = [(name, DAMAGED_STATUS if name == "STATUSSAVEDATA" else entry) for name, entry in members]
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
    check(after.get("STATUSSAVEDATA", DAMAGED_STATUS) != DAMAGED_STATUS, f"{label}: a readable status entry is written")
    check(run(SCENE_SAVE_CHECK, "compare", str(data)).returncode == 0,
          f"{label}: slot 2, saved after the load, holds the same scene as slot 1")
    if damage_status:
        check((data / "save.dat.damaged").read_bytes() == before, f"{label}: the copy is still the file as it was")


for case in (whole_file_set_aside, lambda work: one_entry_damaged(work, True),
             lambda work: one_entry_damaged(work, False)):
    with tempfile.TemporaryDirectory() as folder:
        case(Path(folder))

if failures:
    sys.exit(1)
