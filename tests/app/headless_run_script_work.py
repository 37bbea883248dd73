#!/usr/bin/env python3
"""Work a page asks of arrays, texts and tables, repeated in a While loop, through the whole player on one
core, each page a few kilobytes: every run plays to its last frame within its bounds with the
right values in the status, and a large count costs in proportion to a small one of the same run
(bounded_run.measure_growth).
- array edits at the front: 200,000 InsertArray at index 0 took past 60 s (each moved every
  element after it), and DeleteArray at index 0 as much; an insert and a delete at one index in
  the middle of a large array, repeated, likewise; InsertArray and DeleteArray at places far apart
  (200,000 of each into a text array took 61 s, each moving the elements between it and the last);
- a text grown a piece at a time: "s = s ++ x" 200,000 times took 9.7 s (each made a copy of s
  joined to x, then copied that back into s), "s = s ++ x ++ y" past 39 s;
- table records deleted at the front: DBDelete of the first record of a table of 200,000 took
  33 s (each moved every record after it, its packed bytes and its wide fields' cells);
- texts edited at their front, single- and double-byte: 200,000 Inserts of a character at the
  front took 106 s (each copied the text out, made it again and copied it back), Deletes of the
  first character until the text was empty 64 s, "t = x ++ t" 10.9 s; a text grown at its end in
  an array's element, "a[1] = a[1] ++ x", 6.7 s. An edit at the front still moves the text, so
  those cases are held to the bounds of one run rather than to a linear growth."""
import functools
import shutil
import sys
import tempfile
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
# The small run of a growth holds this share of the large one's count.
SMALL_SHARE = 4

# The page's start: the status text the run's result is written to, and the variables it uses.
DECLARED = """status str s
var str a
var str t
var int i
var int n
var int r
"""

LCG = "calc r = (r * 1103515245 + 12345) & 2147483647"


@functools.cache
def far_edits(n):
    """The status the far_edits page leaves: n texts inserted at places the page's generator picks,
    n / 2 deleted, then every (size / 16 + 1)th text and the size."""
    r = 1
    items = [""]
    for i in range(n):
        r = (r * 1103515245 + 12345) & 2147483647
        items.insert(r % (len(items) + 1), str(i))
    for _ in range(n // 2):
        r = (r * 1103515245 + 12345) & 2147483647
        del items[r % len(items)]
    step = len(items) // 16 + 1
    return "".join(item + "," for item in items[::step]) + str(len(items))


def digits(counts):
    """The last digits of the counts, one character each."""
    return "".join(str(i % 10) for i in counts)


# (name, what, the page after the declarations for a count N, the status text s it leaves, whether
# its cost grows in proportion to N; %25 is the page's "%", %83%41 its ア)
CASES = [
    ("insert_front", "InsertArray at the front",
     """while i < {n}
calc InsertArray(a, 0, IntToStr(i))
calc i = i + 1
end
calc s = a[0] ++ "," ++ a[GetArraySize(a) - 2] ++ "," ++ IntToStr(GetArraySize(a))
""", lambda n: f"{n - 1},0,{n + 1}", True),
    ("delete_front", "DeleteArray at the front",
     """calc SetArray(a, {n})
while i < {n}
calc a[i] = IntToStr(i)
calc i = i + 1
end
calc i = 1
while i < {n}
calc DeleteArray(a, 0, 1)
calc i = i + 1
end
calc s = a[0] ++ "," ++ IntToStr(GetArraySize(a))
""", lambda n: f"{n - 1},1", True),
    ("edit_middle", "InsertArray and DeleteArray at one index in the middle",
     """calc SetArray(a, {n})
calc FillMem(a, "x")
calc a[{n} / 2] = "m"
while i < {n}
calc InsertArray(a, {n} / 2, IntToStr(i))
calc DeleteArray(a, {n} / 2 + 1, 1)
calc i = i + 1
end
calc s = a[{n} / 2] ++ "," ++ a[{n} / 2 + 1] ++ "," ++ IntToStr(GetArraySize(a))
""", lambda n: f"{n - 1},x,{n}", True),
    ("far_edits", "InsertArray and DeleteArray at places far apart",
     """calc r = 1
while i < {n}
""" + LCG + """
calc InsertArray(a, r %25 (GetArraySize(a) + 1), IntToStr(i))
calc i = i + 1
end
calc i = 0
while i < {n} / 2
""" + LCG + """
calc DeleteArray(a, r %25 GetArraySize(a), 1)
calc i = i + 1
end
calc n = (GetArraySize(a) - GetArraySize(a) %25 16) / 16 + 1
calc i = 0
while i < GetArraySize(a)
calc s = s ++ a[i] ++ ","
calc i = i + n
end
calc s = s ++ IntToStr(GetArraySize(a))
""", far_edits, True),
    ("text_append", "texts grown a piece at a time",
     """while i < {n}
calc s = s ++ IntToStr(i %25 10)
calc t = t ++ "a" ++ IntToStr(i %25 10) ++ "b"
calc i = i + 1
end
calc s = s ++ "," ++ IntToStr(Length(t)) ++ "," ++ Copy(t, Length(t) - 5, 6)
""", lambda n: "".join(str(i % 10) for i in range(n)) + f",{3 * n},a{(n - 2) % 10}ba{(n - 1) % 10}b", True),
    ("table_front", "DBDelete of a table's first record",
     """calc DBCreateTable("t", FALSE)
calc DBAddField("n", 1)
calc DBAddField("f", 4, 200)
while i < {n}
calc DBInsert(i, IntToStr(i))
calc i = i + 1
end
calc i = 1
while i < {n}
calc DBSetRecNo(0)
calc DBDelete()
calc i = i + 1
end
calc DBSetRecNo(0)
calc s = IntToStr(DBGetInt("n")) ++ "," ++ DBGetStr("f") ++ "," ++ IntToStr(DBRecordCount())
""", lambda n: f"{n - 1},{n - 1},1", True),
    ("text_insert_front", "Insert and JInsert at a text's front",
     """while i < {n}
calc Insert(IntToStr(i %25 10), t, 1)
calc JInsert("%83%41", a, 0)
calc i = i + 1
end
calc s = IntToStr(Length(t)) ++ "," ++ Copy(t, 1, 5) ++ "," ++ Copy(t, {n} - 4, 5) ++ "," ++ IntToStr(JLength(a)) ++ "," ++ IntToStr(Length(a))
""", lambda n: f"{n},{digits(range(n - 1, n - 6, -1))},{digits(range(4, -1, -1))},{n},{2 * n}", False),
    ("text_join_front", "joins in front of a text",
     """while i < {n}
calc t = IntToStr(i %25 10) ++ t
calc a = "%83%41" ++ IntToStr(i %25 10) ++ a
calc i = i + 1
end
calc s = IntToStr(Length(t)) ++ "," ++ Copy(t, 1, 5) ++ "," ++ IntToStr(Length(a)) ++ "," ++ JCopy(a, 1, 4) ++ "," ++ JCopy(a, JLength(a) - 1, 2)
""", lambda n: f"{n},{digits(range(n - 1, n - 6, -1))},{3 * n},ア{(n - 1) % 10}ア{(n - 2) % 10},ア0", False),
    ("text_delete_front", "Delete and JDelete of a text's first characters",
     """while i < {n}
calc t = t ++ IntToStr(i %25 10)
calc a = a ++ "%83%41" ++ IntToStr(i %25 10)
calc i = i + 1
end
calc i = 3
while i < {n}
calc Delete(t, 1, 1)
calc JDelete(a, 1, 2)
calc i = i + 1
end
calc s = t ++ "," ++ a
""", lambda n: f"{digits(range(n - 3, n))},{''.join(f'ア{d}' for d in digits(range(n - 3, n)))}", False),
    ("element_join", "texts grown a piece at a time in an array's elements",
     """calc SetArray(a, 3)
calc a[0] = "b"
while i < {n}
calc a[1] = a[1] ++ IntToStr(i %25 10)
calc a[2] = a[2] ++ "%83%41" ++ IntToStr(i %25 10)
calc i = i + 1
end
calc s = IntToStr(Length(a[1])) ++ "," ++ Copy(a[1], Length(a[1]) - 4, 5) ++ "," ++ IntToStr(Length(a[2])) ++ "," ++ JCopy(a[2], JLength(a[2]) - 3, 4) ++ "," ++ a[0] ++ "," ++ IntToStr(GetArraySize(a))
""", lambda n: f"{n},{digits(range(max(n - 5, 0), n))},{3 * n},ア{(n - 2) % 10}ア{(n - 1) % 10},b,3", True),
]


def stored(text):
    raw = text.encode("cp932")
    return len(raw).to_bytes(4, "little") + raw


def run_case(work, name, what, page, expected, linear, count):
    def run_at(size):
        data = Path(work) / f"{name}-{size}"
        script = Path(work) / f"{name}-{size}.txt"
        # A growth measured again runs a size it had: the status an earlier run left would load.
        shutil.rmtree(data, ignore_errors=True)
        script.write_text(DECLARED + page.format(n=size))
        made = run_bounded([HOSTILE_SAVE, "script", data, script], 60)
        check(made.returncode == 0, f"{what}: hostile-save script: {made.stderr[-300:]}")
        log = Path(work) / f"{name}-{size}.log"
        done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS_ALLOWED)
        check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}, {size} times: within the bounds ({done.cost()})")
        check(done.returncode == 0, f"{what}, {size} times: plays on to its last frame (exit {done.returncode}, "
                                    f"{done.stderr[-300:]})")
        lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
        check(lines == [], f"{what}, {size} times: nothing to tell: {lines[:3]}")
        save = data / "save.dat"
        status = dict(read_members(save.read_bytes())).get("STATUSSAVEDATA", b"") if save.exists() else b""
        shown = expected(size) if len(expected(size)) < 40 else f"{expected(size)[:20]}... ({len(expected(size))} characters)"
        check(stored(expected(size)) in status, f"{what}, {size} times: the status holds {shown!r}")
        return done

    if not linear:
        # Each edit moves the text: the run at the count itself must keep within the bounds.
        run_at(count)
        return
    grown = measure_growth(run_at, count // SMALL_SHARE, count, base=4)
    check(grown.linear(), f"{what}: the cost grows with the count ({grown.describe()})")


with tempfile.TemporaryDirectory() as work:
    for name, what, page, expected, linear in CASES:
        if ONLY and ONLY != name:
            continue
        print(f"--- {name}")
        run_case(work, name, what, page, expected, linear, sized(160_000 if linear else 200_000, SANITIZED))

finish()
