#!/usr/bin/env python3
"""The module graph of a build, from nm: which module uses which other
module's symbols, the circles (strongly connected components) in it, and
every module the reader reaches.

  python3 tests/module_graph.py LIBRARY [--check]

LIBRARY is the built core library (libvorpex_core.a: one object file per
module). With --check the exit status is 1 when the reader (reclass) uses a
listing module, directly or through other modules."""
import re
import subprocess
import sys

# The modules that write listings; the reader may use none of them.
LISTINGS = {"shclass", "shattrib", "shconst", "shjasmin", "shjasmin_attr",
            "shxattr", "labels", "banner", "sequencer"}


def modules(library):
    out = subprocess.run(["nm", "-A", "--format=posix", library],
                         capture_output=True, text=True, check=True).stdout
    defined, used = {}, {}
    for line in out.splitlines():
        m = re.match(r"^.*\[(\w+)\.cpp\.o\]: (\S+) (\w)", line)
        if not m:
            continue
        mod, name, kind = m.groups()
        defined.setdefault(mod, set())
        used.setdefault(mod, set())
        if kind == "U":
            used[mod].add(name)
        elif kind in "TDBR":  # weak ones (inline, templates) have no owner
            defined[mod].add(name)
    return defined, used


def circles(edges):
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in edges[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            c = []
            while True:
                w = stack.pop()
                on.discard(w)
                c.append(w)
                if w == v:
                    break
            if len(c) > 1:
                found.append(sorted(c))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    defined, used = modules(sys.argv[1])
    owner = {}
    for mod in sorted(defined):
        for name in defined[mod]:
            owner.setdefault(name, mod)
    edges = {m: sorted({owner[s] for s in used[m] if s in owner} - {m})
             for m in defined}
    for m in sorted(edges):
        print(f"{m:14} -> {' '.join(edges[m]) or '(none)'}")
    print("circles:", "; ".join(" ".join(c) for c in circles(edges)) or "none")
    reach, todo = set(), ["reclass"]
    while todo:
        for w in edges.get(todo.pop(), []):
            if w not in reach:
                reach.add(w)
                todo.append(w)
    print("the reader uses:", " ".join(sorted(reach)) or "(none)")
    if "--check" in sys.argv[2:]:
        if "reclass" not in edges:
            print("FAIL: no reader module in", sys.argv[1])
            return 1
        if reach & LISTINGS:
            print("FAIL: the reader uses listing modules:",
                  " ".join(sorted(reach & LISTINGS)))
            return 1
    return 0


sys.exit(main())
