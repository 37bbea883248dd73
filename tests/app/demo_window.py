#!/usr/bin/env python3
"""The real player on the demo story: vornplayer opens its window under SDL's offscreen video
driver and plays through SDL's disk audio driver for 4 s of wall time. It must still be running
then (this test ends it), and the disk-audio file must hold the title music. Skipped (exit 77)
when SDL lacks either driver."""
import array
import ctypes
import ctypes.util
import math
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from checklist import check, finish

VORNPLAYER = sys.argv[1]
MAKE_DEMO = sys.argv[2]
SKIP = 77
RUN_SECONDS = 4
# Sound below this RMS (of 16-bit samples) counts as silence.
SILENCE = 50


def sdl_drivers():
    """The video and audio drivers the SDL library that the player links was built with."""
    name = ctypes.util.find_library("SDL2") or "libSDL2-2.0.so.0"
    sdl = ctypes.CDLL(name)
    sdl.SDL_GetVideoDriver.restype = ctypes.c_char_p
    sdl.SDL_GetAudioDriver.restype = ctypes.c_char_p
    video = {sdl.SDL_GetVideoDriver(i).decode() for i in range(sdl.SDL_GetNumVideoDrivers())}
    audio = {sdl.SDL_GetAudioDriver(i).decode() for i in range(sdl.SDL_GetNumAudioDrivers())}
    return video, audio


try:
    video, audio = sdl_drivers()
except OSError as failure:
    print(f"SDL is not loadable here: {failure}")
    sys.exit(SKIP)
if "offscreen" not in video or "disk" not in audio:
    print(f"SDL lacks the offscreen video or the disk audio driver: {sorted(video)}, {sorted(audio)}")
    sys.exit(SKIP)



with tempfile.TemporaryDirectory() as work:
    folder = Path(work)
    subprocess.run([MAKE_DEMO, str(folder / "demo")], check=True)
    sound = folder / "audio.raw"
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=str(sound),
               XDG_CONFIG_HOME=str(folder / "config"), XDG_DATA_HOME=str(folder / "share"),
               XDG_RUNTIME_DIR=str(folder), TMPDIR=str(folder))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    player = subprocess.Popen([VORNPLAYER, str(folder / "demo" / "data")], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
    time.sleep(RUN_SECONDS)
    running = player.poll() is None
    if running:
        player.terminate()
    try:
        output = player.communicate(timeout=10)[0]
    except subprocess.TimeoutExpired:
        player.kill()
        output = player.communicate()[0]
    output = output.decode(errors="replace")
    print(output)
    check(running, f"the player still runs after {RUN_SECONDS} s" + ("" if running else f" (it ended with {player.returncode})"))

    # The output asks for 16-bit samples in the machine's own order.
    samples = array.array("h")
    data = sound.read_bytes() if sound.exists() else b""
    samples.frombytes(data[:len(data) // 2 * 2])
    level = math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0
    check(level > SILENCE, f"the disk-audio file holds the title music: RMS {level:.0f} over {len(samples)} samples")

finish()
