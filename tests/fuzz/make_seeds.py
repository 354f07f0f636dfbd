#!/usr/bin/env python3
"""Writes the seed inputs of the two fuzz targets.

Program seeds, in the layout that fuzz_program.cpp decodes (five header
bytes, option words, ARCSIFT text, filespecs, archive bytes):
  - every run of every tests/e2e/*.case: its archive as the fixture builder
    makes it, the run's option words and filespecs and the case's ARCSIFT
    value; and the same again with -j after the option words, which makes
    it a JSON listing;
  - every file of the shared corpus, once with no option, once with -v
    (the verbose report reads the most of each member) and once with -j.
    A file longer than the fuzzer's input limit keeps its last bytes, where
    the end record and the central directory are;
  - ZIP64 archives built by the fixture builder (ZIP64_SEEDS): plausible and
    implausible end records and locators, and members' ZIP64 blocks that are
    short, overrun their extra field, come twice or hold 2^64-1, each with
    no option, with -v, with -lt and with -j;
  - ZIP64 archives run with one read planned to fail or every extra field
    refused (ZIP64_FAULT_SEEDS), where the countdown lands on the search for
    the ZIP64 end record or the refusal on a member's ZIP64 block, which the
    fuzzer seldom finds by mutating the plan byte.
  - archives for the JSON listing (JSON_SEEDS): text that must be escaped or
    is not UTF-8, records longer than the writer's buffer, extra fields
    that overrun, dates that are none, filespecs that match nothing, each
    with -j, and with ARCSIFT=-j for a -l on the command line that wins.

  - damaged archives for -r (RECOVER_SEEDS and the shared corpus): copies
    cut at half their length, with the directory zeroed, and archives made
    to be hard for the scan of local headers (descriptors signed and not,
    false descriptors in stored data, PK pairs, headers cut), each with -r,
    -rv, -rl and -rj; and RECOVER_SEEDS again through a pipe, with -rl and
    -l, copied, with no temporary file (the stream scanned) and with the
    copy failing.

Matcher seeds (pattern, zero byte, name): the filespecs of the cases paired
with the names of their members, and a table of awkward patterns.

usage: make_seeds.py --max-len N PROGRAM_DIR MATCHER_DIR
"""

import argparse
import glob
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "fixture"))
import zipfixture  # noqa: E402

HEADER_SIZE = 5
PIECE_LIMIT = 255

# Patterns that sit on the matcher's edges: sets, escapes, star runs.
MATCHER_PAIRS = [
    (b"*", b""), (b"", b"a"), (b"a**", b"ab"), (b"a?", b"a"), (b"*?", b"x"),
    (b"*.c", b"src/util/x.c"), (b"a*b*c", b"aXbYc"), (b"*.[ch]", b"X.H"),
    (b"[!a-c]", b"d"), (b"[^abc]", b"a"), (b"[c-a]x", b"bx"), (b"[\\]]", b"]"),
    (b"[\\--0]", b"."), (b"[-a]", b"-"), (b"[a-c-e]", b"-"), (b"[ab-]", b"a"),
    (b"*[ab-]", b"ca"), (b"a[", b"ab"), (b"[]", b"x"), (b"[ab", b"a"),
    (b"a\\b", b"a\\b"), (b"[*]", b"*"), (b"[[]", b"["), (b"*a*a*a*a*b", b"a" * 40),
    (b"[\x80-\xff]", b"\xe9"),
]


# ZIP64 descriptions in the fixture builder's language; each ends in the
# classic end record, which a ZIP64 archive still has.
TWO_MEMBERS = "member name=a.txt packed_size=5\nmember name=b.txt packed_size=3\n"
ZIP64_END = "zip64record\nzip64locator\nend sentinels=yes\n"
BLOCK_MEMBER = "member name=big.bin %s\n"
ZIP64_SEEDS = [
    # Plausible: sentinels everywhere, or real values where they fit.
    TWO_MEMBERS + ZIP64_END,
    TWO_MEMBERS + "zip64record\nzip64locator\nend\n",
    "prepend 100\n" + TWO_MEMBERS + ZIP64_END,
    "members 40 name=m{i:03d} packed_size={i}\n" + ZIP64_END,
    "zip64record\nzip64locator\nend sentinels=yes\n",
    # The record at the locator's offset carries extensible data.
    TWO_MEMBERS + "zip64record extensible=0100040001020304aabb08000102030405060708\n"
    "zip64locator\nend sentinels=yes\n",
    # Implausible locators.
    TWO_MEMBERS + "zip64record\nzip64locator offset=0xFFFFFFFFFFFFFFFF\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record\nzip64locator offset=0\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record\nzip64locator offset=50\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record\nzip64locator disk=1 total_disks=2\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record\nzip64locator total_disks=0\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64locator offset=0x1000\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64locator offset=0x1000\nend directory_offset=0xFFFFFFFF\n",
    TWO_MEMBERS + "zip64record signature=504b0605\nzip64locator\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record\nzip64locator\nraw 00000000\nend sentinels=yes\n",
    # Implausible records.
    TWO_MEMBERS + "zip64record size=0\nzip64locator\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record size=0xFFFFFFFFFFFFFFFF\nzip64locator\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record size=10 extensible=01000400\nzip64locator\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record entries_total=0xFFFFFFFFFFFFFFFF entries_here=0x10000\n"
    "zip64locator\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record directory_offset=0x100000000\nzip64locator\nend sentinels=yes\n",
    TWO_MEMBERS + "zip64record directory_size=0xFFFFFFFFFFFFFFFF directory_offset=%d\n"
    "zip64locator\nend sentinels=yes\n" % ((1 << 64) - 1),
    TWO_MEMBERS + "zip64record this_disk=1 directory_disk=0xFFFFFFFF\nzip64locator\n"
    "end sentinels=yes\n",
    TWO_MEMBERS + "zip64record entries_total=1 entries_here=1\nzip64locator\nend\n",
    # Members' ZIP64 blocks.
    BLOCK_MEMBER % "zip64_unpacked=0x100000000 zip64_packed=5 zip64_offset=0" + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=%d zip64_packed=%d zip64_offset=%d zip64_disk=0xFFFFFFFF"
    % ((1 << 64) - 1, (1 << 64) - 1, (1 << 64) - 1) + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=7 zip64_packed=5 zip64_size=8" + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=7 zip64_packed=5 zip64_size=0" + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=7 zip64_size=0xFFFF" + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=7 zip64_size=12" + ZIP64_END,
    BLOCK_MEMBER % "unpacked_size=0xFFFFFFFF packed_size=0xFFFFFFFF zip64_unpacked=9"
    + ZIP64_END,
    BLOCK_MEMBER % "extra=01000800ffffffffffffffff zip64_packed=3 zip64_unpacked=4" + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=4 extra_after=010008000500000000000000" + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=0x200000000 unpacked_size=12 zip64_pad=aabbccdd" + ZIP64_END,
    BLOCK_MEMBER % "packed_size=0xFFFFFFFF unpacked_size=0xFFFFFFFF local_offset=0xFFFFFFFF"
    + ZIP64_END,
    BLOCK_MEMBER % "zip64_unpacked=0x100000000 zip64_packed=0x100000000 method=8" + TWO_MEMBERS
    + ZIP64_END,
]
ZIP64_OPTIONS = [[], [b"-v"], [b"-lt"], [b"-j"]]

# Archives for the -j listing, with the filespecs of the run. Text is given
# in the fixture builder's escapes: controls, quotes and backslashes, DEL
# and C1 controls, UTF-8 that is well formed or not (with and without the
# UTF-8 flag), code page 437; a name and a comment each longer than the
# JSON writer's 4096-byte buffer once escaped.
CONTROLS = "".join("\\x%02x" % b for b in list(range(0x20)) + [0x7F]) + '\\"\\\\/'
JSON_SEEDS = [
    ('member name="%s" comment="%s"\nend comment="%s"\n' % (CONTROLS, CONTROLS, CONTROLS), []),
    ('member name="caf\\xc3\\xa9 \\xe2\\x82\\xac \\xf0\\x9f\\x98\\x80 \\xc2\\x85 '
     '\\xf4\\x8f\\xbf\\xbf" flags=0x800 comment="\\xc2\\x9f\\xef\\xbb\\xbf"\nend\n', []),
    ('member name="\\xc3\\x28 \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xc0\\xaf \\xe2\\x82" '
     'flags=0x800\nmember name="\\x80\\x9b\\xe1\\xfe\\xff\\xf0\\x9f"\n'
     'end comment="\\xff\\xfe\\x80"\n', []),
    ('member name="%s" comment="%s"\nend\n' % ('\\"' * 3000, "\\x01" * 2000), []),
    ('member name="%s"\nend comment="%s"\n' % ("\\xe9" * 5000, "\\\\" * 5000), []),
    # Extra fields: two blocks, one that overruns, one too short for a header.
    ("member name=a extra=5455050003aabbccdd0100080005000000000000000a00\n"
     "member name=b extra=ffff2000aabb\nmember name=c extra=010203\nend\n", []),
    # Dates that are none, DOS attributes, methods with and without a subtype.
    ("member name=d dos_date=0 dos_time=0xffff\n"
     "member name=e dos_date=%d host=0 external_attributes=0x3f\n"
     "member name=f method=6 flags=6\nmember name=g method=8 flags=0x0f\n"
     "member name=h method=99 version=63 host=30 internal_attributes=0xffff\nend\n"
     % ((21 << 9) | (2 << 5) | 30), []),
    # Filespecs: one that matches, ones that match nothing, not UTF-8 either.
    ("member name=x.txt\nmember name=y.c\nend\n", [b"*.c", b"none\xff", b'q"\\']),
]

# Archives for -r: no end record, a directory that cannot be used, data
# descriptors, false ones, junk between members.
RECOVER_SEEDS = [
    TWO_MEMBERS + "end\ntruncate 60\n",
    TWO_MEMBERS + "end\ncut_end 22\n",
    TWO_MEMBERS + "end\ncut_end 30\n",
    TWO_MEMBERS + "end\npatch central+0 00 00 00 00\n",
    TWO_MEMBERS + "end\npatch central1+0 00 00 00 00\n",
    TWO_MEMBERS + "end\npatch local1+0 00 00 00 00\nappend 40 byte=0x50\n",
    "member name=d flags=8 method=8 data_size=12 packed_size=12\n"
    "raw 504b0708 ddccbbaa 0c000000 1e000000\n"
    "member name=u flags=8 packed_size=3 data=\"abc\"\nraw c2412435 03000000 03000000\n"
    "member name=f flags=8 packed_size=12 data=\"xxxxPK\\x07\\x08PK\\x03\\x04\"\n"
    "raw 504b0708 00000000 0c000000 0c000000\nmember name=c flags=8 data_size=30\n",
    "raw 504b0708\nmember name=a packed_size=4 data=\"PKPK\"\nraw %s\n" % ("504b" * 60),
    "member name=a packed_size=5\nraw 504b0304 14000000\n",
]
# Appended behind itself, each copy's directory unusable: the scan passes
# one directory and goes on into the other archive.
APPENDED_SEED = TWO_MEMBERS + "end\npatch central+0 00 00 00 00\n"
RECOVER_OPTIONS = [[b"-r"], [b"-rv"], [b"-rl"], [b"-rj"]]


def damaged_copies(archive):
    """A real archive cut at half its length, and with its last quarter
    (its directory, mostly) zeroed."""
    yield archive[:len(archive) // 2]
    quarter = len(archive) * 3 // 4
    yield archive[:quarter] + bytes(len(archive) - quarter)


# The plan byte of fuzz_program.cpp: the kind of failure in bits 7..5, the
# countdown less one in bits 4..0 (for EXTRA_LIMITED, the longest extra
# field loaded).
EXTRA_LIMITED, READ_REFUSED = 3, 5


def planned(kind, countdown):
    return kind << 5 | (countdown - 1)


# The record lies a block before the locator, so the archive (past 2048
# bytes) is read as: 1 the tail holding the end record, 2 the block at the
# locator's offset, 3 the tail again, to put the reader back.
FAR_RECORD = (TWO_MEMBERS + "zip64record\nhole 2100\nzip64locator\n"
              "end sentinels=yes comment=\"zip64\"\n")
ZIP64_FAULT_SEEDS = [
    (planned(READ_REFUSED, 2), FAR_RECORD),
    (planned(READ_REFUSED, 3), FAR_RECORD),
    (planned(EXTRA_LIMITED, 1), BLOCK_MEMBER % "zip64_unpacked=0x100000000 zip64_packed=5"
     + ZIP64_END),
]


def words_piece(words):
    return b"\0".join(words)


# Bits of the header's second byte that say how the archive reaches the
# program: through a pipe, with no temporary file to copy it to, with a
# write of the copy failing.
THROUGH_PIPE, NO_TEMPORARY, COPY_FAILS = 32, 64, 128
PIPE_WAYS = [THROUGH_PIPE, THROUGH_PIPE | NO_TEMPORARY, THROUGH_PIPE | COPY_FAILS]


def program_seed(options, variable, filespecs, archive, name_without_extension=False,
                 max_len=None, plan=0, ways=0):
    option_piece = words_piece(options)[:PIECE_LIMIT]
    variable_piece = (variable or b"")[:PIECE_LIMIT]
    filespec_piece = words_piece(filespecs)[:PIECE_LIMIT]
    flags = (1 if variable is not None else 0) | (2 if name_without_extension else 0) | ways
    header = bytes([plan, flags, len(option_piece), len(variable_piece), len(filespec_piece)])
    front = header + option_piece + variable_piece + filespec_piece
    if max_len is not None and len(front) + len(archive) > max_len:
        archive = archive[len(archive) - (max_len - len(front)):]
    return front + archive


def write_seed(directory, data):
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def case_seeds(max_len):
    """Yields (program seed, [(pattern, name)]) for every run of every
    end-to-end case."""
    for case_path in sorted(glob.glob(os.path.join(REPO, "tests", "e2e", "*.case"))):
        try:
            description, archive = zipfixture.build_from_file(case_path)
        except zipfixture.FixtureError as error:
            print("make_seeds: skipping %s: %s" % (case_path, error), file=sys.stderr)
            continue
        variable = description.env.get("ARCSIFT")
        variable = variable.encode("latin-1", "replace") if variable is not None else None
        names = [zipfixture.parse_string(keys.get("name", "member"))
                 for kind, keys in description.pieces if kind == "member"]
        for _, words in description.all_runs():
            args = [a.encode("latin-1", "replace") for a in words]
            archive_at = next((i for i, a in enumerate(args) if not a.startswith(b"-")), None)
            options = args if archive_at is None else args[:archive_at]
            filespecs = [] if archive_at is None else args[archive_at + 1:]
            bare_name = archive_at is not None and not args[archive_at].endswith(b".zip")
            yield (program_seed(options, variable, filespecs, archive, bare_name, max_len),
                   [(filespec, name) for filespec in filespecs for name in names])
            yield (program_seed(options + [b"-j"], variable, filespecs, archive, bare_name,
                                max_len), [])


def json_seeds(max_len):
    for text, filespecs in JSON_SEEDS:
        archive = zipfixture.build_from_text(text)[1]
        yield program_seed([b"-j"], None, filespecs, archive, max_len=max_len)
        yield program_seed([b"-l"], b"-j", filespecs, archive, max_len=max_len)
        yield program_seed([b"-j"], b"-l", filespecs, archive, max_len=max_len)


def zip64_seeds(max_len):
    for text in ZIP64_SEEDS:
        archive = zipfixture.build_from_text(text)[1]
        for options in ZIP64_OPTIONS:
            yield program_seed(options, None, [], archive, max_len=max_len)
    for plan, text in ZIP64_FAULT_SEEDS:
        archive = zipfixture.build_from_text(text)[1]
        for options in ZIP64_OPTIONS:
            yield program_seed(options, None, [], archive, max_len=max_len, plan=plan)


def recover_seeds(max_len):
    archives = [zipfixture.build_from_text(text)[1] for text in RECOVER_SEEDS]
    archives.append(zipfixture.build_from_text(APPENDED_SEED)[1] * 2)
    for archive in archives:
        for options in RECOVER_OPTIONS:
            yield program_seed(options, None, [], archive, max_len=max_len)
        # Through a pipe: copied, or scanned as it is read when it cannot be.
        for ways in PIPE_WAYS:
            yield program_seed([b"-rl"], None, [], archive, max_len=max_len, ways=ways)
            yield program_seed([b"-l"], None, [], archive, max_len=max_len, ways=ways)
    for path in corpus_files():
        with open(path, "rb") as f:
            archive = f.read(max_len * 2)
        for copy in damaged_copies(archive):
            # The front is what the scan reads first.
            copy = copy[:max_len - HEADER_SIZE - 4]
            for options in RECOVER_OPTIONS[::3]:
                yield program_seed(options, None, [], copy, max_len=max_len)


def corpus_files():
    corpus = os.path.join(REPO, "..", "shared", "corpus")
    for root, _, files in os.walk(corpus):
        for name in sorted(files):
            yield os.path.join(root, name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-len", type=int, required=True)
    parser.add_argument("program_dir")
    parser.add_argument("matcher_dir")
    options = parser.parse_args()
    os.makedirs(options.program_dir, exist_ok=True)
    os.makedirs(options.matcher_dir, exist_ok=True)

    program_count = matcher_count = 0
    for seed, pairs in case_seeds(options.max_len):
        write_seed(options.program_dir, seed)
        program_count += 1
        for pattern, name in pairs:
            write_seed(options.matcher_dir, pattern + b"\0" + name)
            matcher_count += 1
    for path in corpus_files():
        with open(path, "rb") as f:
            archive = f.read()
        for words in ([], [b"-v"], [b"-j"]):
            write_seed(options.program_dir,
                       program_seed(words, None, [], archive, max_len=options.max_len))
            program_count += 1
    for seed in zip64_seeds(options.max_len):
        write_seed(options.program_dir, seed)
        program_count += 1
    for seed in recover_seeds(options.max_len):
        write_seed(options.program_dir, seed)
        program_count += 1
    for seed in json_seeds(options.max_len):
        write_seed(options.program_dir, seed)
        program_count += 1
    for pattern, name in MATCHER_PAIRS:
        write_seed(options.matcher_dir, pattern + b"\0" + name)
        matcher_count += 1
    print("seeds: %d program, %d matcher" % (program_count, matcher_count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
