#!/usr/bin/env python3
"""Plants includes in fixture trees and in a copy of the real tree and runs the library-graph check.

  library_graph_test.py --graph <build>/library-graph.tsv --root <source tree>
"""
import argparse
import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import library_graph  # noqa: E402

ARGS = None

# Base <- Core <- Mid <- Top, and Side beside them on Base. Core's folder sits inside Mid's.
FIXTURE_GRAPH = [
    ("library", "Base", "Runtime/Base", "", ""),
    ("library", "Core", "Runtime/Mid/Core", "", "Base"),
    ("library", "Mid", "Runtime/Mid", "Runtime/Mid/Core", "Core,Base"),
    ("library", "Top", "Runtime/Top", "", "Mid,Core,Base"),
    ("library", "Side", "Runtime/Side", "", "Base"),
    ("tests", "BaseTests", "Tests/Base", "", "Top,Base"),
    ("tests", "MixedTests", "Tests/Mixed", "", "Side"),
]
FIXTURE_HEADERS = ["Runtime/Base/b.h", "Runtime/Mid/Core/c.h", "Runtime/Mid/m.h", "Runtime/Top/t.h",
                   "Runtime/Side/s.h", "Tests/Base/keep.h", "Tests/Mixed/keep.h"]


def graph_text(rows, extra=()):
    return "\n".join("\t".join(r) for r in list(rows) + list(extra)) + "\n"


def run_check(graph_file, root):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        rc = library_graph.main(["check", "--graph", graph_file, "--root", root])
    return rc, out.getvalue()


class FixtureTrees(unittest.TestCase):
    # (case, file planted, line planted, extra graph lines, expected rc, text the output must hold)
    CASES = [
        ("downward include passes", "Runtime/Top/a.cpp", '#include "Runtime/Base/b.h"', [], 0, "no upward include"),
        ("own library passes", "Runtime/Mid/a.cpp", '#include "Runtime/Mid/m.h"', [], 0, "no upward include"),
        ("upward include fails", "Runtime/Base/a.cpp", '#include "Runtime/Top/t.h"', [], 1,
         'Runtime/Base/a.cpp:2: Base includes "Runtime/Top/t.h" of Top, above it'),
        ("spaced directive is seen", "Runtime/Base/a.h", '  #  include "Runtime/Mid/m.h"', [], 1, "of Mid, above it"),
        ("sibling outside the dependencies fails", "Runtime/Side/a.cpp", '#include "Runtime/Mid/m.h"', [], 1,
         "Side includes \"Runtime/Mid/m.h\" of Mid, not among its dependencies"),
        ("folder inside another library is its own", "Runtime/Mid/Core/a.cpp", '#include "Runtime/Mid/m.h"', [], 1,
         "Core includes \"Runtime/Mid/m.h\" of Mid, above it"),
        ("enclosing library may use the inner one", "Runtime/Mid/a.cpp", '#include "Runtime/Mid/Core/c.h"', [], 0,
         "no upward include"),
        ("tests count as their library", "Tests/Base/a.cpp", '#include "Runtime/Top/t.h"', [], 1,
         "BaseTests includes \"Runtime/Top/t.h\" of Top, above it"),
        ("other suites count as what they link", "Tests/Mixed/a.cpp", '#include "Runtime/Side/s.h"', [], 0,
         "no upward include"),
        ("other suites fail outside what they link", "Tests/Mixed/a.cpp", '#include "Runtime/Mid/m.h"', [], 1,
         "MixedTests includes \"Runtime/Mid/m.h\" of Mid, not among its dependencies"),
        ("a temporary edge passes", "Runtime/Mid/a.cpp", '#include "Runtime/Top/t.h"',
         [("temporary", "Mid", "", "", "Top")], 0,
         "temporary edge Mid -> Top still allowed"),
        ("a temporary edge allows nothing else", "Runtime/Base/a.cpp", '#include "Runtime/Top/t.h"',
         [("temporary", "Mid", "", "", "Top")], 1, "Base includes \"Runtime/Top/t.h\" of Top, above it"),
    ]

    def make_tree(self, root, rows):
        for header in FIXTURE_HEADERS:
            path = os.path.join(root, header)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("#pragma once\n")
        graph_file = os.path.join(root, "graph.tsv")
        with open(graph_file, "w") as f:
            f.write(graph_text(rows))
        return graph_file

    def test_planted_includes(self):
        for case, planted, line, extra, expected_rc, expected_text in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                rows = list(FIXTURE_GRAPH) + list(extra)
                if any(r[0] == "temporary" for r in extra):
                    # The temporary edge closes a cycle: Top depends on Mid, Mid on Top.
                    rows = [r if r[1] != "Mid" else r[:4] + ("Core,Base,Top",) for r in rows]
                graph_file = self.make_tree(root, rows)
                path = os.path.join(root, planted)
                with open(path, "w") as f:
                    f.write("// planted\n%s\n" % line)
                rc, out = run_check(graph_file, root)
                self.assertEqual(expected_rc, rc, out)
                self.assertIn(expected_text, out)

    def test_cycle_fails_unless_marked_temporary(self):
        with tempfile.TemporaryDirectory() as root:
            rows = [r if r[1] != "Base" else r[:4] + ("Side",) for r in FIXTURE_GRAPH]
            graph_file = self.make_tree(root, rows)
            rc, out = run_check(graph_file, root)
            self.assertEqual(1, rc, out)
            self.assertIn("library graph has a cycle: Base -> Side -> Base", out)
            with open(graph_file, "a") as f:
                f.write("temporary\tBase\t\t\tSide\n")
            rc, out = run_check(graph_file, root)
            self.assertEqual(0, rc, out)

    def test_malformed_graph_is_an_error(self):
        with tempfile.TemporaryDirectory() as root:
            for text in ["library\tBase\n", "library\tA\tRuntime/A\t\t\nlibrary\tA\tRuntime/B\t\t\n",
                         "temporary\tA\t\t\tB\n"]:
                graph_file = os.path.join(root, "graph.tsv")
                with open(graph_file, "w") as f:
                    f.write(text)
                rc, out = run_check(graph_file, root)
                self.assertEqual(2, rc, out)

    def test_readme_section_must_match_the_graph(self):
        with tempfile.TemporaryDirectory() as root:
            graph_file = self.make_tree(root, FIXTURE_GRAPH)
            readme = os.path.join(root, "README.md")
            with open(readme, "w") as f:
                f.write("# T\n\n%s\nstale\n%s\n\n## After\n" % (library_graph.README_BEGIN, library_graph.README_END))
            args = ["readme", "--graph", graph_file, "--readme", readme]
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(1, library_graph.main(args))
                self.assertEqual(0, library_graph.main(args + ["--write"]))
                self.assertEqual(0, library_graph.main(args))
            with open(readme) as f:
                text = f.read()
            self.assertIn("Base -> Core -> Side -> Mid -> Top", text)
            self.assertIn("| `Top` | `Runtime/Top` | Mid |", text)
            self.assertTrue(text.startswith("# T\n\n"))
            self.assertTrue(text.endswith("\n\n## After\n"))


class RealTree(unittest.TestCase):
    """A copy of this source tree with one include planted against the build's own graph."""

    # (file of the tree, include planted into it, library it names)
    PLANTS = [
        ("Runtime/Foundation/Utilities/Log.h", "Runtime/Networking/WWW.h", "Networking"),
        ("Runtime/ObjectModel/Objects/Object.cpp", "Runtime/Serialize/ObjectTransfers.h", "Serialize"),
        ("Runtime/Serialize/TypeTree.cpp", "Runtime/ObjectModel/GameObjects/GameObject.h", "ObjectModel"),
        ("Tests/Serialize/TypeTreeTests.cpp", "Runtime/Persistence/SerializedFile/SerializedFile.h", "Persistence"),
    ]

    def test_planted_upward_include_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "tree")
            for top in ("Runtime", "Tests", "Benchmarks", "Fuzz", "ThirdParty"):
                source = os.path.join(ARGS.root, top)
                if os.path.isdir(source):
                    shutil.copytree(source, os.path.join(root, top))
            rc, out = run_check(ARGS.graph, root)
            self.assertEqual(0, rc, out)
            for planted, include, library in self.PLANTS:
                with self.subTest(planted):
                    path = os.path.join(root, planted)
                    with open(path) as f:
                        original = f.read()
                    with open(path, "w") as f:
                        f.write(original + '\n#include "%s"\n' % include)
                    rc, out = run_check(ARGS.graph, root)
                    with open(path, "w") as f:
                        f.write(original)
                    self.assertEqual(1, rc, out)
                    self.assertIn('%s:%d: ' % (planted, original.count("\n") + 2), out)
                    self.assertIn('"%s" of %s, above it' % (include, library), out)
                    self.assertIn("1 problem(s)", out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--graph", required=True)
    parser.add_argument("--root", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
