"""The tally of the whole-player test scripts: each check prints one line, and the script ends
with status 1 when any failed."""
import sys

failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def finish():
    print(f"{len(failures)} failed" if failures else "all passed")
    sys.exit(1 if failures else 0)
