#!/usr/bin/env python3
"""Work a game asks for once that cost the player more than once per thing, through the whole
player on one core, each project of a few kilobytes: every run plays to its last frame within its
bounds, and a large case costs in proportion to a small one of the same kind
(bounded_run.measure_growth: the square shows as sixteen times the work at four times the size).
- motions: a While loop makes tens of thousands of property motions of an object no one bears; all
  end themselves at the next tick (80,000 took 21.9 s: each ending moved the rest of the list);
- sounds: a While loop makes thousands of Sound components looping one WAV of 44 KB (16,000 took
  13.7 s and 1 GiB for 30 frames): those past the voices a mixer has stay silent, told in one line
  naming the file and the command; and the players of one sound share its one decoded copy, so
  the peak resident size of many players passes that of a few by no more than a small cost each;
- a long reading: a message window shows <RUBY VALUE=...> of hundreds of thousands of characters
  over as many (24.5 s at 200,000: each glyph copied the reading and compared it with its
  neighbour's);
- a long link: a message window shows <A HREF=...> of tens of thousands of characters over hundreds
  of thousands (200,000 under a target of 60,000 held 1 GiB and the window was refused, and every
  command after it: each glyph kept its own copy of the target);
- a long value shown and saved: a message window shows <VAR NAME=...> whose value has hundreds of
  thousands of characters, and the game is saved (81 s at 400,000: the saved value looked for each
  of its glyphs from the document's start);
- a split: StringToArray cuts a text of hundreds of thousands of pieces at a delimiter, and the
  number of pieces is kept in the status (each piece taken off the front moved the rest of the
  text: 300,000 pieces took minutes);
- text fields: a While loop makes thousands of Edit components in one font (5,000 held 2.6 GiB
  resident and 30 GB of address space, each field's face mapping the whole font file again: under
  a 4 GB address-space limit the player ended with no status): each field costs little;
- map images: a While loop makes thousands of map images of one picture of 640 x 480 (6,000 held
  1.8 GiB, each keeping its own copy of the picture's mask, and every later command was refused,
  the game's save with them): each map image costs little, and the game is saved;
- hover changes over a costly outline: the pointer moves in and out of a map image's region, a
  polygon of 7,000 points zigzagging over the 480 rows of its picture (3.4 million crossings), at
  every frame: the region is walked at its first hover, and the later changes cost about what a
  pointer moving in once does (200 frames took 7.0 s: each change walked the outline again);
- styles changing glyph by glyph: a message window's text of hundreds of thousands of glyphs, each
  in another style or size than the one before (bold, italic, underlined in turn: 15 s for 300,000;
  each glyph drawn opened its font's file again to measure it; twenty sizes in turn, more than the
  measuring fonts kept: 20 s for 300,000, each change parsing the font's tables again) costs about
  as much as the same text in one style;
- components made and let go in one loop: a While loop makes an image and deletes it (ObjDel), or
  makes a message window of the name the last one bore (the older one is renamed and stays), tens
  of thousands of times (20,000 took 24 s: each name a child lost or changed sorted all its
  parent's children again at the next child made);
- tables: a While loop makes tens of thousands of tables of distinct names, and another deletes them
  (100,000 made took 38 s: each name was looked for through every table made);
- table fields: a While loop adds tens of thousands of fields of one long name to a table that
  holds a record, and reads a field of another long name after each (each field added copied the
  record at its new width: 640,000 took 74 s; each read compared the name with every field's:
  100 reads among 20,000 fields named with 4 KB took 9.9 s);
- a sort: SortStr of an array of millions of texts (16,000,001 held 1 GiB: the sort copied every
  text, and its merge buffer half as many again) adds little to what the array holds;
- a sort of texts sharing a long start: SortStr of 400,000 texts that share their first 440 bytes
  costs about as much as of the same texts told apart by their first bytes (each comparison read
  the shared bytes again: 500,000 texts of 440 equal bytes took 4.5 s a sort);
- a flip carrying named children: thousands of boxes on the layer and a Flip whose carry name is a
  text of two hundred lines a box (1,000 boxes and 8,000,000 lines took 22 s in that one command:
  every box was compared with every line);
- MIDI sounds saved: a sound plays a song of 0 ms of half a million events, another a song of more
  events than a song may hold, a paused one another such song, which the first save measures, and
  the game is saved many times (each save read and parsed the files again: a 0 ms song counted as
  one not measured yet, and a refused one as well): the saves cost no more than a game saved once,
  and each refusal is told once, with the command that played the song or asked for the save;
- a tag of many attributes: a message window shows one tag of hundreds of thousands of quoted
  attributes without a space between them, and the game saved with it is loaded (each attribute
  looked for a space through the rest of the tag: 1,600,000 took 180 s, from a page and from a
  save.dat of 24 KB alike);
- a long font name or reading over many runs of text: a message window shows a font name, or a
  reading, of hundreds of thousands of characters over as many runs of text, each in another style
  than the one before, or a window whose own font name is that long (a million characters over
  100,000 runs took 40.7 s: each run copied, hashed and compared the value, and each glyph drawn
  copied the font name and compared it)."""
import shutil
import struct
import sys
import tempfile
import wave
from pathlib import Path

from bounded_run import GROWTH_ATTEMPTS, GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE, limits, measure_growth, run_bounded, sized
from checklist import check, finish
from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
ONLY = sys.argv[4] if len(sys.argv) > 4 else ""
SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED = limits(SANITIZED)
FRAMES = 8
PROJECT_BYTES_ALLOWED = 64 * 1024
# The small run of a growth holds this share of the large one's count.
SMALL_SHARE = 4
# The voices the player mixes at once; the sound test makes more players than these.
VOICES = 256


def tool(*arguments):
    done = run_bounded([HOSTILE_SAVE, *[str(a) for a in arguments]], 60)
    check(done.returncode == 0, f"hostile-save {' '.join(str(a) for a in arguments)[:80]}: {done.stderr[-300:]}")


def project_bytes(data):
    return sum(path.stat().st_size for path in Path(data).iterdir() if path.is_file())


def play(data, what, frames=FRAMES, extra=()):
    """Runs the player on data within the bounds (with `extra` arguments); the run and its log's lines."""
    log = Path(data).parent / f"{Path(data).name}.log"
    log.unlink(missing_ok=True)
    done = run_bounded([HEADLESS_RUN, "--frames", frames, "--log", log, *extra, data], SECONDS_ALLOWED)
    check(done.within(SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED), f"{what}: within the bounds ({done.cost()})")
    check(done.returncode == 0 and "message box:" not in done.stderr,
          f"{what}: plays on to its last frame (exit {done.returncode}, {done.stderr[-300:]})")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    return done, lines


def stored(text):
    raw = text.encode("cp932")
    return struct.pack("<i", len(raw)) + raw


def saved_entry(data):
    """The saved game's entry (the member holding the window's name), empty when none was saved."""
    save = Path(data) / "save.dat"
    if not save.exists():
        return b""
    for _, member in read_members(save.read_bytes()):
        if stored("x0") in member:
            return member
    return b""


def write_loop_wav(path):
    """Half a second of a 441 Hz square wave, 22050 Hz 16-bit stereo: 44 KB."""
    rate = 22050
    frames = bytearray()
    for i in range(rate // 2):
        value = 8000 if (i // 25) % 2 == 0 else -8000
        frames += struct.pack("<hh", value, value)
    with wave.open(str(path), "wb") as wav:
        wav.setnchannels(2)
        wav.setsampwidth(2)
        wav.setframerate(rate)
        wav.writeframes(bytes(frames))


def grows(what, run_at, count):
    grown = measure_growth(run_at, count // SMALL_SHARE, count)
    check(grown.linear(), f"{what}: the cost grows with the count ({grown.describe()})")


def motions(work):
    count = sized(80_000, SANITIZED)

    def run_at(size):
        data = Path(work) / f"motions-{size}"
        shutil.rmtree(data, ignore_errors=True)
        tool("motions", data, size)
        done, lines = play(data, f"{size} motions")
        check(lines == [], f"{size} motions: nothing to tell: {lines[:3]}")
        return done

    grows("motions ending themselves", run_at, count)


def sounds(work):
    count = sized(8_000, SANITIZED)
    told = (f"sound loop.wav not played: more than {VOICES} sounds play at once, the others stay silent "
            "(start.vsb line 3)")

    def run_at(size):
        data = Path(work) / f"sounds-{size}"
        shutil.rmtree(data, ignore_errors=True)
        tool("loop", data, "Sound", size, 'SOURCE="loop.wav"', "REPEAT=1")
        write_loop_wav(data / "loop.wav")
        check(project_bytes(data) <= PROJECT_BYTES_ALLOWED, f"{size} sounds: a project of {project_bytes(data)} bytes")
        done, lines = play(data, f"{size} sounds", frames=30)
        expected = [told] if size > VOICES else []
        check(lines == expected, f"{size} sounds: the log tells {expected}: {lines[:3]}")
        return done

    grows("sounds", run_at, count)
    if SANITIZED:
        # The sanitizers' own bookkeeping of every allocation blurs a cost of a few KiB.
        return
    # Players of one sound within the voices: each costs its position and gains, not a copy.
    few = run_at(8)
    many = run_at(VOICES)
    per_player = (many.peak_resident_bytes - few.peak_resident_bytes) / (VOICES - 8)
    check(per_player < 16 * 1024,
          f"a player of a sound of 44 KB costs {per_player / 1024:.1f} KiB of peak resident size "
          f"({few.peak_resident_bytes >> 20} MiB with 8, {many.peak_resident_bytes >> 20} MiB with {VOICES})")


def reading(work):
    count = sized(200_000, SANITIZED)

    def run_at(size):
        data = Path(work) / f"reading-{size}"
        shutil.rmtree(data, ignore_errors=True)
        text = f'"<RUBY VALUE=" ++ StringOfChar("a", {size}) ++ ">" ++ StringOfChar("b", {size}) ++ "</RUBY>"'
        tool("make", data, "MesNew", 1, "WIDTH=600", "HEIGHT=400", f"TEXT={text}")
        done, _ = play(data, f"a reading of {size}")
        check(saved_entry(data) != b"", f"a reading of {size}: the page goes on and saves the game")
        return done

    grows("a long reading", run_at, count)


def link(work):
    count = sized(200_000, SANITIZED)
    target = 60_000

    def run_at(size):
        data = Path(work) / f"link-{size}"
        shutil.rmtree(data, ignore_errors=True)
        text = f'"<A HREF=" ++ StringOfChar("a", {target}) ++ ">" ++ StringOfChar("b", {size}) ++ "</A>"'
        tool("make", data, "MesNew", 1, "WIDTH=600", "HEIGHT=400", f"TEXT={text}")
        done, lines = play(data, f"a link over {size}")
        check(lines == [], f"a link over {size}: nothing to tell: {lines[:3]}")
        check(saved_entry(data) != b"", f"a link over {size}: the page goes on and saves the game")
        return done

    grows("a long link target", run_at, count)


def value(work):
    count = sized(400_000, SANITIZED)

    def run_at(size):
        data = Path(work) / f"value-{size}"
        shutil.rmtree(data, ignore_errors=True)
        tool("make", data, "MesNew", 1, "WIDTH=600", "HEIGHT=400", f'TEXT="<VAR NAME=StringOfChar(IntToStr(7),{size})>"')
        done, _ = play(data, f"a value of {size}")
        check(saved_entry(data) != b"", f"a value of {size}: the page goes on and saves the game")
        return done

    grows("a long value shown and saved", run_at, count)


def status_integer(name, value):
    """A status integer as the status entry holds it: no extents, one element."""
    return b"\x01" + stored(name) + struct.pack("<iii", 0, 1, value) + b"\x01\x00" + struct.pack("<i", -1) + b"\x00"


def split(work):
    count = sized(400_000, SANITIZED)

    def run_at(size):
        data = Path(work) / f"split-{size}"
        shutil.rmtree(data, ignore_errors=True)
        tool("calc", data, "var str a", "status int n", f'StringToArray(StringOfChar("ab,", {size}), a, ",")',
             "n = GetArraySize(a)")
        done, lines = play(data, f"a split into {size}")
        check(lines == [], f"a split into {size}: nothing to tell: {lines[:3]}")
        status = dict(read_members((data / "save.dat").read_bytes())).get("STATUSSAVEDATA", b"")
        check(status_integer("n", size) in status, f"a split into {size}: the status holds its {size} pieces")
        return done

    grows("a text split into pieces", run_at, count)


def fields(work):
    def run_at(size):
        data = Path(work) / f"fields-{size}"
        shutil.rmtree(data, ignore_errors=True)
        tool("loop", data, "EditNew", size, 'NAME="e" ++ IntToStr(i)', "WIDTH=100", "HEIGHT=20", 'TEXT="field"')
        done, lines = play(data, f"{size} text fields")
        check(lines == [], f"{size} text fields: nothing to tell: {lines[:3]}")
        return done

    few, many = 8, 5000
    few_run, many_run = run_at(few), run_at(many)
    if SANITIZED:
        return
    per_field = (many_run.peak_resident_bytes - few_run.peak_resident_bytes) / (many - few)
    check(per_field < 64 * 1024,
          f"a text field costs {per_field / 1024:.1f} KiB of peak resident size "
          f"({few_run.peak_resident_bytes >> 20} MiB with {few}, {many_run.peak_resident_bytes >> 20} MiB with {many})")


MAPS_SCRIPT = """var int i
status int n
while i < {count}
new MapImgNew SOURCE="pic.pel"
calc i = i + 1
end
calc n = i
"""


def maps(work):
    def run_at(size):
        data = Path(work) / f"maps-{size}"
        shutil.rmtree(data, ignore_errors=True)
        script = Path(work) / f"maps-{size}.txt"
        script.write_text(MAPS_SCRIPT.format(count=size))
        tool("script", data, script)
        done, lines = play(data, f"{size} map images")
        check(lines == [], f"{size} map images: nothing to tell: {lines[:3]}")
        members = dict(read_members((data / "save.dat").read_bytes())) if (data / "save.dat").exists() else {}
        check("GAMESAVEDATA1" in members and status_integer("n", size) in members.get("STATUSSAVEDATA", b""),
              f"{size} map images: the game is saved after them")
        return done

    few, many = 8, 5000
    few_run, many_run = run_at(few), run_at(many)
    if SANITIZED:
        return
    per_map = (many_run.peak_resident_bytes - few_run.peak_resident_bytes) / (many - few)
    check(per_map < 64 * 1024,
          f"a map image costs {per_map / 1024:.1f} KiB of peak resident size "
          f"({few_run.peak_resident_bytes >> 20} MiB with {few}, {many_run.peak_resident_bytes >> 20} MiB with {many})")


def zigzag_region(points, width=640, rows=480):
    """A region file of one polygon of `points` points zigzagging between the first and the last of
    `rows` rows across `width` columns: every edge crosses every row."""
    outline = b"".join(struct.pack("<ii", i * width // points, 0 if i % 2 == 0 else rows - 1) for i in range(points))
    return struct.pack("<i", 1) + stored("zig") + b"\x02" + struct.pack("<i", points) + outline


def hovers(work):
    frames = 100

    def run_at(changes):
        data = Path(work) / f"hovers-{changes}"
        shutil.rmtree(data, ignore_errors=True)
        page = Path(work) / f"hovers-{changes}.txt"
        page.write_text('status int n\nnew MapImgNew NAME="m" SOURCE="pic.pel" MAPSOURCE="r.dat" ALPHA=255\n'
                        "calc n = 7\n")
        tool("script", data, page)
        (data / "r.dat").write_bytes(zigzag_region(7_000))
        check(project_bytes(data) <= PROJECT_BYTES_ALLOWED,
              f"{changes} hover changes: a project of {project_bytes(data)} bytes")
        # (100, y) lies inside the region and (400, y) outside, whatever the tool strip's height.
        moves = Path(work) / f"hovers-{changes}.input"
        moves.write_text("".join(f"{2 + i} move {100 + i % 2 * 300} {200 + i % 3 * 10}\n" for i in range(changes)))
        done, lines = play(data, f"{changes} hover changes", frames=frames, extra=("--input", moves))
        check(lines == [], f"{changes} hover changes: nothing to tell: {lines[:3]}")
        members = dict(read_members((data / "save.dat").read_bytes())) if (data / "save.dat").exists() else {}
        check(status_integer("n", 7) in members.get("STATUSSAVEDATA", b""),
              f"{changes} hover changes: the page ran to its end")
        return done

    # A change at every frame may cost up to what two changes do, not a walk each (3.4 s against 0.1 s
    # before); a busy machine's noise is measured once more.
    for _ in range(GROWTH_ATTEMPTS):
        few = run_at(2)
        many = run_at(frames - 2)
        allowed = max(GROWTH_NOISE_SECONDS, few.cpu_seconds)
        if many.cpu_seconds - few.cpu_seconds <= allowed:
            break
    check(many.cpu_seconds - few.cpu_seconds <= allowed,
          f"{frames - 2} hover changes cost {many.cpu_seconds:.2f} s of processor time, 2 {few.cpu_seconds:.2f} s "
          f"(at most {allowed:.2f} s more)")


def font_runs(sizes, styles):
    """One glyph in each of the sizes and styles in turn (a style is a tag, or none)."""
    def run(size, style):
        glyph = f"<{style}>a</{style}>" if style else "a"
        return f"<FONT%20SIZE={size}>{glyph}</FONT>"
    return "".join(run(size, style) for size in sizes for style in styles)


# (what, the text in one style, the same glyphs changing style glyph by glyph, its glyphs, how many
# times the one-style work the changing text may cost). Each font made once parsed its file's tables
# (a CJK font's take milliseconds); now the fonts of a face share it. Past the 256 measuring fonts
# kept, each change makes a font again: a size on the shared face, which three hundred sizes pay.
STYLE_CASES = [
    ("bold, italic and underlined in turn", "<B>a</B><B>b</B><B>c</B>", "<B>a</B><I>b</I><U>c</U>", 3, 3),
    ("three font sizes in turn", "<FONT%20SIZE=9>a<FONT%20SIZE=9>b<FONT%20SIZE=9>c",
     "<FONT%20SIZE=8>a<FONT%20SIZE=9>b<FONT%20SIZE=10>c", 3, 3),
    ("twenty font sizes in turn", font_runs([9] * 20, [""]), font_runs(range(8, 28), [""]), 20, 3),
    ("a hundred sizes and styles in turn", font_runs([9] * 25, ["B"] * 4), font_runs(range(8, 33), ["", "B", "I", "U"]), 100,
     3),
    ("three hundred font sizes in turn", font_runs([9] * 300, [""]), font_runs(range(8, 308), [""]), 300, 10),
]


def styles(work):
    glyphs = sized(90_000, SANITIZED)

    def run_at(name, text, count):
        data = Path(work) / f"styles-{name}"
        shutil.rmtree(data, ignore_errors=True)
        tool("make", data, "MesNew", 1, "WIDTH=600", "HEIGHT=400", f'TEXT=StringOfChar("{text}",{count})')
        done, lines = play(data, f"{name}: {count} times {glyphs // count} glyphs")
        check(lines == [], f"{name}: nothing to tell: {lines[:3]}")
        return done

    base = run_at("one glyph", "a", glyphs)
    for what, same, changing, unit, times in STYLE_CASES:
        count = glyphs // unit
        one, turns = run_at(f"{what} (one style)", same, count), run_at(what, changing, count)
        # The noise of a run grows with it, as in measure_growth: under the sanitizers the
        # one-style work is below what the base run's own time varies by, and the changing run has
        # noise of its own on top.
        noise = max(GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE * base.cpu_seconds)
        work_one = max(one.cpu_seconds - base.cpu_seconds, noise)
        work_turns = turns.cpu_seconds - base.cpu_seconds
        check(work_turns <= times * work_one + noise,
              f"{what}: {work_turns:.2f} s of work, against {work_one:.2f} s in one style (at most {times} times that, "
              f"and {noise:.2f} s of noise)")


def sort(work):
    count = sized(1_000_000, SANITIZED)

    def run_at(name, sorting):
        data = Path(work) / f"sort-{name}"
        shutil.rmtree(data, ignore_errors=True)
        expressions = ["var str a", "status str s", f'StringToArray(StringOfChar("b,a,", {count}), a, ",")']
        expressions += ["SortStr(a)"] if sorting else []
        expressions += ["s = a[0] ++ a[1] ++ a[GetArraySize(a) - 1]"]
        tool("calc", data, *expressions)
        done, lines = play(data, f"{name}: {count} pairs of texts")
        check(lines == [], f"{name}: nothing to tell: {lines[:3]}")
        status = dict(read_members((data / "save.dat").read_bytes())).get("STATUSSAVEDATA", b"")
        shown = "aab" if sorting else "baa"
        check(stored(shown) in status, f"{name}: the status holds {shown}")
        return done

    held, sorted_ = run_at("the split", False), run_at("the split sorted", True)
    if SANITIZED:
        return
    added = sorted_.peak_resident_bytes - held.peak_resident_bytes
    check(added < held.peak_resident_bytes / 3,
          f"the sort adds {added >> 20} MiB of peak resident size to the {held.peak_resident_bytes >> 20} MiB "
          f"the split holds (at most a third)")


# The bytes the texts of the shared-start sort share.
SHARED_START = 440


def sort_shared_start(work):
    # Texts told apart by 15 bits and a batch letter, each batch a text of 15 MB split: 12 batches
    # keep the game's values below what an entry of save.dat may hold.
    bits, batches = 15, sized(12, SANITIZED)
    last_tag = chr(ord("a") + batches - 1)

    def run_at(where):
        data = Path(work) / f"sort-{where}"
        shutil.rmtree(data, ignore_errors=True)
        expressions = ["var str a", "var str b", "var str bits", "var str p", "status str s",
                       f'p = StringOfChar("x", {SHARED_START})', 'bits = ","']
        expressions += ['bits = StringReplace(bits, ",", "0,", TRUE) ++ StringReplace(bits, ",", "1,", TRUE)'] * bits
        for batch in range(batches):
            tag = chr(ord("a") + batch)
            # The bits and the letter after the shared bytes, or before them; one more text of the
            # shared bytes alone a batch.
            pieces = (f'p ++ StringReplace(bits, ",", "{tag}," ++ p, TRUE)' if where == "last" else
                      f'StringReplace(bits, ",", "{tag}" ++ p ++ ",", TRUE) ++ p')
            expressions += [f'StringToArray({pieces}, {"a" if batch == 0 else "b"}, ",")']
            expressions += ["AddArray(a, b)"] if batch > 0 else []
        # The first text's first 16 bytes and the last one's last 16; then the values are let go.
        last = "a[GetArraySize(a) - 1]"
        expressions += ["SortStr(a)", f's = Copy(a[0], 1, 16) ++ "|" ++ Copy({last}, Length({last}) - 15, 16)',
                        'StringToArray("", a, ",")', 'StringToArray("", b, ",")', 'bits = ""']
        tool("calc", data, *expressions)
        count = batches * (2 ** bits + 1)
        done, lines = play(data, f"{count} texts told apart {where}")
        check(lines == [], f"{count} texts told apart {where}: nothing to tell: {lines[:3]}")
        status = dict(read_members((data / "save.dat").read_bytes())).get("STATUSSAVEDATA", b"")
        shown = ("x" * 16 + "|" + "1" * 15 + last_tag) if where == "last" else ("0" * 15 + "a|" + "x" * 16)
        check(stored(shown) in status, f"{count} texts told apart {where}: the status holds {shown}")
        return done

    base_data = Path(work) / "sort-base"
    shutil.rmtree(base_data, ignore_errors=True)
    tool("calc", base_data, "var str a")
    base, _ = play(base_data, "no texts")
    noise = max(GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE * base.cpu_seconds)
    for _ in range(GROWTH_ATTEMPTS):
        first, last = run_at("first"), run_at("last")
        work_first = max(first.cpu_seconds - base.cpu_seconds, noise)
        work_last = last.cpu_seconds - base.cpu_seconds
        if work_last <= 1.5 * work_first + noise:
            break
    check(work_last <= 1.5 * work_first + noise,
          f"texts sharing their first {SHARED_START} bytes: {work_last:.2f} s of work, against {work_first:.2f} s for "
          f"the same texts told apart first (at most half as much again, and {noise:.2f} s of noise)")


CHURN_SCRIPTS = {
    "deleted images": """status int n
while n < {count}
new ImgNew NAME="p" SOURCE="pic.pel"
raw ObjDel e:"p"
calc n = n + 1
end
""",
    "windows of one name": """status int n
while n < {count}
new MesNew NAME="m" WIDTH=8 HEIGHT=8 TEXT="a"
calc n = n + 1
end
""",
}


def churn(work):
    count = sized(24_000, SANITIZED)
    for what, script in CHURN_SCRIPTS.items():
        def run_at(size, what=what, script=script):
            data = Path(work) / f"churn-{size}"
            shutil.rmtree(data, ignore_errors=True)
            source = Path(work) / f"churn-{size}.txt"
            source.write_text(script.format(count=size))
            tool("script", data, source)
            done, lines = play(data, f"{what}: {size}")
            check(lines == [], f"{what}: {size}: nothing to tell: {lines[:3]}")
            return done

        grows(what, run_at, count)


TABLES_SCRIPT = """status int n
status int m
while n < {count}
calc DBCreateTable("t" ++ IntToStr(n), TRUE)
calc n = n + 1
end
calc m = DBSetActive("T0") + DBSetActive("t" ++ IntToStr(n - 1)) + DBSetActive("t" ++ IntToStr(n))
while n > 1
calc n = n - 1
calc DBDeleteTable("t" ++ IntToStr(n))
end
calc n = DBSetActive("t1") * 10 + DBSetActive("t0")
"""


def tables(work):
    count = sized(80_000, SANITIZED)

    def run_at(size):
        data = Path(work) / f"tables-{size}"
        shutil.rmtree(data, ignore_errors=True)
        source = Path(work) / f"tables-{size}.txt"
        source.write_text(TABLES_SCRIPT.format(count=size))
        tool("script", data, source)
        done, lines = play(data, f"{size} tables")
        check(lines == [], f"{size} tables: nothing to tell: {lines[:3]}")
        members = dict(read_members((data / "save.dat").read_bytes())) if (data / "save.dat").exists() else {}
        status = members.get("STATUSSAVEDATA", b"")
        check(status_integer("m", 2) in status and status_integer("n", 1) in status,
              f"{size} tables: the first and the last are found by name, then only the first is left")
        return done

    grows("tables of distinct names made and deleted", run_at, count)


TABLE_FIELDS_SCRIPT = """status int n
status int m
var str p
calc p = StringOfChar("a", 256)
calc DBCreateTable("t", FALSE)
calc DBAddField("first", 1)
calc DBInsert(7)
while n < {count}
calc DBAddField(p ++ "b", 3)
calc m = m + DBGetInt(p ++ "c") + DBGetInt("FIRST")
calc n = n + 1
end
"""


def table_fields(work):
    count = sized(40_000, SANITIZED)

    def run_at(size):
        data = Path(work) / f"table-fields-{size}"
        shutil.rmtree(data, ignore_errors=True)
        source = Path(work) / f"table-fields-{size}.txt"
        source.write_text(TABLE_FIELDS_SCRIPT.format(count=size))
        tool("script", data, source)
        done, lines = play(data, f"{size} table fields")
        check(lines == [], f"{size} table fields: nothing to tell: {lines[:3]}")
        save = data / "save.dat"
        status = dict(read_members(save.read_bytes())).get("STATUSSAVEDATA", b"") if save.exists() else b""
        check(status_integer("n", size) in status and status_integer("m", 7 * size) in status,
              f"{size} table fields: every field is added, the missing name reads 0 and the first field 7")
        return done

    grows("fields added to a table of a record, and read by name", run_at, count)


FLIP_SCRIPT = """status int n
var str t
var int i
while i < {boxes}
new BoxNew NAME="b"++IntToStr(i) WIDTH=4 HEIGHT=4
calc i = i + 1
end
calc t = StringReplace(StringOfChar("x", {pairs}), "x", "b7%0Ab99999999%0A", TRUE)
calc n = 1
raw Flip e:0 e:0 e:0 e:1 i:1 e:t e: e: e: e: e:
calc n = 2
"""


def flip(work):
    count = sized(4_000, SANITIZED)

    def run_at(size):
        data = Path(work) / f"flip-{size}"
        shutil.rmtree(data, ignore_errors=True)
        source = Path(work) / f"flip-{size}.txt"
        source.write_text(FLIP_SCRIPT.format(boxes=size, pairs=100 * size))
        tool("script", data, source)
        done, lines = play(data, f"a flip past {size} boxes")
        check(lines == [], f"a flip past {size} boxes: nothing to tell: {lines[:3]}")
        status = dict(read_members((data / "save.dat").read_bytes())).get("STATUSSAVEDATA", b"")
        check(status_integer("n", 2) in status, f"a flip past {size} boxes: the page goes on past the flip")
        return done

    grows("a flip carrying the children a long text names", run_at, count)


def midi_file(events, ends_at):
    """A format-0 MIDI file of one track: `events` note-ons of middle C at tick 0 in running status
    (3 bytes each), then the track's end `ends_at` ticks later."""
    body = b"\x00\x90\x3c\x40" + b"\x00\x3c\x40" * (events - 1) + bytes([ends_at]) + b"\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(body)) + body


def midi_saves(work):
    most_events = 1 << 20
    told = [f"MIDI file {name} does not decode: it holds more than {most_events} events, nothing plays ({place})"
            for name, place in (("dense.mid", "start.vsb line 2"), ("paused.mid", "saving game 2, started at start.vsb line 4"))]

    def run_at(saves):
        data = Path(work) / f"midi-saves-{saves}"
        shutil.rmtree(data, ignore_errors=True)
        page = Path(work) / f"midi-saves-{saves}.txt"
        # The page's creating commands of one kind give the same properties.
        lines = ['new Sound NAME="z" SOURCE="zero.mid" PAUSED=0', 'new Sound NAME="d" SOURCE="dense.mid" PAUSED=0',
                 'new Sound NAME="p" SOURCE="paused.mid" PAUSED=1']
        for slot in range(2, saves + 2):
            lines += [f"save {slot}", "frame"]
        page.write_text("\n".join(lines) + "\n")
        tool("script", data, page)
        (data / "zero.mid").write_bytes(midi_file(500_000, 0))
        (data / "dense.mid").write_bytes(midi_file(most_events + 1, 0))
        shutil.copy(data / "dense.mid", data / "paused.mid")
        done, told_lines = play(data, f"MIDI sounds saved {saves} times", frames=2 * saves + 8)
        check(told_lines == told, f"{saves} saves: the log tells each refusal once: {told_lines[:3]}")
        return done

    # Fifteen more saves and thirty more frames may cost up to what the one-save run does, not a parse of
    # the song each (23 s against 3.3 s before); a busy machine's noise is measured once more.
    for _ in range(GROWTH_ATTEMPTS):
        once = run_at(1)
        many = run_at(16)
        allowed = max(GROWTH_NOISE_SECONDS, once.cpu_seconds)
        if many.cpu_seconds - once.cpu_seconds <= allowed:
            break
    check(many.cpu_seconds - once.cpu_seconds <= allowed,
          f"16 saves cost {many.cpu_seconds:.2f} s of processor time, one {once.cpu_seconds:.2f} s "
          f"(at most {allowed:.2f} s more)")


def tag_attributes(work):
    count = sized(400_000, SANITIZED)

    def run_at(size, loaded):
        data = Path(work) / f"tag-attributes-{size}"
        shutil.rmtree(data, ignore_errors=True)
        text = f'"<B " ++ StringOfChar("a=\'x\'", {size}) ++ ">hello"'
        tool("make", data, "MesNew", 1, "WIDTH=600", "HEIGHT=400", f"TEXT={text}")
        done, lines = play(data, f"a tag of {size} attributes")
        check(lines == [], f"a tag of {size} attributes: nothing to tell: {lines[:3]}")
        check(saved_entry(data) != b"", f"a tag of {size} attributes: the page goes on and saves the game")
        if not loaded:
            return done
        tool("reload", data)
        done, lines = play(data, f"a tag of {size} attributes loaded")
        check(lines == [], f"a tag of {size} attributes loaded: nothing to tell: {lines[:3]}")
        return done

    grows("a tag of many attributes", lambda size: run_at(size, False), count)
    grows("a tag of many attributes loaded from a saved game", lambda size: run_at(size, True), count)


# (what, the window's properties for a value of n characters): about n / 4 glyphs, each in another
# style than the one before.
STYLE_RUN_CASES = [
    ("a font name over runs of text",
     lambda n: [f'TEXT="<FONT NAME=\'" ++ StringOfChar("x", {n}) ++ "\'>" ++ StringOfChar("a<B>", {n // 4})']),
    ("a reading over two styles in turn",
     lambda n: [f'TEXT="<RUBY VALUE=\'" ++ StringOfChar("x", {n}) ++ "\'>" ++ StringOfChar("<B>a</B>a", {n // 8})']),
    ("the window's font name", lambda n: [f'FONTNAME=StringOfChar("x", {n})', f'TEXT=StringOfChar("a<B>", {n // 4})']),
]


def style_runs(work):
    count = sized(800_000, SANITIZED)
    for what, properties in STYLE_RUN_CASES:
        def run_at(size, what=what, properties=properties):
            data = Path(work) / f"style-runs-{size}"
            shutil.rmtree(data, ignore_errors=True)
            tool("make", data, "MesNew", 1, "WIDTH=600", "HEIGHT=400", *properties(size))
            done, lines = play(data, f"{what}: {size}")
            check(lines == [], f"{what}: {size}: nothing to tell: {lines[:3]}")
            check(saved_entry(data) != b"", f"{what}: {size}: the page goes on and saves the game")
            return done

        grows(what, run_at, count)


CASES = [("motions", motions), ("sounds", sounds), ("reading", reading), ("link", link), ("value", value), ("split", split),
         ("fields", fields), ("maps", maps), ("hovers", hovers), ("styles", styles), ("sort", sort),
         ("sort_shared_start", sort_shared_start),
         ("churn", churn), ("tables", tables), ("table_fields", table_fields), ("flip", flip),
         ("midi_saves", midi_saves), ("tag_attributes", tag_attributes), ("style_runs", style_runs)]

with tempfile.TemporaryDirectory() as work:
    for name, case in CASES:
        if ONLY and ONLY != name:
            continue
        print(f"--- {name}")
        case(work)

finish()
