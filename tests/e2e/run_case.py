#!/usr/bin/env python3
"""Runs end-to-end cases: builds a case's archive, runs the program twice
(the streams apart, then both into one file) and compares standard output,
standard error, the combined stream and the exit code with the goldens
beside the case, byte for byte.

A case NAME.case of one `args` line has the goldens NAME.stdout,
NAME.stderr, NAME.exit and NAME.combined; a case of `run RUN ...` lines
has NAME.RUN.stdout and the others for each run. A missing .stderr means
an empty one, a missing .exit the exit code 0. The .combined golden is
needed only where both streams carry text: without it the combined stream
must equal the one golden that is not empty (.stdout when both are).
A golden that belongs to no run of its case is an error, so a renamed or
removed run leaves nothing behind unchecked.

usage: run_case.py --program PATH [--run RUN] CASE...
  --run RUN   only that run of the one case given (CTest runs each apart)
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
import zipfixture  # noqa: E402


def escape(data):
    return "".join(chr(b) if 32 <= b < 127 and b != 92 else "\\x%02x" % b for b in data)


def first_difference(expected, actual):
    limit = min(len(expected), len(actual))
    for i in range(limit):
        if expected[i] != actual[i]:
            return i
    return limit if len(expected) != len(actual) else None


def line_at(data, offset):
    start = data.rfind(b"\n", 0, offset) + 1
    end = data.find(b"\n", offset)
    return data[start:end + 1 if end >= 0 else len(data)]


def compare(label, expected, actual):
    at = first_difference(expected, actual)
    if at is None:
        return True
    print("%s differs at byte %d (expected %d bytes, got %d)" % (
        label, at, len(expected), len(actual)))
    print("  expected line: %s" % escape(line_at(expected, at)))
    print("  actual line:   %s" % escape(line_at(actual, at)))
    return False


def run_program(program, args, env, workdir, combined):
    out_path = os.path.join(workdir, ".out")
    err_path = os.path.join(workdir, ".err")
    with open(out_path, "wb") as out:
        if combined:
            code = subprocess.call([program] + args, cwd=workdir, env=env, stdout=out,
                                   stderr=out, stdin=subprocess.DEVNULL)
        else:
            with open(err_path, "wb") as err:
                code = subprocess.call([program] + args, cwd=workdir, env=env, stdout=out,
                                       stderr=err, stdin=subprocess.DEVNULL)
    with open(out_path, "rb") as f:
        out_bytes = f.read()
    err_bytes = b""
    if not combined:
        with open(err_path, "rb") as f:
            err_bytes = f.read()
    os.unlink(out_path)
    if os.path.exists(err_path):
        os.unlink(err_path)
    return code, out_bytes, err_bytes


GOLDEN_SUFFIXES = ("stdout", "stderr", "combined", "exit")


def read_goldens(stem):
    """The goldens of one run; a missing one is None."""
    goldens = {}
    for suffix in GOLDEN_SUFFIXES:
        path = "%s.%s" % (stem, suffix)
        goldens[suffix] = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                goldens[suffix] = f.read()
    return goldens


def complete_goldens(stem, goldens):
    """Fills in what a missing golden stands for; returns the missing
    goldens that stand for nothing."""
    missing = []
    if goldens["stdout"] is None:
        missing.append(stem + ".stdout")
    if goldens["stderr"] is None:
        goldens["stderr"] = b""
    if goldens["exit"] is None:
        goldens["exit"] = b"0\n"
    if goldens["combined"] is None:
        if goldens["stderr"] == b"" or not goldens["stdout"]:
            # One stream only: nothing to interleave.
            goldens["combined"] = goldens["stdout"] or goldens["stderr"]
        else:
            missing.append(stem + ".combined")
    return missing


def stray_goldens(case_path, description):
    """Goldens beside the case that belong to none of its runs."""
    stem = case_path[:-len(".case")]
    directory, base = os.path.split(stem)
    wanted = {"%s.%s" % (base if name is None else "%s.%s" % (base, name), suffix)
              for name, _ in description.all_runs() for suffix in GOLDEN_SUFFIXES}
    stray = []
    for entry in sorted(os.listdir(directory or ".")):
        head, _, suffix = entry.rpartition(".")
        if suffix in GOLDEN_SUFFIXES and (head == base or head.startswith(base + ".")):
            if entry not in wanted:
                stray.append(os.path.join(directory, entry))
    return stray


def case_environment(description):
    """This environment less ARCSIFT, with the case's own settings; the C
    locale unless the case names one."""
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env.update(description.env)
    env.setdefault("LC_ALL", "C")
    return env


def lay_out_case(description, workdir):
    """The case's directories and its archive, in workdir."""
    for name in description.directories:
        os.makedirs(os.path.join(workdir, name), exist_ok=True)
    if description.write_file:
        # Sparse on disk: a case may hold holes of gigabytes.
        zipfixture.write_archive(description, os.path.join(workdir, description.file_name))


def run_one(program, case_path, description, run_name, args):
    stem = case_path[:-len(".case")]
    if run_name is not None:
        stem = "%s.%s" % (stem, run_name)
    goldens = read_goldens(stem)
    missing = complete_goldens(stem, goldens)
    for path in missing:
        print("missing golden %s" % path)
    if missing:
        return False
    env = case_environment(description)
    with tempfile.TemporaryDirectory() as workdir:
        lay_out_case(description, workdir)
        code, out, err = run_program(program, args, env, workdir, False)
        code2, combined, _ = run_program(program, args, env, workdir, True)
    ok = compare("stdout", goldens["stdout"], out)
    ok = compare("stderr", goldens["stderr"], err) and ok
    ok = compare("combined", goldens["combined"], combined) and ok
    expected_code = int(goldens["exit"].decode().strip())
    for label, actual in (("exit code", code), ("exit code (combined run)", code2)):
        if actual != expected_code:
            print("%s: expected %d, got %d" % (label, expected_code, actual))
            ok = False
    return ok


def run_case(program, case_path, only=None):
    """Runs every run of the case, or only the one named; True when all
    match their goldens."""
    description = zipfixture.parse_file(case_path)
    runs = description.all_runs()
    if only is not None:
        runs = [run for run in runs if run[0] == only]
        if not runs:
            print("%s has no run named %s" % (case_path, only))
            return False
    ok = True
    for path in stray_goldens(case_path, description):
        print("golden %s belongs to no run of its case" % path)
        ok = False
    for name, args in runs:
        if not run_one(program, case_path, description, name, args):
            if name is not None:
                print("run %s failed" % name)
            ok = False
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--run", help="only this run of the one case given")
    parser.add_argument("cases", nargs="+")
    options = parser.parse_args()
    if options.run is not None and len(options.cases) != 1:
        parser.error("--run takes one case")
    options.program = os.path.abspath(options.program)
    failed = [case for case in options.cases
              if not run_case(options.program, case, options.run)]
    for case in failed:
        print("FAILED: %s" % case)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
