"""Reads ctest's logs of its last run in a build's Testing/Temporary folder: the names of the tests
that failed (LastTestsFailed.log) and what each test printed (LastTest.log)."""

import re


def failed_tests(folder):
    """The failed tests' names and each test's output by the first word of its name (a
    parameterised test's name goes on with its parameter); None when the logs cannot be read."""
    try:
        with open(folder + "/LastTestsFailed.log", errors="replace") as listed:
            failed = [line.split(":", 1)[1].strip() for line in listed if ":" in line]
        with open(folder + "/LastTest.log", errors="replace") as log:
            text = log.read()
    except OSError:
        return None
    outputs = {}
    for block in re.split(r"^(?=\d+/\d+ Testing: )", text, flags=re.M):
        match = re.match(r"\d+/\d+ Testing: (\S+)", block)
        if match is not None:
            outputs[match.group(1)] = block.split("\nOutput:\n", 1)[-1]
    return failed, outputs
