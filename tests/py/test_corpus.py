#!/usr/bin/env python3
"""Runs the program over a corpus of real-world archives.

Every file under <repository>/../shared/corpus is listed in every format
(-1, -s, -m, -l, -v, each alone and with -h -t). Each run must end within
its time limit with one of the program's exit codes, by no signal, and
with no sanitizer report on standard error.

Two archives made by Python's zipfile at test time join them: one of
65,537 members (ZIP64 end record and locator) and one with a member
written with force_zip64.

Where Python's zipfile module reads an archive without error, the listing
is checked against what zipfile reports:
  - standard output of -1 is exactly the raw member names, one per line;
  - every member line of -l shows zipfile's uncompressed and compressed
    size and the member's name, in central-directory order, and the totals
    line sums them exactly (12 bytes less per encrypted member in the
    compressed total, which may then be negative; for an AES-encrypted
    member with a well-formed AES block, its salt, verifier and
    authentication code less instead).
ZIP64 archives are checked too, where zipfile and the format agree on the
values: zipfile takes the ZIP64 end record from directly in front of the
locator, so the locator must point at that record, and the classic end
record's fields must be sentinels or equal to the record's; a member's
sentinel must have its value in a ZIP64 block.
An archive is only smoke-run when zipfile cannot read it, when ZIP64
structures are ambiguous as above, when zipfile counts other members than
the end record's total (it walks the directory by its recorded size, the
program by that count), when it has no members, or when a name cannot come
back as one line of -1: longer than 259 bytes (the program cuts it), or
holding a zero byte or a line feed.

Every file is also listed with -c -l and -c -j (the same smoke rules). The
files made to show an inconsistency between local headers, directory and
layout must give exactly the findings of CHECK_FINDINGS (the diagnostic
kinds that -c adds to those of -j), every incons-*, gap* and
filename_duplicate* file must be named there or in NOT_LOOKED_AT (a fault
-c does not look for, with the reason), and the archives made here by
Python's zipfile, like the extra_field_align_* files (alignment padding
only), give no finding.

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
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "corpus"))

FORMATS = ["-1", "-s", "-m", "-l", "-v"]
EXTRAS = [[], ["-h", "-t"]]
EXIT_CODES = {0, 1, 2, 3, 4, 9, 10, 11, 51}
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                   b"SUMMARY: AddressSanitizer", b"SUMMARY: UndefinedBehaviorSanitizer")
TIMEOUT_SECONDS = 20
CROSS_CHECKED = {("-1",), ("-l",)}
SKIPPED = 77  # the exit code tests/CMakeLists.txt gives CTest as SKIP_RETURN_CODE

END_SIGNATURE = b"PK\x05\x06"
ZIP64_END_SIGNATURE = b"PK\x06\x06"
ZIP64_LOCATOR_SIGNATURE = b"PK\x06\x07"
ZIP64_RECORD_SIZE = 56  # without extensible data
ZIP64_LOCATOR_SIZE = 20
ZIP64_EXTRA_ID = 0x0001
AES_EXTRA_ID = 0x9901
AES_METHOD = 99
SIZE_SENTINEL = 0xFFFFFFFF
COUNT_SENTINEL = 0xFFFF
NAME_LIMIT = 259
MADE_MEMBERS = 65537  # more than the 65,535 that a classic end record counts

HOSTS = rb"dos|ami|vms|unx|cms|atr|os2|mac|zzz|cpm|ntf|mvs|vse|acn|vft|beo|tan|400|osx|\?\?\?"
# Attribute field (15 columns, 16 with a two-digit version), host,
# uncompressed size, type and extra letters, compressed size, method, date,
# time, name.
LONG_LINE = re.compile(
    rb"(?P<attributes>.{15,16}) (?P<host>" + HOSTS + rb") +(?P<unpacked>\d+) "
    rb"(?P<letters>[tbTB][xXl-]) +(?P<packed>\d+) (?P<method>\S+) +"
    rb"(?P<date>\d+-\S+-\d+) (?P<time>\d\d:\d\d) (?P<name>.*)", re.S)
TOTALS_LINE = re.compile(
    rb"(?P<count>\d+) files?, (?P<unpacked>\d+) bytes uncompressed, "
    rb"(?P<packed>-?\d+) bytes compressed:  -?\d+%")


CHECK_OPTIONS = (("-c", "-l"), ("-c", "-j"))
# The kinds -c adds, by file: what each file was made to show.
CHECK_FINDINGS = {
    "filename_duplicate.zip": {"duplicate_name"},
    "filename_duplicate_empty.zip": {"duplicate_name"},
    "gap-add.zip": {"gap"},
    "gap-delete.zip": {"gap"},
    "gap-replace.zip": {"gap"},
    "gap.zip": {"gap"},
    "incons-archive-comment-shorter.zip": {"after_end_record"},
    "incons-cdoffset.zip": {"lh_missing"},
    "incons-central-compression-method.zip": {"lh_mismatch"},
    "incons-central-compsize-larger-toolarge.zip": {"into_directory", "lh_mismatch",
                                                    "stored_size"},
    "incons-central-compsize-larger.zip": {"into_directory", "lh_mismatch", "stored_size"},
    "incons-central-compsize-smaller.zip": {"before_directory", "lh_mismatch"},
    "incons-central-crc.zip": {"lh_mismatch"},
    "incons-central-date.zip": {"lh_time"},
    "incons-central-size-larger.zip": {"lh_mismatch", "stored_size"},
    "incons-ef-local-dupe-zip64-v1.zip": {"lh_mismatch"},
    "incons-ef-local-id-size.zip": {"lh_extra"},
    "incons-ef-local-size.zip": {"before_directory", "lh_extra"},
    "incons-file-count-low.zip": {"before_directory"},
    "incons-gap-before-cd.zip": {"before_directory"},
    "incons-gap-before-local.zip": {"gap"},
    "incons-local-compression-method.zip": {"lh_mismatch"},
    "incons-local-compsize-larger.zip": {"lh_mismatch"},
    "incons-local-compsize-smaller.zip": {"lh_mismatch"},
    "incons-local-crc.zip": {"lh_mismatch"},
    "incons-local-filename-long.zip": {"into_directory", "lh_mismatch"},
    "incons-local-filename-missing.zip": {"lh_mismatch"},
    "incons-local-filename-short.zip": {"before_directory", "lh_extra", "lh_mismatch"},
    "incons-local-filename.zip": {"lh_mismatch"},
    "incons-local-magic-bad.zip": {"lh_missing"},
    "incons-local-size-larger.zip": {"lh_mismatch"},
    "incons-stored-size.zip": {"stored_size"},
    "incons-streamed-2.zip": {"lh_mismatch"},
    "incons-streamed.zip": {"lh_mismatch"},
    "incons-trailing-garbage.zip": {"lh_mismatch"},
    "incons-zip64-checkcons-overflow.zip": {"into_directory"},
}
NOT_LOOKED_AT = {
    "incons-archive-comment-longer.zip": "the comment runs past the end of the file",
    "incons-cdsize-large.zip": "the directory size, diagnosed without -c",
    "incons-cdsize-small.zip": "the directory size, diagnosed without -c",
    "incons-central-file-comment-longer.zip": "a member comment, diagnosed without -c",
    "incons-central-file-comment-shorter.zip": "a member comment, diagnosed without -c",
    "incons-central-file-comment-utf8-ascii.zip": "the contents of a comment block",
    "incons-central-magic-bad.zip": "the directory, diagnosed without -c",
    "incons-central-magic-bad2.zip": "the directory, diagnosed without -c",
    "incons-data.zip": "member data, which is never read",
    "incons-ef-central-size-wrong.zip": "a central extra block's contents",
    "incons-ef-local-dupe-utf8comment.zip": "a repeated local extra block",
    "incons-ef-local-dupe-utf8name.zip": "a repeated local extra block",
    "incons-ef-local-dupe-zip64-v2.zip": "a repeated local ZIP64 block, the first agreeing",
    "incons-ef-local-id.zip": "a local extra block's ID",
    "incons-ef-local-utf8name-ascii.zip": "the contents of a local extra block",
    "incons-eocd-magic-bad.zip": "the end record, diagnosed without -c",
    "incons-eocd64-gap.zip": "bytes between the directory and the ZIP64 end record",
    "incons-eocd64.zip": "the ZIP64 end record, diagnosed without -c",
    "incons-file-count-high.zip": "the entry count, diagnosed without -c",
    "incons-file-count-overflow.zip": "the entry count, diagnosed without -c",
    "incons-filename-nul-byte.zip": "a zero byte in a name, a hazard without -c",
    "incons-gap-before-eocd.zip": "bytes before the end record, diagnosed without -c",
}
CHECKED_FAMILIES = re.compile(r"(incons-|gap|filename_duplicate).*")


def diagnostic_kinds(out):
    kinds = set()
    for line in out.splitlines():
        if line.startswith(b'{"type":"diagnostic"'):
            kinds.add(re.search(rb'"kind":"(\w+)"', line).group(1).decode())
    return kinds


def check_problems(label, outputs, made):
    """The findings -c adds to -j, against what the file was made to show."""
    base = os.path.basename(label)
    added = diagnostic_kinds(outputs[("-c", "-j")][1]) - diagnostic_kinds(outputs[("-j",)][1])
    if base in CHECK_FINDINGS or made or base.startswith("extra_field_align_"):
        wanted = CHECK_FINDINGS.get(base, set())
        if added != wanted:
            return ["%s -c: findings %s, expected %s" % (label, sorted(added), sorted(wanted))]
    elif CHECKED_FAMILIES.fullmatch(base) and base not in NOT_LOOKED_AT:
        return ["%s -c: in neither CHECK_FINDINGS nor NOT_LOOKED_AT (findings %s)" % (
            label, sorted(added))]
    return []


def corpus_files():
    files = []
    for root, _, names in os.walk(CORPUS):
        files.extend(os.path.join(root, name) for name in names)
    return sorted(files)


def make_archives(directory):
    """Archives of Python's zipfile that the corpus lacks; returns their paths."""
    many = os.path.join(directory, "python-many.zip")
    with zipfile.ZipFile(many, "w") as archive:
        for index in range(MADE_MEMBERS):
            archive.writestr("m%05d" % index, b"")
    forced = os.path.join(directory, "python-force-zip64.zip")
    with zipfile.ZipFile(forced, "w", zipfile.ZIP_DEFLATED) as archive:
        with archive.open("forced.txt", "w", force_zip64=True) as member:
            member.write(b"written with force_zip64\n" * 40)
        archive.writestr("plain.txt", b"plain\n")
    return [many, forced]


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


def encryption_overhead(info):
    """What an encrypted member's data holds besides compressed data: the
    12-byte encryption header, or for method 99 with a well-formed first AES
    block (0x9901) its salt (8, 12 or 16 bytes), verifier (2) and
    authentication code (10)."""
    if not info.flag_bits & 1:
        return 0
    extra = info.extra
    at = 0
    while info.compress_type == AES_METHOD and at + 4 <= len(extra):
        block_id, length = struct.unpack_from("<HH", extra, at)
        if at + 4 + length > len(extra):
            break
        if block_id == AES_EXTRA_ID:
            strength = extra[at + 8] if length >= 7 else 0
            if 1 <= strength <= 3:
                return 4 + 4 * strength + 12
            break
        at += 4 + length
    return 12


def raw_name(info):
    """The name's bytes as stored: zipfile decodes them as UTF-8 when flag bit
    11 is set, as code page 437 otherwise."""
    return info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


END_FIELDS = ("this_disk", "directory_disk", "entries_here", "entries_total", "directory_size",
              "directory_offset")
END_SENTINELS = (COUNT_SENTINEL,) * 4 + (SIZE_SENTINEL,) * 2


def end_values(data, at):
    """The end record's values as zipfile takes them, from the ZIP64 end
    record where there is one: (values, zip64, None), or (None, True, reason)
    when the ZIP64 records leave them in doubt."""
    values = dict(zip(END_FIELDS, struct.unpack_from("<HHHHII", data, at + 4)))
    locator_at = at - ZIP64_LOCATOR_SIZE
    if locator_at < 0 or data[locator_at:locator_at + 4] != ZIP64_LOCATOR_SIGNATURE:
        return values, False, None
    # zipfile reads the record right in front of the locator, whatever the
    # locator says; the program goes where the locator points.
    record_at = locator_at - ZIP64_RECORD_SIZE
    if record_at < 0 or data[record_at:record_at + 4] != ZIP64_END_SIGNATURE:
        return None, True, "ZIP64 locator without a record right in front of it"
    record = dict(zip(END_FIELDS, struct.unpack_from("<IIQQQQ", data, record_at + 16)))
    locator_offset, = struct.unpack_from("<Q", data, locator_at + 8)
    # zipfile takes bytes in front from the record's place; the locator's
    # offset must name the same place.
    if locator_offset != record["directory_offset"] + record["directory_size"]:
        return None, True, "ZIP64 locator pointing elsewhere than the record in front of it"
    for field, sentinel in zip(END_FIELDS, END_SENTINELS):
        if values[field] not in (sentinel, record[field]):
            return None, True, "classic end record and ZIP64 record disagree (%s)" % field
    return record, True, None


def held_in_comment(data, at):
    """Whether the end record at at lies inside the comment of an earlier end
    record whose comment runs to the end of the file."""
    start = max(0, len(data) - 22 - 65535)
    if at - 22 < start:
        return False
    q = data.rfind(END_SIGNATURE, start, at - 22 + 4)
    while q >= 0:
        comment_length, = struct.unpack_from("<H", data, q + 20)
        if q + 22 + comment_length == len(data):
            return True
        q = data.rfind(END_SIGNATURE, start, q)
    return False


def reference_listing(path):
    """Returns (members, wide), None when the archive can be cross-checked,
    else None, reason. members is a list of (name bytes, ZipInfo); wide
    tells that ZIP64 values count, so the totals run to 64 bits."""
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
    if held_in_comment(data, at):
        return None, "an end record inside the archive comment (zipfile takes it, the program " \
            "the outer one)"
    values, wide, reason = end_values(data, at)
    if values is None:
        return None, reason
    if len(infos) != values["entries_total"]:
        return None, "zipfile counts other members than the end record (%d, %d)" % (
            len(infos), values["entries_total"])
    if not infos:
        return None, "no members"
    members = []
    for info in infos:
        zip64_block = has_zip64_extra(info.extra)
        # zipfile replaces a sentinel by the ZIP64 block's value; without a
        # block the sentinel stays, and what it means is in doubt.
        if not zip64_block and SIZE_SENTINEL in (
                info.file_size, info.compress_size, info.header_offset):
            return None, "a sentinel in a central header without a ZIP64 block"
        wide = wide or zip64_block
        name = raw_name(info)
        if len(name) > NAME_LIMIT or b"\0" in name or b"\n" in name:
            return None, "a name that -1 cannot show as one line (%r)" % name[:40]
        members.append((name, info))
    return (members, wide), None


def cross_check(members, wide, outputs):
    """Compares the -1 and -l runs with zipfile's view; returns problems."""
    problems = []
    # Split at line feeds only: a name may hold a carriage return.
    expected_names = [name for name, _ in members] + [b""]
    names_out = outputs[("-1",)][1].split(b"\n")
    if names_out != expected_names:
        at = next((i for i, (seen, wanted) in enumerate(zip(names_out, expected_names))
                   if seen != wanted), min(len(names_out), len(expected_names)))
        problems.append("-1 prints %d lines for %d names; line %d is %r, zipfile has %r" % (
            len(names_out) - 1, len(members), at, names_out[at:at + 1],
            expected_names[at:at + 1]))

    lines = outputs[("-l",)][1].split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if len(lines) != len(members) + 2:
        problems.append("-l printed %d lines, expected %d: a header, %d members, totals" % (
            len(lines), len(members) + 2, len(members)))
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
    unpacked_total = sum(info.file_size for _, info in members)
    packed_total = sum(info.compress_size - encryption_overhead(info) for _, info in members)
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
    with tempfile.TemporaryDirectory() as made:
        return check_files(program, corpus_files(), make_archives(made), options.verbose)


def check_files(program, corpus, made, verbose):
    if not corpus:
        print("note: no corpus at %s; only the archives made here are checked" % CORPUS)
    files = corpus + made
    option_sets = [tuple([letter] + extra) for letter in FORMATS for extra in EXTRAS]
    option_sets += [("-j",)] + list(CHECK_OPTIONS)

    outputs = collections.defaultdict(dict)  # path -> options -> (code, out, err)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        futures = {pool.submit(run, program, path, list(opts)): (path, opts)
                   for path in files for opts in option_sets}
        for future in concurrent.futures.as_completed(futures):
            path, opts = futures[future]
            code, out, err = future.result()
            # Only -1 and -l are cross-checked; other listings can be large.
            # The -j runs keep their diagnostic records.
            if opts in (("-j",), ("-c", "-j")):
                out = b"\n".join(line for line in out.splitlines()
                                 if line.startswith(b'{"type":"diagnostic"'))
            elif opts not in CROSS_CHECKED:
                out = b""
            outputs[path][opts] = code, out, err

    failures = []
    checked = 0
    reasons = collections.Counter()
    for path in files:
        label = os.path.relpath(path, CORPUS) if path in corpus else os.path.basename(path)
        for opts in option_sets:
            code, _, err = outputs[path][opts]
            problem = smoke_problem(code, err)
            if problem:
                failures.append("%s %s: %s" % (label, " ".join(opts), problem))
        failures.extend(check_problems(label, outputs[path], path in made))
        reference, reason = reference_listing(path)
        if reference is None:
            reasons[reason.split(" (")[0]] += 1
            if verbose:
                print("smoke only  %s: %s" % (label, reason))
            continue
        checked += 1
        members, wide = reference
        if verbose:
            print("checked     %s: %d members%s" % (label, len(members), ", ZIP64" if wide else ""))
        failures.extend("%s: %s" % (label, p) for p in cross_check(members, wide, outputs[path]))

    for failure in failures:
        print("FAIL " + failure)
    print("corpus: %d files, %d runs; %d archives cross-checked with zipfile, %d smoke-run only"
          % (len(files), len(files) * len(option_sets), checked, len(files) - checked))
    for reason, count in sorted(reasons.items()):
        print("  smoke only, %s: %d" % (reason, count))
    print("FAILED: %d problems" % len(failures) if failures else "PASSED")
    if failures:
        return 1
    if not corpus:
        print("SKIP: no corpus at %s: only the archives made here were checked" % CORPUS)
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
