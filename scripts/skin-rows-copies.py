#!/usr/bin/env python3
"""Rows per skin rows file and the share of them that are verbatim copies.

A row is a non-blank line that is not a comment. A row counts as copied when it lies in a run of
four or more consecutive rows that stands, row for row, in another rows file as well (whatever
the indentation: the same rows one level deeper are still a copy). A registry row (color, image, style) counts as copied when the same row stands in
another file. Run from anywhere: scripts/skin-rows-copies.py [DIR] (default: the skins folder).
"""
import collections
import pathlib
import sys

RUN = 4
REGISTRY = ("color", "image", "style")


def rows(path):
    out = []
    for line in path.read_text().splitlines():
        stripped = line.strip()
        if stripped and not stripped.startswith("#"):
            out.append(stripped)
    return out


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "skins"
    files = {p.stem: rows(p) for p in sorted(folder.glob("*.rows"))}
    windows = collections.defaultdict(set)
    registry = collections.defaultdict(set)
    for name, lines in files.items():
        for i in range(len(lines) - RUN + 1):
            windows[tuple(lines[i : i + RUN])].add(name)
        for line in lines:
            if line.split()[0] in REGISTRY:
                registry[line.strip()].add(name)
    total = copied = reg_total = reg_copied = 0
    print(f"{'rows file':24} {'rows':>6} {'copied':>7} {'share':>6}")
    for name, lines in files.items():
        marked = [False] * len(lines)
        for i in range(len(lines) - RUN + 1):
            if len(windows[tuple(lines[i : i + RUN])]) > 1:
                for j in range(i, i + RUN):
                    marked[j] = True
        n, c = len(lines), sum(marked)
        for line in lines:
            if line.split()[0] in REGISTRY:
                reg_total += 1
                reg_copied += len(registry[line.strip()]) > 1
        total += n
        copied += c
        print(f"{name:24} {n:6} {c:7} {100.0 * c / n if n else 0:5.1f}%")
    print(f"{'all':24} {total:6} {copied:7} {100.0 * copied / total if total else 0:5.1f}%")
    if reg_total:
        print(f"registry rows: {reg_total}, copied {reg_copied} ({100.0 * reg_copied / reg_total:.1f}%)")


if __name__ == "__main__":
    main()
