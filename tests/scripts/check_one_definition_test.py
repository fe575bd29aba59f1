#!/usr/bin/env python3
"""The one-definition check on small trees of its own: what it must refuse and what it must let pass."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_one_definition  # noqa: E402


class OneDefinitionTest(unittest.TestCase):
    def Run_On(self, tree):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in tree.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            old = os.getcwd()
            os.chdir(root)
            try:
                out = io.StringIO()
                with redirect_stdout(out):
                    code = check_one_definition.main(["check_one_definition.py", "app", "sample_gen"])
            finally:
                os.chdir(old)
            return code, out.getvalue()

    def test_refuses_one_name_defined_in_two_files(self):
        cases = [
            ("global structs", "struct Anim { int N; };\n", "struct Anim { const char* T; int N; };\n", "Anim"),
            ("in one namespace", "namespace rig { class Bone {}; }\n", "namespace rig { class Bone { int x; }; }\n",
             "rig::Bone"),
            ("nested in one type", "struct Set { struct Entry { int a; }; };\n",
             "struct Set { struct Entry { float b; }; };\n", "Set::Entry"),
        ]
        for label, first, second, name in cases:
            with self.subTest(label):
                code, out = self.Run_On({"app/one.h": first, "sample_gen/two.h": second})
                self.assertEqual(code, 1)
                self.assertIn(f"{name} is defined in 2 files: app/one.h, sample_gen/two.h", out)

    def test_lets_pass_what_has_no_linkage_or_differs_by_scope(self):
        cases = [
            ("anonymous namespaces", "namespace { struct Row { int a; }; }\n", "namespace { struct Row { float b; }; }\n"),
            ("local to a function", "void F() { struct Row { int a; }; }\n", "void G() { struct Row { float b; }; }\n"),
            ("different namespaces", "namespace a { struct Row {}; }\n", "namespace b { struct Row {}; }\n"),
            ("a declaration beside its definition", "struct Row;\n", "struct Row { int a; };\n"),
        ]
        for label, first, second in cases:
            with self.subTest(label):
                code, out = self.Run_On({"app/one.cpp": first, "sample_gen/two.cpp": second})
                self.assertEqual(code, 0, out)
                self.assertIn("0 names defined twice", out)


if __name__ == "__main__":
    unittest.main()
