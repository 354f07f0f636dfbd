#!/usr/bin/env python3
"""The program's streams against the world: control characters of archive text
shown as '?' on a terminal only, write errors reported as failures, a broken
pipe ending quietly, and files that are not archives (a FIFO, a directory)
answered without a hang."""

import argparse
import json
import os
import pty
import re
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
import zipfixture  # noqa: E402

HOSTILE = r'''
member name="ti\x1b]0;owned\x07tle\x7f\xc3\xa9.txt" packed_size=3
member name="tab\there" packed_size=2 comment="c\x1b[2Jx\ty\nz\r\n"
end comment="top\x1b[31m\tred\nend"
'''
NAME_RAW = b"ti\x1b]0;owned\x07tle\x7f\xc3\xa9.txt"
NAME_SHOWN = b"ti?]0;owned?tle?\xc3\xa9.txt"

failures = []


def check(label, expected, actual):
    if expected != actual:
        failures.append(label)
        print("%s:\n  expected %r\n  actual   %r" % (label, expected, actual))


def write_archive(workdir, text, name="test.zip"):
    _, data = zipfixture.build_from_text(text)
    with open(os.path.join(workdir, name), "wb") as f:
        f.write(data)


def clean_env(locale="C"):
    """The caller's environment without ARCSIFT, in the locale given: a
    terminal in the C locale gets the bytes of names, one in a UTF-8 locale
    their text."""
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env["LC_ALL"] = locale
    return env


def run_with_a_terminal(program, args, workdir, terminal, wait=10, locale="C"):
    """The named stream ("stdout" or "stderr") on a raw pseudo-terminal, the
    other in a pipe, or "both" on the one terminal, in the locale given.
    Returns what the terminal showed, what the pipe got and the exit code."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE}
    if terminal == "both":
        streams = {"stdout": slave, "stderr": slave}
    else:
        streams[terminal] = slave
    process = subprocess.Popen([program] + args, cwd=workdir, stdin=subprocess.DEVNULL,
                               env=clean_env(locale), **streams)
    os.close(slave)
    shown = b""
    while True:
        ready, _, _ = select.select([master], [], [], wait)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal closes with the program
            break
        if not chunk:
            break
        shown += chunk
    piped = b""
    if terminal != "both":
        piped = (process.stderr if terminal == "stdout" else process.stdout).read()
    code = process.wait(timeout=10)
    os.close(master)
    return shown, piped, code


def run_on_terminal(program, args, workdir, locale="C"):
    """Standard output on a raw pseudo-terminal, standard error in a pipe."""
    return run_with_a_terminal(program, args, workdir, "stdout", locale=locale)


def run(program, args, workdir, locale="C", **streams):
    return subprocess.run([program] + args, cwd=workdir, stdin=subprocess.DEVNULL,
                          env=clean_env(locale), timeout=20, **streams)


def test_terminal_safety(program, workdir):
    write_archive(workdir, HOSTILE)
    shown, err, code = run_on_terminal(program, ["-1", "test.zip"], workdir)
    check("names on a terminal", NAME_SHOWN + b"\ntab?here\n", shown)
    check("names on a terminal: exit", 0, code)
    piped = run(program, ["-1", "test.zip"], workdir, capture_output=True)
    check("names into a pipe keep every byte", NAME_RAW + b"\ntab\there\n", piped.stdout)

    shown, _, _ = run_on_terminal(program, ["-v", "test.zip"], workdir)
    check("archive comment on a terminal", True,
          b"top?[31m\tred\nend\n" in shown and b"\x1b" not in shown)
    check("member comment on a terminal", True, b"c?[2Jx\ty\nz\n" in shown)
    check("verbose name on a terminal", True, b"  " + NAME_SHOWN + b"\n" in shown)
    piped = run(program, ["-v", "test.zip"], workdir, capture_output=True)
    check("comments into a pipe keep every byte", True,
          b"top\x1b[31m\tred\nend\n" in piped.stdout and b"c\x1b[2Jx\ty\nz\n" in piped.stdout)

    # A long name is shown whole, its control byte filtered like any other.
    long_name = "\\x1b" + "n" * 1999
    write_archive(workdir, 'member name="%s" packed_size=1\nend\n' % long_name, "long.zip")
    shown, err, code = run_on_terminal(program, ["-1", "long.zip"], workdir)
    check("long name on a terminal", b"?" + b"n" * 1999 + b"\n", shown)
    check("long name: nothing on the error pipe", b"", err)
    check("long name: exit", 0, code)

    check_each_kind(program, workdir)
    check_controls_cut_between_chunks(program, workdir)


BIDI_CONTROLS = (0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                 0x2067, 0x2068, 0x2069)
# Each kind of character a terminal must not get, and text that stays, as the
# archive holds it and as a terminal shows it; then the hazards -j names for
# a name holding it (bytes 0x80-0x9F are controls only in valid UTF-8).
KINDS = (
    (b"\x1b[2J", b"?[2J"),  # C0
    (b"\x7f", b"?"),  # DEL
    (b"\x9bK", b"?K"),  # C1 as a byte alone
    (b"\xc2\x9bK", b"?K"),  # C1 in UTF-8
) + tuple((chr(c).encode("utf-8"), b"?") for c in BIDI_CONTROLS) + (
    (b"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", b"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),  # UTF-8
    (b"caf\xe9", b"caf\xe9"),  # not UTF-8: ISO 8859-1
    (b"\xe2\x80\xae\xc2\xc2\x9b\x9b\x07\xe9", b"?\xc2???\xe9"),  # a mixture
)
KIND_HAZARDS = (["control"], ["control"], [], ["control"]) + (["bidi"],) * len(BIDI_CONTROLS) + (
    [], [], ["control"])
# What no -j stream may carry raw: a C1 control or a bidirectional control.
RAW_IN_JSON = re.compile(b"\xc2[\x80-\x9f]|" + b"|".join(
    re.escape(chr(c).encode("utf-8")) for c in BIDI_CONTROLS))


def escaped(raw):
    return "".join("\\x%02x" % byte for byte in raw)


def comments_in(output, kind):
    """The text of each comment of a kind ("file", "zipfile") that a verbose
    listing shows."""
    return re.findall(rb"[-=]+ %s comment begins [-=]+\n(.*?)\n\n[-=]+ %s comment ends [-=]+\n"
                      % (kind, kind), output, re.S)


def check_each_kind(program, workdir):
    names = [b"k%02d%s.txt" % (i, raw) for i, (raw, _) in enumerate(KINDS)]
    shown_names = [b"k%02d%s.txt" % (i, shown) for i, (_, shown) in enumerate(KINDS)]
    comment = b"\n\t".join(raw for raw, _ in KINDS)
    shown_comment = b"\n\t".join(shown for _, shown in KINDS)
    text = "".join('member name="%s" packed_size=1 comment="%s"\n'
                   % (escaped(name), escaped(comment)) for name in names)
    write_archive(workdir, text + 'end comment="%s"\n' % escaped(comment), "kinds.zip")

    shown, err, code = run_on_terminal(program, ["-1", "kinds.zip"], workdir)
    check("each kind of name on a terminal", b"".join(n + b"\n" for n in shown_names), shown)
    check("each kind of name on a terminal: streams", (b"", 0), (err, code))
    piped = run(program, ["-1", "kinds.zip"], workdir, capture_output=True)
    check("each kind of name into a pipe", b"".join(n + b"\n" for n in names), piped.stdout)

    shown, err, code = run_on_terminal(program, ["-v", "kinds.zip"], workdir)
    check("each kind in comments on a terminal", ([shown_comment], [shown_comment] * len(names)),
          (comments_in(shown, b"zipfile"), comments_in(shown, b"file")))
    check("each kind of verbose name on a terminal", True,
          all(b"\n  " + n + b"\n\n" in shown for n in shown_names))
    check("each kind in comments on a terminal: streams", (b"", 0), (err, code))
    piped = run(program, ["-v", "kinds.zip"], workdir, capture_output=True)
    check("each kind in comments into a pipe", ([comment], [comment] * len(names)),
          (comments_in(piped.stdout, b"zipfile"), comments_in(piped.stdout, b"file")))

    shown, err, code = run_on_terminal(program, ["-j", "kinds.zip"], workdir)
    records = [json.loads(line) for line in shown.splitlines()]
    check("each kind's hazards in -j on a terminal", list(KIND_HAZARDS),
          [r["hazards"] for r in records if r["type"] == "member"])
    check("each kind in -j on a terminal: nothing raw", [], RAW_IN_JSON.findall(shown))
    check("each kind in -j on a terminal: streams", (b"", 0), (err, code))
    piped = run(program, ["-j", "kinds.zip"], workdir, capture_output=True)
    check("-j into a pipe as on a terminal", shown, piped.stdout)


# Comments are printed in chunks of 2048 bytes: controls cut between two.
CUT_COMMENTS = (
    (b"a" * 2047 + b"\xc2\x9bK", b"a" * 2047 + b"\xc2?K"),
    (b"b" * 2047 + b"\xe2\x80\xae!", b"b" * 2047 + b"\xe2?\xae!"),
    (b"c" * 2046 + b"\xe2\x80\xae!", b"c" * 2046 + b"\xe2?\xae!"),
    (b"d" * 2047 + b"\xc3\xa9", b"d" * 2047 + b"\xc3\xa9"),
)


def check_controls_cut_between_chunks(program, workdir):
    write_archive(workdir, "".join('member name=m%d packed_size=1 comment="%s"\n'
                                   % (i, escaped(raw)) for i, (raw, _) in enumerate(CUT_COMMENTS))
                  + "end\n", "cut.zip")
    shown, _, code = run_on_terminal(program, ["-v", "cut.zip"], workdir)
    check("comments cut between chunks on a terminal", [s for _, s in CUT_COMMENTS],
          comments_in(shown, b"file"))
    check("comments cut between chunks on a terminal: exit", 0, code)
    piped = run(program, ["-v", "cut.zip"], workdir, capture_output=True)
    check("comments cut between chunks into a pipe", [raw for raw, _ in CUT_COMMENTS],
          comments_in(piped.stdout, b"file"))


# Names and comments as their writers meant them: code page 437 (M\x81ller:
# u-umlaut, \x8epfel: A-umlaut), a Unicode path block written for the
# header's bytes and one left behind by a rename, UTF-8 without flag bit 11,
# and comments in code page 437 or with a Unicode comment block. A control
# byte stays a control whatever the decoding.
LEGACY = r'''
member name="M\x81ller-\x8epfel.txt" packed_size=1 comment="Gr\x81\xe1e \x9b1m"
member name="legacy-\x84.txt" packed_size=1 comment="old \x84"
block 0x7075 u8=1 crc32="legacy-\x84.txt" "unicode-ä.txt"
block 0x6375 u8=1 crc32="old \x84" "new ä"
member name="renamed-\x84.txt" packed_size=1
block 0x7075 u8=1 crc32="before the rename" "stale-ä.txt"
member name="naïve\x1b.txt" packed_size=1 comment="naïve"
end comment="\x90t\x82 \xb0\xb1\xb2"
'''
# Each name as a UTF-8 terminal, a C-locale terminal and a pipe get it.
LEGACY_NAMES = (
    ("Müller-Äpfel.txt".encode(), b"M?ller-?pfel.txt", b"M\x81ller-\x8epfel.txt"),
    ("unicode-ä.txt".encode(), b"legacy-?.txt", b"legacy-\x84.txt"),
    ("renamed-ä.txt".encode(), b"renamed-?.txt", b"renamed-\x84.txt"),
    ("naïve?.txt".encode(), "naïve?.txt".encode(), "naïve\x1b.txt".encode()),
)
# The member comments, then the archive comment, likewise.
LEGACY_COMMENTS = (
    ("Grüße ¢1m".encode(), b"Gr?\xe1e ?1m", b"Gr\x81\xe1e \x9b1m"),
    ("new ä".encode(), b"old ?", b"old \x84"),
    ("naïve".encode(), "naïve".encode(), "naïve".encode()),
)
LEGACY_ARCHIVE_COMMENT = ("Été ░▒▓".encode(), b"?t? \xb0\xb1\xb2",
                          b"\x90t\x82 \xb0\xb1\xb2")


def test_names_as_text(program, workdir):
    write_archive(workdir, LEGACY)
    for column, (label, locale) in enumerate((("UTF-8", "C.UTF-8"), ("C", "C"))):
        names = b"".join(n[column] + b"\n" for n in LEGACY_NAMES)
        shown, err, code = run_on_terminal(program, ["-1", "test.zip"], workdir, locale)
        check("names on a %s terminal" % label, (names, b"", 0), (shown, err, code))
        shown, _, code = run_on_terminal(program, ["-v", "test.zip"], workdir, locale)
        check("member comments on a %s terminal" % label,
              [c[column] for c in LEGACY_COMMENTS], comments_in(shown, b"file"))
        check("archive comment on a %s terminal" % label,
              [LEGACY_ARCHIVE_COMMENT[column]], comments_in(shown, b"zipfile"))
        check("verbose names on a %s terminal" % label, True,
              all(b"\n  " + n[column] + b"\n\n" in shown for n in LEGACY_NAMES))
        check("verbose on a %s terminal: exit" % label, 0, code)
        shown, _, _ = run_on_terminal(program, ["-s", "test.zip"], workdir, locale)
        check("short listing on a %s terminal" % label,
              [n[column] for n in LEGACY_NAMES],
              [line[52:] for line in shown.split(b"\n")[1:5]])  # names at column 53
    # A pipe gets the bytes in either locale.
    for locale in ("C.UTF-8", "C"):
        piped = run(program, ["-1", "test.zip"], workdir, locale, capture_output=True)
        check("names into a pipe in %s" % locale,
              b"".join(n[2] + b"\n" for n in LEGACY_NAMES), piped.stdout)
        piped = run(program, ["-v", "test.zip"], workdir, locale, capture_output=True)
        check("comments into a pipe in %s" % locale,
              ([c[2] for c in LEGACY_COMMENTS], [LEGACY_ARCHIVE_COMMENT[2]]),
              (comments_in(piped.stdout, b"file"), comments_in(piped.stdout, b"zipfile")))


SMALL = "member name=a.txt packed_size=5\nend\n"
ZIP64 = ("member name=a.txt zip64_unpacked=5000000000 zip64_packed=5\n"
         "zip64record\nzip64locator\nend sentinels=yes\n")


# The second member's ZIP64 block is too short, a warning as it is read; the
# end record counts three of the four members, an error after the listing.
WARNED_AND_COUNTED_SHORT = r'''
member name=first packed_size=1 local=no
member name=short zip64_unpacked=30 zip64_packed=31 zip64_offset=32 zip64_size=12 local=no
member name=last packed_size=1 local=no
member name=uncounted packed_size=1 local=no
end entries_total=3
'''
SHORT_BLOCK_WARNING = b"warning:  zip64 extra field of file #1 is too short\n"
UNCOUNTED_ERROR = (b"\nerror:  the central directory holds more entries than its end record"
                   b" counts;\n        the entries after #2 are not listed\n")


def test_lines_on_a_terminal(program, workdir):
    # A terminal gets each line as it is complete, so the messages come
    # between the lines, where they were found; one file for both streams
    # gets them ahead of the lines its block holds back.
    write_archive(workdir, WARNED_AND_COUNTED_SHORT)
    shown, _, code = run_with_a_terminal(program, ["-1", "test.zip"], workdir, "both")
    check("lines on a terminal: the messages between them",
          b"first\n" + SHORT_BLOCK_WARNING + b"short\nlast\n" + UNCOUNTED_ERROR, shown)
    check("lines on a terminal: exit", 2, code)
    piped = run(program, ["-1", "test.zip"], workdir, stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT)
    check("lines into one pipe: held back behind the messages",
          SHORT_BLOCK_WARNING + UNCOUNTED_ERROR + b"first\nshort\nlast\n", piped.stdout)


def test_write_errors(program, workdir):
    for label, text, options in (("", SMALL, []), (" (ZIP64, verbose)", ZIP64, ["-v"])):
        write_archive(workdir, text)
        with open("/dev/full", "wb") as full:
            result = run(program, options + ["test.zip"], workdir, stdout=full,
                         stderr=subprocess.PIPE)
        check("/dev/full: message" + label, b"error:  can't write to standard output: " +
              os.strerror(28).encode() + b"\n", result.stderr)
        check("/dev/full: exit" + label, 2, result.returncode)

    result = subprocess.run(["bash", "-c", '"$0" test.zip >&-', program], cwd=workdir,
                            env=clean_env(), capture_output=True, timeout=20)
    check("closed output: message", b"error:  can't write to standard output: " +
          os.strerror(9).encode() + b"\n", result.stderr)
    check("closed output: exit", 2, result.returncode)

    # A damaged archive keeps its worse code when the output fails too.
    write_archive(workdir, "prepend 7\n" + SMALL, "front.zip")
    with open("/dev/full", "wb") as full:
        result = run(program, ["-1", "front.zip"], workdir, stdout=full, stderr=subprocess.PIPE)
    check("/dev/full after a warning: exit", 2, result.returncode)


def test_broken_pipe(program, workdir):
    # Far more than a pipe holds, so the program is still writing when the
    # reader goes away.
    members = "".join("member name=member%05d.txt packed_size=1\n" % i for i in range(20000))
    write_archive(workdir, members + "end\n", "big.zip")
    process = subprocess.Popen([program, "-1", "big.zip"], cwd=workdir, env=clean_env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = process.stdout.readline()
    process.stdout.close()  # the reader goes away, as head does
    err = process.stderr.read()
    code = process.wait(timeout=20)
    check("broken pipe: first line", b"member00000.txt\n", first)
    check("broken pipe: quiet", b"", err)
    check("broken pipe: ended by the signal", -signal.SIGPIPE, code)


NOT_FOUND = (
    "\n     %s:\n\n     End-of-central-directory signature not found.  Either this file is not\n"
    "     a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
    "     latter case the central directory and zipfile comment will be found on\n"
    "     the last disk(s) of this archive.\n")


def test_files_that_are_not_archives(program, workdir):
    write_archive(workdir, SMALL)
    # An archive that cannot be opened says why.
    os.chmod(os.path.join(workdir, "test.zip"), 0)
    if os.geteuid() != 0:  # root opens it anyway
        result = run(program, ["test.zip"], workdir, capture_output=True)
        check("unreadable: message", b"error:  can't open zipfile [ test.zip ]: " +
              os.strerror(13).encode() + b"\n", result.stderr)
        check("unreadable: exit", 9, result.returncode)
    os.chmod(os.path.join(workdir, "test.zip"), 0o644)

    os.mkdir(os.path.join(workdir, "folder"))
    result = run(program, ["folder"], workdir, capture_output=True)
    check("directory: message", b"error:  can't find zipfile [ folder.zip ]\n", result.stderr)
    check("directory: exit", 9, result.returncode)

    os.mkdir(os.path.join(workdir, "both"))
    os.mkdir(os.path.join(workdir, "both.zip"))
    result = run(program, ["both"], workdir, capture_output=True)
    check("directory named like an archive: message", (NOT_FOUND % "both.zip").encode(),
          result.stderr)
    check("directory named like an archive: exit", 2, result.returncode)


# Archives in pipes: a sound one, one with a warning and comments, a ZIP64
# one, one larger than a pipe holds and than one piece of the copy, and
# bytes that are no archive.
PIPED_ARCHIVES = (
    ("small", SMALL),
    ("front and comments", 'prepend 7\nmember name=a.txt packed_size=5 comment="c"\n'
     'end comment="the archive comment"\n'),
    ("ZIP64", ZIP64),
    ("3 MB in front", "prepend 3000000\n" + SMALL),
    ("no archive", None),
)
# Option words in front of the archive's name, filespecs behind it.
PIPED_FORMATS = ((["-1"], []), (["-s"], []), (["-m"], []), (["-l"], []), (["-v"], []),
                 (["-j"], []), (["-h", "-t"], []), (["-l"], ["a.txt"]), (["-1"], ["none"]))
PIPES = ("-", "/dev/stdin", "fifo")


def write_piped_archive(workdir, text):
    path = os.path.join(workdir, "test.zip")
    if text is None:
        with open(path, "wb") as f:
            f.write(b"PK no archive\n" * 5000)
    else:
        zipfixture.write_archive(text, path)
    return path


def run_piped(program, words, workdir, path, how, env=None, **settings):
    """The program on the archive at path, fed by cat through a pipe: as
    standard input ("-" or /dev/stdin), through a FIFO named test.zip in a
    directory of its own, or through process substitution. words: (option
    words, filespecs)."""
    options, filespecs = words
    environment = clean_env()
    environment.update(env or {})
    common = {"env": environment, "capture_output": True, "timeout": 60}
    common.update(settings)
    if how == "fifo":
        fifo_dir = os.path.join(workdir, "fifo")
        os.makedirs(fifo_dir, exist_ok=True)
        fifo = os.path.join(fifo_dir, "test.zip")
        if not os.path.exists(fifo):
            os.mkfifo(fifo)
        writer = subprocess.Popen(["bash", "-c", 'cat "$0" > "$1"', path, fifo])
        done = subprocess.run([program] + options + ["test.zip"] + filespecs, cwd=fifo_dir,
                              stdin=subprocess.DEVNULL, **common)
        writer.wait(timeout=60)
        return done
    if how == "substitution":
        return subprocess.run(["bash", "-c", '"$0" "${@:2}" <(cat "$1")', program, path]
                              + options, cwd=workdir, stdin=subprocess.DEVNULL, **common)
    with subprocess.Popen(["cat", path], stdout=subprocess.PIPE) as cat:
        return subprocess.run([program] + options + [how] + filespecs, cwd=workdir,
                              stdin=cat.stdout, **common)


def run_on_file(program, words, workdir, path, how):
    """The same run on the archive as a file: standard input redirected from
    it for "-" and /dev/stdin, the file test.zip for a FIFO."""
    options, filespecs = words
    name = "test.zip" if how == "fifo" else how
    with open(path, "rb") as file:
        return subprocess.run([program] + options + [name] + filespecs, cwd=workdir,
                              env=clean_env(), stdin=file, capture_output=True, timeout=60)


def test_pipes(program, workdir):
    # Each pipe against the same bytes in a file under the same name: every
    # stream byte for byte, and the exit code.
    for label, text in PIPED_ARCHIVES:
        path = write_piped_archive(workdir, text)
        for words in PIPED_FORMATS:
            for how in PIPES:
                expected = run_on_file(program, words, workdir, path, how)
                piped = run_piped(program, words, workdir, path, how)
                check("pipe like a file: %s, %s, %s" % (label, " ".join(sum(words, [])), how),
                      (expected.returncode, expected.stdout, expected.stderr),
                      (piped.returncode, piped.stdout, piped.stderr))
        substituted = run_piped(program, (["-1"], []), workdir, path, "substitution")
        named = run(program, ["-1", "test.zip"], workdir, capture_output=True)
        check("process substitution like a file: " + label,
              (named.returncode, named.stdout), (substituted.returncode, substituted.stdout))
    os.remove(os.path.join(workdir, "fifo", "test.zip"))
    os.rmdir(os.path.join(workdir, "fifo"))

    # Standard input closed: nothing to open.
    result = subprocess.run(["bash", "-c", '"$0" -1 - <&-', program], cwd=workdir,
                            env=clean_env(), capture_output=True, timeout=20)
    check("closed standard input", (9, b"", b"error:  can't open zipfile [ - ]: " +
                                    os.strerror(9).encode() + b"\n"),
          (result.returncode, result.stdout, result.stderr))

    test_failed_copies(program, workdir)


COPY_FAILED = b"error:  zipfile [ %s ] is not a regular file and could not be copied to %s: %s\n"


def ignore_file_size_limit():
    """In the child: writes past 64 KiB fail with EFBIG instead of a signal."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))


def test_failed_copies(program, workdir):
    path = write_piped_archive(workdir, "prepend 3000000\n" + SMALL)
    missing = os.path.join(workdir, "no-such-directory")
    for how, name in (("-", b"-"), ("/dev/stdin", b"/dev/stdin")):
        result = run_piped(program, (["-l"], []), workdir, path, how, env={"TMPDIR": missing})
        check("copy to a missing directory: " + how,
              (9, b"", COPY_FAILED % (name, missing.encode(), os.strerror(2).encode())),
              (result.returncode, result.stdout, result.stderr))
    result = run_piped(program, (["-j"], []), workdir, path, "-", env={"TMPDIR": missing})
    records = [json.loads(line) for line in result.stdout.splitlines()]
    check("copy to a missing directory: JSON", (9, ["diagnostic", "archive"], "copy_failed",
                                                missing, None),
          (result.returncode, [r["type"] for r in records], records[0].get("kind"),
           records[0].get("directory"), records[1].get("entries")))

    # The copy fails part way, as on a full disk: a file may not grow past
    # 64 KiB.
    result = run_piped(program, (["-l"], []), workdir, path, "-", env={"TMPDIR": workdir},
                       preexec_fn=ignore_file_size_limit)
    check("copy that fails part way",
          (9, b"", COPY_FAILED % (b"-", workdir.encode(), os.strerror(27).encode())),
          (result.returncode, result.stdout, result.stderr))
    check("copy that fails part way: nothing left behind", ["test.zip"], os.listdir(workdir))

    if os.geteuid() != 0:  # root writes anywhere
        locked = os.path.join(workdir, "locked")
        os.mkdir(locked, 0o500)
        result = run_piped(program, (["-l"], []), workdir, path, "-", env={"TMPDIR": locked})
        check("copy to a directory without permission",
              (9, b"", COPY_FAILED % (b"-", locked.encode(), os.strerror(13).encode())),
              (result.returncode, result.stdout, result.stderr))

    test_streams_scanned(program, workdir, missing)


LOCAL_LISTING = (b"\nwarning:  members listed from their local headers, not from a central "
                 b"directory\n")
# Piped with -r where no temporary file can be made: each archive, its
# listing from the local headers as they arrive, its messages and exit
# code. The stored member of 300000 bytes is longer than the scan's window,
# so the scan skips the stream over its data.
SCANNED_STREAMS = (
    ("whole", 'member name=a.txt date=2024-03-14 time=09:20:00 packed_size=5 data="hello"\n'
     "member name=big.bin date=2024-03-14 time=09:20:00 packed_size=300000 data_size=300000\n"
     "member name=dir/ date=2024-03-14 time=09:20:00 external_attributes=0x41ed0000\nend\n",
     b"-?????????  2.0 ???       5 u- stor 14-Mar-124 09:20 a.txt\n"
     b"-?????????  2.0 ???  300000 u- stor 14-Mar-124 09:20 big.bin\n"
     b"d?????????  2.0 ???       0 u- stor 14-Mar-124 09:20 dir/\n"
     b"3 files, 300005 bytes uncompressed, 300005 bytes compressed:  0%\n", LOCAL_LISTING),
    ("cut", 'member name=a.txt date=2024-03-14 time=09:20:00 packed_size=5 data="hello"\n'
     "member name=dir/ date=2024-03-14 time=09:20:00 external_attributes=0x41ed0000\n"
     "member name=c.txt method=8 flags=2 date=2024-03-14 time=09:20:00 packed_size=40 "
     "unpacked_size=100\ntruncate 129\n",
     b"-?????????  2.0 ???       5 u- stor 14-Mar-124 09:20 a.txt\n"
     b"d?????????  2.0 ???       0 u- stor 14-Mar-124 09:20 dir/\n"
     b"-?????????  2.0 ???     100 u- defX 14-Mar-124 09:20 c.txt\n"
     b"3 files, 105 bytes uncompressed, 45 bytes compressed:  57%\n",
     LOCAL_LISTING + b"error:  c.txt (local header at offset 74) is cut short: 20 of 40 data "
     b"bytes present\n"),
    ("whole member, then nothing", 'member name=a.txt packed_size=5 date=2024-03-14 '
     'time=09:20:00\ntruncate 40\n',
     b"-?????????  2.0 ???       5 u- stor 14-Mar-124 09:20 a.txt\n"
     b"1 file, 5 bytes uncompressed, 5 bytes compressed:  0%\n",
     LOCAL_LISTING + b"\nerror:  no central directory after the last member (the file ends at "
     b"offset 40)\n"),
)


def test_streams_scanned(program, workdir, missing):
    for label, text, out, err in SCANNED_STREAMS:
        path = write_piped_archive(workdir, text)
        for how in ("-", "/dev/stdin"):
            header = b"Archive:  %s   listed from local headers\n" % how.encode()
            result = run_piped(program, (["-r"], []), workdir, path, how,
                               env={"TMPDIR": missing})
            check("stream scanned with -r: %s, %s" % (label, how), (2, header + out, err),
                  (result.returncode, result.stdout, result.stderr))
        # Without -r the same stream is refused.
        result = run_piped(program, ([], []), workdir, path, "-", env={"TMPDIR": missing})
        check("stream without -r: " + label,
              (9, b"", COPY_FAILED % (b"-", missing.encode(), os.strerror(2).encode())),
              (result.returncode, result.stdout, result.stderr))

    # The JSON archive record of a stream has no size, and the local listing
    # says why.
    path = write_piped_archive(workdir, SCANNED_STREAMS[0][1])
    result = run_piped(program, (["-rj"], []), workdir, path, "-", env={"TMPDIR": missing})
    records = [json.loads(line) for line in result.stdout.splitlines()]
    check("stream scanned with -rj",
          (2, ["archive", "diagnostic", "local_member", "local_member", "local_member", "totals"],
           None, "stream", [0, 40, 300077]),
          (result.returncode, [r["type"] for r in records], records[0]["size"],
           records[1].get("reason"), [r.get("offset") for r in records[2:5]]))

    # A copy that fails part way ends the run with its reason, -r or not.
    path = write_piped_archive(workdir, "prepend 3000000\n" + SMALL)
    result = run_piped(program, (["-r"], []), workdir, path, "-", env={"TMPDIR": workdir},
                       preexec_fn=ignore_file_size_limit)
    check("copy that fails part way, with -r",
          (9, b"", COPY_FAILED % (b"-", workdir.encode(), os.strerror(27).encode())),
          (result.returncode, result.stdout, result.stderr))

    if os.geteuid() != 0:  # root writes anywhere
        locked = os.path.join(workdir, "locked")
        result = run_piped(program, (["-r1"], []), workdir, path, "-", env={"TMPDIR": locked})
        check("no permission for the copy, with -r: scanned",
              (2, b"a.txt\n", LOCAL_LISTING + b"\nwarning:  3000000 bytes at offset 0 belong "
               b"to no member\n"),
              (result.returncode, result.stdout, result.stderr))


def run_with_terminal_errors(program, args, workdir):
    """Standard error on a raw pseudo-terminal, standard output in a pipe."""
    return run_with_a_terminal(program, args, workdir, "stderr", wait=60)


RECOVERY_HINT = b"  (arcsift -r lists the members found in the file)\n"
NO_DIRECTORY = (b"error:  start of central directory not found; zipfile corrupt.\n"
                b"  (please check that you have transferred or created the zipfile in the\n"
                b"  appropriate BINARY mode and that you have compiled arcsift properly)\n")


def nested_cut_archive():
    """A stored archive inside another whose own end is cut off: the inner
    end record is the last in the file, and b.txt follows it. Returns the
    description and the message it gives."""
    _, inner = zipfixture.build_from_text("member name=a.txt packed_size=5\nend\n")
    text = ('member name=inner.zip packed_size=%d data="%s"\nmember name=b.txt packed_size=4\n'
            'end\ncut_end 30\n' % (len(inner), escaped(inner)))
    inner_end = 30 + len("inner.zip") + inner.rfind(b"PK\x05\x06")
    return text, (b"\nerror:  the end-of-central-dir record at offset %d lies inside the data of "
                  b"inner.zip (local header at offset 0);\n"
                  b"        this archive's own end-of-central-dir record is missing\n" % inner_end)


EXTRA_16 = (b"\nwarning:  extra 16 bytes at beginning or within zipfile\n"
            b"          (attempting to process anyway)\n\n")
HINTED = (
    ("no end record", "member name=a.txt packed_size=5\ncut_end 22\n",
     (NOT_FOUND % "test.zip").encode(), 2),
    ("no central directory", "prepend 16\nmember name=a.txt packed_size=5\nend\n"
     "patch central+0 00 00 00 00\n", EXTRA_16 + NO_DIRECTORY, 3),
)


def test_recovery_hint(program, workdir):
    # On a terminal the hint follows each message that ends a listing which
    # recovery could carry on; a pipe, and the JSON listing, never get it.
    for label, text, message, code in HINTED + (
            ("end record inside a member",) + nested_cut_archive() + (2,),):
        write_archive(workdir, text)
        shown, out, shown_code = run_with_terminal_errors(program, ["test.zip"], workdir)
        check("hint on a terminal: " + label, (message + RECOVERY_HINT, code),
              (shown, shown_code))
        piped = run(program, ["test.zip"], workdir, capture_output=True)
        check("no hint into a pipe: " + label, (message, code), (piped.stderr, piped.returncode))
        for options in (["-j"], ["-r"]):
            shown, _, _ = run_with_terminal_errors(program, options + ["test.zip"], workdir)
            check("no hint with %s: %s" % (options[0], label), (False, True),
                  (RECOVERY_HINT in shown, shown.startswith(message[:20])))
    # A listing that goes on gets none.
    write_archive(workdir, "prepend 7\n" + SMALL)
    shown, out, shown_code = run_with_terminal_errors(program, ["-1", "test.zip"], workdir)
    check("no hint for a warning", (False, b"a.txt\n", 1),
          (RECOVERY_HINT in shown, out, shown_code))


PROGRESS_LINE = rb"\rarcsift:  searching no\?end\.zip for an end-of-central-directory record: \d+%"
PROGRESS_THEN_BLANKS = re.compile(rb"((?:%s)+)\r( +)\r(.*)" % PROGRESS_LINE, re.S)


def test_search_progress(program, workdir):
    # Gigabytes of holes and no end record: reading them takes seconds. The
    # name's tab is shown as '?' on the progress line, as in archive names.
    name = "no\tend.zip"
    path = os.path.join(workdir, name)
    size = 8 << 30
    for _ in range(2):
        with open(path, "wb") as holes:
            holes.truncate(size)
        started = time.monotonic()
        shown, out, code = run_with_terminal_errors(program, [name], workdir)
        # A machine that searched the file before a second had passed owes
        # no progress line: the same once more on a larger (and new) file.
        if b"%" in shown or time.monotonic() - started > 1.5:
            break
        os.remove(path)
        size *= 4
    message = (NOT_FOUND % name).encode()
    found = PROGRESS_THEN_BLANKS.fullmatch(shown)
    check("progress: lines rewritten in place, blanked, then the message", True,
          found is not None)
    if found is not None:
        lines = found.group(1).split(b"\r")[1:]
        percents = [int(line[line.rindex(b" ") + 1:-1]) for line in lines]
        check("progress: percentages of the file, never falling", True,
              percents == sorted(percents) and percents[-1] <= 100)
        check("progress: the blanks cover the longest line", max(map(len, lines)),
              len(found.group(2)))
        check("progress: the usual message and the hint follow", message + RECOVERY_HINT,
              found.group(3))
    check("progress: standard output", b"", out)
    check("progress: exit", 2, code)

    piped = subprocess.run([program, name], cwd=workdir, stdin=subprocess.DEVNULL,
                           env=clean_env(), capture_output=True, timeout=300)
    check("progress: none into a pipe", message, piped.stderr)
    check("progress: none into a pipe, exit", 2, piped.returncode)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    program = os.path.abspath(parser.parse_args().program)
    for test in (test_terminal_safety, test_names_as_text, test_lines_on_a_terminal,
                 test_write_errors, test_broken_pipe, test_files_that_are_not_archives,
                 test_pipes, test_recovery_hint, test_search_progress):
        with tempfile.TemporaryDirectory() as workdir:
            test(program, workdir)
    print("streams: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
