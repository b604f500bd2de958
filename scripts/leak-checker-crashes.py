#!/usr/bin/env python3
"""Reads ctest's logs of its last run (LastTestsFailed.log and LastTest.log in the folder given)
and prints a ctest -R pattern naming the
failed tests that failed only because the leak checker's own tracer crashed as their process
ended, after every test in it had passed ("Tracer caught signal 11 ... LeakSanitizer has
encountered a fatal error"): a fault of the sanitizer's runtime on a loaded machine, not of the
code it checks. Exits 1, printing nothing, when any failed test failed otherwise (an assertion, a
sanitizer's report, a leak, a time-out) or when no test failed that way."""

import sys

from ctest_logs import failed_tests

# Characters that CMake's regular expressions take as operators.
SPECIAL = set(".*+?^$()[]{}|\\")


def escape(name):
    return "".join("\\" + c if c in SPECIAL else c for c in name)


def tracer_crash_only(output):
    return (
        "Tracer caught signal" in output
        and "LeakSanitizer has encountered a fatal error" in output
        and "[  PASSED  ]" in output
        and "[  FAILED  ]" not in output
        and "ERROR: AddressSanitizer" not in output
        and "ERROR: LeakSanitizer" not in output
        and "runtime error:" not in output
    )


def main():
    logs = failed_tests(sys.argv[1])
    if logs is None:
        return 1
    failed, outputs = logs
    if not failed or any(not tracer_crash_only(outputs.get(name.split()[0], "")) for name in failed):
        return 1
    print("^(" + "|".join(escape(name) for name in failed) + ")$")
    return 0


if __name__ == "__main__":
    sys.exit(main())
