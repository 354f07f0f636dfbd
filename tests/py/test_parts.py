#!/usr/bin/env python3
"""Archives in several files: split archives (zip -s: NAME.z01 ... beside
NAME.zip) whose central directory begins on an earlier part, and one
archive cut into numbered volumes (NAME.zip.001 ... by split).

With every part present, the split archive's listing is that of the same
archive joined into one file (zip -s 0), but for the header line, which
names the last part with its size; its member names and sizes are
zipfile's of the joined archive. Numbered volumes are listed as the joined
file in every format, under the first volume's name and with the total
size. A missing part keeps the multi-disk message and exit code 11.

zip and split must be present; without zip the test is skipped (77).

usage: test_parts.py --program PATH
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

SKIPPED = 77
WRONG_DISK = (b"\n     Zipfile is part of a multi-disk archive, and this is not the disk on\n"
              b"     which the central zipfile directory begins.\n")
FORMATS = (["-1"], ["-s"], ["-m"], ["-l"], ["-v"], ["-j"], ["-h", "-t"])

failures = []


def check(label, expected, actual):
    if expected != actual:
        failures.append(label)
        print("%s:\n  expected %r\n  actual   %r" % (label, expected[:600] if isinstance(
            expected, bytes) else expected, actual[:600] if isinstance(actual, bytes) else actual))


def run(program, args, cwd):
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env["LC_ALL"] = "C"
    done = subprocess.run([program] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def make_split_archive(workdir):
    """1,500 small files of long names: the central directory (about 180 KB)
    spans several 64 KiB parts. Returns the directory of the parts."""
    source = os.path.join(workdir, "src")
    os.mkdir(source)
    randomly = random.Random(18)
    for index in range(1500):
        with open(os.path.join(source, "member-with-a-rather-long-name-%05d.txt" % index),
                  "wb") as f:
            f.write(bytes(randomly.getrandbits(8) for _ in range(randomly.randint(0, 200))))
    parts = os.path.join(workdir, "parts")
    os.mkdir(parts)
    subprocess.run(["zip", "-q", "-r", "-s", "64k", os.path.join(parts, "part.zip"), "src"],
                   cwd=workdir, check=True)
    subprocess.run(["zip", "-q", "-s", "0", os.path.join(parts, "part.zip"), "--out",
                    os.path.join(workdir, "whole.zip")], cwd=workdir, check=True)
    return parts


def directory_disk(path):
    with open(path, "rb") as f:
        data = f.read()
    at = data.rfind(b"PK\x05\x06")
    this_disk = int.from_bytes(data[at + 4:at + 6], "little")
    return this_disk, int.from_bytes(data[at + 6:at + 8], "little")


def headers_on_last_part(path):
    """The central headers that begin at the file's start, one after the
    other."""
    with open(path, "rb") as f:
        data = f.read()
    count = at = 0
    while data[at:at + 4] == b"PK\x01\x02":
        lengths = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + sum(lengths)
        count += 1
    return count


def members_of(listing):
    """The lines after the header line."""
    return listing.split(b"\n", 1)[1]


def test_split(program, workdir):
    parts = make_split_archive(workdir)
    last, first = directory_disk(os.path.join(parts, "part.zip"))
    check("the directory begins on an earlier part, not the first", True, 0 < first < last)
    with zipfile.ZipFile(os.path.join(workdir, "whole.zip")) as whole:
        infos = whole.infolist()
    size = os.path.getsize(os.path.join(parts, "part.zip"))

    code, out, err = run(program, ["-1", "part.zip"], parts)
    check("split: names", (0, b"".join(i.filename.encode() + b"\n" for i in infos), b""),
          (code, out, err))
    code, out, err = run(program, ["-h", "-t", "part.zip"], parts)
    total = sum(i.file_size for i in infos)
    packed = sum(i.compress_size for i in infos)
    lines = out.split(b"\n")
    check("split: header of the last part, totals of all",
          (0, b"Archive:  part.zip   %d bytes   %d files" % (size, len(infos)),
           b"%d files, %d bytes uncompressed, %d bytes compressed:  " % (len(infos), total, packed),
           b""),
          (code, lines[0], lines[1][:lines[1].rfind(b" ") + 1] if len(lines) > 1 else b"", err))
    for options in (["-s"], ["-m"], ["-l"]):
        split_listing = run(program, options + ["part.zip"], parts)
        joined_listing = run(program, options + ["whole.zip"], workdir)
        check("split like the joined archive: " + options[0],
              (0, members_of(joined_listing[1]), b""),
              (split_listing[0], members_of(split_listing[1]), split_listing[2]))

    # The extension's case is followed: PART.ZIP has PART.Z01 ...
    upper = os.path.join(workdir, "upper")
    os.mkdir(upper)
    for name in os.listdir(parts):
        shutil.copy(os.path.join(parts, name), os.path.join(upper, name.upper()))
    code, out, err = run(program, ["-1", "PART.ZIP"], upper)
    check("split, upper case: names", (0, b"".join(i.filename.encode() + b"\n" for i in infos),
                                       b""), (code, out, err))

    # A part missing where the directory runs, and the one it begins on.
    for disk in (first + 1, first):
        missing = os.path.join(parts, "part.z%02d" % (disk + 1))
        os.rename(missing, missing + ".away")
        code, out, err = run(program, ["-h", "part.zip"], parts)
        os.rename(missing + ".away", missing)
        check("split, part.z%02d missing" % (disk + 1),
              (11, b"Archive:  part.zip   %d bytes   %d files\n" % (size, len(infos)), WRONG_DISK),
              (code, out, err))

    # With -r the entries whose central headers begin on the last part are
    # listed, the last of zipfile's names; the exit code stays 11.
    here = headers_on_last_part(os.path.join(parts, "part.zip"))
    missing = os.path.join(parts, "part.z%02d" % (first + 1))
    os.rename(missing, missing + ".away")
    code, out, err = run(program, ["-r", "-1", "part.zip"], parts)
    os.rename(missing + ".away", missing)
    check("split, a part missing, -r",
          (11, b"".join(i.filename.encode() + b"\n" for i in infos[len(infos) - here:]),
           b"\nwarning:  the first %d entries of the central directory are on parts part.z%02d "
           b"to part.z%02d, which are missing\n" % (len(infos) - here, first + 1, last)),
          (code, out, err))
    check("split, -r: some entries begin on the last part", True, 0 < here < len(infos))


def test_volumes(program, workdir):
    whole = os.path.join(workdir, "whole.zip")
    volumes = os.path.join(workdir, "volumes")
    os.mkdir(volumes)
    subprocess.run(["split", "-b", "100k", "-d", "-a", "3", "--numeric-suffixes=1", whole,
                    os.path.join(volumes, "whole.zip.")], check=True)
    count = len(os.listdir(volumes))
    check("volumes: more than two", True, count > 2)
    shutil.copy(whole, os.path.join(volumes, "whole.zip"))
    for options in FORMATS:
        code, out, err = run(program, options + ["whole.zip.001"], volumes)
        expected = run(program, options + ["whole.zip"], volumes)
        check("volumes like the joined file: " + " ".join(options),
              expected, (code, out.replace(b"whole.zip.001", b"whole.zip"),
                         err.replace(b"whole.zip.001", b"whole.zip")))
    os.remove(os.path.join(volumes, "whole.zip"))

    # Without the volumes after it, the first is a file without end record;
    # a gap ends the volumes read.
    for gone in ("002", "%03d" % count):
        path = os.path.join(volumes, "whole.zip." + gone)
        os.rename(path, path + ".away")
        code, out, err = run(program, ["-1", "whole.zip.001"], volumes)
        os.rename(path + ".away", path)
        check("volumes, .%s missing: no end record" % gone, (2, b"", True),
              (code, out, b"End-of-central-directory signature not found" in err))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    program = os.path.abspath(parser.parse_args().program)
    if shutil.which("zip") is None or shutil.which("split") is None:
        print("SKIP: zip or split not found")
        return SKIPPED
    with tempfile.TemporaryDirectory() as workdir:
        test_split(program, workdir)
        test_volumes(program, workdir)
    print("parts: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
