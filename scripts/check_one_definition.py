#!/usr/bin/env python3
"""Refuses a class, struct or union that two source files define under one name.

Two definitions of one name in one program link without a word, and then the inline code compiled
against one layout serves the other. This check holds the whole tree (the programs, their libraries,
the sample tools, the tests) to one definition per name: a type at namespace scope, or nested in
such a type, is defined in one file only. Types in anonymous namespaces and types local to a
function have no linkage and may repeat.

Usage: check_one_definition.py [folder ...]   (default: the project's source folders, from the root)
Reads the definitions with Universal Ctags; exits 1 on a clash, 2 when ctags cannot be run.
"""

import json
import os
import subprocess
import sys
from collections import defaultdict

FOLDERS = ["base", "platform", "Qflib", "engine", "libs", "app", "Tools", "sample_gen", "tests", "fuzz", "bench"]
LOCAL_SCOPES = {"function", "prototype", "method"}


def Definitions(root, folders):
    """(scope, name) -> the files that define it, from ctags' JSON lines."""
    present = [f for f in folders if os.path.isdir(os.path.join(root, f))]
    command = ["ctags", "-R", "--languages=C++", "--map-C++=+.h", "--kinds-C++=csu", "--fields=+sZ",
               "--output-format=json", "-f", "-"] + present
    try:
        out = subprocess.run(command, cwd=root, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise RuntimeError(f"cannot run Universal Ctags ({e}); install universal-ctags") from e
    found = defaultdict(set)
    for line in out.splitlines():
        try:
            tag = json.loads(line)
        except ValueError:
            continue
        if tag.get("_type") != "tag":
            continue
        scope = tag.get("scope", "")
        if tag.get("scopeKind") in LOCAL_SCOPES or "__anon" in scope:
            continue
        found[(scope, tag["name"])].add(tag["path"])
    return found


def Clashes(found):
    return sorted((key, sorted(paths)) for key, paths in found.items() if len(paths) > 1)


def main(argv):
    root = os.getcwd()
    folders = argv[1:] or FOLDERS
    try:
        clashes = Clashes(Definitions(root, folders))
    except RuntimeError as e:
        print(f"check_one_definition: {e}", file=sys.stderr)
        return 2
    for (scope, name), paths in clashes:
        full = f"{scope}::{name}" if scope else name
        print(f"check_one_definition: {full} is defined in {len(paths)} files: {', '.join(paths)}")
    print(f"check_one_definition: {len(clashes)} names defined twice")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
