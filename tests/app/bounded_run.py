"""A run of the player held to what a hostile file may cost: its wall time and its peak resident
size (the kernel's own count for the child, from wait4), not an address-space limit, which
counts memory reserved but never touched. The kernel carries into that peak what the forked
Python held when the child was made, so the figure errs high, never low, by the script's own size."""
import os
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass

# What a save.dat, picture or game of a few kilobytes may cost, whatever it holds.
SECONDS_ALLOWED = 10
RESIDENT_BYTES_ALLOWED = 1 << 30
# The sanitizer builds run the same work several times slower and keep shadow memory besides.
SANITIZED_SECONDS_ALLOWED = 60
SANITIZED_RESIDENT_BYTES_ALLOWED = 3 << 30


@dataclass
class BoundedRun:
    returncode: int
    seconds: float
    peak_resident_bytes: int
    stdout: str
    stderr: str
    timed_out: bool

    def within(self, seconds_allowed, resident_bytes_allowed):
        return (not self.timed_out and self.seconds < seconds_allowed
                and self.peak_resident_bytes < resident_bytes_allowed)

    def cost(self):
        return f"{self.seconds:.1f} s, {self.peak_resident_bytes / (1 << 20):.0f} MiB peak resident"


def limits(sanitized):
    """(seconds, peak resident bytes) one run may take in this build."""
    if sanitized:
        return SANITIZED_SECONDS_ALLOWED, SANITIZED_RESIDENT_BYTES_ALLOWED
    return SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED


def run_bounded(arguments, seconds_allowed, kill_after=None, env=None, cwd=None):
    """Runs `arguments` in a session of its own, killing it `kill_after` seconds in (three times
    what is allowed by default), and returns what it printed, its exit, its wall time and its peak
    resident size."""
    kill_after = kill_after if kill_after is not None else 3 * seconds_allowed
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        started = time.monotonic()
        child = subprocess.Popen([str(a) for a in arguments], stdout=out, stderr=err, env=env, cwd=cwd,
                                 start_new_session=True)
        timed_out = False
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                break
            if time.monotonic() - started > kill_after:
                timed_out = True
                os.killpg(child.pid, signal.SIGKILL)
                pid, status, usage = os.wait4(child.pid, 0)
                break
            time.sleep(0.01)
        seconds = time.monotonic() - started
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        # ru_maxrss is in kilobytes on Linux.
        return BoundedRun(child.returncode, seconds, usage.ru_maxrss * 1024, out.read().decode("utf-8", "replace"),
                          err.read().decode("utf-8", "replace"), timed_out)
