#!/usr/bin/env python3
"""The include check on a tiny tree (fixtures/tree): three libraries, app
using other using base. The tree as it stands keeps its layering; each case
changes one thing and must give exactly the fault it names."""
import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "tree")

CASES = [
    # (what changes, files appended to, layers.txt replaced by, the one fault expected)
    ("as it stands", {}, None, None),
    ("a lower library includes a higher one",
     {"src/code/apps/other/Other.h": '#include "apps/app/App.h"\n'}, None,
     "src/code/apps/other/Other.h:3: includes apps/app/App.h of qv_app, which qv_other does not use"),
    ("a library includes one it only reaches through another",
     {}, "qv_base src/code/base\nqv_other src/code/apps/other qv_base\nqv_app src/code/apps/app qv_base\n",
     "src/code/apps/app/App.cpp:3: includes apps/other/Other.h of qv_other, which qv_app does not use"),
    ("an include in angle brackets",
     {"src/code/apps/other/Other.h": '#include <apps/app/App.h>\n'}, None,
     "src/code/apps/other/Other.h:3: includes apps/app/App.h of qv_app, which qv_other does not use"),
    ("an include relative to the includer",
     {"src/code/apps/other/Other.h": '#include "../app/App.h"\n'}, None,
     "src/code/apps/other/Other.h:3: includes ../app/App.h of qv_app, which qv_other does not use"),
    ("an include beside the includer",
     {"src/code/base/Base.h": '#include "Base.h"\n'}, None, None),
    ("a library whose folder does not exist",
     {}, "qv_base src/code/base\nqv_other src/code/apps/other qv_base\nqv_app src/code/apps/app qv_other\n"
         "qv_gone src/code/gone qv_base\n",
     "src/code/gone: the folder of qv_gone does not exist"),
    ("a file outside every library",
     {"src/code/apps/Loose.h": "#pragma once\n"}, None,
     "src/code/apps/Loose.h: lies in no library's folder"),
    ("the libraries form a circle",
     {}, "qv_base src/code/base qv_app\nqv_other src/code/apps/other qv_base\nqv_app src/code/apps/app qv_other\n",
     "the libraries form a circle: qv_base -> qv_app -> qv_other -> qv_base"),
]


class IncludeCheck(unittest.TestCase):
    def test_cases(self):
        for name, appended, layers, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                tree = os.path.join(scratch, "tree")
                shutil.copytree(FIXTURE, tree)
                for path, text in appended.items():
                    with open(os.path.join(tree, path), "a", encoding="utf-8") as f:
                        f.write(text)
                if layers:
                    with open(os.path.join(tree, "layers.txt"), "w", encoding="utf-8") as f:
                        f.write(layers)
                faults = check_includes.check(os.path.join(tree, "layers.txt"), tree)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(expected), faults[0])

    def test_exit_status(self):
        self.assertEqual(check_includes.main(["check", os.path.join(FIXTURE, "layers.txt"), FIXTURE]), 0)
        with contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(check_includes.main(["check"]), 2)


if __name__ == "__main__":
    unittest.main()
