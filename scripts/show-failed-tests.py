#!/usr/bin/env python3
"""Prints what each test that failed in ctest's last run printed (its last lines), from the logs in
the folder given: a run's output kept only in part keeps its end, where this goes, and the words of
a failure seen once are not lost among thousands of tests' lines."""

import sys

from ctest_logs import failed_tests

LINES = 150


def main():
    logs = failed_tests(sys.argv[1])
    if logs is None:
        return 0
    failed, outputs = logs
    for name in failed:
        lines = outputs.get(name.split()[0], "").rstrip("\n").split("\n")
        print("== What " + name + " printed" + (" (its last %d lines)" % LINES if len(lines) > LINES else ""))
        print("\n".join(lines[-LINES:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
