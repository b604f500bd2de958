#!/usr/bin/env python3
"""Finds sources that compile only in a batch: a name of the standard library that a source uses
while nothing it includes itself declares it.

A batched build compiles twelve sources as one, so a source that forgot an include of the
standard library still compiles when a file before it in its batch made that include; the plain
configuration compiles it alone and fails. Compiling every source alone a second time would
double the build, so this asks the preprocessor instead: for each source of the build's compile
commands (a batch file stands for the sources it includes) it lists the headers the source itself
reaches, with the source's own flags, and holds each standard name the source's code uses to the
headers that declare it. The table covers the names the sources use most; the headers are
libstdc++'s and glibc's, the library every compiler of the build uses here.

With --reach HEADER=LIMIT it also holds how many sources reach a header of the project, so that a
change to a header that many files depend on keeps rebuilding only the few that need it.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

# A name (what follows "std::", or a C function called without it) -> the headers, by their
# path's end, any of which declares it.
# The C headers' names are in std only through their <c...> forms.
C_STRING = ("cstring", "string.h")
C_STDIO = ("cstdio", "stdio.h")
C_STDLIB = ("cstdlib", "stdlib.h")
NAMES = {
    **{n: C_STRING for n in ("memset", "memcpy", "memmove", "memcmp", "memchr", "strcpy", "strncpy",
                             "strlen", "strcmp", "strncmp", "strchr", "strrchr", "strstr", "strcat",
                             "strncat", "strerror", "strdup", "strtok")},
    **{n: C_STDIO for n in ("printf", "fprintf", "snprintf", "sprintf", "fopen", "fclose", "fread",
                            "fwrite", "fflush", "fputs", "fgets", "fseek", "ftell", "perror",
                            "remove", "rename", "puts", "vsnprintf", "fileno", "tmpfile")},
    **{n: C_STDLIB for n in ("malloc", "calloc", "realloc", "free", "getenv", "setenv", "unsetenv",
                             "strtol", "strtoul", "strtod", "strtof", "atoi", "atof", "exit",
                             "abort", "qsort", "mkstemp", "mkdtemp", "system", "rand", "srand")},
    "vector": ("bits/stl_vector.h",),
    "string": ("bits/basic_string.h",),
    "to_string": ("bits/basic_string.h",),
    "string_view": ("string_view",),
    "map": ("bits/stl_map.h",),
    "multimap": ("bits/stl_multimap.h",),
    "set": ("bits/stl_set.h",),
    "unordered_map": ("bits/unordered_map.h",),
    "unordered_set": ("bits/unordered_set.h",),
    "deque": ("bits/stl_deque.h",),
    "list": ("bits/stl_list.h",),
    "array": ("array",),
    "optional": ("optional",),
    "variant": ("variant",),
    "tuple": ("tuple",),
    "pair": ("bits/stl_pair.h",),
    "unique_ptr": ("bits/unique_ptr.h",),
    "make_unique": ("bits/unique_ptr.h",),
    "shared_ptr": ("bits/shared_ptr.h",),
    "make_shared": ("bits/shared_ptr.h",),
    "function": ("bits/std_function.h",),
    "mutex": ("bits/std_mutex.h",),
    "lock_guard": ("bits/std_mutex.h",),
    "unique_lock": ("bits/unique_lock.h",),
    "condition_variable": ("condition_variable",),
    "thread": ("bits/std_thread.h",),
    "atomic": ("atomic",),
    "sort": ("bits/stl_algo.h",),
    "find_if": ("bits/stl_algo.h", "bits/stl_algobase.h"),
    "accumulate": ("bits/stl_numeric.h",),
    "iota": ("bits/stl_numeric.h",),
    "numeric_limits": ("limits",),
    "ifstream": ("fstream",),
    "ofstream": ("fstream",),
    "fstream": ("fstream",),
    "ostringstream": ("sstream",),
    "istringstream": ("sstream",),
    "stringstream": ("sstream",),
    "cout": ("iostream",),
    "cerr": ("iostream",),
    "setw": ("iomanip",),
    "setprecision": ("iomanip",),
    "span": ("span",),
    "bitset": ("bitset",),
    "regex": ("regex",),
    "random_device": ("bits/random.h",),
    "mt19937": ("bits/random.h",),
    "filesystem": ("filesystem", "bits/fs_path.h"),
}

QUALIFIED = re.compile(r"\bstd::([A-Za-z_][A-Za-z0-9_]*)\b")
# A C function called by its bare name: not a member (".", "->"), not a name of its own namespace.
BARE_CALL = re.compile(r"(?<![\w.>:])(?:::)?([a-z][a-z0-9_]*)\s*\(")
C_FUNCTIONS = {n for n, headers in NAMES.items() if headers in (C_STRING, C_STDIO, C_STDLIB)}
BATCH_INCLUDE = re.compile(r'^#include "([^"]+)"\s*$')


def code_of(text):
    """The text with its comments, string and character literals blanked, lines kept."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                         re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def declared_own(code):
    """Bare names the source defines or declares itself (a function of its own named like a C one)."""
    return set(re.findall(r"\b(?:void|int|bool|auto|static|size_t)\s+([a-z][a-z0-9_]*)\s*\(", code))


def uses(path):
    """(name, line) of each use of a name of the table in the source's own code."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = code_of(f.read())
    own = declared_own(code)
    found = {}
    for number, line in enumerate(code.split("\n"), 1):
        if line.lstrip().startswith("#"):
            continue
        for name in QUALIFIED.findall(line):
            if name in NAMES:
                found.setdefault(("std::" + name, wanted_for(name, True)), number)
        for name in BARE_CALL.findall(line):
            if name in C_FUNCTIONS and name not in own:
                found.setdefault((name, wanted_for(name, False)), number)
    return found


def wanted_for(name, qualified):
    """The headers that declare name as the source spells it."""
    headers = NAMES[name]
    if qualified and headers in (C_STRING, C_STDIO, C_STDLIB):
        return headers[:1]
    return headers


def dependency_command(command, source):
    """The compile command of a batch or source, asked to list the headers of source instead."""
    args = shlex.split(command)
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.endswith((".cpp", ".cc", ".c")):
            continue
        out.append(a)
    return out + ["-M", "-MG", source]


def headers_of(directory, args):
    """The headers the preprocessor reaches from the command's source, as paths."""
    result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    if result.returncode != 0:
        return None, result.stderr.strip()
    text = result.stdout.replace("\\\n", " ")
    return [os.path.normpath(p) for p in text.split(":", 1)[1].split()], ""


def declares(headers, wanted):
    return any(h == w or h.endswith("/" + w) for h in headers for w in wanted)


def sources_of(entry, root):
    """The sources a compile command builds: a batch file's includes, else its own file."""
    path = entry["file"]
    if not os.path.isabs(path):
        path = os.path.join(entry["directory"], path)
    if os.path.basename(os.path.dirname(path)) == "unity":
        with open(path, encoding="utf-8") as f:
            return [os.path.join(root, m.group(1)) for m in map(BATCH_INCLUDE.match, f) if m]
    return [path]


def check(entry, source, reached):
    """The problems of one source; the watched headers it reaches are added to reached."""
    found = uses(source)
    if not found and not reached:
        return []
    headers, error = headers_of(entry["directory"], dependency_command(entry["command"], source))
    if headers is None:
        return [f"{source}: the preprocessor failed: {error}"]
    for header in reached:
        if any(h.endswith("/" + header) for h in headers):
            reached[header].append(source)
    problems = []
    for (name, wanted), line in sorted(found.items(), key=lambda item: item[1]):
        if not declares(headers, wanted):
            wanted = " or ".join(f"<{w}>" for w in wanted)
            problems.append(f"{source}:{line}: uses {name}, but includes nothing that reaches {wanted}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--commands", required=True, help="a compile_commands.json")
    parser.add_argument("--root", required=True, help="the source tree the batch files name paths in")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--reach", action="append", default=[], metavar="HEADER=LIMIT",
                        help="at most LIMIT sources may reach HEADER (a path below the root)")
    options = parser.parse_args()
    limits = {}
    for item in options.reach:
        header, _, limit = item.rpartition("=")
        limits[header] = int(limit)
    reached = {header: [] for header in limits}
    with open(options.commands, encoding="utf-8") as f:
        entries = json.load(f)
    root = os.path.realpath(options.root)
    build = os.path.dirname(os.path.realpath(options.commands))
    work = []
    seen = set()
    for entry in entries:
        for source in sources_of(entry, root):
            real = os.path.realpath(source)
            # Only the project's own sources: generated files and outside code are not ours.
            if real in seen or not real.startswith(root + os.sep) or real.startswith(build + os.sep):
                continue
            seen.add(real)
            work.append((entry, source))
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        problems = [p for result in pool.map(lambda w: check(*w, reached), work) for p in result]
    for header, limit in limits.items():
        count = len(reached[header])
        print(f"{header}: reached by {count} sources (at most {limit})")
        if count > limit:
            problems.append(f"{header} is reached by {count} sources, more than {limit}: " +
                            " ".join(sorted(os.path.relpath(s, root) for s in reached[header])))
    for problem in sorted(problems):
        print(problem)
    print(f"{len(work)} sources checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
