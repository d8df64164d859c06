#!/usr/bin/env python3
"""The includes between the folders of the source tree.

    includes.py SOURCE_DIR          checks them against include-rules.txt
    includes.py SOURCE_DIR --graph  prints the graph: one line an edge,
                                    "from -> to  (number of includes)"
    includes.py SOURCE_DIR --files  the same between files

Only #include "folder/file" lines count; system and library headers are
not looked at.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"', re.M)
FREE = {"tests", "bench", "fuzz", "build", "cmake", "man", "completion", "doc", "sample", ".git", ".ci"}


def sources(top):
    for folder in sorted(os.listdir(top)):
        path = os.path.join(top, folder)
        if not os.path.isdir(path) or folder in FREE or folder.startswith("."):
            continue
        for root, _, names in os.walk(path):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield folder, os.path.relpath(os.path.join(root, name), top)


def includes(top, path):
    with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def read_rules(path):
    allowed, tests, face, engine = {}, {}, {}, set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            key, _, rest = line.partition(":")
            words = rest.split()
            if key.startswith("test "):
                tests[key.split()[1]] = set(words)
            elif key.startswith("face "):
                face[key.split()[1]] = set(words)
            elif key == "engine":
                engine = set(words)
            else:
                allowed[key] = set(words)
    return allowed, tests, face, engine


def main():
    top = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else "--check"
    if mode in ("--graph", "--files"):
        edges = {}
        for folder, path in sources(top):
            if path.endswith("_test.cpp"):
                continue
            for to, header in includes(top, path):
                if to == folder and mode == "--graph":
                    continue
                edge = (folder, to) if mode == "--graph" else (path, to + "/" + header)
                edges[edge] = edges.get(edge, 0) + 1
        for (a, b), n in sorted(edges.items()):
            print(f"{a} -> {b}  ({n})")
        return 0
    allowed, tests, face, engine = read_rules(os.path.join(os.path.dirname(os.path.abspath(__file__)), "include-rules.txt"))
    wrong = []
    for folder, path in sources(top):
        if folder not in allowed:
            wrong.append(f"{path}: folder {folder}/ has no line in include-rules.txt")
            continue
        may = allowed[folder] | {folder}
        if path.endswith("_test.cpp"):
            may = may | {"tests"} | tests.get(folder, set())
        for to, header in includes(top, path):
            if to not in may:
                wrong.append(f"{path}: includes {to}/{header}, but {folder}/ may not include from {to}/")
            elif to in face and folder not in engine and header not in face[to]:
                wrong.append(f"{path}: includes {to}/{header}, inside the engine; its face is {' '.join(sorted(face[to]))}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
