#!/usr/bin/env python3
"""The bash completion (completions/arcsift.bash) run in a real bash: option
words, archive names, and member names written as filespecs that select
that member alone, in every quoting the cursor may stand in; an archive that
cannot be read completes to nothing, silently.

Each case sources the file into `bash -c`, sets COMP_LINE and COMP_POINT (the
only variables the function reads: it splits the line itself, so that no
COMP_WORDBREAKS character cuts a name apart), calls _arcsift and prints
COMPREPLY one entry per line."""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
import zipfixture  # noqa: E402

COMPLETION = os.path.normpath(os.path.join(HERE, "..", "..", "completions", "arcsift.bash"))

DRIVER = r'''
source "$1" || exit 1
COMP_LINE=$2
COMP_POINT=$3
_arcsift
for reply in "${COMPREPLY[@]}"; do printf '%s\n' "$reply"; done
'''

# Evaluates a candidate as shell text, as the command line would.
UNQUOTE = r'''
eval "set -- $1"
[ $# -eq 1 ] || { echo "$# words" >&2; exit 1; }
printf '%s' "$1"
'''

LETTERS = "1smlvhtj"

# Lines up to the cursor ('|' marks it where text follows) and the replies.
OPTION_CASES = [
    ("arcsift -", ["-" + c for c in LETTERS] + ["--", "--help", "--version"]),
    ("arcsift -l -", ["-" + c for c in LETTERS] + ["--"]),
    ("arcsift --", ["--" + c for c in LETTERS] + ["--help", "--version"]),
    ("arcsift --he", ["--help"]),
    ("arcsift --|  a.zip", ["--" + c for c in LETTERS]),
    ("arcsift -lt", ["-lt"] + ["-lt" + c for c in LETTERS if c not in "lt"] + ["-lt-"]),
    ("arcsift -l-", ["-l-" + c for c in LETTERS if c != "l"]),
    ("arcsift -x", []),
]

ARCHIVE_FILES = ["a.zip", "b.ZIP", "c.Zip", "my archive.zip", "notes.txt", "sub/x.zip"]
ARCHIVE_CASES = [
    ("arcsift ", ["a.zip", "b.ZIP", "c.Zip", "my archive.zip", "sub"]),
    ("arcsift -l m", ["my archive.zip"]),
    # Readline quotes archive names itself (-o filenames), within the open quote.
    ("arcsift 'my", ["my archive.zip"]),
    ("arcsift sub/", ["sub/x.zip"]),
    ("arcsift n", []),
]

# Each name that needs escaping in a filespec stands beside a decoy that the
# unescaped filespec would match too.
MEMBERS = [b"plain.txt", b"with blank.txt", b"star*.txt", b"star-x.txt", b"[ab]", b"a",
           b"a?b", b"axb", b"it's", b'both "q"', b"c:d", b"-dash", b"tab\there", b"dir/",
           b"dollar$x", b"back\\slash", b"caf\xe9"]

# The word typed after the archive, and the replies: text that replaces
# readline's piece of the word (after an open quote, or after the ':').
MEMBER_PREFIX_CASES = [
    ("wi", [r"with\ blank.txt"]),
    ("star", [r"star\[\*\].txt", "star-x.txt"]),
    ("star[", [r"star\[\*\].txt"]),
    ("'it", ["it'\\''s"]),
    ('"both \\"', ['both \\"q\\"']),
    ("c:", ["d"]),
    ("-", ["-dash"]),
    ("$'caf", [r"caf\351"]),
    ("nothing", []),
]

failures = []


def check(label, expected, actual):
    if expected != actual:
        failures.append(label)
        print("%s:\n  expected %r\n  actual   %r" % (label, expected, actual))


def member_line(name):
    return 'member name="%s"' % "".join("\\x%02x" % byte for byte in name)


def write_archive(path, names, prefix=0):
    text = "prepend %d\n" % prefix if prefix else ""
    text += "".join(member_line(name) + "\n" for name in names) + "end\n"
    _, data = zipfixture.build_from_text(text)
    with open(path, "wb") as f:
        f.write(data)


def base_env(**extra):
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env["LC_ALL"] = "C"
    env.update(extra)
    return env


def complete(line, workdir, env=None):
    """The replies to a completion at '|' in line, or at its end."""
    point = line.find("|")
    if point < 0:
        point = len(line)
    else:
        line = line[:point] + line[point + 1:]
    done = subprocess.run(
        ["bash", "--norc", "--noprofile", "-c", DRIVER, "bash", COMPLETION,
         line.encode("latin-1"), str(len(line[:point].encode("latin-1")))],
        cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, env=env or base_env(), timeout=30)
    if done.returncode != 0 or done.stderr:
        failures.append(line)
        print("%r: exit %d, standard error %r" % (line, done.returncode, done.stderr))
    return sorted(done.stdout.split(b"\n")[:-1])


def unquote(candidate):
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", UNQUOTE, "bash", candidate],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=base_env(), timeout=30)
    if done.returncode != 0 or done.stderr:
        return None
    return done.stdout


def selected(program, workdir, archive, filespec):
    done = subprocess.run([program, "-1", archive, filespec], cwd=workdir,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=base_env(), timeout=30)
    return done.returncode, done.stdout


def as_bytes(words):
    return sorted(word.encode("latin-1") for word in words)


def test_options(workdir):
    for line, expected in OPTION_CASES:
        check(line, as_bytes(expected), complete(line, workdir))


def test_archive_names(workdir):
    for name in ARCHIVE_FILES:
        os.makedirs(os.path.join(workdir, os.path.dirname(name)), exist_ok=True)
        open(os.path.join(workdir, name), "wb").close()
    for line, expected in ARCHIVE_CASES:
        check(line, as_bytes(expected), complete(line, workdir))


def test_member_filespecs(program, command, workdir):
    """command: the program as the command line names it."""
    write_archive(os.path.join(workdir, "members.zip"), MEMBERS)
    # ARCSIFT would add header and totals lines to the names if the
    # completion let it through.
    line = command + " members.zip "
    candidates = complete(line, workdir, base_env(ARCSIFT="-h -t"))
    reached = []
    for candidate in candidates:
        filespec = unquote(candidate)
        if filespec is None:
            check("%r is one shell word" % candidate, True, False)
            continue
        code, names = selected(program, workdir, "members.zip", filespec)
        check("filespec %r selects one member" % filespec, 0, code)
        check("filespec %r selects one member" % filespec, 1, names.count(b"\n"))
        reached.append(names[:-1])
    check("every member reached once", sorted(MEMBERS), sorted(reached))

    for typed, expected in MEMBER_PREFIX_CASES:
        check("after the archive: " + typed, as_bytes(expected),
              complete(command + " members.zip " + typed, workdir))

    # The archive named without its suffix, as the program accepts it; and
    # the program found on PATH when the command word is a plain name.
    check("archive without .zip", [b"axb"], complete(command + " members ax", workdir))
    path = os.path.dirname(program) + os.pathsep + os.environ.get("PATH", "")
    check("program on PATH", [b"plain.txt"],
          complete("arcsift members.zip pl", workdir, base_env(PATH=path)))


def test_unreadable_archives(command, workdir):
    with open(os.path.join(workdir, "junk.zip"), "wb") as f:
        f.write(b"not an archive\n" * 20)
    os.mkdir(os.path.join(workdir, "folder.zip"))
    for archive in ["junk.zip", "missing.zip", "folder.zip"]:
        check("unreadable " + archive, [], complete(command + " %s " % archive, workdir))
    # A warning (bytes in front) leaves the listing complete: its exit status
    # does not keep the names back.
    write_archive(os.path.join(workdir, "prefixed.zip"), [b"inside.txt"], prefix=16)
    check("archive with a warning", [b"inside.txt"],
          complete(command + " prefixed.zip ", workdir))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the built arcsift program")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    command = shlex.quote(program)
    with tempfile.TemporaryDirectory() as workdir:
        test_options(workdir)
        test_archive_names(workdir)
    with tempfile.TemporaryDirectory() as workdir:
        test_member_filespecs(program, command, workdir)
        test_unreadable_archives(command, workdir)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("completion: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
