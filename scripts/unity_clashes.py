#!/usr/bin/env python3
"""Lists the library files that cannot share a unity batch with the rest of their library.

The libraries' files are compiled in unity batches (cmake/Tess.cmake), so a file's own helpers (static
functions and variables, names in an anonymous namespace, constants, macros, type aliases) meet those of
the other files of its batch, and the names of every header the batch includes. Two files of one library
with a file-local name in common, or a file-local name that a header also declares, do not compile
together, or worse, compile with a call that now finds the other file's overload. A file with a
"using namespace" directive at file scope hands it on to the files after it. Each such file, less one of
every clashing pair, belongs in cmake/compile_apart.txt, unless its helper gets a name of its own.

Usage: unity_clashes.py [build/tess_libraries.json]    (run from the repository root)
Prints the files that cmake/compile_apart.txt lacks, with the names behind them; exits 1 when there are
any, 2 when ctags cannot be run. Reads the definitions with Universal Ctags.
"""

import collections
import json
import os
import re
import subprocess
import sys

LIST = "cmake/compile_apart.txt"
LOCAL_SCOPES = {"function", "prototype", "method", "class", "struct", "union"}


def Tags(root, files):
    command = ["ctags", "--languages=C++", "--map-C++=+.h", "--kinds-C++=+pxAUN", "--fields=+sZfK", "--extras=+F",
               "--output-format=json", "-f", "-"] + files
    try:
        out = subprocess.run(command, cwd=root, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise RuntimeError(f"cannot run Universal Ctags ({e}); install universal-ctags") from e
    for line in out.splitlines():
        try:
            tag = json.loads(line)
        except ValueError:
            continue
        if tag.get("_type") == "tag":
            yield tag


def Key(tag):
    """(named scope, name) of a tag at namespace scope, or None for a member, a local or a namespace."""
    scope, kind = tag.get("scope", ""), tag.get("scopeKind", "")
    if kind in LOCAL_SCOPES or tag["kind"] in ("namespace", "alias", "using") or tag["name"].startswith("__anon"):
        return None
    parts = [s for s in scope.split("::") if s]
    if kind == "enum" and parts and not parts[-1].startswith("__anon"):
        parts = parts[:-1]  # an enumerator of a named enum lies in the enum's scope
    return ("::".join(p for p in parts if not p.startswith("__anon")), tag["name"])


def Is_File_Local(tag):
    pattern = tag.get("pattern", "")
    if tag.get("file") or "__anon" in tag.get("scope", "") or tag["kind"] in ("macro", "typedef"):
        return True
    # A const or constexpr variable at namespace scope has internal linkage unless extern or inline.
    return (tag["kind"] == "variable" and re.search(r"\b(constexpr|const)\b", pattern) is not None
            and not re.search(r"\b(extern|inline)\b", pattern))


def Apart_Files(root, libmap, listed):
    """The files each library needs compiled apart, with the reasons, beside those already listed."""
    headers = subprocess.run(["git", "ls-files", "*.h", "*.hpp", "*.inl"], cwd=root, capture_output=True,
                             text=True).stdout.split()
    declared = collections.defaultdict(set)
    for tag in Tags(root, headers):
        key = Key(tag)
        if key:
            declared[key].add(os.path.splitext(tag["path"])[0])
    result = {}
    for lib in libmap["libraries"]:
        files = [os.path.relpath(f, root) for f in lib["files"] if f.endswith(".cpp")]
        files = [f for f in files if not f.startswith("fuzz/")]
        if len(files) < 2:
            continue
        local, shared = collections.defaultdict(set), collections.defaultdict(set)
        reasons = collections.defaultdict(list)
        for tag in Tags(root, files):
            if tag["kind"] == "using" and not tag.get("scope"):
                reasons[tag["path"]].append(f"using namespace {tag['name']}")
                continue
            key = Key(tag)
            if key:
                (local if Is_File_Local(tag) else shared)[key].add(tag["path"])
        groups = []
        for key, paths in local.items():
            for p in paths:
                if declared.get(key, set()) - {os.path.splitext(p)[0]}:
                    reasons[p].append(f"{'::'.join(filter(None, key))} (also in a header)")
            every = paths | shared.get(key, set())
            if len(every) > 1:
                groups.append((key, every))
        apart = set(reasons) | (listed & set(files))
        # Then, file by file (the one in most open clashes first), until no two files of a clash share a batch.
        while True:
            open_groups = [g for g in groups if len(g[1] - apart) > 1]
            if not open_groups:
                break
            count = collections.Counter(p for _, every in open_groups for p in every - apart)
            worst = sorted(count.items(), key=lambda kv: (-kv[1], kv[0]))[0][0]
            apart.add(worst)
            for key, every in open_groups:
                if worst in every:
                    reasons[worst].append("::".join(filter(None, key)))
        for p in apart - listed:
            result[p] = reasons[p]
    return result


def main(argv):
    root = os.getcwd()
    libmap = json.load(open(argv[1] if len(argv) > 1 else "build/tess_libraries.json"))
    listed = set()
    if os.path.exists(LIST):
        listed = {line.strip() for line in open(LIST) if line.strip() and not line.startswith("#")}
    try:
        apart = Apart_Files(root, libmap, listed)
    except RuntimeError as e:
        print(f"unity_clashes: {e}", file=sys.stderr)
        return 2
    missing = sorted(apart)
    for p in missing:
        print(f"{p}: {', '.join(sorted(set(apart[p]))[:6])}")
    if missing:
        print(f"unity_clashes: {len(missing)} file(s) to rename helpers in or to list in {LIST}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
