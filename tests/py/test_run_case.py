#!/usr/bin/env python3
"""Self-checks of the end-to-end runner (tests/e2e/run_case.py) and of the
fixture builder's `args` and `run` lines: a case passes only when every run
matches its goldens, the goldens that may be left out stand for an empty
standard error and the exit code 0, and a golden missing, mismatched or
belonging to no run fails the case. A stand-in program prints what its
arguments say, so the program itself is not run.

usage: test_run_case.py [--program PATH]
"""

import argparse
import contextlib
import io
import os
import stat
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_case  # noqa: E402
import zipfixture  # noqa: E402

# Prints its first argument (unless empty) and a line feed on standard
# output, the second (if any, and not "-") on standard error, and exits with
# the third (if any).
STAND_IN = """#!/bin/sh
if [ -n "$1" ]; then printf '%s\\n' "$1"; fi
if [ $# -ge 2 ] && [ "$2" != - ]; then printf '%s\\n' "$2" >&2; fi
exit "${3:-0}"
"""


class RunnerTest(unittest.TestCase):
    def outcome(self, case_text, goldens, only=None):
        """Whether the runner passes the case beside these goldens, and what
        it printed."""
        with tempfile.TemporaryDirectory() as directory:
            program = os.path.join(directory, "stand-in")
            files = dict(goldens, **{"stand-in": STAND_IN.encode(), "c.case": case_text.encode()})
            for name, data in files.items():
                with open(os.path.join(directory, name), "wb") as f:
                    f.write(data)
            os.chmod(program, stat.S_IRWXU)
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                ok = run_case.run_case(program, os.path.join(directory, "c.case"), only)
        return ok, printed.getvalue()

    def test_goldens_decide(self):
        two_runs = "nofile\nrun one a\nrun two b - 3\n"
        rows = [
            ("every golden as printed", two_runs,
             {"c.one.stdout": b"a\n", "c.two.stdout": b"b\n", "c.two.exit": b"3\n"}, True),
            ("stderr and exit code 0 left out", "nofile\nrun one a\n",
             {"c.one.stdout": b"a\n"}, True),
            ("empty stderr and exit 0 given", "nofile\nrun one a\n",
             {"c.one.stdout": b"a\n", "c.one.stderr": b"", "c.one.exit": b"0\n"}, True),
            ("a run's standard output differs", two_runs,
             {"c.one.stdout": b"a\n", "c.two.stdout": b"c\n", "c.two.exit": b"3\n"}, False),
            ("an exit code left out that is not 0", two_runs,
             {"c.one.stdout": b"a\n", "c.two.stdout": b"b\n"}, False),
            ("a run without its standard output", two_runs,
             {"c.one.stdout": b"a\n", "c.two.exit": b"3\n"}, False),
            ("standard error left out that is not empty", "nofile\nrun one a e\n",
             {"c.one.stdout": b"a\n"}, False),
            ("both streams without the combined one", "nofile\nrun one a e\n",
             {"c.one.stdout": b"a\n", "c.one.stderr": b"e\n"}, False),
            ("both streams with the combined one", "nofile\nrun one a e\n",
             {"c.one.stdout": b"a\n", "c.one.stderr": b"e\n", "c.one.combined": b"a\ne\n"},
             True),
            ("standard error alone is the combined stream", "nofile\nrun one '' e 1\n",
             {"c.one.stdout": b"", "c.one.stderr": b"e\n", "c.one.exit": b"1\n"}, True),
            ("an empty standard output left out", "nofile\nrun one '' e 1\n",
             {"c.one.stderr": b"e\n", "c.one.exit": b"1\n"}, False),
            ("a golden of no run", "nofile\nrun one a\n",
             {"c.one.stdout": b"a\n", "c.old.stdout": b"a\n"}, False),
            ("the single layout beside runs", "nofile\nrun one a\n",
             {"c.one.stdout": b"a\n", "c.stdout": b"a\n"}, False),
            ("the single layout", "nofile\nargs a e 2\n",
             {"c.stdout": b"a\n", "c.stderr": b"e\n", "c.exit": b"2\n", "c.combined": b"a\ne\n"},
             True),
            ("a run's golden beside the single layout", "nofile\nargs a\n",
             {"c.stdout": b"a\n", "c.one.stdout": b"a\n"}, False),
        ]
        for what, case_text, goldens, expected in rows:
            with self.subTest(what):
                ok, printed = self.outcome(case_text, goldens)
                self.assertEqual(ok, expected, printed)

    def test_one_run_alone(self):
        case_text = "nofile\nrun one a\nrun two b\n"
        goldens = {"c.one.stdout": b"a\n", "c.two.stdout": b"wrong\n"}
        self.assertTrue(self.outcome(case_text, goldens, "one")[0])
        ok, printed = self.outcome(case_text, goldens, "two")
        self.assertFalse(ok)
        self.assertIn("run two failed", printed)
        ok, printed = self.outcome(case_text, goldens, "three")
        self.assertFalse(ok)
        self.assertIn("no run named three", printed)

    def test_the_runs_share_the_archive_and_environment(self):
        case_text = "member name=a.txt\nend\nenv LC_ALL=X\nrun one a\nrun two b\n"
        description = zipfixture.parse_description(case_text)
        self.assertEqual(description.all_runs(), [("one", ["a"]), ("two", ["b"])])
        self.assertEqual(description.env, {"LC_ALL": "X"})
        self.assertEqual(zipfixture.parse_description("args -l 'a b'").all_runs(),
                         [(None, ["-l", "a b"])])


class RunLineTest(unittest.TestCase):
    def test_refused(self):
        rows = [
            ("args, then a run", "args a\nrun one b\n", "not both"),
            ("a run, then args", "run one b\nargs a\n", "not both"),
            ("two runs of one name", "run one a\nrun one b\n", "two runs named one"),
            ("a name with a dot", "run one.two a\n", "letters, digits"),
            ("no name", "run\n", "letters, digits"),
        ]
        for what, text, message in rows:
            with self.subTest(what):
                with self.assertRaises(zipfixture.FixtureError) as raised:
                    zipfixture.parse_description(text)
                self.assertIn(message, str(raised.exception))

    def test_a_run_in_an_included_file_is_refused(self):
        # The build reads the run names from the case file alone.
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, "shared.desc"), "w") as f:
                f.write("end\nrun one -l test.zip\n")
            with open(os.path.join(directory, "c.case"), "w") as f:
                f.write("include shared.desc\n")
            with self.assertRaises(zipfixture.FixtureError) as raised:
                zipfixture.parse_file(os.path.join(directory, "c.case"))
            self.assertIn("belongs in the case file", str(raised.exception))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", help="ignored: a stand-in program is run")
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
