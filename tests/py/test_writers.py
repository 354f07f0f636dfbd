#!/usr/bin/env python3
"""Archives made by the archivers at hand, most of them ZIP64, listed by the
program and cross-checked with Python's zipfile reading the same file.

Writers: Python's zipfile (70,000 members; a member written with
force_zip64), zip (-fz; to a pipe, from files and from standard input),
7zz (70,001 entries), bsdtar (zip:zip64), jar (70,001 entries) and Go's
archive/zip (70,002 members; an archive starting 5 GiB into a sparse file,
so its offsets need ZIP64). Each archive is listed as written (exit code 0,
nothing on standard error) and behind a 1,000-byte stub with its offsets
left as they are (exit code 1 and the "extra 1000 bytes" warning), with:
  -1  the member names as stored, one per line;
  -l  the header line's member count, and per member the uncompressed size
      (4th column), the compressed size (6th) and the name (after the date
      and time), in directory order, then the totals line;
  -t  the totals line alone: member count, the sums of both sizes.
With -c -l too, each listing is exactly that of -l: every local header
agrees with the directory and the layout holds nothing else.

Each writer's archive must also use ZIP64 in its central directory where
this test expects it to (the end records, or a block 0x0001 in a central
header), so that a writer changing its ways is noticed.

zip, 7zz, bsdtar, jar and go must all be present (.ci/run installs them);
when none of them is, the test is skipped (exit code 77).

usage: test_writers.py --program PATH [--writers LABEL,...]
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import zipfile

from writer_tools import go_writer, run_program, run_tool, run_writers

MANY = 70000  # more members than a classic end record can count
FAR = 5 << 30  # where go-far's archive starts: offsets above 4 GiB
STUB = (b"#!/bin/sh\necho 'a stub in front of an archive'\nexit 0\n" + b"#" * 1000)[:1000]
WARNING = (b"\nwarning:  extra 1000 bytes at beginning or within zipfile\n"
           b"          (attempting to process anyway)\n\n")
MISMATCHES_SHOWN = 5

LONG_LINE = re.compile(rb"\S+ +\S+ +\S+ +(?P<unpacked>\d+) +\S+ +(?P<packed>\d+) +\S+ +\S+ +"
                       rb"\d\d:\d\d (?P<name>.*)", re.S)
PERCENT = re.compile(rb"-?\d+%")


def make_sources(workdir, with_many):
    """in/: a few files of each kind; many/: MANY empty files."""
    files = os.path.join(workdir, "in")
    os.makedirs(os.path.join(files, "sub"))
    with open(os.path.join(files, "small.txt"), "w") as f:
        f.write("a line of text\n" * 10)
    with open(os.path.join(files, "sub", "data.bin"), "wb") as f:
        f.write(bytes(range(256)) * 400)
    open(os.path.join(files, "empty"), "wb").close()
    if with_many:
        os.makedirs(os.path.join(workdir, "many"))
        for index in range(MANY):
            open(os.path.join(workdir, "many", "f%05d" % index), "wb").close()


def python_many(workdir, out):
    with zipfile.ZipFile(out, "w") as archive:
        for index in range(MANY):
            archive.writestr("p%05d" % index, b"")


def python_force(workdir, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        with archive.open("forced.txt", "w", force_zip64=True) as member:
            member.write(b"written with force_zip64\n" * 40)
        archive.writestr("plain.txt", b"plain\n")


def zip_forced(workdir, out):
    run_tool(["zip", "-q", "-fz", out, "small.txt", "sub/data.bin", "empty"],
             os.path.join(workdir, "in"))


def zip_pipe(workdir, out):
    write_file(out, run_tool(["zip", "-q", "-r", "-", "."], os.path.join(workdir, "in"),
                             stdout=subprocess.PIPE))


def zip_stdin(workdir, out):
    write_file(out, run_tool(["zip", "-q", "-", "-"], workdir, stdin=b"from a pipe\n" * 50,
                             stdout=subprocess.PIPE))


def sevenzip_many(workdir, out):
    run_tool(["7zz", "a", "-tzip", "-mmt=2", "-bd", out, "many"], workdir)


def bsdtar_zip64(workdir, out):
    run_tool(["bsdtar", "--format", "zip", "--options", "zip:zip64", "-cf", out,
              "small.txt", "sub", "empty"], os.path.join(workdir, "in"))


def jar_many(workdir, out):
    run_tool(["jar", "cf", out, "many"], workdir)


def go_many(workdir, out):
    run_tool([go_writer(workdir), out, str(MANY)], workdir)


def go_far(workdir, out):
    run_tool([go_writer(workdir), out, "3", str(FAR)], workdir)


# label, tool needed, builder, whether its central directory is ZIP64
WRITERS = [
    ("python-many", None, python_many, True),
    ("python-force", None, python_force, False),  # ZIP64 in the local header only
    ("zip-fz", "zip", zip_forced, True),
    ("zip-pipe", "zip", zip_pipe, False),
    ("zip-stdin", "zip", zip_stdin, False),  # ZIP64 in the local header only
    ("7zz-many", "7zz", sevenzip_many, True),
    ("bsdtar-zip64", "bsdtar", bsdtar_zip64, True),
    ("jar-many", "jar", jar_many, True),
    ("go-many", "go", go_many, True),
    ("go-far", "go", go_far, True),
]


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def prepend_stub(source, target):
    """target: STUB, then source; holes in source stay holes."""
    size = os.path.getsize(source)
    with open(source, "rb") as src, open(target, "wb") as dst:
        dst.write(STUB)
        at = 0
        while at < size:
            try:
                at = os.lseek(src.fileno(), at, os.SEEK_DATA)
            except OSError:  # no data after `at`
                break
            stop = os.lseek(src.fileno(), at, os.SEEK_HOLE)
            src.seek(at)
            dst.seek(len(STUB) + at)
            while at < stop:
                chunk = src.read(min(1 << 20, stop - at))
                dst.write(chunk)
                at += len(chunk)
        dst.truncate(len(STUB) + size)


def raw_name(info):
    """The name's bytes as stored: zipfile decodes them as UTF-8 when flag bit
    11 is set, as code page 437 otherwise."""
    return info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def reference(path):
    """(name, uncompressed, compressed, encrypted) per member, as zipfile
    reads them, and whether the central directory uses ZIP64."""
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
    with open(path, "rb") as f:
        f.seek(-22, os.SEEK_END)  # none of these archives has a comment
        end = f.read(22)
        f.seek(-42, os.SEEK_END)
        locator = f.read(4)
    if end[:4] != b"PK\x05\x06":
        raise RuntimeError("%s: no end record in its last 22 bytes" % path)
    zip64 = locator == b"PK\x06\x07" or any(has_zip64_block(info.extra) for info in infos)
    return [(raw_name(info), info.file_size, info.compress_size, bool(info.flag_bits & 1))
            for info in infos], zip64


def has_zip64_block(extra):
    at = 0
    while at + 4 <= len(extra):
        block_id, length = struct.unpack_from("<HH", extra, at)
        if block_id == 0x0001:
            return True
        at += 4 + length
    return False


def totals_start(members):
    """The totals line up to its percentage; an encrypted member counts 12
    compressed bytes less."""
    count = len(members)
    return b"%d file%s, %d bytes uncompressed, %d bytes compressed:  " % (
        count, b"" if count == 1 else b"s", sum(m[1] for m in members),
        sum(m[2] - (12 if m[3] else 0) for m in members))


def is_totals_line(line, start):
    return line.startswith(start) and PERCENT.fullmatch(line[len(start):]) is not None


def check_listing(name, size, members, runs, expected_code, expected_err):
    """Problems of the three runs on one file; runs maps an option to its
    (code, stdout, stderr)."""
    problems = []
    for option in ("-1", "-l", "-t"):
        code, _, err = runs[option]
        if code != expected_code:
            problems.append("%s: exit code %d, expected %d" % (option, code, expected_code))
        if err != expected_err:
            problems.append("%s: standard error %r, expected %r" % (option, err[:300],
                                                                    expected_err))

    if runs["-1"][1] and not runs["-1"][1].endswith(b"\n"):
        problems.append("-1: the last line has no line feed")
    names = runs["-1"][1].split(b"\n")
    if names[-1:] == [b""]:
        names.pop()
    problems += compare_members("-1", [[n] for n in names], [[m[0]] for m in members])

    totals = totals_start(members)
    lines = runs["-l"][1].split(b"\n")
    if lines[-1:] == [b""]:
        lines.pop()
    header = b"Archive:  %s   %d bytes   %d file%s" % (
        name.encode(), size, len(members), b"" if len(members) == 1 else b"s")
    if not lines or lines[0] != header:
        problems.append("-l: header line %r, expected %r" % (lines[0] if lines else b"", header))
    seen = []
    for line in lines[1:-1]:
        fields = LONG_LINE.fullmatch(line)
        seen.append([int(fields["unpacked"]), int(fields["packed"]), fields["name"]]
                    if fields else [line])
    problems += compare_members("-l", seen, [[m[1], m[2], m[0]] for m in members])
    if len(lines) < 2 or not is_totals_line(lines[-1], totals):
        problems.append("-l: totals line %r, expected %r" % (lines[-1:], totals + b"P%"))
    out = runs["-t"][1]
    if not (out.endswith(b"\n") and out.count(b"\n") == 1 and is_totals_line(out[:-1], totals)):
        problems.append("-t: printed %r, expected the one line %r" % (out[:300], totals + b"P%"))
    return problems


def compare_members(option, seen, wanted):
    """Member by member: [uncompressed, compressed, name] or [name]."""
    problems = []
    if len(seen) != len(wanted):
        problems.append("%s: %d member lines, zipfile has %d members" % (
            option, len(seen), len(wanted)))
    differing = [i for i, (s, w) in enumerate(zip(seen, wanted)) if s != w]
    for index in differing[:MISMATCHES_SHOWN]:
        problems.append("%s: member %d is %r, zipfile has %r" % (
            option, index, seen[index], wanted[index]))
    if len(differing) > MISMATCHES_SHOWN:
        problems.append("%s: %d more members differ" % (option, len(differing) - MISMATCHES_SHOWN))
    return problems


def check_writer(program, workdir, label, builder, zip64_expected):
    name = label + ".zip"
    path = os.path.join(workdir, name)
    try:
        builder(workdir, path)
        members, zip64 = reference(path)
    except (OSError, RuntimeError, zipfile.BadZipFile) as error:
        return ["writing or reading back failed: %s" % error]
    problems = []
    if zip64 != zip64_expected:
        problems.append("the writer's central directory %s ZIP64; this test expects it %s" % (
            "uses" if zip64 else "does not use", "to" if zip64_expected else "not to"))
    prefixed = "stub-" + name
    prepend_stub(path, os.path.join(workdir, prefixed))
    for file_name, code, err in ((name, 0, b""), (prefixed, 1, WARNING)):
        runs = {option: run_program(program, workdir, [option], file_name)
                for option in ("-1", "-l", "-t")}
        size = os.path.getsize(os.path.join(workdir, file_name))
        problems += ["%s %s" % (file_name, p)
                     for p in check_listing(file_name, size, members, runs, code, err)]
        # Every local header agrees with the directory, and the layout holds
        # nothing else: -c adds no finding.
        checked = run_program(program, workdir, ["-c", "-l"], file_name)
        if checked != runs["-l"]:
            problems.append("%s -c -l: exit code %d, standard error %r; -l: %d, %r" % (
                file_name, checked[0], checked[2][:300], runs["-l"][0], runs["-l"][2][:300]))
    os.unlink(os.path.join(workdir, prefixed))
    if label == "go-far":
        os.unlink(path)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--writers", help="comma-separated labels: only these writers")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    writers = WRITERS
    if options.writers:
        chosen = options.writers.split(",")
        writers = [w for w in WRITERS if w[0] in chosen]

    with_many = any(w[0] in ("7zz-many", "jar-many") for w in writers)
    return run_writers("writers", writers, lambda workdir: make_sources(workdir, with_many),
                       lambda workdir, w: check_writer(program, workdir, w[0], w[2], w[3]), 13)


if __name__ == "__main__":
    sys.exit(main())
