#!/usr/bin/env python3
"""make-demo on places it cannot write: each case ends with exit status 1 and a message naming the
path, and a good run leaves no temporary file behind. A wrong command line gives the usage (2)."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from checklist import check, finish

MAKE_DEMO = sys.argv[1]


def run(*arguments):
    return subprocess.run([MAKE_DEMO, *arguments], capture_output=True, text=True)


with tempfile.TemporaryDirectory() as work:
    root = Path(work)
    plain_file = root / "plain-file"
    plain_file.write_text("not a folder")
    blocked = root / "blocked"
    (blocked / "data" / "game.dat").mkdir(parents=True)
    read_only = root / "read-only"
    read_only.mkdir()
    read_only.chmod(0o555)

    cases = [
        ("DIR is a file", [str(plain_file)], str(plain_file)),
        ("DIR lies under a file", [str(plain_file / "below")], str(plain_file / "below")),
        ("game.dat's place is taken by a folder", [str(blocked), "--packed"], str(blocked / "data" / "game.dat")),
    ]
    # Root writes into a read-only folder all the same.
    if os.geteuid() != 0:
        cases.append(("DIR is in a read-only folder", [str(read_only / "demo")], str(read_only / "demo")))
    for what, arguments, path in cases:
        result = run(*arguments)
        check(result.returncode == 1 and path in result.stderr,
              f"{what}: exit {result.returncode}, message {result.stderr.strip()!r} names {path}")
    left = [p.name for p in (blocked / "data").iterdir() if "~new" in p.name]
    check(not left, f"the refused game.dat leaves no temporary file: {left}")

    for arguments in [[], ["a", "b", "c"], ["--no-such-option"], [str(root / "demo"), "--news-url"]]:
        result = run(*arguments)
        check(result.returncode == 2 and "usage:" in result.stderr, f"usage for {arguments}: exit {result.returncode}")

    # Files are written under a temporary name ending in ".~new" and renamed when complete.
    for packed in [False, True]:
        folder = root / ("packed" if packed else "plain")
        result = run(str(folder), *(["--packed"] if packed else []))
        beside = sorted(p.name for p in folder.iterdir() if p.is_file())
        data = sorted(p.name for p in (folder / "data").iterdir())
        strays = [name for name in beside + data if "~new" in name]
        check(result.returncode == 0 and beside == ["demo.input", "layout.json"] and not strays
              and (data == ["game.dat"] if packed else "game.dat" not in data and "title.vsb" in data),
              f"the {folder.name} run writes only finished files: {beside}, {len(data)} in data, strays {strays}")

finish()
