#!/usr/bin/env python3
"""The bash completion (completions/arcsift.bash) run in a real bash: option
words, archive names (by suffix, else by signature), and member names
written as filespecs that select that member alone, one path level at a
time, in every quoting the cursor may stand in, a name holding a line feed
as one candidate; an archive that cannot be read completes to nothing,
silently. Where zsh is installed, the member names of the zsh completion
(completions/_arcsift) too.

Each case sources the file into `bash -c`, sets COMP_LINE and COMP_POINT (the
only variables the function reads: it splits the line itself, so that no
COMP_WORDBREAKS character cuts a name apart), calls _arcsift and prints
COMPREPLY and the options given to compopt, each entry ended by a NUL."""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
import zipfixture  # noqa: E402

COMPLETIONS = os.path.normpath(os.path.join(HERE, "..", "..", "completions"))
COMPLETION = os.path.join(COMPLETIONS, "arcsift.bash")
ZSH_COMPLETION = os.path.join(COMPLETIONS, "_arcsift")

# compopt is stood in for: outside a completion bash would refuse it.
DRIVER = r'''
source "$1" || exit 1
compopt() { printf 'compopt %s\0' "$*"; }
COMP_LINE=$2
COMP_POINT=$3
_arcsift
for reply in "${COMPREPLY[@]}"; do printf 'reply %s\0' "$reply"; done
'''

# Evaluates a candidate as shell text, as the command line would.
UNQUOTE = r'''
eval "set -- $1"
[ $# -eq 1 ] || { echo "$# words" >&2; exit 1; }
printf '%s' "$1"
'''

LETTERS = "1smlvhtjrc"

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

SUFFIXED = ["a.zip", "b.ZIP", "c.Zip", "my archive.zip", "p.jar", "q.WAR", "r.Ear", "s.apk",
            "t.whl", "u.NuPkg", "v.xpi", "w.epub", "x.DOCX", "y.xlsx", "z.pptx", "o.odt", "o.ods",
            "o.odp"]
ARCHIVE_FILES = SUFFIXED + ["notes.txt", "sub/x.zip", "sub/y.odt"]
# Files known by their first bytes alone. A signature is looked for only when
# the word matches no suffixed file and no directory (xsig.bin stays behind
# x.DOCX), and never in what is not a regular file (sig-fifo would block).
SIGNED_FILES = {"sig-local.bin": b"PK\3\4\x14\0", "sig-empty.dat": b"PK\5\6" + bytes(18),
                "sig-exact": b"PK\3\4", "xsig.bin": b"PK\3\4", "sig-short.bin": b"PK\3",
                "sig-nul.bin": b"\0PK\3\4", "sig-other.bin": b"PK\1\2", "sig-text.txt": b"PKZIP"}
ARCHIVE_CASES = [
    ("arcsift ", SUFFIXED + ["sub"], "-o filenames"),
    ("arcsift -l m", ["my archive.zip"], "-o filenames"),
    # Readline quotes archive names itself (-o filenames), within the open quote.
    ("arcsift 'my", ["my archive.zip"], "-o filenames"),
    ("arcsift sub/", ["sub/x.zip", "sub/y.odt"], "-o filenames"),
    ("arcsift n", [], "-o filenames"),
    ("arcsift sig", ["sig-local.bin", "sig-empty.dat", "sig-exact"], "-o filenames"),
    ("arcsift x", ["x.DOCX"], "-o filenames"),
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

# One path level at a time: the word up to the next '/' after it, or the
# whole name; a directory leaves no space behind it (nospace), so that Tab
# goes on into it. The directory the word names already is not offered.
LEVEL_MEMBERS = [b"README", b"docs/guide.txt", b"src/", b"src/a/", b"src/a/deep/x.c",
                 b"src/a/y.c", b"src/b.c", b"src/c*d/e", b"src/c?", b"srcfile", b"/abs"]
LEVEL_CASES = [
    ("", ["/", "README", "docs/", "src/", "srcfile"], True),
    ("src", ["src/", "srcfile"], True),
    ("src/", ["src/a/", "src/b.c", r"src/c\[\*\]d/", r"src/c\[\?\]"], True),
    ("src/a", ["src/a/"], True),
    ("src/a/", ["src/a/deep/", "src/a/y.c"], True),
    ("src/a/deep/", ["src/a/deep/x.c"], False),
    ("src/c[*]", [r"src/c\[\*\]d/"], True),
    ("src/c[*]d/", [r"src/c\[\*\]d/e"], False),
    ("'src/a/d", ["src/a/deep/"], True),
    ("R", ["README"], False),
    ("src/x", [], False),
]

# A name holding a line feed spans lines of the -1 listing that equal other
# names (a, b, line) or none (x, lines, the empty line); a\nb is there twice,
# so that both its copies' lines are taken and the names a and b stay. A
# name ends at a NUL byte, as the program's filespecs and -1 listing take
# it (no shell word could hold one).
LINE_FEED_MEMBERS = [b"a\nb", b"a", b"a\nb", b"b", b"caf\xe9\nx", b"ctl\x01\x7f\xc2\x85\"\\\n",
                     b"two\n\nlines\n", b"dir\nx/y", b"dir\nx/z", b"line", b"nul\0name",
                     b"nul\0line\nfeed", b"lf\nnul\0x", b"lf\n\xff\0x"]
LINE_FEED_LEVELS = [b"a\nb", b"a", b"b", b"caf\xe9\nx", b"ctl\x01\x7f\xc2\x85\"\\\n",
                    b"two\n\nlines\n", b"dir\nx/", b"line", b"nul", b"lf\nnul",
                    b"lf\n\xff"]
LINE_FEED_CASES = [
    ("$'a\\n", [r"a\nb"]),
    ("di", [r"$'dir\nx/'"]),
    ("dir$'\\n'x/", [r"$'dir\nx/y'", r"$'dir\nx/z'"]),
    ("li", ["line"]),
]

# The zsh completion's member names, compadd stood in for: each candidate
# with its group and its suffix (-S, in brackets; "-" where none is given). PREFIX is the
# word as typed, quotes and all.
ZSH_DRIVER = r"""
_arguments() { : }
compadd() {
  local group=- suffix=- array
  while (( $# )); do
    case $1 in
      -J) group=$2; shift 2 ;;
      -S) suffix=[$2]; shift 2 ;;
      -a) array=$2; shift 2 ;;
      *) print -r "compadd: $1?"; return 1 ;;
    esac
  done
  local match
  for match in ${(P@)array}; do printf '%s %s %s\0' $group $suffix $match; done
}
source $1 || exit 1
words=($2 $3)
line=($3)
PREFIX=$4
_arcsift_members
"""
ZSH_CASES = [
    ("levels.zip", "", [("member-directories", "[]", "/"), ("member-directories", "[]", "docs/"),
                        ("member-directories", "[]", "src/"), ("members", "-", "README"),
                        ("members", "-", "srcfile")]),
    ("levels.zip", r"src/c\[", [("member-directories", "[]", "src/c[*]d/"),
                                ("members", "-", "src/c[?]")]),
    ("levels.zip", "src/a/deep/", [("members", "-", "src/a/deep/x.c")]),
    ("lines.zip", "$'dir\\n'", [("member-directories", "[]", "dir\nx/")]),
    ("lines.zip", "a", [("members", "-", "a\nb"), ("members", "-", "a")]),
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


def run_completion(line, workdir, env=None):
    """The replies to a completion at '|' in line, or at its end, sorted,
    and the options given to compopt, in order."""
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
    replies, options = [], []
    for record in done.stdout.split(b"\0")[:-1]:
        kind, _, text = record.partition(b" ")
        {b"reply": replies, b"compopt": options}[kind].append(text)
    return sorted(replies), options


def complete(line, workdir, env=None):
    return run_completion(line, workdir, env)[0]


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
    for name, data in SIGNED_FILES.items():
        with open(os.path.join(workdir, name), "wb") as f:
            f.write(data)
    os.mkfifo(os.path.join(workdir, "sig-fifo"))
    for line, expected, option in ARCHIVE_CASES:
        check(line, (as_bytes(expected), [option.encode()]), run_completion(line, workdir))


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


def test_member_levels(command, workdir):
    write_archive(os.path.join(workdir, "levels.zip"), LEVEL_MEMBERS)
    for typed, expected, nospace in LEVEL_CASES:
        check("levels after " + typed, (as_bytes(expected), [b"-o nospace"] if nospace else []),
              run_completion(command + " levels.zip " + typed, workdir))


def test_line_feed_names(command, workdir):
    write_archive(os.path.join(workdir, "lines.zip"), LINE_FEED_MEMBERS)
    names = [unquote(candidate) or b"(%r: not one word)" % candidate
             for candidate in complete(command + " lines.zip ", workdir)]
    check("each name holding a line feed is one candidate", sorted(LINE_FEED_LEVELS),
          sorted(names))
    for typed, expected in LINE_FEED_CASES:
        check("line feeds after " + typed, as_bytes(expected),
              complete(command + " lines.zip " + typed, workdir))


def test_zsh_members(command, workdir):
    """After test_member_levels and test_line_feed_names, in their folder."""
    if shutil.which("zsh") is None:
        print("zsh is not installed: the zsh completion is not tried")
        return
    for archive, typed, expected in ZSH_CASES:
        done = subprocess.run(
            ["zsh", "-f", "-c", ZSH_DRIVER, "zsh", ZSH_COMPLETION, command, archive,
             typed.encode("latin-1")],
            cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=base_env(), timeout=30)
        label = "zsh after %s %s" % (archive, typed)
        check(label + ": exit and standard error", (0, b""), (done.returncode, done.stderr))
        added = [tuple(record.split(b" ", 2)) for record in done.stdout.split(b"\0")[:-1]]
        check(label, sorted(tuple(field.encode("latin-1") for field in candidate)
                            for candidate in expected), sorted(added))


def awk_program(path):
    with open(path) as f:
        text = f.read()
    return re.search(r"command awk '([^']*)'", text).group(1)


def test_one_awk_program():
    bash_lines = awk_program(COMPLETION).splitlines()
    zsh_lines = awk_program(ZSH_COMPLETION).splitlines()
    differing = [pair for pair in zip(bash_lines, zsh_lines) if pair[0] != pair[1]]
    check("the bash and zsh completions run the same awk program",
          (len(bash_lines), []), (len(zsh_lines), differing[:1]))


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
        test_member_levels(command, workdir)
        test_line_feed_names(command, workdir)
        test_zsh_members(command, workdir)
    test_one_awk_program()
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("completion: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
