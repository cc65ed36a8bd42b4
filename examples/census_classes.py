#!/usr/bin/python3
# What the 1024 rules do from the single centre cell, counted by class, and an atlas of the rules
# with the longest cycles.
#
# usage: examples/census_classes.py [SIZE [ATLAS.png]]   (defaults: 31, longest-cycles.png)
# SPDX-License-Identifier: MIT
import collections
import sys

import matplotlib.pyplot as plt
import vexilant

size = int(sys.argv[1]) if len(sys.argv) > 1 else 31
atlas_file = sys.argv[2] if len(sys.argv) > 2 else "longest-cycles.png"

# Every rule at one size; a short cycle search keeps it to a second or so.
rows = vexilant.census(rules=range(1024), sizes=size, cycle_limit=5000)
counts = collections.Counter(row["class"] for row in rows)
for kind in ("dies out", "fills", "still", "oscillates", "no cycle"):
    print(f"{kind:<12}{counts[kind]:>6}")

longest = sorted((row for row in rows if row["class"] == "oscillates"), key=lambda row: (-row["period"], row["rule"]))
longest = longest[:8]
print("longest cycles:", ", ".join(f"{row['rule']} ({row['period']})" for row in longest))
# The atlas as the renderer draws it, each rule with its rule bar, written by matplotlib.
plt.imsave(atlas_file, vexilant.atlas(rules=[row["rule"] for row in longest], size=size, columns=4))
print("atlas:", atlas_file)
