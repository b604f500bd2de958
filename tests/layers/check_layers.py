#!/usr/bin/env python3
"""Holds every #include of the sources to the layer table of ARCHITECTURE.md.

A folder may include its own row and the rows above it; an include of a row below it is a
wrong-way include and fails the check, unless it is one of the named exceptions below, each
kept with its reason. The user interface and the skins never include the engine or the DSP code,
exception or not. With --report the script prints the includes between folders by pair instead.
"""
import argparse
import os
import re
import sys

# (including path prefix, included header) -> why the back-reference is needed. A prefix names a
# folder ("engine/") or the files of one class ("dsp/oscillators/CAdditiveWaveTableSynth"); a header
# given as a folder ("library/") stands for every header in it.
EXCEPTIONS = {
    ("app/CAppScriptRunner", "tools/ui/"):
        "the app's --script runs the probe's commands against the running app",
}

NEVER = [("ui/", "engine/"), ("ui/", "dsp/"), ("skins/", "engine/"), ("skins/", "dsp/")]

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c")
SKIPPED_FOLDERS = {"tests", "bench", "build", ".git", "resources"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers(map_path):
    """The folders of each row of the "Layers" table, in order."""
    rows = []
    in_layers = False
    with open(map_path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_layers = line.strip() == "## Layers"
                continue
            if not in_layers or not line.startswith("|"):
                continue
            first = line.split("|")[1]
            folders = [x.rstrip("/") + "/" for x in re.findall(r"`([^`]+)`", first)]
            if folders:
                rows.append(folders)
    return rows


def rank_of(path, layers):
    """The row of the longest folder that holds path, with that folder; (None, None) outside."""
    best = (None, None)
    for rank, folders in enumerate(layers):
        for folder in folders:
            if path.startswith(folder) and (best[1] is None or len(folder) > len(best[1])):
                best = (rank, folder)
    return best


def exception_for(source, header):
    """The reason that allows source (a path) to include header, or None."""
    for (prefix, target), reason in EXCEPTIONS.items():
        if source.startswith(prefix) and (header == target or
                                                 (target.endswith("/") and header.startswith(target))):
            return reason
    return None


def scan(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIPPED_FOLDERS and not d.startswith("build")]
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_ENDINGS):
                path = os.path.normpath(os.path.join(rel, name))
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            yield path, number, m.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    parser.add_argument("--map", default=None, help="the layer map (default ROOT/ARCHITECTURE.md)")
    parser.add_argument("--report", action="store_true", help="print include counts by folder pair")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    layers = read_layers(args.map or os.path.join(root, "ARCHITECTURE.md"))
    if not layers:
        print("no layer table found in the map", file=sys.stderr)
        return 2

    failures = []
    pairs = {}
    used_exceptions = set()
    unplaced = set()
    for path, number, header in scan(root):
        src_rank, src_folder = rank_of(path, layers)
        if src_rank is None:
            unplaced.add(os.path.dirname(path))
            continue
        dst_rank, dst_folder = rank_of(header, layers)
        if dst_rank is None or dst_folder == src_folder:
            continue
        key = (src_folder, dst_folder, "wrong way" if dst_rank > src_rank else "")
        pairs[key] = pairs.get(key, 0) + 1
        if any(path.startswith(a) and header.startswith(b) for a, b in NEVER):
            failures.append(f"{path}:{number}: includes {header}: the user interface never reaches {dst_folder}")
        elif dst_rank > src_rank:
            reason = exception_for(path, header)
            if reason is None:
                failures.append(f"{path}:{number}: includes {header}, a layer below {src_folder} ({dst_folder})")
            else:
                used_exceptions.add(reason)

    if args.report:
        for (a, b, way), n in sorted(pairs.items()):
            print(f"{n:4d}  {a} -> {b}  {way}")
        return 0
    stale = [f"{k[0]} -> {k[1]}" for k, v in EXCEPTIONS.items() if v not in used_exceptions]
    for f in failures:
        print(f)
    for s in stale:
        print(f"exception no longer needed: {s}")
    for u in sorted(unplaced):
        print(f"folder in no layer of the map: {u}")
    if failures or stale or unplaced:
        return 1
    print(f"layers hold: {sum(pairs.values())} includes between folders checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
