#!/usr/bin/env python3
"""Makes the movie and media-player sound fixtures with the ffmpeg tool, and what ffmpeg itself
reads back from each: the frames as 32-bit B, G, R, X rows (<name>.bgr0), the sound as 44100 Hz
16-bit stereo (<name>.s16) and the frame count and durations as ffprobe reports them
(<name>.probe, "key=value" lines).

Every picture is 66 x 50 (not a multiple of 16) in four solid-colour segments of half a second
each (red, lime, blue, white; 13 frames at 25 frames a second); the sound is a 1 kHz sine as long
as the pictures.

With "--seeds DIR" it writes the fuzz seeds instead: tiny 16 x 16 movies in each container and a
short media-player sound (tests/fuzz/corpus/media_container), each once as a movie and once as
media-player sound.
"""
import pathlib
import subprocess
import sys

out = pathlib.Path(sys.argv[-1])
out.mkdir(parents=True, exist_ok=True)

SEGMENTS = "".join(
    f"color=c={colour}:s=66x50:r=25:d=0.5[s{index}];" for index, colour in enumerate(["red", "lime", "blue", "white"]))
PICTURE = SEGMENTS + "[s0][s1][s2][s3]concat=n=4:v=1:a=0[v]"
SINE = "sine=frequency=1000:sample_rate=44100:duration=2.08"


def run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def movie(name, *codec_args, sound=True):
    target = out / name
    inputs = ["-f", "lavfi", "-i", SINE] if sound else []
    maps = ["-map", "[v]"] + (["-map", "0:a"] if sound else [])
    run("ffmpeg", "-v", "error", "-y", *inputs, "-filter_complex", PICTURE, *maps, *codec_args, target)
    run("ffmpeg", "-v", "error", "-y", "-i", target, "-map", "0:v", "-fps_mode", "passthrough", "-pix_fmt", "bgr0", "-f", "rawvideo",
        out / f"{name}.bgr0")
    probe(name)
    if sound:
        sound_reference(name)


def sound_reference(name):
    run("ffmpeg", "-v", "error", "-y", "-i", out / name, "-map", "0:a", "-f", "s16le", "-ac", "2", "-ar", "44100",
        out / f"{name}.s16")


def probe(name):
    lines = []
    video = run("ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                "stream=nb_read_frames,width,height", "-of", "default=noprint_wrappers=1", out / name).stdout.decode()
    lines += [line for line in video.splitlines() if line]
    duration = run("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                   "default=noprint_wrappers=1", out / name).stdout.decode()
    lines += [line for line in duration.splitlines() if line]
    (out / f"{name}.probe").write_text("\n".join(lines) + "\n")


def seeds():
    picture = ("color=c=red:s=16x16:r=25:d=0.12[a];color=c=blue:s=16x16:r=25:d=0.12[b];"
               "[a][b]concat=n=2:v=1:a=0[v]")
    sine = ["-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=8000:duration=0.24"]
    both = ["-filter_complex", picture, "-map", "[v]", "-map", "0:a"]
    made = [
        (sine + both + ["-c:v", "mpeg4", "-q:v", "31", "-c:a", "pcm_u8"], "seed.avi"),
        (sine + both + ["-c:v", "mpeg1video", "-q:v", "31", "-c:a", "mp2", "-ar", "32000", "-b:a", "32k", "-f", "mpeg"],
         "seed.mpg"),
        (sine + both + ["-c:v", "wmv2", "-q:v", "31", "-c:a", "wmav2", "-b:a", "32k"], "seed.wmv"),
        (["-filter_complex", picture, "-map", "[v]", "-c:v", "mpeg1video", "-q:v", "31", "-f", "mpeg1video"], "seed.m1v"),
        (sine + ["-c:a", "wmav2", "-b:a", "32k"], "seed.wma"),
    ]
    # The fuzz target reads byte 0 first: bit 0 clear opens the rest as a movie, set as sound.
    for args, name in made:
        run("ffmpeg", "-v", "error", "-y", *args, out / name)
        data = (out / name).read_bytes()
        (out / name).unlink()
        extension = name.split(".")[1]
        (out / f"movie-{extension}.bin").write_bytes(b"\x00" + data)
        (out / f"sound-{extension}.bin").write_bytes(b"\x01" + data)


if "--seeds" in sys.argv:
    seeds()
    sys.exit(0)

movie("movie.avi", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le")
movie("movie.mpg", "-c:v", "mpeg1video", "-q:v", "2", "-c:a", "mp2", "-f", "mpeg")
movie("movie.wmv", "-c:v", "wmv2", "-q:v", "2", "-c:a", "wmav2")
movie("movie.asf", "-c:v", "wmv2", "-q:v", "2", "-c:a", "wmav2", "-f", "asf")
movie("silent.avi", "-c:v", "mpeg4", "-q:v", "2", sound=False)
run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", SINE, "-c:a", "wmav2", out / "sound.wma")
sound_reference("sound.wma")
(out / "sound.wma.probe").write_text(run("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                         "default=noprint_wrappers=1", out / "sound.wma").stdout.decode())
# A picture larger than any screen: two frames of 4096 x 2160.
run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=4096x2160:r=25:d=0.08", "-c:v", "mpeg4",
    "-q:v", "31", out / "large.avi")

(out / "movie-stamp").write_text("")
