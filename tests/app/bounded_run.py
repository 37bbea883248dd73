"""A run of the player held to what a hostile file may cost, judged so that a busy machine cannot
fail it: never by its wall time, which waiting for a core stretches at will.
- Its peak resident size (the kernel's own count for the child, from wait4), not an address-space
  limit, which counts memory reserved but never touched. The kernel carries into that peak what
  the forked Python held when the child was made, so the figure errs high, never low, by the
  script's own size.
- Its processor time (user and system, from wait4): against a limit far above what the run costs
  (`limits`), which only a cost growing with the square of a count, or a gigabyte's work, passes;
  and by the shape of its growth (`measure_growth`): the same case at a small and a large size,
  the large one's work held well below the square of the ratio of sizes.
The wall time only stops a run that hangs."""
import os
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass

# Processor seconds one run of a test's sizes may take: several times what the costliest of them
# takes (a few seconds), far below what the square of its count would.
SECONDS_ALLOWED = 20
RESIDENT_BYTES_ALLOWED = 1 << 30
# The sanitizer builds run the same work several times slower and keep shadow memory besides.
SANITIZED_SECONDS_ALLOWED = 120
SANITIZED_RESIDENT_BYTES_ALLOWED = 3 << 30
# A run still going after this many times its processor seconds, in wall time, has hung.
HUNG_AFTER_TIMES = 3

# Growth: the large run's work may be the small one's times the ratio of sizes to this power. A
# linear cost gives the ratio itself, a quadratic one its square: with sizes four apart, 4 and 16
# against 8.
GROWTH_EXPONENT_ALLOWED = 1.5
# By how much two runs of the same work differ in processor time: at least these seconds, or this
# share of the base run's (a core shared with a busy neighbour runs slower, and counts it). The
# small run's work is never taken to be below that, so that a small run costing next to nothing
# does not make any large one look quadratic.
GROWTH_NOISE_SECONDS = 0.1
GROWTH_NOISE_SHARE = 0.2
# A growth that looks quadratic is measured once more: a real one looks so every time.
GROWTH_ATTEMPTS = 2


@dataclass
class BoundedRun:
    returncode: int
    seconds: float
    cpu_seconds: float
    peak_resident_bytes: int
    stdout: str
    stderr: str
    timed_out: bool

    def within(self, cpu_seconds_allowed, resident_bytes_allowed):
        return (not self.timed_out and self.cpu_seconds < cpu_seconds_allowed
                and self.peak_resident_bytes < resident_bytes_allowed)

    def cost(self):
        return (f"{self.cpu_seconds:.1f} s of processor time ({self.seconds:.1f} s wall), "
                f"{self.peak_resident_bytes / (1 << 20):.0f} MiB peak resident")


def limits(sanitized):
    """(processor seconds, peak resident bytes) one run may take in this build."""
    if sanitized:
        return SANITIZED_SECONDS_ALLOWED, SANITIZED_RESIDENT_BYTES_ALLOWED
    return SECONDS_ALLOWED, RESIDENT_BYTES_ALLOWED


def sized(count, sanitized, sanitized_share=2):
    """A test's count for this build: the sanitizer builds, several times slower, take a share of it,
    large enough still for the growth of its cost to show."""
    return max(1, count // sanitized_share) if sanitized else count


def run_bounded(arguments, seconds_allowed, kill_after=None, env=None, cwd=None):
    """Runs `arguments` in a session of its own, killing it `kill_after` seconds of wall time in
    (HUNG_AFTER_TIMES times the processor seconds allowed by default), and returns what it
    printed, its exit, its wall and processor time and its peak resident size."""
    kill_after = kill_after if kill_after is not None else HUNG_AFTER_TIMES * seconds_allowed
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
        return BoundedRun(child.returncode, seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024,
                          out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace"), timed_out)


@dataclass
class Growth:
    """One case run at three sizes: `base` (the least of its shape: the player's own start, load and
    end), `small` and `large`. The work of a size is its processor time beyond the base's."""
    sizes: tuple
    runs: tuple

    def work(self, index):
        return max(0.0, self.runs[index].cpu_seconds - self.runs[0].cpu_seconds)

    def work_allowed(self):
        ratio = self.sizes[2] / self.sizes[1]
        noise = max(GROWTH_NOISE_SECONDS, GROWTH_NOISE_SHARE * self.runs[0].cpu_seconds)
        return ratio ** GROWTH_EXPONENT_ALLOWED * max(self.work(1), noise)

    def linear(self):
        """Whether the large run's work stays well below the square of the ratio of sizes."""
        return all(not run.timed_out for run in self.runs) and self.work(2) <= self.work_allowed()

    def describe(self):
        base, small, large = self.sizes
        return (f"work {self.work(1):.2f} s at {small}, {self.work(2):.2f} s at {large} (at most "
                f"{self.work_allowed():.2f} s) beyond {self.runs[0].cpu_seconds:.2f} s at {base}")


def measure_growth(run_at, small, large, base=1):
    """Calls run_at(size), which makes and runs the case at that size and returns its BoundedRun, at
    `base`, `small` and `large` (at least four times `small`, for the shape to show); the Growth
    of the three. A test checks growth.linear(), and what it must of each run (run_at may check
    the large run's log, say). run_at may be called again with a size it had: a growth that does
    not look linear is measured once more."""
    assert large >= 4 * small and small > base, (base, small, large)
    for _ in range(GROWTH_ATTEMPTS):
        growth = Growth((base, small, large), tuple(run_at(size) for size in (base, small, large)))
        if growth.linear():
            break
    return growth


def run_shown(arguments, seconds_allowed):
    """run_bounded, with the end of what the run printed shown in the test's output."""
    done = run_bounded(arguments, seconds_allowed)
    print((done.stdout + done.stderr)[-1500:])
    return done


def log_lines(log):
    """The lines of the log a run wrote (headless-run --log); none where it wrote none."""
    return log.read_text(encoding="utf-8", errors="replace").splitlines() if log.exists() else []
