"""A headless-run shot read through ImageMagick, for the whole-player tests of the demo."""
import subprocess


class Shot:
    """The pixels of a shot as raw RGB, through ImageMagick; y counts from the scene's top."""

    def __init__(self, path, top):
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True, text=True,
                              check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True).stdout
        self.top = top

    def window(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def __call__(self, x, y):
        return self.window(x, y + self.top)
