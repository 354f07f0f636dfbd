#!/usr/bin/env python3
"""-r on damaged copies of archives that real writers make.

Each writer of the writers test (Python's zipfile to a file and to a pipe,
zip, zip to a pipe, 7zz, bsdtar, jar, Go's archive/zip) writes a small tree:
text, incompressible bytes, an empty file, a directory, a stored member
whose data holds a false data descriptor. The truth for every member comes
from Python's zipfile reading the intact archive (names, sizes, CRCs, header
offsets); where a member's data starts is read from its local header.

From each intact archive this test makes damaged copies and lists them with
-r, checking exit codes, the exact messages on standard error and, for each
member, the name (-1), the sizes (-l) and the CRC (-j):
  cut-data    cut inside the data of the member at half the archive: the
              members before it whole, it cut short (its sizes known, or
              unknown when they were to come from a descriptor);
  cut-dir     cut inside the third central header: the whole headers listed
              from the directory, the rest from local headers;
  cut-end     cut right before the end record: every member from the
              directory without its end record;
  zeroed      the directory and end record zeroed: every member from its
              local header, the zeros skipped, no directory after them;
  gap         100 bytes inserted after the second member and the directory
              dropped: the gap reported, every member found;
  destroyed   the third member's local header signature destroyed and the
              directory dropped: its bytes reported, the others found;
  unsigned    (writers that sign their descriptors) the descriptors'
              signatures removed and the directory dropped;
  appended    the archive twice, each with its first central header
              destroyed: no directory where the end record says, so both
              archives' members from their local headers, the bytes of the
              destroyed headers skipped, each directory's count one short,
              the second archive announced.
An archive whose directory is sound is listed by -r exactly as without it.

The writers that are missing are reported and fail the test, as in the
writers test; with none of them, it is skipped (exit code 77).

usage: test_recover.py --program PATH
"""

import argparse
import io
import json
import os
import random
import struct
import subprocess
import sys
import zipfile

from writer_tools import go_writer, run_program, run_tool, run_writers

LOCAL = b"PK\x03\x04"
CENTRAL = b"PK\x01\x02"
END = b"PK\x05\x06"
DESCRIPTOR = b"PK\x07\x08"
NO_END = (b"\n     %s:\n\n     End-of-central-directory signature not found.  Either this file"
          b" is not\n     a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
          b"     latter case the central directory and zipfile comment will be found on\n"
          b"     the last disk(s) of this archive.\n")
LOCAL_LISTING = (b"\nwarning:  members listed from their local headers, not from a central "
                 b"directory\n")
# Stored data holding a descriptor whose sizes fit where it stands, followed
# by a local header: only its CRC tells it from the real one.
FALSE_DESCRIPTOR_DATA = (b"x" * 100 + DESCRIPTOR + struct.pack("<III", 0x12345678, 100, 100)
                         + LOCAL + b"y" * 60)


def make_sources(workdir):
    files = os.path.join(workdir, "in")
    os.makedirs(os.path.join(files, "sub"))
    with open(os.path.join(files, "text.txt"), "w") as f:
        f.write("a line of text, again and again\n" * 300)
    generator = random.Random(18)
    with open(os.path.join(files, "sub", "noise.bin"), "wb") as f:
        f.write(bytes(generator.randrange(256) for _ in range(6000)))
    open(os.path.join(files, "empty"), "wb").close()
    with open(os.path.join(files, "false.dat"), "wb") as f:
        f.write(FALSE_DESCRIPTOR_DATA)
    return files


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek in, so it writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def python_members(archive):
    archive.writestr("sub/", b"")
    archive.write(os.path.join(SOURCES, "text.txt"), "text.txt", zipfile.ZIP_DEFLATED)
    archive.write(os.path.join(SOURCES, "sub", "noise.bin"), "sub/noise.bin", zipfile.ZIP_DEFLATED)
    archive.writestr("empty", b"")
    archive.writestr("false.dat", FALSE_DESCRIPTOR_DATA, zipfile.ZIP_STORED)


def python_file(workdir, out):
    with zipfile.ZipFile(out, "w") as archive:
        python_members(archive)


def python_pipe(workdir, out):
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w") as archive:
        python_members(archive)
    with open(out, "wb") as f:
        f.write(stream.data)


def zip_file(workdir, out):
    run_tool(["zip", "-q", "-r", out, "."], SOURCES)


def zip_pipe(workdir, out):
    with open(out, "wb") as f:
        f.write(run_tool(["zip", "-q", "-r", "-", "."], SOURCES, stdout=subprocess.PIPE))


def zip_pipe_stored(workdir, out):
    with open(out, "wb") as f:
        f.write(run_tool(["zip", "-q", "-0", "-r", "-", "."], SOURCES, stdout=subprocess.PIPE))


def sevenzip(workdir, out):
    run_tool(["7zz", "a", "-tzip", "-bd", out, "."], SOURCES)


def bsdtar(workdir, out):
    run_tool(["bsdtar", "--format", "zip", "-cf", out, "."], SOURCES)


def jar(workdir, out):
    run_tool(["jar", "cfM", out, "."], SOURCES)


def go(workdir, out):
    run_tool([go_writer(workdir), out, "3"], workdir)


WRITERS = [
    ("python", None, python_file),
    ("python-pipe", None, python_pipe),
    ("zip", "zip", zip_file),
    ("zip-pipe", "zip", zip_pipe),
    ("zip-pipe-stored", "zip", zip_pipe_stored),
    ("7zz", "7zz", sevenzip),
    ("bsdtar", "bsdtar", bsdtar),
    ("jar", "jar", jar),
    ("go", "go", go),
]
SOURCES = None


class Member:
    """One member as zipfile reads it, with where its record lies."""

    def __init__(self, info, data):
        self.name = info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
        self.size = info.file_size
        self.packed = info.compress_size
        self.crc = info.CRC
        self.flags = info.flag_bits
        self.offset = info.header_offset
        name_length, extra_length = struct.unpack_from("<HH", data, self.offset + 26)
        self.data = self.offset + 30 + name_length + extra_length
        self.descriptor = self.flags & 8 != 0
        end = self.data + self.packed
        self.signed = self.descriptor and data[end:end + 4] == DESCRIPTOR

    def data_end(self):
        return self.data + self.packed


def read_truth(path):
    with open(path, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(path) as archive:
        members = [Member(info, data) for info in archive.infolist()]
        start_dir = archive.start_dir
    return data, members, start_dir


def long_fields(line):
    """(uncompressed, compressed, name) of a -l line; sizes None for '?'."""
    parts = line.split(None, 9)
    if len(parts) < 10:
        return None
    sizes = [None if p == b"?" else int(p) for p in (parts[3], parts[5])]
    return sizes[0], sizes[1], parts[9]


class Expectation:
    """What a damaged copy must list: the members in order, each with
    whether it is whole, and the exact standard error."""

    def __init__(self, members, stderr, code=2):
        self.members = members  # (Member, whole)
        self.stderr = stderr
        self.code = code


def cut_message(member, present):
    if member.descriptor:
        return b"error:  %s (local header at offset %d) is cut short: %d data bytes present, " \
               b"sizes unknown\n" % (member.name, member.offset, present)
    return b"error:  %s (local header at offset %d) is cut short: %d of %d data bytes present\n" % (
        member.name, member.offset, present, member.packed)


def check_copy(program, workdir, label, data, expectation):
    name = label + ".zip"
    with open(os.path.join(workdir, name), "wb") as f:
        f.write(data)
    problems = []
    runs = {option: run_program(program, workdir, ["-r", option], name)
            for option in ("-1", "-l", "-j")}
    for option, (code, _, err) in runs.items():
        if code != expectation.code:
            problems.append("%s: exit code %d, expected %d" % (option, code, expectation.code))
        if err != expectation.stderr:
            problems.append("%s: standard error\n%s\nexpected\n%s" % (
                option, err.decode("latin-1"), expectation.stderr.decode("latin-1")))
    names = b"".join(m.name + b"\n" for m, _ in expectation.members)
    if runs["-1"][1] != names:
        problems.append("-1: names %r, expected %r" % (runs["-1"][1], names))
    lines = runs["-l"][1].split(b"\n")[1:-2]
    seen = [long_fields(line) for line in lines]
    wanted = [(m.size, m.packed, m.name) if whole else
              ((m.size, m.packed, m.name) if not m.descriptor else (None, None, m.name))
              for m, whole in expectation.members]
    if seen != wanted:
        problems.append("-l: members %r, expected %r" % (seen, wanted))
    crcs = []
    for line in runs["-j"][1].split(b"\n")[:-1]:
        record = json.loads(line)
        if record["type"] in ("member", "local_member"):
            crcs.append(record["crc"])
    wanted_crcs = ["%08x" % m.crc if whole or not m.descriptor else None
                   for m, whole in expectation.members]
    if crcs != wanted_crcs:
        problems.append("-j: CRCs %r, expected %r" % (crcs, wanted_crcs))
    os.unlink(os.path.join(workdir, name))
    return problems


def local_records_end(members, data):
    """Where the records of the members end: at the directory."""
    last = members[-1]
    end = last.data_end()
    if last.descriptor:
        end += (4 if last.signed else 0) + 12
    return end


def copies(name, data, members, start_dir):
    """(label, bytes, Expectation) for each damaged copy of one archive."""
    made = []

    # cut inside the data of the member that holds the middle of the archive
    middle = len(data) // 2
    k = next((i for i, m in enumerate(members) if m.data < middle < m.data_end()), None)
    if k is not None:
        label = "cut-data"
        err = (NO_END % (name + "-" + label + ".zip").encode() + LOCAL_LISTING +
               cut_message(members[k], middle - members[k].data))
        made.append((label, data[:middle],
                     Expectation([(m, True) for m in members[:k]] + [(members[k], False)], err)))

    # cut inside the third central header
    headers = []
    at = start_dir
    while data[at:at + 4] == CENTRAL:
        headers.append(at)
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + n + e + c
    end_record = at if data[at:at + 4] == END else data.rfind(END)
    if len(headers) >= 3:
        label = "cut-dir"
        cut = headers[2] + 20
        err = (NO_END % (name + "-" + label + ".zip").encode() +
               b"\nerror:  end-of-central-dir record missing; the central directory of 2 entries "
               b"at offset %d reaches the end of the file; its last header is cut\n" % start_dir +
               LOCAL_LISTING)
        made.append((label, data[:cut], Expectation([(m, True) for m in members], err)))
    label = "cut-end"
    err = (NO_END % (name + "-" + label + ".zip").encode() +
           b"\nerror:  end-of-central-dir record missing; the central directory of %d entries "
           b"at offset %d reaches the end of the file\n" % (len(members), start_dir))
    cut = end_record
    if data[cut - 20:cut - 16] == b"PK\x06\x07":  # a ZIP64 end record and locator
        cut = data.rfind(b"PK\x06\x06", 0, cut)
    made.append((label, data[:cut], Expectation([(m, True) for m in members], err)))

    records_end = local_records_end(members, data)
    every = [(m, True) for m in members]

    label = "zeroed"
    zeros = len(data) - records_end
    err = (NO_END % (name + "-" + label + ".zip").encode() + LOCAL_LISTING +
           b"\nwarning:  %d bytes at offset %d belong to no member\n" % (zeros, records_end) +
           b"\nerror:  no central directory after the last member (the file ends at offset %d)\n"
           % len(data))
    made.append((label, data[:records_end] + bytes(zeros), Expectation(every, err)))

    records = data[:records_end]
    no_directory = (b"\nerror:  no central directory after the last member (the file ends at "
                    b"offset %d)\n")
    if len(members) >= 3:
        label = "gap"
        at = members[2].offset
        gapped = records[:at] + b"-" * 100 + records[at:]
        shifted = []
        for i, m in enumerate(members):
            if i >= 2:
                m = shift(m, 100)
            shifted.append((m, True))
        err = (NO_END % (name + "-" + label + ".zip").encode() + LOCAL_LISTING +
               b"\nwarning:  100 bytes at offset %d belong to no member\n" % at +
               no_directory % len(gapped))
        made.append((label, gapped, Expectation(shifted, err)))

        label = "destroyed"
        destroyed = records[:at] + b"XXXX" + records[at + 4:]
        after = members[3].offset if len(members) > 3 else len(records)
        err = (NO_END % (name + "-" + label + ".zip").encode() + LOCAL_LISTING +
               b"\nwarning:  %d bytes at offset %d belong to no member\n" % (after - at, at) +
               no_directory % len(destroyed))
        made.append((label, destroyed,
                     Expectation([(m, True) for i, m in enumerate(members) if i != 2], err)))

    if all(m.signed for m in members if m.descriptor) and any(m.descriptor for m in members):
        label = "unsigned"
        out = bytearray()
        kept = []
        at = 0
        for m in members:
            moved = shift(m, len(out) - at)
            out += records[at:m.data_end()]
            at = m.data_end()
            if m.descriptor:
                at += 4  # the signature dropped
            kept.append((moved, True))
        out += records[at:]
        err = (NO_END % (name + "-" + label + ".zip").encode() + LOCAL_LISTING +
               no_directory % len(out))
        made.append((label, bytes(out), Expectation(kept, err)))

    if headers:
        label = "appended"
        broken = bytearray(data)
        broken[start_dir:start_dir + 4] = b"XXXX"
        doubled = bytes(broken) * 2
        n, e, c = struct.unpack_from("<HHH", data, start_dir + 28)
        first_end = start_dir + 46 + n + e + c
        err = b"\nwarning:  extra %d bytes at beginning or within zipfile\n" \
              b"          (attempting to process anyway)\n\n" % len(data)
        err += (b"error:  start of central directory not found; zipfile corrupt.\n"
                b"  (please check that you have transferred or created the zipfile in the\n"
                b"  appropriate BINARY mode and that you have compiled arcsift properly)\n" +
                LOCAL_LISTING)
        for base in (0, len(data)):
            if base:
                err += b"\nwarning:  another archive begins at offset %d\n" % base
            err += (b"\nwarning:  %d bytes at offset %d belong to no member\n" % (
                first_end - start_dir, base + start_dir) +
                b"\nwarning:  the central directory at offset %d holds %d entries; the local "
                b"headers before it, %d\n" % (base + first_end, len(headers) - 1, len(members)))
        later = [(shift(m, len(data)), True) for m in members]
        made.append((label, doubled, Expectation(every + later, err)))
    return made


def shift(member, by):
    moved = Member.__new__(Member)
    moved.__dict__.update(member.__dict__)
    moved.offset += by
    moved.data += by
    return moved


def check_sound(program, workdir, name):
    problems = []
    for option in ("-1", "-l", "-v", "-j"):
        plain = run_program(program, workdir, [option], name)
        recovered = run_program(program, workdir, ["-r", option], name)
        if plain != recovered:
            problems.append("sound archive: -r %s differs from %s alone" % (option, option))
    return problems


def check_writer(program, workdir, label, builder):
    path = os.path.join(workdir, label + ".zip")
    try:
        builder(workdir, path)
        data, members, start_dir = read_truth(path)
    except (OSError, RuntimeError, zipfile.BadZipFile) as error:
        return ["writing or reading back failed: %s" % error]
    problems = check_sound(program, workdir, label + ".zip")
    for what, damaged, expectation in copies(label, data, members, start_dir):
        problems += ["%s: %s" % (what, p) for p in
                     check_copy(program, workdir, label + "-" + what, damaged, expectation)]
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    program = os.path.abspath(options.program)

    def prepare(workdir):
        global SOURCES
        SOURCES = make_sources(workdir)

    return run_writers("recover", WRITERS, prepare,
                       lambda workdir, w: check_writer(program, workdir, w[0], w[2]), 16)


if __name__ == "__main__":
    sys.exit(main())
