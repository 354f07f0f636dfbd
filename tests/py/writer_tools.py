"""What the tests that run real archivers share: running a tool, building
the Go writer, and the loop over the writers that are installed.

A writer is a tuple whose first three items are its label, the tool it
needs (None: Python's zipfile, always present) and its builder; a test may
add items of its own after them.
"""

import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GO_WRITER = os.path.join(HERE, "writers", "gozip.go")
TOOLS = ("zip", "7zz", "bsdtar", "jar", "go")
SKIPPED = 77  # the exit code tests/CMakeLists.txt gives CTest as SKIP_RETURN_CODE


def run_tool(command, cwd, stdin=None, stdout=subprocess.DEVNULL, env=None):
    done = subprocess.run(command, cwd=cwd, input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          env=env, check=False)
    if done.returncode != 0:
        message = done.stderr.decode("utf-8", "replace")
        raise RuntimeError("%s exited %d: %s" % (" ".join(command), done.returncode, message))
    return done.stdout


def run_program(program, workdir, options, name):
    """The program's exit code, standard output and error on the archive
    NAME in WORKDIR, in the C locale and without ARCSIFT's defaults."""
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env["LC_ALL"] = "C"
    done = subprocess.run([program] + options + [name], cwd=workdir, stdin=subprocess.DEVNULL,
                          capture_output=True, env=env, timeout=120, check=False)
    return done.returncode, done.stdout, done.stderr


def go_writer(workdir):
    """Builds the Go writer once (offline, with this machine's toolchain);
    returns its path."""
    program = os.path.join(workdir, "gozip")
    if not os.path.exists(program):
        env = dict(os.environ, GOCACHE=os.path.join(workdir, "gocache"),
                   GOPATH=os.path.join(workdir, "gopath"), GOPROXY="off", GOFLAGS="",
                   GOTOOLCHAIN="local")
        run_tool(["go", "build", "-o", program, GO_WRITER], workdir, env=env)
    return program


def run_writers(test_name, writers, prepare, check, label_width):
    """Calls prepare(workdir) once, then check(workdir, writer) for every
    writer whose tool is installed; check returns a list of problems. A
    missing tool fails the test (.ci/run installs them all); with none of
    them the test is skipped. Prints a line per writer and the verdict;
    returns the exit code."""
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if len(missing) == len(TOOLS):
        print("SKIP: none of the writers %s is installed" % ", ".join(TOOLS))
        return SKIPPED
    with tempfile.TemporaryDirectory() as workdir:
        prepare(workdir)
        return check_each(test_name, writers, missing, lambda writer: check(workdir, writer),
                          label_width)


def check_each(test_name, writers, missing, check, label_width):
    failures = ["%s is missing: .ci/run installs it; its archives were not made" % tool
                for tool in missing]
    for writer in writers:
        label, tool = writer[0], writer[1]
        if tool in missing:
            continue
        problems = check(writer)
        print("%-*s %s" % (label_width, label,
                           "ok" if not problems else "%d problems" % len(problems)))
        failures += ["%s: %s" % (label, p) for p in problems]
    for failure in failures:
        print("FAIL " + failure)
    print("%s: %s" % (test_name, "PASSED" if not failures else
                      "FAILED, %d problems" % len(failures)))
    return 1 if failures else 0
