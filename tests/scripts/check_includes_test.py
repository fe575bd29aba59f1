#!/usr/bin/env python3
"""The include checker on a small tree of its own: what it must report and what it must let pass."""

import io
import json
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_includes  # noqa: E402

# low <- mid (public) <- top (private); side is unrelated.
TREE = {
    "low/low.h": "#pragma once\n#include <cstdint>\n",
    "low/low.cpp": '#include "low/low.h"\n',
    "mid/mid.h": '#pragma once\n#include "low/low.h"\n',
    "mid/mid.cpp": '#include "mid/mid.h"\n#include "local.h"\n',
    "mid/local.h": "#pragma once\n",
    "mid/sub/deep.cpp": '#include "mid/mid.h"\n',
    "top/top.h": "#pragma once\n",
    "top/top.cpp": '#include "top/top.h"\n#include "mid/mid.h"\n#include "low/low.h"\n#include <vector>\n',
    "side/side.h": "#pragma once\n",
    "side/side.cpp": '#include "side/side.h"\n',
    "tests/support/helper.h": '#pragma once\n#include "low/low.h"\n',
    "tests/mid/mid_test.cpp": '#include "mid/mid.h"\n#include "tests/support/helper.h"\n',
}


class TreeTest(unittest.TestCase):
    """The small tree in a temporary folder, its library map, and a run of the checker over it."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for rel, text in TREE.items():
            self.write(rel, text)
        self.libs = [
            self.lib("low", ["low/low.h", "low/low.cpp"]),
            self.lib("mid", ["mid/mid.h", "mid/mid.cpp", "mid/local.h", "mid/sub/deep.cpp"], public=["low"]),
            self.lib("top", ["top/top.h", "top/top.cpp"], deps=["mid"]),
            self.lib("side", ["side/side.h", "side/side.cpp"]),
        ]
        self.progs = [{"name": "mid_tests", "uses": ["mid"], "include_dirs": [self.path("tests/mid")],
                       "files": [self.path("tests/mid/mid_test.cpp")]}]

    def tearDown(self):
        self.dir.cleanup()

    def path(self, rel):
        return os.path.join(self.root, rel)

    def write(self, rel, text):
        os.makedirs(os.path.dirname(self.path(rel)), exist_ok=True)
        with open(self.path(rel), "w", encoding="utf-8") as f:
            f.write(text)

    def lib(self, name, files, deps=(), public=()):
        return {"name": name, "deps": list(deps), "public_deps": list(public), "files": [self.path(f) for f in files]}

    def run_checker(self):
        map_path = self.path("tess_libraries.json")
        with open(map_path, "w", encoding="utf-8") as f:
            json.dump({"root": self.root, "libraries": self.libs, "programs": self.progs}, f)
        out = io.StringIO()
        with redirect_stdout(out):
            rc = check_includes.main(["check_includes.py", map_path])
        return rc, out.getvalue().splitlines()[:-1]


class CheckIncludes(TreeTest):
    def test_declared_tree_passes(self):
        rc, problems = self.run_checker()
        self.assertEqual((rc, problems), (0, []))

    def test_reports(self):
        cases = [
            # (file, text to append, words the report must hold)
            ("side/side.cpp", '#include "low/low.h"\n', "side does not declare low"),
            ("low/low.cpp", '#include "mid/mid.h"\n', "points up the graph (mid sits above low)"),
            ("low/low.cpp", '#include "top/top.h"\n', "points up the graph (top sits above low)"),
            ("mid/mid.cpp", '#include "top/top.h"\n', "points up the graph"),
            ("low/low.cpp", '#include "tests/support/helper.h"\n', "library low includes a test file"),
            ("mid/mid.cpp", '#include "stray/stray.h"\n', "stray/stray.h belongs to no library"),
            ("tests/mid/mid_test.cpp", '#include "side/side.h"\n', "mid_tests does not declare side"),
            ("tests/support/helper.h", '#include "top/top.h"\n', "(included by tests/mid/mid_test.cpp)"),
        ]
        self.write("stray/stray.h", "#pragma once\n")
        for rel, extra, expected in cases:
            with self.subTest(file=rel, include=extra.strip()):
                self.write(rel, TREE[rel] + extra)
                rc, problems = self.run_checker()
                self.write(rel, TREE[rel])
                self.assertEqual(rc, 1)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])
                self.assertTrue(problems[0].startswith(rel + ":"), problems[0])

    def test_header_needs_public_dependency(self):
        self.libs[2]["deps"] = ["mid", "side"]
        self.write("top/top.h", '#pragma once\n#include "side/side.h"\n')
        rc, problems = self.run_checker()
        self.assertEqual(rc, 1)
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("side belongs in its PUBLIC_DEPS", problems[0])

    def test_private_dependency_is_not_passed_on(self):
        # top uses mid privately: a user of top that includes mid must declare it itself.
        self.libs.append(self.lib("app", ["app/app.cpp"], deps=["top"]))
        self.write("app/app.cpp", '#include "top/top.h"\n#include "mid/mid.h"\n#include "low/low.h"\n')
        rc, problems = self.run_checker()
        self.assertEqual(rc, 1)
        self.assertEqual(sorted(p.split(": ", 2)[2] for p in problems),
                         ["app does not declare low (add it to its DEPS or PUBLIC_DEPS)",
                          "app does not declare mid (add it to its DEPS or PUBLIC_DEPS)"])

    def test_circle_and_double_owner(self):
        self.libs[0]["deps"] = ["top"]
        self.libs[3]["files"].append(self.path("low/low.h"))
        rc, problems = self.run_checker()
        self.assertEqual(rc, 1)
        text = "\n".join(problems)
        self.assertIn("low/low.h: in two libraries, low and side", text)
        self.assertIn("library low uses itself through its declared dependencies", text)

    def test_commented_includes_and_system_headers_are_ignored(self):
        self.write("side/side.cpp", '/* #include "top/top.h"\n */\n// #include "top/top.h"\n#include <top_missing.h>\n')
        rc, problems = self.run_checker()
        self.assertEqual((rc, problems), (0, []))

    def test_unreadable_map_is_an_error(self):
        err = io.StringIO()
        with redirect_stdout(io.StringIO()), redirect_stderr(err):
            rc = check_includes.main(["check_includes.py", self.path("missing.json")])
        self.assertEqual(rc, 2)
        self.assertIn("cannot read the library map", err.getvalue())


# Folder rules over the same tree, with a client-like folder of areas below top/.
RULES = """# layers, a forbidden pair, areas
layer low/
layer mid/ side/   # one layer of two folders
layer top/
forbid mid/ : side/
area top/ui/a/ :
area top/ui/b/ : top/ui/a/
area top/ui/t/ : top/ui/a/ top/ui/b/
framework top/ui/ : top/ui/t/
"""
UI_TREE = {
    "top/ui/frame.h": "#pragma once\n",
    "top/ui/frame.cpp": '#include "top/ui/frame.h"\n#include "top/ui/t/t.h"\n',
    "top/ui/a/a.h": '#pragma once\n#include "top/ui/frame.h"\n',
    "top/ui/a/a.cpp": '#include "top/ui/a/a.h"\n',
    "top/ui/b/b.h": '#pragma once\n#include "top/ui/a/a.h"\n',
    "top/ui/b/b.cpp": '#include "top/ui/b/b.h"\n#include "low/low.h"\n',
    "top/ui/t/t.h": '#pragma once\n#include "top/ui/a/a.h"\n',
    "top/ui/t/t.cpp": '#include "top/ui/t/t.h"\n#include "top/ui/b/b.h"\n',
}


class FolderRules(TreeTest):
    """The folder rules: each case's include is allowed by the declared dependencies, so that only the
    rule it breaks is reported."""

    def setUp(self):
        super().setUp()
        for rel, text in UI_TREE.items():
            self.write(rel, text)
        self.write("rules.txt", RULES)
        self.libs[0]["deps"] = ["side"]  # low may use side by its declaration, not by its folder
        self.libs[1]["deps"] = ["side"]
        self.libs.append(self.lib("ui", list(UI_TREE), deps=["low", "mid"]))

    def run_checker(self, rules="rules.txt"):
        map_path = self.path("tess_libraries.json")
        with open(map_path, "w", encoding="utf-8") as f:
            json.dump({"root": self.root, "libraries": self.libs, "programs": self.progs}, f)
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            rc = check_includes.main(["check_includes.py", "--rules", self.path(rules), map_path])
        self.err = err.getvalue()
        return rc, out.getvalue().splitlines()[:-1]

    def test_rule_breaks(self):
        cases = [
            # (file, text to append, words the report must hold)
            ("low/low.cpp", '#include "side/side.h"\n', "low/ sits below side/ (folder layers in rules.txt)"),
            ("mid/mid.cpp", '#include "side/side.h"\n', "mid/ must not include from side/ (rules.txt)"),
            ("top/ui/a/a.cpp", '#include "top/ui/t/t.h"\n', "area top/ui/a/ does not declare area top/ui/t/"),
            ("top/ui/b/b.cpp", '#include "top/ui/t/t.h"\n', "area top/ui/b/ does not declare area top/ui/t/"),
            ("top/ui/frame.cpp", '#include "top/ui/a/a.h"\n', "the framework of top/ui/ includes from no area"),
        ]
        for rel, extra, expected in cases:
            with self.subTest(file=rel, include=extra.strip()):
                text = TREE.get(rel, UI_TREE.get(rel))
                self.write(rel, text + extra)
                rc, problems = self.run_checker()
                self.write(rel, text)
                self.assertEqual(rc, 1)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])
                self.assertTrue(problems[0].startswith(rel + ":"), problems[0])

    def test_allowed_includes_pass(self):
        # Down the layers, into a declared area, from an area into the framework, from the framework
        # into the area its rule lists, and from tests/ anywhere its program may use.
        self.progs[0]["uses"] = ["mid", "side"]
        self.write("tests/mid/mid_test.cpp", TREE["tests/mid/mid_test.cpp"] + '#include "side/side.h"\n')
        rc, problems = self.run_checker()
        self.assertEqual((rc, problems), (0, []))

    def test_bad_rules_are_an_error(self):
        cases = [
            ("layer low\n", "'low' is not a folder of the repository ending in '/'"),
            ("layer ../up/\n", "'../up/' is not a folder"),
            ("forbid mid/ side/\n", "rules.txt:1: not a rule: forbid mid/ side/"),
            ("forbid : side/\n", "not a rule"),
            ("area top/a/ top/b/ :\n", "not a rule"),
            ("area top/a/ : top/c/\n", "area top/a/ uses top/c/, which is not an area"),
            ("area top/a/ :\narea top/a/ :\n", "rules.txt:2: area top/a/ is declared twice"),
            ("framework top/ : top/a/\n", "framework top/ uses top/a/, which is not an area"),
            ("ban low/ : mid/\n", "not a rule: ban low/ : mid/"),
            ("forbid mid/ : side/ except\n", "rules.txt:1: 'except' names no file"),
            ("forbid mid/ : side/ except ../mid.cpp\n", "'../mid.cpp' is not a path"),
        ]
        for text, expected in cases:
            with self.subTest(rules=text):
                self.write("rules.txt", text)
                rc, problems = self.run_checker()
                self.assertEqual((rc, problems), (2, []))
                self.assertIn(expected, self.err)
        rc, _ = self.run_checker("missing.txt")
        self.assertEqual(rc, 2)
        self.assertIn("cannot read the folder rules", self.err)

    def test_project_rules_are_read(self):
        rules = check_includes.FolderRules(check_includes.DEFAULT_RULES)
        self.assertEqual(rules.layers[0], ["base/"])
        self.assertIn("app/Client/session/", rules.areas)
        # Nothing below app/ includes app/; replicated data includes no interface code.
        self.assertTrue(rules.check("engine/core/scene.cpp", "app/dbgmgr/debug_manager.h"))
        self.assertTrue(rules.check("app/shared/record.cpp", "app/Client/dialog_box.h"))
        self.assertEqual(rules.check("app/Client/dialog_box.cpp", "base/report/debug_report.h"), [])
        # The render-object functions share the records' folder but draw: they alone are spared.
        self.assertEqual(rules.check("app/shared/ro_funcs.cpp", "engine/core/rendobj.h"), [])
        self.assertTrue(rules.check("app/shared/char_info.cpp", "engine/core/rendobj.h"))

    def test_spared_files_pass_their_forbid_rule(self):
        self.write("rules.txt", RULES.replace("forbid mid/ : side/", "forbid mid/ : side/ except mid/mid."))
        self.write("mid/mid.cpp", TREE["mid/mid.cpp"] + '#include "side/side.h"\n')
        rc, problems = self.run_checker()
        self.write("mid/mid.cpp", TREE["mid/mid.cpp"])
        self.assertEqual((rc, problems), (0, []))


if __name__ == "__main__":
    unittest.main()
