#!/usr/bin/env python3
"""Writes heat_tables.txt: the fire's 1024-entry heat tables, one line per table.

Run from this folder: python3 make_heat_tables.py > heat_tables.txt
Each line is "<name> <x> <entry 0> ... <entry 1023>"; entry s is
round(s / (x - 0.05 * ((1023 - s) / 1023) ** 3)) capped at 254 (Python's round halves to even).
The strengths are the creation value 4.5 and those of powers 0, 128 and 255:
x = (128 - power) / 128 * 1.2825 + 4.2175.
"""


def table(x):
    return [min(254, round(s / (x - 0.05 * ((1023 - s) / 1023) ** 3))) for s in range(1024)]


def main():
    rows = [("creation", 4.5)]
    for power in (0, 128, 255):
        rows.append(("power%d" % power, (128 - power) / 128 * 1.2825 + 4.2175))
    for name, x in rows:
        print(name, repr(x), " ".join(str(v) for v in table(x)))


if __name__ == "__main__":
    main()
