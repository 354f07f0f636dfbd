#!/usr/bin/env python3
"""Runs the program over a corpus of real-world archives.

Every file under <repository>/../shared/corpus is listed in every format
(-1, -s, -m, -l, -v, each alone and with -h -t). Each run must end within
its time limit with one of the program's exit codes, by no signal, and
with no sanitizer report on standard error.

Where Python's zipfile module reads an archive without error, and the
archive has no ZIP64 record or sentinel value, the listing is checked
against what zipfile reports:
  - standard output of -1 is exactly the raw member names, one per line;
  - every member line of -l shows zipfile's uncompressed and compressed
    size and the member's name, in central-directory order, and the totals
    line sums them (12 bytes less per encrypted member in the compressed
    total).
An archive is only smoke-run when zipfile cannot read it, when zipfile
counts other members than the end record's total (it walks the directory
by its recorded size, the program by that count), when it has no members,
or when a name cannot come back as one line of -1: longer than 259 bytes
(the program cuts it), or holding a zero byte or a line feed.

Where there is no corpus the test exits with 77, which CTest reports as
skipped.

usage: test_corpus.py --program PATH [--verbose]
"""

import argparse
import collections
import concurrent.futures
import os
import re
import struct
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "corpus"))

FORMATS = ["-1", "-s", "-m", "-l", "-v"]
EXTRAS = [[], ["-h", "-t"]]
EXIT_CODES = {0, 1, 2, 3, 4, 9, 10, 11, 51}
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                   b"SUMMARY: AddressSanitizer", b"SUMMARY: UndefinedBehaviorSanitizer")
TIMEOUT_SECONDS = 20
SKIPPED = 77  # the exit code tests/CMakeLists.txt gives CTest as SKIP_RETURN_CODE

END_SIGNATURE = b"PK\x05\x06"
ZIP64_END_SIGNATURE = b"PK\x06\x06"
ZIP64_RECORDS_SIZE = 56 + 20  # the ZIP64 end record and its locator
ZIP64_EXTRA_ID = 0x0001
NAME_LIMIT = 259

HOSTS = rb"dos|ami|vms|unx|cms|atr|os2|mac|zzz|cpm|\?\?\?"
# Attribute field (15 columns, 16 with a two-digit version), host,
# uncompressed size, type and extra letters, compressed size, method, date,
# time, name.
LONG_LINE = re.compile(
    rb"(?P<attributes>.{15,16}) (?P<host>" + HOSTS + rb") +(?P<unpacked>\d+) "
    rb"(?P<letters>[tbTB][xXl-]) +(?P<packed>\d+) (?P<method>\S+) +"
    rb"(?P<date>\d+-\S+-\d+) (?P<time>\d\d:\d\d) (?P<name>.*)", re.S)
TOTALS_LINE = re.compile(
    rb"(?P<count>\d+) files?, (?P<unpacked>\d+) bytes uncompressed, "
    rb"(?P<packed>\d+) bytes compressed:  -?\d+%")


def corpus_files():
    files = []
    for root, _, names in os.walk(CORPUS):
        files.extend(os.path.join(root, name) for name in names)
    return sorted(files)


def run(program, path, options):
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env["LC_ALL"] = "C"
    try:
        done = subprocess.run([program] + options + [path], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return None, b"", b""
    return done.returncode, done.stdout, done.stderr


def smoke_problem(code, err):
    """What is wrong with one run's ending, or None."""
    if code is None:
        return "no exit within %d s" % TIMEOUT_SECONDS
    if code < 0:
        return "killed by signal %d" % -code
    if code not in EXIT_CODES:
        return "exit code %d is not one of the program's" % code
    for mark in SANITIZER_MARKS:
        if mark in err:
            return "sanitizer report on standard error: %r" % mark
    return None


def has_zip64_extra(extra):
    at = 0
    while at + 4 <= len(extra):
        block_id, length = struct.unpack_from("<HH", extra, at)
        if block_id == ZIP64_EXTRA_ID:
            return True
        at += 4 + length
    return False


def raw_name(info):
    """The name's bytes as stored: zipfile decodes them as UTF-8 when flag bit
    11 is set, as code page 437 otherwise."""
    return info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def reference_listing(path):
    """Returns (members, None), members a list of (name bytes, ZipInfo), when
    the archive can be cross-checked, else (None, reason)."""
    try:
        with zipfile.ZipFile(path) as archive:
            infos = archive.infolist()
    except Exception as error:  # any refusal means zipfile cannot be the reference
        return None, "zipfile cannot read it (%s)" % type(error).__name__
    with open(path, "rb") as f:
        data = f.read()
    # The program takes the end record nearest to the end of the file.
    at = data.rfind(END_SIGNATURE)
    if at < 0 or len(data) - at < 22:
        return None, "end record cut short"
    # Where zipfile looks for a ZIP64 end record; a locator with no record
    # there leaves it on the same 32-bit values as the program.
    zip64_at = at - ZIP64_RECORDS_SIZE
    if zip64_at >= 0 and data[zip64_at:zip64_at + 4] == ZIP64_END_SIGNATURE:
        return None, "ZIP64 end record"
    this_disk, directory_disk, entries_here, entries_total, directory_size, directory_offset = \
        struct.unpack_from("<HHHHII", data, at + 4)
    if 0xFFFF in (this_disk, directory_disk, entries_here, entries_total) or \
            0xFFFFFFFF in (directory_size, directory_offset):
        return None, "ZIP64 sentinel in the end record"
    if len(infos) != entries_total:
        return None, "zipfile counts other members than the end record (%d, %d)" % (
            len(infos), entries_total)
    if not infos:
        return None, "no members"
    members = []
    for info in infos:
        # zipfile replaces a sentinel by the ZIP64 extra block's value, so a
        # ZIP64 block may hide one.
        if has_zip64_extra(info.extra) or 0xFFFFFFFF in (
                info.file_size, info.compress_size, info.header_offset):
            return None, "ZIP64 sentinel or block in a central header"
        name = raw_name(info)
        if len(name) > NAME_LIMIT or b"\0" in name or b"\n" in name:
            return None, "a name that -1 cannot show as one line (%r)" % name[:40]
        members.append((name, info))
    return members, None


def cross_check(members, outputs):
    """Compares the -1 and -l runs with zipfile's view; returns problems."""
    problems = []
    expected_names = b"".join(name + b"\n" for name, _ in members)
    names_out = outputs[("-1",)][1]
    if names_out != expected_names:
        problems.append("-1 prints %r, zipfile has the names %r" % (names_out, expected_names))

    lines = outputs[("-l",)][1].split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if len(lines) != len(members) + 2:
        problems.append("-l printed %d lines for %d members (with header and totals)" % (
            len(lines), len(members)))
        return problems
    if not lines[0].startswith(b"Archive:  "):
        problems.append("-l header line is %r" % lines[0])
    for index, ((name, info), line) in enumerate(zip(members, lines[1:-1])):
        fields = LONG_LINE.fullmatch(line)
        if fields is None:
            problems.append("-l member %d: cannot read the line %r" % (index, line))
            continue
        seen = (int(fields["unpacked"]), int(fields["packed"]), fields["name"])
        wanted = (info.file_size, info.compress_size, name)
        if seen != wanted:
            problems.append("-l member %d: sizes and name %r, zipfile says %r" % (
                index, seen, wanted))
    totals = TOTALS_LINE.fullmatch(lines[-1])
    unpacked_total = sum(info.file_size for _, info in members) & 0xFFFFFFFF
    packed_total = sum(info.compress_size - (12 if info.flag_bits & 1 else 0)
                       for _, info in members) & 0xFFFFFFFF
    if totals is None:
        problems.append("-l totals line is %r" % lines[-1])
    elif (int(totals["count"]), int(totals["unpacked"]), int(totals["packed"])) != (
            len(members), unpacked_total, packed_total):
        problems.append("-l totals line %r, expected %d members, %d and %d bytes" % (
            lines[-1], len(members), unpacked_total, packed_total))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    if not os.path.isdir(CORPUS):
        print("SKIP: no corpus at %s" % CORPUS)
        return SKIPPED
    files = corpus_files()
    option_sets = [tuple([letter] + extra) for letter in FORMATS for extra in EXTRAS]

    outputs = collections.defaultdict(dict)  # path -> options -> (code, out, err)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        futures = {pool.submit(run, program, path, list(opts)): (path, opts)
                   for path in files for opts in option_sets}
        for future in concurrent.futures.as_completed(futures):
            path, opts = futures[future]
            outputs[path][opts] = future.result()

    failures = []
    checked = 0
    reasons = collections.Counter()
    for path in files:
        label = os.path.relpath(path, CORPUS)
        for opts in option_sets:
            code, _, err = outputs[path][opts]
            problem = smoke_problem(code, err)
            if problem:
                failures.append("%s %s: %s" % (label, " ".join(opts), problem))
        members, reason = reference_listing(path)
        if members is None:
            reasons[reason.split(" (")[0]] += 1
            if options.verbose:
                print("smoke only  %s: %s" % (label, reason))
            continue
        checked += 1
        if options.verbose:
            print("checked     %s: %d members" % (label, len(members)))
        failures.extend("%s: %s" % (label, p) for p in cross_check(members, outputs[path]))

    for failure in failures:
        print("FAIL " + failure)
    print("corpus: %d files, %d runs; %d archives cross-checked with zipfile, %d smoke-run only"
          % (len(files), len(files) * len(option_sets), checked, len(files) - checked))
    for reason, count in sorted(reasons.items()):
        print("  smoke only, %s: %d" % (reason, count))
    print("FAILED: %d problems" % len(failures) if failures else "PASSED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
