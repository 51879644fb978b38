#!/usr/bin/env python3
"""Shares of the instructions of a callgrind profile per object file.

    bench/callgrind_objects.py callgrind.out [NAME...]

Sums each function's own instructions (the first event, Ir) under the object
file it lies in and prints one line per object, largest first; with NAMEs,
also one line per NAME found (matched against the objects' file names), so
that an object with a tiny share is still shown.

callgrind_annotate lists functions, not objects, and its per-function object
is missing for code inlined from another source file (templates, mostly),
which can be a quarter of a run; so the sums come from the profile itself.
Standard library only.
"""

import collections
import os
import sys


def object_costs(lines):
    """{object file: own instructions}, and the profile's stated total."""
    names = {}          # "(id)" compression, one table for ob= and cob=
    costs = collections.Counter()
    current = "???"
    skip_next_cost = False
    positions = 1       # "positions: line" unless the profile says more
    total = None
    for line in lines:
        if not line or line[0] in "#\n":
            continue
        first = line[0]
        if first.isdigit() or first in "+-*":
            if skip_next_cost:
                skip_next_cost = False      # a call's inclusive cost
                continue
            fields = line.split()
            # Positions first (one per "positions:" entry, "line" by
            # default), then the events; Ir is the first event.
            if len(fields) > positions:
                costs[current] += int(fields[positions])
            continue
        key, _, value = line.rstrip("\n").partition("=")
        if key == "ob":
            current = uncompress(names, value)
        elif key == "cob":
            uncompress(names, value)        # defines an id, if it does
        elif key == "calls":
            skip_next_cost = True
        elif line.startswith("positions:"):
            positions = len(line.split(":", 1)[1].split())
        elif line.startswith("totals:") or line.startswith("summary:"):
            total = int(line.split(":", 1)[1].split()[0])
    return costs, total



def uncompress(names, value):
    value = value.strip()
    if value.startswith("("):
        ident, _, name = value.partition(")")
        name = name.strip()
        if name:
            names[ident] = name
            return name
        return names.get(ident, value)
    return value


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as file:
        costs, total = object_costs(file)
    counted = sum(costs.values())
    if total is not None and total != counted:
        print(f"callgrind_objects: the profile states {total} instructions, "
              f"the objects add up to {counted}", file=sys.stderr)
        return 1
    print(f"{'instructions':>15}  {'share':>7}  object")
    shown = set()
    for name, cost in costs.most_common():
        if cost * 1000 >= counted or any(
                os.path.basename(name).startswith(wanted) for wanted in argv[2:]):
            print(f"{cost:>15,}  {100 * cost / counted:6.2f} %  {name}")
            shown.add(name)
    rest = sum(cost for name, cost in costs.items() if name not in shown)
    if rest:
        print(f"{rest:>15,}  {100 * rest / counted:6.2f} %  (the others)")
    print(f"{counted:>15,}  100.00 %  total")
    for wanted in argv[2:]:
        if not any(os.path.basename(name).startswith(wanted) for name in costs):
            print(f"{0:>15,}    0.00 %  {wanted} (no instructions)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
