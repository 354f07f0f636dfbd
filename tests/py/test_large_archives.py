#!/usr/bin/env python3
"""Archives of 2 GiB and more, built as sparse files (they cost no disk):
every figure is the true 64-bit value, and a file just below 2 GiB keeps
the 32-bit arithmetic. The file with no signature at all reads 3 GiB, so
this test is labelled slow."""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
import zipfixture  # noqa: E402

GIB = 1 << 30
END_SIGNATURE = b"PK\x05\x06"


def central_directory(members):
    """members: (name, size, local_offset); stored, Unix, 1992-08-20 12:00."""
    out = b""
    for name, size, local_offset in members:
        member = zipfixture.Member({"name": name, "packed_size": str(size)})
        out += member.central_bytes(local_offset)
    return out


def end_record(entries, directory_size, directory_offset):
    import struct
    return END_SIGNATURE + struct.pack("<HHHHIIH", 0, 0, entries, entries, directory_size,
                                       directory_offset & 0xFFFFFFFF, 0)


def write_sparse(path, tail_position, tail):
    with open(path, "wb") as f:
        f.seek(tail_position)
        f.write(tail)


def long_line(size, name):
    return "-rw-r--r--  2.0 unx %7d b- %7d stor 20-Aug-92 12:00 %s\n" % (size, size, name)


def end_report(size_text, entries, found, expected, directory_size, directory_offset):
    return ("\nEnd-of-central-directory record:\n-------------------------------\n\n"
            "  Actual offset of end-of-central-dir record:   %9d (%.8Xh)\n"
            "  Expected offset of end-of-central-dir record: %9d (%.8Xh)\n"
            "  (based on the length of the central directory and its expected offset)\n\n"
            "  This zipfile constitutes the sole disk of a single-part archive; its\n"
            "  central directory contains %d entries.  The central directory is %d\n"
            "  (%.8Xh) bytes long, and its (expected) offset in bytes from the\n"
            "  beginning of the zipfile is %d (%.8Xh).\n\n"
            "  There is no zipfile comment.\n") % (
        found, found, expected, expected, entries, directory_size, directory_size,
        directory_offset, directory_offset)


MEMBERS = [("first.bin", 1000, 0), ("second.bin", 2000, 1030)]


def plain_archive_at(directory_position, recorded_offset=None):
    """The central directory at directory_position, recorded at
    recorded_offset (default: where it is)."""
    directory = central_directory(MEMBERS)
    offset = directory_position if recorded_offset is None else recorded_offset
    return directory, end_record(len(MEMBERS), len(directory), offset)


def listing(name, file_size):
    return ("Archive:  %s   %d bytes   2 files\n" % (name, file_size) + long_line(1000, "first.bin")
            + long_line(2000, "second.bin")
            + "2 files, 3000 bytes uncompressed, 3000 bytes compressed:  0%\n")


NOT_FOUND_TEXT = (
    "\n     %s:\n\n     End-of-central-directory signature not found.  Either this file is not\n"
    "     a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
    "     latter case the central directory and zipfile comment will be found on\n"
    "     the last disk(s) of this archive.\n")


def cases(include_slow):
    """Yields (label, file name, file size, tail position, tail bytes, runs);
    runs are (args, stdout, stderr, exit code)."""
    directory, end = plain_archive_at(0)
    directory_size = len(directory)
    for file_size in (2 * GIB - 1, 2 * GIB, 4 * GIB):
        position = file_size - directory_size - 22
        directory, end = plain_archive_at(position)
        name = "size%d.zip" % file_size
        found = position + directory_size
        yield ("directory at the end of a %d-byte file" % file_size, name, file_size, position,
               directory + end, [
                   (["-l", name], listing(name, file_size), "", 0),
                   (["-v", name, "nothing"], "Archive:  %s   %d bytes   2 files\n" % (
                       name, file_size) + end_report(file_size, 2, found, found, directory_size,
                                                     position)
                    + "arcsift:  nothing not found in %s\n\n" % name, "", 1),
               ])

    # 3 GiB, the central directory above 2^31.
    position = 3 * GIB - 4096
    directory, end = plain_archive_at(position)
    file_size = position + directory_size + 22
    yield ("3 GiB archive", "big.zip", file_size, position, directory + end, [
        (["-l", "big.zip"], listing("big.zip", file_size), "", 0),
        (["-v", "big.zip", "nothing"], "Archive:  big.zip   %d bytes   2 files\n" % file_size
         + end_report(file_size, 2, position + directory_size, position + directory_size,
                      directory_size, position)
         + "arcsift:  nothing not found in big.zip\n\n", "", 1),
    ])

    # A small archive behind 5 GiB of zero bytes, offsets not adjusted.
    front = 5 * GIB
    local_end = 3100
    directory, end = plain_archive_at(local_end)
    file_size = front + local_end + directory_size + 22
    warning = ("\nwarning:  extra %d bytes at beginning or within zipfile\n"
               "          (attempting to process anyway)\n\n" % front)
    yield ("5 GiB in front", "front.zip", file_size, front + local_end, directory + end, [
        (["-l", "front.zip"], listing("front.zip", file_size), warning, 1),
        (["-v", "front.zip", "nothing"], "Archive:  front.zip   %d bytes   2 files\n" % file_size
         + end_report(file_size, 2, front + local_end + directory_size,
                      local_end + directory_size, directory_size, local_end)
         + "arcsift:  nothing not found in front.zip\n\n", warning, 1),
    ])

    # The front of a large archive lost: the directory is recorded at
    # 0xF0000000 but lies at 2.5 GiB.
    recorded = 0xF0000000
    position = 5 * GIB // 2
    directory, end = plain_archive_at(position, recorded)
    file_size = position + directory_size + 22
    missing = recorded - position
    yield ("front missing", "cut.zip", file_size, position, directory + end, [
        (["-l", "cut.zip"], listing("cut.zip", file_size),
         "\nerror:  missing %d bytes in zipfile (attempting to process anyway)\n\n" % missing, 2),
    ])

    if include_slow:
        file_size = 3 * GIB
        yield ("3 GiB without a signature", "none.zip", file_size, file_size - 1, b"\x00", [
            (["none.zip"], "", NOT_FOUND_TEXT % "none.zip", 2),
        ])


def run(program, workdir, args):
    result = subprocess.run([program] + args, cwd=workdir, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=600,
                            env={k: v for k, v in os.environ.items() if k != "ARCSIFT"})
    return result.stdout, result.stderr, result.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fast", action="store_true", help="skip the 3 GiB full search")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    failures = 0
    with tempfile.TemporaryDirectory() as workdir:
        for label, name, file_size, position, tail, runs in cases(not options.fast):
            path = os.path.join(workdir, name)
            write_sparse(path, position, tail)
            assert os.path.getsize(path) == file_size, label
            for args, stdout, stderr, code in runs:
                out, err, actual_code = run(program, workdir, args)
                for stream, expected, actual in (("stdout", stdout, out), ("stderr", stderr, err)):
                    if actual != expected.encode():
                        failures += 1
                        print("%s %s: %s differs\n--- expected\n%s--- actual\n%s" % (
                            label, args, stream, expected, actual.decode("latin-1")))
                if actual_code != code:
                    failures += 1
                    print("%s %s: exit code %d, expected %d" % (label, args, actual_code, code))
            os.unlink(path)
    print("large archives: %s" % ("ok" if failures == 0 else "%d failures" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
