#!/usr/bin/env python3
"""Holds every include of the project's own files against the libraries' declared dependencies.

Reads the library map that the configure step writes (build/tess_libraries.json: each library's
files, DEPS and PUBLIC_DEPS in subsystem order; each test, fuzz and benchmark program's files and
the libraries it uses) and reports, as file:line: text,
  - an include of another library's file that the including library does not declare, directly or
    through the PUBLIC_DEPS of a library it declares;
  - an include from a header of a library that is not among the library's PUBLIC_DEPS (whoever
    includes the header needs it too);
  - an include that points up the graph: of a library that uses the including library, directly or
    through others;
  - declared dependencies that run in a circle, a file in two libraries, an include of a project
    file that no library holds, and a library file that includes from tests/;
  - an include that breaks a folder rule of include_rules.txt (beside this script): a folder layer
    that includes from a later one, a folder that includes from one it must not, a client area that
    includes from an area it does not declare.
Includes that resolve to no file of the repository (system and third-party headers) are ignored.
Exits 1 when anything was reported, 2 when the library map or the rules cannot be read.

Usage: check_includes.py [--rules FILE] [path of tess_libraries.json]
       (defaults: include_rules.txt beside this script, build/tess_libraries.json)
"""

import json
import os
import re
import sys

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
BLOCK_COMMENT_RE = re.compile(r"/\*.*?\*/", re.DOTALL)
HEADER_SUFFIXES = (".h", ".hpp", ".inl")
DEFAULT_RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_rules.txt")


class RulesError(Exception):
    pass


def _folders(words, path, number):
    for w in words:
        if not w.endswith("/") or w.startswith("/") or ".." in w.split("/"):
            raise RulesError(f"{path}:{number}: '{w}' is not a folder of the repository ending in '/'")
    return list(words)


def _paths(words, path, number):
    for w in words:
        if w.startswith("/") or ".." in w.split("/"):
            raise RulesError(f"{path}:{number}: '{w}' is not a path of the repository")
    return list(words)


class FolderRules:
    """The folder rules of include_rules.txt; folders are relative to the repository root, with "/"."""

    def __init__(self, path):
        self.path = os.path.basename(path)
        self.layers = []      # [[folder...], ...] bottom first
        self.forbids = []     # [([from...], [to...], [spared file prefixes...])]
        self.areas = {}       # area folder -> set of area folders it may include from
        self.frameworks = {}  # parent folder -> set of area folders its own files may include from
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except OSError as e:
            raise RulesError(f"cannot read the folder rules {path}: {e}")
        for number, line in enumerate(lines, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            kind, rest = words[0], words[1:]
            if kind == "layer" and rest:
                self.layers.append(_folders(rest, path, number))
                continue
            if kind in ("forbid", "area", "framework") and ":" in rest:
                cut = rest.index(":")
                spared = []
                if kind == "forbid" and "except" in rest[cut + 1:]:
                    at = rest.index("except", cut + 1)
                    spared = _paths(rest[at + 1:], path, number)
                    rest = rest[:at]
                    if not spared:
                        raise RulesError(f"{path}:{number}: 'except' names no file")
                left, right = _folders(rest[:cut], path, number), _folders(rest[cut + 1:], path, number)
                if kind == "forbid" and left and right:
                    self.forbids.append((left, right, spared))
                    continue
                if kind in ("area", "framework") and len(left) == 1:
                    table = self.areas if kind == "area" else self.frameworks
                    if left[0] in table:
                        raise RulesError(f"{path}:{number}: {kind} {left[0]} is declared twice")
                    table[left[0]] = set(right)
                    continue
            raise RulesError(f"{path}:{number}: not a rule: {line.strip()}")
        for area, uses in self.areas.items():
            unknown = sorted(uses - self.areas.keys())
            if unknown:
                raise RulesError(f"{self.path}: area {area} uses {', '.join(unknown)}, which is not an area")
        for parent, uses in self.frameworks.items():
            unknown = sorted(uses - self.areas.keys())
            if unknown:
                raise RulesError(f"{self.path}: framework {parent} uses {', '.join(unknown)}, which is not an area")

    @staticmethod
    def _under(rel, folders):
        return next((f for f in folders if rel.startswith(f)), None)

    def _layer(self, rel):
        for i, folders in enumerate(self.layers):
            if self._under(rel, folders):
                return i
        return None

    def _area(self, rel):
        return max((a for a in self.areas if rel.startswith(a)), key=len, default=None)

    def check(self, source, target):
        """The rules the include of target (a path relative to the root) from source breaks, as text."""
        broken = []
        low, high = self._layer(source), self._layer(target)
        if low is not None and high is not None and high > low:
            broken.append(f"{self._under(source, self.layers[low])} sits below "
                          f"{self._under(target, self.layers[high])} (folder layers in {self.path})")
        for sources, targets, spared in self.forbids:
            src, dst = self._under(source, sources), self._under(target, targets)
            if src and dst and not self._under(source, spared):
                broken.append(f"{src} must not include from {dst} ({self.path})")
        to_area = self._area(target)
        if to_area:
            from_area = self._area(source)
            if from_area and from_area != to_area and to_area not in self.areas[from_area]:
                broken.append(f"area {from_area} does not declare area {to_area} ({self.path})")
            elif from_area is None:
                parent = max((p for p in self.frameworks if source.startswith(p)), key=len, default=None)
                if parent and to_area.startswith(parent) and to_area not in self.frameworks[parent]:
                    broken.append(f"the framework of {parent} includes from no area but those its "
                                  f"framework rule lists, not {to_area} ({self.path})")
        return broken


def includes_of(path):
    """(line, quoted, name) of each include of the file, outside block comments."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Blank out block comments, keeping their line breaks so that line numbers stay right.
    text = BLOCK_COMMENT_RE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    for m in INCLUDE_RE.finditer(text):
        yield text.count("\n", 0, m.start()) + 1, m.group(1) == '"', m.group(2).strip()


def resolve(including, quoted, name, include_dirs):
    """The file an include names, as the compiler looks for it; None when it is not found there."""
    dirs = ([os.path.dirname(including)] if quoted else []) + include_dirs
    for d in dirs:
        candidate = os.path.normpath(os.path.join(d, name))
        if os.path.isfile(candidate):
            return candidate
    return None


class Graph:
    def __init__(self, libraries):
        self.order = {lib["name"]: i for i, lib in enumerate(libraries)}
        known = self.order.keys()
        self.deps = {lib["name"]: [d for d in lib["deps"] + lib["public_deps"] if d in known] for lib in libraries}
        self.public = {lib["name"]: [d for d in lib["public_deps"] if d in known] for lib in libraries}

    @staticmethod
    def reach(start, edges):
        """Everything reached from the start names along the edges, the start names included."""
        seen, todo = set(), list(start)
        while todo:
            x = todo.pop()
            if x not in seen:
                seen.add(x)
                todo.extend(edges[x])
        return seen

    def public_closure(self, lib):
        """The library and everything it passes on to its users through PUBLIC_DEPS."""
        return self.reach([lib], self.public)

    def visible(self, libs):
        """What a file that uses the given libraries directly may include from."""
        return self.reach(libs, self.public)

    def all_deps(self, lib):
        """Every library the given one uses, directly or through others."""
        return self.reach(self.deps[lib], self.deps)

    def is_above(self, target, lib):
        """True when the target library sits above the given one: it uses it."""
        return lib in self.all_deps(target)


def main(argv):
    args = list(argv[1:])
    rules_path = DEFAULT_RULES
    if args[:1] == ["--rules"]:
        if len(args) < 2:
            print("check_includes: --rules needs a file", file=sys.stderr)
            return 2
        rules_path, args = args[1], args[2:]
    map_path = args[0] if args else os.path.join("build", "tess_libraries.json")
    try:
        with open(map_path, encoding="utf-8") as f:
            lib_map = json.load(f)
    except (OSError, ValueError) as e:
        print(f"check_includes: cannot read the library map {map_path}: {e} (configure first)", file=sys.stderr)
        return 2
    try:
        rules = FolderRules(rules_path)
    except RulesError as e:
        print(f"check_includes: {e}", file=sys.stderr)
        return 2

    root = os.path.normpath(lib_map["root"])
    libraries = lib_map["libraries"]
    programs = lib_map["programs"]
    graph = Graph(libraries)
    problems = []

    def rel(path):
        return os.path.relpath(path, root)

    owner = {}
    for lib in libraries:
        for f in lib["files"]:
            f = os.path.normpath(f)
            if f in owner:
                problems.append(f"{rel(f)}: in two libraries, {owner[f]} and {lib['name']}")
            owner[f] = lib["name"]

    for lib in libraries:
        name = lib["name"]
        if name in graph.all_deps(name):
            problems.append(f"library {name} uses itself through its declared dependencies (a circle)")

    tests_dir = os.path.join(root, "tests") + os.sep
    checked_files = checked_includes = 0

    def check_file(path, who, may_use, exported, include_dirs, is_program, seen=None, via=""):
        """Checks one file of a library or program; a program's includes of shared test files
        (tests/support/...) are followed and checked as the program's own."""
        nonlocal checked_files, checked_includes
        checked_files += 1
        is_header = path.endswith(HEADER_SUFFIXES)
        for line, quoted, name in includes_of(path):
            target_path = resolve(path, quoted, name, include_dirs)
            if target_path is None or not target_path.startswith(root + os.sep):
                continue  # system or third-party header
            checked_includes += 1
            where = f"{rel(path)}:{line}: {name}{via}"
            if target_path.startswith(tests_dir):
                if not is_program:
                    problems.append(f"{where}: library {who} includes a test file")
                elif seen is not None and target_path not in seen:
                    seen.add(target_path)
                    check_file(target_path, who, may_use, exported, include_dirs, True, seen,
                               f" (included by {rel(path)})")
                continue
            for broken in rules.check(rel(path).replace(os.sep, "/"), rel(target_path).replace(os.sep, "/")):
                problems.append(f"{where}: {broken}")
            target = owner.get(target_path)
            if target is None:
                problems.append(f"{where}: {rel(target_path)} belongs to no library")
            elif target == who or (is_program and target in may_use):
                continue
            elif not is_program and target not in may_use and graph.is_above(target, who):
                problems.append(f"{where}: points up the graph ({target} sits above {who})")
            elif target not in may_use:
                how = "tess_test/tess_bench DEPS" if is_program else "DEPS or PUBLIC_DEPS"
                problems.append(f"{where}: {who} does not declare {target} (add it to its {how})")
            elif is_header and target not in exported:
                problems.append(f"{where}: a header of {who} includes {target}, so {target} belongs in its PUBLIC_DEPS")

    for lib in libraries:
        name = lib["name"]
        may_use = graph.visible([name] + graph.deps[name])
        exported = graph.public_closure(name)
        for f in lib["files"]:
            check_file(os.path.normpath(f), name, may_use, exported, [root], False)

    for prog in programs:
        uses = [u for u in prog["uses"] if u in graph.order]
        may_use = graph.visible(uses)
        dirs = [root] + [os.path.normpath(d) for d in prog["include_dirs"]]
        files = [os.path.normpath(f) for f in prog["files"]]
        seen = set(files)
        for f in files:
            check_file(f, prog["name"], may_use, may_use, dirs, True, seen)

    for p in problems:
        print(p)
    print(f"check_includes: {checked_files} files, {checked_includes} project includes, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
