#!/usr/bin/env python3
"""Runs one end-to-end case: builds its archive, runs the program twice (the
streams apart, then both into one file) and compares standard output,
standard error, the combined stream and the exit code with the goldens
beside the case, byte for byte.

A case NAME.case has the goldens NAME.stdout, NAME.stderr and NAME.exit.
NAME.combined is needed only where both streams carry text: without it the
combined stream must equal the one golden that is not empty (NAME.stdout
when both are)."""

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


def run_case(program, case_path):
    description = zipfixture.parse_file(case_path)
    stem = case_path[:-len(".case")]
    goldens = {}
    for suffix in ("stdout", "stderr", "combined", "exit"):
        path = "%s.%s" % (stem, suffix)
        if suffix == "combined" and not os.path.exists(path) and (
                goldens["stderr"] == b"" or goldens["stdout"] == b""):
            # One stream only: nothing to interleave.
            goldens[suffix] = goldens["stdout"] or goldens["stderr"]
            continue
        if not os.path.exists(path):
            print("missing golden %s" % path)
            return False
        with open(path, "rb") as f:
            goldens[suffix] = f.read()
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env.update(description.env)
    env.setdefault("LC_ALL", "C")
    with tempfile.TemporaryDirectory() as workdir:
        for name in description.directories:
            os.makedirs(os.path.join(workdir, name), exist_ok=True)
        if description.write_file:
            # Sparse on disk: a case may hold holes of gigabytes.
            zipfixture.write_archive(description, os.path.join(workdir, description.file_name))
        code, out, err = run_program(program, description.args, env, workdir, False)
        code2, combined, _ = run_program(program, description.args, env, workdir, True)
    ok = compare("stdout", goldens["stdout"], out)
    ok = compare("stderr", goldens["stderr"], err) and ok
    ok = compare("combined", goldens["combined"], combined) and ok
    expected_code = int(goldens["exit"].decode().strip())
    for label, actual in (("exit code", code), ("exit code (combined run)", code2)):
        if actual != expected_code:
            print("%s: expected %d, got %d" % (label, expected_code, actual))
            ok = False
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("cases", nargs="+")
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    failed = [case for case in options.cases if not run_case(options.program, case)]
    for case in failed:
        print("FAILED: %s" % case)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
