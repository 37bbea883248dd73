"""The real player (vornplayer) in the whole-player tests: its environment, and its end awaited."""
import os
import subprocess

# How long a stopped player may take to end; it ends at once when it works.
GRACE_SECONDS = 30


def player_env(work, locks, display=None, **more):
    """The real player's environment: folders of the test's (its lock files in `locks`), the dummy
    sound driver, the X display given or else SDL's offscreen video driver, and `more`."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER")}
    if display is None:
        env.update(SDL_VIDEODRIVER="offscreen")
    else:
        env.update(DISPLAY=display)
    env.update(SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=str(work / "config"), XDG_DATA_HOME=str(work / "share"),
               XDG_RUNTIME_DIR=str(locks), TMPDIR=str(work), **more)
    # In the sanitizer build the leak checker lists the suppressions it used on stderr at exit.
    if "LSAN_OPTIONS" in env:
        env["LSAN_OPTIONS"] += ":print_suppressions=0"
    return env


def awaited(run, grace=GRACE_SECONDS):
    """(exit status, stderr) once the run has ended by itself; (None, stderr) where it still ran
    after the grace and was killed."""
    try:
        _, errors = run.communicate(timeout=grace)
        return run.returncode, errors
    except subprocess.TimeoutExpired:
        run.kill()
        _, errors = run.communicate()
        return None, errors


def kill_if_running(run):
    if run.poll() is None:
        run.kill()
        run.wait()
