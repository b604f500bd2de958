#!/usr/bin/env python3
"""Finds sources that compile only in a batch: a name of the standard library that a source uses
while nothing it includes itself declares it, or (with --alone) any source that does not compile
alone.

A batched build compiles twelve sources as one, so a source that forgot an include still compiles
when a file before it in its batch made that include; the plain configuration compiles it alone
and fails. For each source of the build's compile commands (a batch file stands for the sources it
includes) this lists the headers the source itself reaches, with the source's own flags, and holds
each name of the standard library, the test framework and the JSON library that the source's code
uses to the headers that declare it. The table covers the names the sources use most; the headers
are libstdc++'s and glibc's, the library every compiler of the build uses here.

With --alone CXX it also compiles every source that a batch compiles after another (the first of a
batch, and a source built alone, the build itself compiles as the plain configuration does) on its
own, for syntax only, so that a class of the project used after only its forward declaration, or a
header a file before it included, fails. Those three libraries are precompiled once per family of
flags and read before each source (most of a source's compile would go into them): the table holds
what a source uses of them, so the compile need not find it.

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
import tempfile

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

# Namespaces of the libraries precompiled with the standard one (a name qualified by one, or a
# test macro, is held to the library's header), and the headers precompiled.
LIBRARIES = {"nlohmann": ("nlohmann/json.hpp",), "testing": ("gtest/gtest.h",)}
PRECOMPILED = ["algorithm", "any", "array", "atomic", "bit", "cctype", "cerrno", "charconv", "chrono", "climits",
               "cmath", "complex", "condition_variable", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring",
               "ctime", "deque", "filesystem", "fstream", "functional", "initializer_list", "iostream", "iterator",
               "limits", "list", "map", "memory", "mutex", "new", "optional", "ostream", "random", "regex", "set",
               "sstream", "stdexcept", "string", "string_view", "system_error", "thread", "tuple", "type_traits",
               "unordered_map", "unordered_set", "utility", "variant", "vector", "gtest/gtest.h",
               "nlohmann/json.hpp"]

QUALIFIED = re.compile(r"\bstd::([A-Za-z_][A-Za-z0-9_]*)\b")
LIBRARY_QUALIFIED = re.compile(r"(?<![\w:])(?:::)?(" + "|".join(LIBRARIES) + r")::")
TEST_MACRO = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P|EXPECT_[A-Z_]+|ASSERT_[A-Z_]+)\s*\(")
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
        for name in LIBRARY_QUALIFIED.findall(line):
            found.setdefault((name + "::", LIBRARIES[name]), number)
        if TEST_MACRO.search(line):
            found.setdefault(("the test macros", LIBRARIES["testing"]), number)
    return found


def wanted_for(name, qualified):
    """The headers that declare name as the source spells it."""
    headers = NAMES[name]
    if qualified and headers in (C_STRING, C_STDIO, C_STDLIB):
        return headers[:1]
    return headers


def own_flags(command):
    """The compile command of a batch or source without its source, output and dependency files."""
    out = []
    skip = False
    for a in shlex.split(command):
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.endswith((".cpp", ".cc", ".c")):
            continue
        out.append(a)
    return out


def dependency_command(command, source):
    """The compile command of a batch or source, asked to list the headers of source instead."""
    return own_flags(command) + ["-M", "-MG", source]


def alone_flags(command):
    """The command's flags for the syntax-only compiler: the build's own compiler judges warnings."""
    return [a for a in own_flags(command)[1:] if not a.startswith("-W")] + ["-w"]


INCLUDE_FOLDER = ("-I", "-isystem", "-iquote", "-idirafter")


def family(flags):
    """The flags but the include folders: what the precompiled headers depend on."""
    out = []
    skip = False
    for a in flags:
        if skip:
            skip = False
        elif a in INCLUDE_FOLDER:
            skip = True
        elif not a.startswith(INCLUDE_FOLDER):
            out.append(a)
    return tuple(out)


def errors_of(result):
    """The compiler's first error lines."""
    lines = [line for line in result.stderr.splitlines() if ": error: " in line or line.startswith("error:")]
    return lines[:3] or result.stderr.strip().splitlines()[-1:]


def precompile(compiler, directory, flags, output):
    """The libraries precompiled into output for one family of flags, or None and why not."""
    header = os.path.join(os.path.dirname(output), "libraries.h")
    result = subprocess.run([compiler, *flags, "-fpch-instantiate-templates", "-x", "c++-header", header, "-o", output],
                            cwd=directory, capture_output=True, text=True)
    if result.returncode != 0:
        return None, errors_of(result)
    return output, []


def compile_alone(compiler, entry, source, precompiled):
    """The problems of compiling one source on its own, for syntax only."""
    flags = alone_flags(entry["command"])
    pch = precompiled[family(flags)]
    use = ["-include-pch", pch] if pch else []
    result = subprocess.run([compiler, *flags, *use, "-fsyntax-only", source], cwd=entry["directory"],
                            capture_output=True, text=True)
    if result.returncode == 0:
        return []
    return [f"{source}: compiles only in its batch:\n    " + "\n    ".join(errors_of(result))]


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
    """The sources a compile command builds, each with whether a file before it in the same
    compile may hide what it lacks: a batch file's includes, else its own file."""
    path = entry["file"]
    if not os.path.isabs(path):
        path = os.path.join(entry["directory"], path)
    if os.path.basename(os.path.dirname(path)) == "unity":
        with open(path, encoding="utf-8") as f:
            included = [os.path.join(root, m.group(1)) for m in map(BATCH_INCLUDE.match, f) if m]
        return [(source, index > 0) for index, source in enumerate(included)]
    return [(path, False)]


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
    parser.add_argument("--alone", metavar="CXX",
                        help="also compile each source a batch compiles after another alone with this clang")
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
        for source, hidden in sources_of(entry, root):
            real = os.path.realpath(source)
            # Only the project's own sources: generated files and outside code are not ours.
            if real in seen or not real.startswith(root + os.sep) or real.startswith(build + os.sep):
                continue
            seen.add(real)
            work.append((entry, source, hidden and options.alone is not None))
    alone = [(entry, source) for entry, source, hidden in work if hidden]
    with tempfile.TemporaryDirectory() as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        precompiled = {}
        problems = []
        if alone:
            with open(os.path.join(folder, "libraries.h"), "w", encoding="utf-8") as f:
                f.writelines(f"#include <{header}>\n" for header in PRECOMPILED)
            families = {}
            for entry, _ in alone:
                flags = alone_flags(entry["command"])
                families.setdefault(family(flags), (entry["directory"], flags))
            made = pool.map(lambda item: precompile(options.alone, *item[1], os.path.join(folder, f"{item[0]}.pch")),
                            enumerate(families.values()))
            for key, (pch, errors) in zip(families, made):
                precompiled[key] = pch
                if pch is None:
                    problems.append("the libraries did not precompile for " + " ".join(key) + ":\n    " +
                                    "\n    ".join(errors))

        def one(item):
            entry, source, hidden = item
            found = check(entry, source, reached)
            return found + (compile_alone(options.alone, entry, source, precompiled) if hidden else [])

        problems += [p for result in pool.map(one, work) for p in result]
    for header, limit in limits.items():
        count = len(reached[header])
        print(f"{header}: reached by {count} sources (at most {limit})")
        if count > limit:
            problems.append(f"{header} is reached by {count} sources, more than {limit}: " +
                            " ".join(sorted(os.path.relpath(s, root) for s in reached[header])))
    if options.alone:
        print(f"{len(alone)} sources compiled alone by {options.alone}")
    for problem in sorted(problems):
        print(problem)
    print(f"{len(work)} sources checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
