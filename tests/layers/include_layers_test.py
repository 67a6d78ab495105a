#!/usr/bin/env python3
"""Checks the include structure of the library against the layer order of docs/ARCHITECTURE.md:
a library source may include headers of its own layer and of the layers below it, never of a
layer above it, and never of a folder that has no layer (tests/, fuzz/, bench/). Only the files
layer of platform/ talks to the operating system's files: no other library source includes
<filesystem>.

include_layers_test.py <source folder>. First checks itself on a small made-up tree with one
include running up a layer, then checks the real tree; prints every offending include."""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
FILESYSTEM = re.compile(r'^\s*#\s*include\s*<filesystem>', re.M)


def layer_table(architecture_text):
    """The folders of each layer, from the table under the heading "## Layer order"."""
    section = architecture_text.split("## Layer order", 1)
    if len(section) < 2:
        raise SystemExit('docs/ARCHITECTURE.md has no "## Layer order" section')
    layers = {}
    for line in section[1].splitlines():
        if line.startswith("## "):
            break
        m = re.match(r"\|\s*(\d+)\s*\|\s*([^|]+)\|", line)
        if m:
            for folder in m.group(2).split(","):
                folder = folder.strip().strip("`").rstrip("/")
                if folder:
                    layers[folder] = int(m.group(1))
    if not layers:
        raise SystemExit('the "## Layer order" section of docs/ARCHITECTURE.md holds no layer table')
    return layers


def layer_of(path, layers):
    """The layer of the longest folder of the table that holds path, or None."""
    best = None
    for folder, layer in layers.items():
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, layer)
    return best


def violations(root, layers):
    found = []
    for folder in sorted(layers):
        top = os.path.join(root, folder)
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                own = layer_of(rel, layers)
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if own[0] != "platform" and FILESYSTEM.search(text):
                    found.append(f"{rel}: includes <filesystem> outside platform/")
                for target in INCLUDE.findall(text):
                    if "/" not in target:
                        continue  # a header beside the source or a generated one
                    other = layer_of(target, layers)
                    if other is None:
                        if os.path.exists(os.path.join(root, target)):
                            found.append(f"{rel}: includes {target}, which belongs to no layer")
                    elif other[1] > own[1]:
                        found.append(f"{rel} (layer {own[1]}, {own[0]}/): includes {target} "
                                     f"(layer {other[1]}, {other[0]}/)")
    return found


def self_check():
    with tempfile.TemporaryDirectory() as tmp:
        for rel, text in {
            "low/a.h": '#include "low/b.h"\n',
            "low/b.h": '#include "high/c.h"\n',
            "high/c.h": '#include "low/a.h"\n#include "tests/t.h"\n',
            "tests/t.h": "",
            "high/d.cpp": "#include <filesystem>\n",
            "platform/e.cpp": "#include <filesystem>\n",
            # a folder inside a lower folder's tree may sit in a higher layer
            "low/f.h": '#include "low/sub/g.h"\n',
            "low/sub/g.h": '#include "low/a.h"\n',
            "high/h.h": '#include "low/sub/g.h"\n',
        }.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
            with open(os.path.join(tmp, rel), "w") as f:
                f.write(text)
        table = layer_table("## Layer order\n| 1 | platform |\n| 1 | low |\n| 2 | low/sub |\n| 3 | high |\n")
        got = violations(tmp, table)
        expected = ["high/c.h: includes tests/t.h, which belongs to no layer",
                    "high/d.cpp: includes <filesystem> outside platform/",
                    "low/b.h (layer 1, low/): includes high/c.h (layer 3, high/)",
                    "low/f.h (layer 1, low/): includes low/sub/g.h (layer 2, low/sub/)"]
        if got != expected:
            raise SystemExit(f"the layer check itself is wrong: {got}")


def main():
    root = sys.argv[1]
    self_check()
    with open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8") as f:
        layers = layer_table(f.read())
    found = violations(root, layers)
    for v in found:
        print(v)
    print(f"{len(found)} include(s) running up the layer order" if found else "every include keeps the layer order")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
