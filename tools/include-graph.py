"""Checks the include graph of the program's sources.

  python3 tools/include-graph.py

A header and its .cpp are one unit (archive/reader.h and archive/reader.cpp
are archive/reader): a unit depends on every unit that either file includes
in quotes. Two findings fail the check, each printed on a line of its own:

  - a circle: units that depend on one another, however indirectly, so that
    none can be understood, tested or replaced without the others;
  - an include that points up: the layers are cli, report, archive,
    platform from the top, with match beside archive; a unit may include its
    own layer and those below, never one above.

Exits 0 when there is neither, 1 otherwise.
"""

import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# The rank of each top folder: a unit may include ranks up to its own.
LAYERS = {"platform": 0, "archive": 1, "match": 1, "report": 2, "cli": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def source_files():
    for folder in LAYERS:
        for directory, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), ROOT)


def unit_of(path):
    return os.path.splitext(path)[0].replace(os.sep, "/")


def dependencies():
    """Each unit and the units its files include."""
    graph = {}
    for path in source_files():
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            included = INCLUDE.findall(f.read())
        unit = unit_of(path)
        graph.setdefault(unit, set())
        for name in included:
            target = unit_of(name)
            if target != unit and name.split("/")[0] in LAYERS:
                graph[unit].add(target)
    return graph


def circles(graph):
    """Every circle found by a depth-first walk, each once, as a unit list."""
    found, state, path = [], {}, []

    def visit(unit):
        state[unit] = "open"
        path.append(unit)
        for target in sorted(graph.get(unit, ())):
            if state.get(target) == "open":
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                visit(target)
        path.pop()
        state[unit] = "done"

    for unit in sorted(graph):
        if unit not in state:
            visit(unit)
    return found


def upward_includes(graph):
    for unit in sorted(graph):
        for target in sorted(graph[unit]):
            if LAYERS[target.split("/")[0]] > LAYERS[unit.split("/")[0]]:
                yield unit, target


def main():
    graph = dependencies()
    problems = ["circle: " + " -> ".join(circle) for circle in circles(graph)]
    problems += ["points up: %s includes %s" % pair for pair in upward_includes(graph)]
    for problem in problems:
        print(problem)
    verdict = "%d problems" % len(problems) if problems else "no circle, nothing points up"
    print("include graph: %d units, %s" % (len(graph), verdict))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
