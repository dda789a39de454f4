#!/usr/bin/env python3
"""Holds the includes of the source tree to the libraries' declared layering.

The build writes layers.txt from the library declarations of CMakeLists.txt,
one line per library: its name, its source folder and the libraries it uses.
An include names the library whose folder holds the included file, found as
the compiler finds it: a quoted name beside the includer first, then (quoted
or in angle brackets) below the include directories. It must be the
includer's own library or one it uses, directly or through the libraries
those use. Files that lie in no library (system headers, the thumbnail
module's interface) are not judged. Also an error: a source file below
src/code that no library builds, a library whose folder does not exist, and a
circle among the libraries.

Usage: check_includes.py LAYERS_FILE SOURCE_ROOT
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
INCLUDE_ROOTS = ("src/code", "src")  # the libraries' include directories
SOURCE_SUFFIXES = (".h", ".cpp")


def read_layers(path):
    """{library: (folder, [used libraries])}, libraries outside the file dropped."""
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2:
                layers[fields[0]] = (fields[1].rstrip("/"), fields[2:])
    return {name: (folder, [u for u in uses if u in layers]) for name, (folder, uses) in layers.items()}


def find_circle(layers):
    """One circle of libraries as a list of names, or None."""
    state = {}
    path = []

    def visit(name):
        state[name] = "open"
        path.append(name)
        for used in layers[name][1]:
            if state.get(used) == "open":
                return path[path.index(used):] + [used]
            if used not in state:
                circle = visit(used)
                if circle:
                    return circle
        state[name] = "done"
        path.pop()
        return None

    for name in layers:
        if name not in state:
            circle = visit(name)
            if circle:
                return circle
    return None


def reachable(layers):
    """{library: every library it may include, itself among them}."""
    result = {}

    def walk(name):
        if name not in result:
            result[name] = {name}
            for used in layers[name][1]:
                result[name] |= walk(used)
        return result[name]

    for name in layers:
        walk(name)
    return result


def library_of(relative_path, layers):
    """The library whose folder holds the file (the deepest folder wins)."""
    best = None
    for name, (folder, _) in layers.items():
        if relative_path.startswith(folder + "/") and (best is None or len(folder) > len(layers[best][0])):
            best = name
    return best


def resolve(root, includer, match):
    """The included file's path below root, or None for a file outside the tree."""
    quoted, angled = match.groups()
    bases = ([os.path.dirname(includer)] if quoted else []) + list(INCLUDE_ROOTS)
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, quoted or angled))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def source_files(root, folder):
    for directory, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root)


def check(layers_path, root):
    """The list of faults, empty when the tree keeps its layering."""
    layers = read_layers(layers_path)
    circle = find_circle(layers)
    if circle:
        return ["the libraries form a circle: " + " -> ".join(circle)]
    allowed = reachable(layers)
    faults = [f"{folder}: the folder of {name} does not exist"
              for name, (folder, _) in sorted(layers.items())
              if not os.path.isdir(os.path.join(root, folder))]
    for path in source_files(root, "src/code"):
        if not library_of(path, layers):
            faults.append(f"{path}: lies in no library's folder, so nothing builds it")
    for name, (folder, _) in sorted(layers.items()):
        for path in source_files(root, folder):
            if library_of(path, layers) != name:
                continue  # a deeper library's file
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    target = resolve(root, path, match) if match else None
                    owner = library_of(target, layers) if target else None
                    if owner and owner not in allowed[name]:
                        faults.append(f"{path}:{number}: includes {match.group(1) or match.group(2)} of {owner}, "
                                      f"which {name} does not use (see the libraries in CMakeLists.txt)")
    return faults


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    faults = check(argv[1], argv[2])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
