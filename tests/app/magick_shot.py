"""A headless-run shot read through ImageMagick, for the whole-player tests of the demo."""
import subprocess


def magick_rgb(paths):
    """(width, height, raw 8-bit RGB) of each picture, in order. One identify and one convert read
    them all: an ImageMagick start costs more than decoding one shot."""
    paths = [str(path) for path in paths]
    if not paths:
        return []
    lines = subprocess.run(["identify", "-format", "%w %h\n", *paths], capture_output=True, text=True,
                           check=True).stdout.split()
    sizes = [(int(w), int(h)) for w, h in zip(lines[0::2], lines[1::2])]
    rgb = subprocess.run(["convert", *paths, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    if len(sizes) != len(paths) or len(rgb) != sum(w * h * 3 for w, h in sizes):
        raise RuntimeError(f"ImageMagick read {len(sizes)} pictures, {len(rgb)} bytes, from {len(paths)} files")
    pictures, at = [], 0
    for width, height in sizes:
        pictures.append((width, height, rgb[at:at + width * height * 3]))
        at += width * height * 3
    return pictures


class Shot:
    """The pixels of a shot as raw RGB, through ImageMagick; y counts from the scene's top."""

    def __init__(self, path, top, picture=None):
        self.width, self.height, self.rgb = picture or magick_rgb([path])[0]
        self.top = top

    @classmethod
    def read_all(cls, paths, top):
        """The shots of several files, read in one go."""
        return [cls(path, top, picture) for path, picture in zip(paths, magick_rgb(paths))]

    def window(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def __call__(self, x, y):
        return self.window(x, y + self.top)
