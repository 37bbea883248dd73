#!/usr/bin/env python3
"""The demo story end to end: make-demo builds the project in a temporary folder, headless-run plays
it with the story's own input file, and the shots are read back with ImageMagick and checked at the
points layout.json gives (scene coordinates; the dock's height is read from the shots). The same
story packed into game.dat must give byte-identical shots."""
import json
import math
import array
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

from checklist import check, finish
from magick_shot import Shot

HEADLESS_RUN = sys.argv[1]
MAKE_DEMO = sys.argv[2]
CHECK_ARCHIVE = str(Path(__file__).resolve().parent.parent / "python" / "check_archive.py")
RATE = 44100
# Sound below this RMS (of 16-bit samples) counts as silence.
SILENCE = 50


def near(got, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


def gradient(x, y, screen):
    width, height = screen
    return (40 + x * 160 // width, 30 + y * 120 // height, 180 - y * 100 // height)


def region(shot, rect, step=1):
    left, top, width, height = rect
    return [shot(x, y) for y in range(top, top + height, step) for x in range(left, left + width, step)]


def ink(shot, rect, background):
    """Pixels in the rectangle that differ from its background colour."""
    return sum(1 for c in region(shot, rect) if not near(c, background, 24))


def fifth(rect, which):
    left, top, width, height = rect
    return [left + width * which // 5, top, width // 5, height]


def border_probes(rect, border):
    left, top, width, height = rect
    half = border // 2
    return [(left + width // 2, top + half), (left + width // 2, top + height - 1 - half),
            (left + half, top + height // 2), (left + width - 1 - half, top + height // 2)]


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def play(work, packed):
    folder = Path(work) / ("packed" if packed else "plain")
    command = [MAKE_DEMO, str(folder)] + (["--packed"] if packed else [])
    subprocess.run(command, check=True)
    layout = json.loads((folder / "layout.json").read_text())
    exe = Path(work) / "exe"
    exe.mkdir(exist_ok=True)
    shots = {int(n): folder / f"shot-{int(n):02d}.png" for n in layout["shots"]}
    arguments = [HEADLESS_RUN, "--frames", str(layout["frames"]), "--input", str(folder / "demo.input"),
                 "--log", str(folder / "run.log"), "--wav", str(folder / "sound.wav"), "--exe-dir", str(exe)]
    for n, frame in layout["shots"].items():
        arguments += ["--shot", f"{frame}={shots[int(n)]}"]
    result = subprocess.run(arguments + [str(folder / "data")], capture_output=True, text=True, timeout=600)
    print(result.stdout, result.stderr, sep="")
    check(result.returncode == 0, f"the {'packed' if packed else 'plain'} run ends well (exit {result.returncode})")
    return layout, folder, shots


def quit_from_title(work, layout, folder):
    """The title's "おわる" button ends the demo as the script ends a game: the window closes and
    the status goes to a new save.dat."""
    x, y = layout["button_probes"][2]
    y += layout["dock_height"]
    moves = layout["input"]
    script = Path(work) / "quit.input"
    script.write_text(f"{moves['move_to_start']} move {x} {y}\n{moves['press_start']} down left {x} {y}\n"
                      f"{moves['release_start']} up left {x} {y}\n")
    save = folder / "data" / "save.dat"
    save.unlink(missing_ok=True)
    before, after = Path(work) / "before-quit.png", Path(work) / "after-quit.png"
    frames = layout["frames"]
    result = subprocess.run([HEADLESS_RUN, "--frames", str(frames), "--input", str(script), "--exe-dir",
                             str(Path(work) / "exe"), "--shot", f"{moves['release_start'] - 1}={before}",
                             "--shot", f"{moves['release_start'] + 30}={after}", str(folder / "data")],
                            capture_output=True, text=True, timeout=600)
    check(result.returncode == 1 and f"headless-run: the player ended before frame {frames}" in result.stderr,
          f"the quit button ends the demo (exit {result.returncode}): {result.stderr.strip()[-300:]}")
    check(before.exists() and not after.exists(), "it ends in the frames right after the click")
    listing = subprocess.run([sys.executable, CHECK_ARCHIVE, "read", str(save)], capture_output=True, text=True)
    check(listing.returncode == 0 and "STATUSSAVEDATA".encode().hex() in listing.stdout,
          f"the status went to save.dat: {listing.stdout!r}")


def check_title(layout, shot):
    screen = layout["screen"]
    band = layout["jpeg_band"]
    for x, y in [(10, 10), (790, 120), (400, 299), (400, 300), (20, 590), (600, 560)]:
        check(near(shot(x, y), gradient(x, y, screen), 2), f"shot 1: background at ({x}, {y}) follows the gradient")
    for x, y in [(50, band[1] + 5), (750, band[1] + band[3] - 5)]:
        check(near(shot(x, y), gradient(x, y, screen), 12), f"shot 1: the JPEG band at ({x}, {y}) follows it too")
    left, top, width, height = layout["logo_to"]
    check(shot(left + width // 2, top + height // 2) == tuple(layout["logo_colour"]),
          "shot 1: the logo has come to rest")
    left, top, width, height = layout["logo_from"]
    x, y = left + width // 2, top + height // 2
    check(near(shot(x, y), gradient(x, y, screen), 2), "shot 1: the logo has left its first point")
    for i, (x, y) in enumerate(layout["button_probes"]):
        check(shot(x, y) == tuple(layout["button_normal"]), f"shot 1: button {i + 1} shows its normal picture")
    left, top, width, height = layout["toolbar_button"]
    check(shot.window(left, top) == (255, 255, 255), "shot 1: the toolbar button under the pointer is raised")
    marker = layout["news_marker"]
    check(shot(marker[0] + 2, marker[1] + 2) == tuple(layout["news_waiting"]), "shot 1: the news marker waits (grey)")


with tempfile.TemporaryDirectory() as work:
    layout, folder, shots = play(work, packed=False)
    screen = layout["screen"]
    first = Shot(shots[1], 0)
    dock = first.height - screen[1]
    check(dock == layout["dock_height"], f"the scene lies under the dock: {dock} rows")
    written = {n: path for n, path in shots.items() if path.exists()}
    pictures = dict(zip(written, Shot.read_all(written.values(), dock)))
    check(len(pictures) == len(shots), "every shot was written")

    check_title(layout, pictures[1])
    start = layout["button_probes"][0]
    check(pictures[2](*start) == tuple(layout["button_hover"]), "shot 2: the start button shows its hover picture")
    left, top, _, _ = layout["toolbar_button"]
    check(pictures[2].window(left, top) != (255, 255, 255), "shot 2: the toolbar button is flat again")
    check(pictures[3](*start) == tuple(layout["button_pressed"]), "shot 3: the start button is pressed")

    scene_one = layout["scene_one_layer"]
    for x, y in layout["crossfade_probes"]:
        title = gradient(x, y, screen)
        got = pictures[4](x, y)
        check(all(min(a, b) < c < max(a, b) for a, b, c in zip(title, scene_one, got)),
              f"shot 4: at ({x}, {y}) the crossfade lies between {title} and {scene_one}: {got}")

    chapter = tuple(layout["chapter_ink"])
    probe = layout["chapter_probe"]
    check(any(c == chapter for c in region(pictures[5], probe)), "shot 5: the chapter label passes its probe")
    check(not any(c == chapter for c in region(pictures[6], probe)), "shot 6: the chapter label has moved on")
    frame_colour = tuple(layout["frame_border_colour"])
    for x, y in border_probes(layout["message_frame"], layout["frame_border"]):
        check(pictures[5](x, y) == frame_colour, f"shot 5: the message frame at ({x}, {y})")
    fill = layout["frame_fill"]
    line = layout["line_one"]
    check(ink(pictures[5], fifth(line, 0), fill) > 20, "shot 5: the first fifth of line 1 is revealed")
    check(ink(pictures[5], fifth(line, 4), fill) == 0, "shot 5: its last fifth is not yet")
    check(all(ink(pictures[6], fifth(line, i), fill) > 20 for i in range(5)), "shot 6: ink across line 1")
    check(ink(pictures[6], layout["ruby_band"], fill) > 5, "shot 6: ruby above the first word")
    link = tuple(layout["link_ink"])
    check(sum(1 for c in region(pictures[6], layout["link_span"]) if near(c, link, 8)) > 20,
          "shot 6: link colour inside the link's span")
    check(ink(pictures[6], layout["after_last_glyph"], fill) == 0, "shot 6: nothing after the page's last glyph")

    backlog_colour = tuple(layout["backlog_border_colour"])
    for x, y in border_probes(layout["backlog_frame"], layout["frame_border"]):
        check(pictures[7](x, y) == backlog_colour, f"shot 7: the backlog frame at ({x}, {y})")
    check(ink(pictures[7], layout["backlog_line_one"], layout["backlog_fill"]) > 20,
          "shot 7: the backlog shows its first entry")

    menu = layout["menu"]
    hover = tuple(layout["menu_hover"])
    first_row, second_row = layout["menu_item_rows"]
    check(pictures[8](menu[0] + 4, second_row) == hover, "shot 8: the hover bar lies on item 2's row")
    check(pictures[8](menu[0] + 4, first_row) != hover, "shot 8: and not on item 1's")
    marker = layout["choice_marker"]
    centre = (marker[0] + marker[2] // 2, marker[1] + marker[3] // 2)
    check(pictures[9](*centre) == tuple(layout["choice_colours"][1]), "shot 9: the marker shows item 2's colour")
    ms = layout["frame_ms"]
    sky = layout["sky"]
    # A frame either way of the middle moves the mix at the ramp's ends by up to 16 of 255.
    early, late = pictures[10](*layout["mask_early_probe"]), pictures[10](*layout["mask_late_probe"])
    check(near(early, sky, 16), f"shot 10: the ramp's early side shows the sky: {early}")
    check(near(late, scene_one, 16), f"shot 10: its late side still scene one: {late}")

    gauge = layout["gauge"]
    fill = tuple(layout["gauge_fill"])
    row = gauge[1] + gauge[3] // 2
    filled = [x for x in range(gauge[0], gauge[0] + gauge[2]) if pictures[11](x, row) == fill]
    end = gauge[0] + round(gauge[2] * layout["gauge_value"] / layout["gauge_max"])
    check(filled and abs(filled[-1] + 1 - end) <= 1, f"shot 11: the gauge fill ends at {end}: {filled[-1:]}")
    tile = layout["cloud_tile"]
    stripe = layout["cloud_stripe"]
    # The script sets the scroll from the game clock of the frame it runs in, 16 ms a frame.
    scroll = (layout["shots"]["11"] - 1) * ms // layout["cloud_ms_per_pixel"]
    expected = tile[0] + (stripe // 2 - scroll) % stripe
    row = tile[1] + tile[3] // 2
    cloud, gap = tuple(layout["cloud"]), tuple(layout["cloud_gap"])
    edges = [x for x in range(tile[0] + 1, tile[0] + tile[2])
             if pictures[11](x - 1, row) == cloud and pictures[11](x, row) == gap]
    off = (edges[0] - expected) % stripe if edges else stripe // 2
    check(off <= 1 or off >= stripe - 1, f"shot 11: the clouds' stripe edges lie where the scroll puts them: "
          f"{expected} (mod {stripe}), found {edges[:1]}")
    left, top, width, height = layout["pond"]
    amplitude = layout["wave_amplitude"]

    def pond(x, y):
        return (20 + x // 4, 60 + y, 150 + (x + y) % 40)

    def row_shift(y):
        """The sideways shift within the amplitude that puts row y of the pond where it shows."""
        for shift in range(-amplitude, amplitude + 1):
            if all(near(pictures[11](left + x + shift, top + y), pond(x, y), 2)
                   for x in range(amplitude, width - amplitude, 7)):
                return shift
        return None
    shifts = [row_shift(y) for y in range(0, height, 5)]
    check(all(shift is not None for shift in shifts), f"shot 11: every pond row moved by at most {amplitude}: {shifts}")
    check(len({shift for shift in shifts if shift is not None}) > 1, "shot 11: the rows move by different amounts")

    snow = layout["snow"]
    white = tuple(layout["snowflake"])
    flakes = [(x, y) for y in range(0, screen[1], 2) for x in range(0, screen[0], 2) if pictures[11](x, y) == white]
    check(flakes, "shot 11: snow is falling")
    check(all(snow[0] <= x < snow[0] + snow[2] and snow[1] <= y < snow[1] + snow[3] for x, y in flakes),
          "shot 11: white pixels only inside the snow emitter")
    fire = layout["fire"]
    hearth = layout["hearth"]
    lit = [tuple(c - h for c, h in zip(colour, hearth)) for colour in region(pictures[11], fire)
           if colour != tuple(hearth)]
    check(len(lit) > 50, f"shot 11: the fire burns ({len(lit)} lit pixels)")
    check(all(r >= g >= b for r, g, b in lit), "shot 11: the fire's light is red over green over blue")

    check(pictures[12].rgb[dock * pictures[12].width * 3:] == pictures[9].rgb[dock * pictures[9].width * 3:],
          "shot 12: the loaded game shows the saved page as it was")

    listing = subprocess.run([sys.executable, CHECK_ARCHIVE, "read", str(folder / "data" / "save.dat")],
                             capture_output=True, text=True)
    names = [bytes.fromhex(line.split()[0]).decode("cp932") for line in listing.stdout.splitlines() if line]
    check(listing.returncode == 0 and "GAMESAVEDATA1" in names and "STATUSSAVEDATA" in names,
          f"save.dat holds slot 1 and the status entry: {names}")
    game = subprocess.run([sys.executable, CHECK_ARCHIVE, "member", str(folder / "data" / "save.dat"), "GAMESAVEDATA1"],
                          capture_output=True).stdout
    check(game[:4] == (134).to_bytes(4, "little"), "the saved game is of version 134")

    with wave.open(str(folder / "sound.wav"), "rb") as wav:
        check((wav.getnchannels(), wav.getsampwidth(), wav.getframerate()) == (2, 2, RATE),
              "sound.wav is 44.1 kHz 16-bit stereo")
        samples = array.array("h")
        samples.frombytes(wav.readframes(wav.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    title_end = layout["input"]["release_start"] * layout["frame_ms"] * RATE // 1000
    check(rms(samples[RATE // 2 * 2:title_end * 2]) > SILENCE, "the title's music sounds")

    def window(start_ms, length_ms):
        first = start_ms * RATE // 1000
        return samples[first * 2:(first + length_ms * RATE // 1000) * 2]
    ms = layout["frame_ms"]
    fade_start = layout["input"]["mask_start"] * ms
    levels = [rms(window(fade_start + 200 * i, 200)) for i in range(layout["ogg_fade_ms"] // 200)]
    check(all(a < b for a, b in zip(levels, levels[1:])) and levels[-1] > SILENCE,
          f"the loop fades in over its first second: {[round(level) for level in levels]}")
    click = layout["input"]["press_fire"] * ms
    before, after = rms(window(click - 100, 100)), rms(window(click, 100))
    check(after > before * 1.2, f"a click on the fire plays the effect: {round(before)} then {round(after)}")

    log = (folder / "run.log").read_text(errors="replace")
    check(not any(word in log.lower() for word in ("error", "failed", "exception")), "run.log holds no failure line")

    _, packed_folder, packed_shots = play(work, packed=True)
    for n, path in shots.items():
        same = path.exists() and packed_shots[n].exists() and path.read_bytes() == packed_shots[n].read_bytes()
        check(same, f"shot {n} is the same packed")

    quit_from_title(work, layout, folder)

finish()
