"""Builds the benchmark's inputs, the same bytes on every run (seeded).

  python3 bench/make_inputs.py OUTPUT_DIRECTORY

Writes into OUTPUT_DIRECTORY:
  many.zip      65,535 members with names of about 40 bytes and a mix of
                hosts, methods, flags, dates, sizes, extra fields and
                comments. Each member's local header (agreeing with its
                central header) and, with flag bit 3, its data descriptor
                are written where local_offset and the sizes put them; the
                data between them is a hole, so the file is sparse up to the
                central directory, at the offset the end record gives.
  one.zip       one small stored member, built by the test fixture.
  comment.zip   three members and an archive comment of 65,535 bytes.
  many64.zip    1,000,000 members drawn the same way, written the same way,
                with a ZIP64 end record and locator: the count does not fit
                the end record, and the members' data passes 4 GiB, so most
                members' local_offset sits in a ZIP64 extra block.
  big.zip       1 GiB of 100,000 stored members of 10,700 bytes each, the
                data written (no holes), for the checks of -c when the
                file's pages are not cached.
  noend.bin     1 GiB of seeded random bytes with every occurrence of the
                end-of-central-directory signature scrubbed.
  cut99.zip     100,000 members in 1 GiB (seeded random data; one in ten
                deflated with a signed data descriptor, one in fifty stored
                with one, the others with their sizes in the local header),
                cut at 99 % of its length: the end record and the central
                directory are gone, and so is the end of the last members.
                A listing with -r scans its local headers.
  inputs.env    shell assignments: the central directory's offset and size
                of many.zip and many64.zip, for the floor program.
"""

import bisect
import itertools
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "fixture"))
import zipfixture  # noqa: E402

MEMBER_COUNT = 65535
MEMBER_COUNT_64 = 1000000
NOISE_SIZE = 1 << 30
NOISE_CHUNK = 64 << 20
SEED = 20240820
# A classic field holding all ones defers to the ZIP64 records.
COUNT_SENTINEL = 0xFFFF
OFFSET_SENTINEL = 0xFFFFFFFF
ZIP64_END_SIGNATURE = b"PK\x06\x06"
ZIP64_LOCATOR_SIGNATURE = b"PK\x06\x07"


def weighted(pairs):
    """(value, weight) pairs as the values and their running weight totals."""
    return [v for v, _ in pairs], list(itertools.accumulate(w for _, w in pairs))


# Each pair: (value, weight). Hosts 0 (MS-DOS), 3 (Unix), 6 (OS/2 HPFS) and
# 2 (VMS) dominate real archives; the rest appear now and then.
HOSTS = weighted([(3, 52), (0, 26), (6, 6), (2, 4), (7, 3), (1, 2), (11, 2), (4, 1), (5, 1),
                  (8, 1), (9, 1), (10, 1)])
METHODS = weighted([(8, 60), (0, 24), (6, 4), (1, 2), (2, 1), (3, 1), (4, 1), (5, 1), (7, 1),
                    (9, 1), (12, 2), (14, 1), (98, 1)])
DEFLATE_OPTIONS = weighted([(0, 70), (1, 15), (2, 10), (3, 5)])  # flag bits 1-2: N, X, F, ?
VERSIONS = weighted([(20, 40), (10, 10), (11, 5), (23, 10), (30, 15), (45, 10), (63, 10)])
UNIX_MODES = weighted([(0o100644, 60), (0o100755, 15), (0o040755, 10), (0o120777, 4),
                       (0o100600, 5), (0o104755, 1), (0o102755, 1), (0o101777, 1),
                       (0o060660, 1), (0o020666, 1), (0o010644, 1)])
DOS_ATTRIBUTES = weighted([(0x20, 55), (0x00, 20), (0x21, 8), (0x10, 8), (0x22, 3), (0x27, 2),
                           (0x01, 2), (0x24, 1), (0x30, 1)])

DIRECTORIES = ["src", "lib", "docs", "include", "tests", "tools", "assets", "build", "data",
               "examples", "scripts", "vendor", "config", "share", "locale", "images"]
WORDS = ["archive", "reader", "parser", "window", "buffer", "matcher", "listing", "record",
         "stream", "format", "handler", "driver", "module", "config", "options", "report",
         "cursor", "signal", "thread", "socket", "widget", "layout", "render", "filter",
         "sample", "kernel", "vector", "string", "memory", "policy", "session", "profile"]
EXTENSIONS = [".c", ".h", ".cpp", ".txt", ".md", ".png", ".dat", ".py", ".html", ".json",
              ".o", ".exe", ".dll", ".gz", ".xml", ".cfg"]
COMMENT_WORDS = ["checked", "by", "release", "build", "original", "file", "from", "vendor",
                 "see", "notes", "do", "not", "edit", "generated", "copy", "of", "backup"]


def pick(rng, table):
    """The draw rng.choices(values, weights) makes, one random() call, without
    rebuilding the totals on each of the millions of calls."""
    values, totals = table
    return values[bisect.bisect(totals, rng.random() * totals[-1], 0, len(totals) - 1)]


def member_name(rng, index):
    """A unique path of 36 to 44 bytes: a directory, a subdirectory and a
    file name, with words dropped from the file name while it is too long
    and its stem padded while it is too short."""
    extension = rng.choice(EXTENSIONS)
    target = rng.randint(36, 44)
    folder = "%s/%s_%s/" % (rng.choice(DIRECTORIES), rng.choice(WORDS), rng.choice(WORDS))
    words = [rng.choice(WORDS) for _ in range(3)]
    while True:
        name = "%s%s_%05d%s" % (folder, "".join(words), index, extension)
        if len(name) <= target or not words:
            break
        words.pop()
    if len(name) > target:
        folder = folder.split("/")[0] + "/"
        name = "%s%05d%s" % (folder, index, extension)
    stem = name[:len(name) - len(extension)]
    return (stem + "_" * (target - len(name)) + extension).encode("ascii")


def member_sizes(rng, method, encrypted):
    shape = rng.random()
    if shape < 0.06:
        unpacked = 0
    elif shape < 0.61:
        unpacked = rng.randint(1, 4096)
    elif shape < 0.94:
        unpacked = int(4096 * 16 ** rng.random())           # 4 KiB .. 64 KiB
    elif shape < 0.9948:
        unpacked = int(65536 * 8 ** rng.random())           # 64 KiB .. 512 KiB
    elif shape < 0.9998:
        unpacked = int(524288 * 8 ** rng.random())          # 512 KiB .. 4 MiB
    else:
        unpacked = rng.randint(10000000, 20000000)          # wider than the column
    if method == 0:
        packed = unpacked
    elif unpacked == 0:
        packed = 2 if method == 8 else 0
    else:
        packed = max(1, int(unpacked * rng.uniform(0.12, 1.02)))
    if encrypted:
        packed += 12
    return unpacked, packed


def extra_field(rng, host, dos_date_value):
    """No extra field for most members; a timestamp, a Unix ids block or an
    OS/2 extended-attributes block for some."""
    roll = rng.random()
    if host == 6 and roll < 0.3:
        ea_size = rng.randint(20, 4000)
        body = struct.pack("<IHI", ea_size, 0, rng.getrandbits(32)) + bytes(rng.randint(0, 8))
        return struct.pack("<HH", 0x0009, len(body)) + body
    if roll < 0.12:
        stamp = 315532800 + dos_date_value * 3600
        body = struct.pack("<BI", 1, stamp & 0xFFFFFFFF)
        return struct.pack("<HH", 0x5455, len(body)) + body
    if roll < 0.18:
        body = struct.pack("<BBIBI", 1, 4, 1000 + rng.randint(0, 50), 4, 100 + rng.randint(0, 9))
        timestamp = struct.pack("<HHBI", 0x5455, 5, 3, rng.getrandbits(31))
        return timestamp + struct.pack("<HH", 0x7875, len(body)) + body
    return b""


def member_comment(rng):
    if rng.random() >= 0.05:
        return b""
    words = [rng.choice(COMMENT_WORDS) for _ in range(rng.randint(2, 12))]
    text = " ".join(words)
    if rng.random() < 0.2:
        text += "\r\nsecond line"
    return text.encode("ascii")


def central_header(rng, index, local_offset):
    host = pick(rng, HOSTS)
    method = pick(rng, METHODS)
    flags = 0
    if method == 8:
        flags |= pick(rng, DEFLATE_OPTIONS) << 1
    elif method == 6:
        flags |= rng.randint(0, 3) << 1
    encrypted = rng.random() < 0.03
    if encrypted:
        flags |= 1
    if rng.random() < 0.15:
        flags |= 8
    name = member_name(rng, index)
    unpacked, packed = member_sizes(rng, method, encrypted)
    year = rng.randint(1985, 2023)
    dos_date = (year - 1980) << 9 | rng.randint(1, 12) << 5 | rng.randint(1, 28)
    dos_time = rng.randint(0, 23) << 11 | rng.randint(0, 59) << 5 | rng.randint(0, 29)
    extra = extra_field(rng, host, dos_date)
    comment = member_comment(rng)
    if host == 3 or host not in (0, 2, 6):
        mode = pick(rng, UNIX_MODES)
        external = mode << 16 | (0x10 if mode & 0o170000 == 0o040000 else 0)
    elif host == 2:
        external = rng.getrandbits(9) << 16
    else:
        external = pick(rng, DOS_ATTRIBUTES)
    version = pick(rng, VERSIONS)
    needed = 10 if method == 0 else (45 if method >= 12 else 20)
    offset_field = local_offset
    if local_offset >= OFFSET_SENTINEL:
        # The offset moves into a ZIP64 block, first in the extra field as
        # writers put it; the sizes still fit, so the block holds only it.
        extra = struct.pack("<HHQ", 0x0001, 8, local_offset) + extra
        offset_field = OFFSET_SENTINEL
        needed = max(needed, 45)
    internal = 1 if name.endswith((b".txt", b".md", b".c", b".h", b".py", b".html")) else 0
    header = zipfixture.CENTRAL_SIGNATURE + struct.pack(
        "<BBBBHHHHIIIHHHHHII", version, host, needed, 0, flags, method, dos_time, dos_date,
        rng.getrandbits(32), packed, unpacked, len(name), len(extra), len(comment), 0, internal,
        external, offset_field)
    # The local header repeats the name and has no extra field of its own
    # here; with bit 3 its CRC and sizes are in the descriptor behind the data.
    crc, = struct.unpack_from("<I", header, 16)
    streamed = bool(flags & 8)
    local = zipfixture.LOCAL_SIGNATURE + struct.pack(
        "<BBHHHHIIIHH", needed, 0, flags, method, dos_time, dos_date, 0 if streamed else crc,
        0 if streamed else packed, 0 if streamed else unpacked, len(name), 0) + name
    descriptor = b"PK\x07\x08" + struct.pack("<III", crc, packed, unpacked) if streamed else b""
    local_size = 30 + len(name) + packed + len(descriptor)
    return header + name + extra + comment, local_size, (local, descriptor)


def central_directory(rng, count, locals_kept=None):
    """The central directory of COUNT members and its offset: the members'
    local headers and data lie in front of it. Each member's (offset, local
    header, descriptor offset, descriptor) goes into locals_kept, if given."""
    directory = bytearray()
    local_offset = 0
    for index in range(count):
        record, local_size, (local, descriptor) = central_header(rng, index, local_offset)
        directory += record
        if locals_kept is not None:
            locals_kept.append((local_offset, local, local_offset + local_size - len(descriptor),
                                descriptor))
        local_offset += local_size
    return directory, local_offset


def write_sparse(path, directory_offset, tail):
    with open(path, "wb") as out:
        out.truncate(directory_offset)  # a hole where the members' data would be
        out.seek(directory_offset)
        out.write(tail)


def write_many(path):
    records = []
    directory, directory_offset = central_directory(random.Random(SEED), MEMBER_COUNT, records)
    directory_size = len(directory)
    if directory_offset + directory_size >= 1 << 31:
        raise SystemExit("the members' data would pass 2 GiB; lower the sizes")
    directory += zipfixture.end_record_bytes({}, MEMBER_COUNT, directory_size, directory_offset)
    write_sparse(path, directory_offset, directory)
    with open(path, "r+b") as out:
        for local_offset, local, descriptor_offset, descriptor in records:
            out.seek(local_offset)
            out.write(local)
            if descriptor:
                out.seek(descriptor_offset)
                out.write(descriptor)
    return directory_offset, directory_size


BIG_COUNT = 100000
BIG_DATA_SIZE = 10700  # 100,000 members of it and their headers: about 1 GiB


def write_big(path):
    """Stored members with their data written, one after another."""
    data = random.Random(SEED + 5).randbytes(BIG_DATA_SIZE)
    crc = zlib.crc32(data)
    directory = bytearray()
    offset = 0
    with open(path, "wb") as out:
        for index in range(BIG_COUNT):
            name = b"big/m%06d.bin" % index
            fields = struct.pack("<HHHHIIIH", 0, 0, 0x6000, 0x5a8e, crc, BIG_DATA_SIZE,
                                 BIG_DATA_SIZE, len(name))
            out.write(zipfixture.LOCAL_SIGNATURE + struct.pack("<H", 10) + fields +
                      b"\0\0" + name)
            out.write(data)
            directory += zipfixture.CENTRAL_SIGNATURE + struct.pack("<BBH", 20, 3, 10) + \
                fields + struct.pack("<HHHHII", 0, 0, 0, 0, 0x81a40000, offset) + name
            offset += 30 + len(name) + BIG_DATA_SIZE
        # More members than an end record counts: a ZIP64 end record and its
        # locator hold the count.
        directory_size = len(directory)
        record_offset = offset + directory_size
        directory += ZIP64_END_SIGNATURE + struct.pack(
            "<QBBHIIQQQQ", 44, 45, 3, 45, 0, 0, BIG_COUNT, BIG_COUNT, directory_size, offset)
        directory += ZIP64_LOCATOR_SIGNATURE + struct.pack("<IQI", 0, record_offset, 1)
        out.write(directory)
        out.write(zipfixture.end_record_bytes({}, COUNT_SENTINEL, directory_size, offset))


def write_many64(path):
    """Like many.zip with too many members for the end record to count, and
    members' data passing 4 GiB: a ZIP64 end record and its locator precede
    the end record, which holds sentinels where a value does not fit."""
    directory, directory_offset = central_directory(random.Random(SEED + 3), MEMBER_COUNT_64)
    directory_size = len(directory)
    record_offset = directory_offset + directory_size
    directory += ZIP64_END_SIGNATURE + struct.pack(
        "<QBBHIIQQQQ", 44, 45, 3, 45, 0, 0, MEMBER_COUNT_64, MEMBER_COUNT_64, directory_size,
        directory_offset)
    directory += ZIP64_LOCATOR_SIGNATURE + struct.pack("<IQI", 0, record_offset, 1)
    directory += zipfixture.end_record_bytes(
        {}, COUNT_SENTINEL, min(directory_size, OFFSET_SENTINEL),
        min(directory_offset, OFFSET_SENTINEL))
    write_sparse(path, directory_offset, directory)
    return directory_offset, directory_size


def write_fixture(path, text):
    _, data = zipfixture.build_from_text(text)
    with open(path, "wb") as out:
        out.write(data)


def write_one(path):
    write_fixture(path, "member name=hello.txt method=0 packed_size=6 unpacked_size=6 "
                        "crc=0x363a3020 data=\"hello\\n\" internal_attributes=1\nend\n")


def write_comment(path):
    rng = random.Random(SEED + 1)
    words = []
    length = 0
    while length < 65535:
        word = rng.choice(COMMENT_WORDS)
        words.append(word)
        length += len(word) + 1
    comment = " ".join(words)[:65535]
    text = ("member name=readme.txt method=0 packed_size=12 unpacked_size=12\n"
            "member name=src/main.c method=8 flags=2 packed_size=400 unpacked_size=1200\n"
            "member name=docs/notes.md method=8 packed_size=90 unpacked_size=210\n"
            "end comment=\"%s\"\n" % comment)
    write_fixture(path, text)


def write_noise(path):
    """Random bytes, with each end signature's last byte changed. The
    signature cannot overlap itself, so one pass over each chunk (with the
    three bytes before it) removes every occurrence, and the changed byte
    cannot start or complete another."""
    signature = zipfixture.END_SIGNATURE
    scrubbed = signature[:3] + b"\x07"
    rng = random.Random(SEED + 2)
    carried = b""
    with open(path, "wb") as out:
        for _ in range(NOISE_SIZE // NOISE_CHUNK):
            block = carried + rng.randbytes(NOISE_CHUNK)
            block = block.replace(signature, scrubbed)
            out.write(block[len(carried):])
            carried = block[-3:]


CUT_MEMBERS = 100000
CUT_DATA_MEAN = 10600  # so that the whole archive is about 1 GiB
CUT_KEPT = 0.99


def local_header(flags, method, crc, size, name):
    sizes = (0, 0, 0) if flags & 8 else (crc, size, size)
    return (zipfixture.LOCAL_SIGNATURE +
            struct.pack("<HHHHHIIIHH", 20, flags, method, 0x4a80, 0x586e, *sizes, len(name), 0)
            + name)


def write_cut(path):
    """The whole archive, written member by member, then cut."""
    rng = random.Random(SEED + 3)
    scrubbed = zipfixture.END_SIGNATURE[:3] + b"\x07"
    central = []
    with open(path, "wb") as out:
        for index in range(CUT_MEMBERS):
            name = b"dir%03d/file%06d.bin" % (index // 1000, index)
            data = rng.randbytes(rng.randrange(CUT_DATA_MEAN // 2, CUT_DATA_MEAN * 3 // 2))
            data = data.replace(zipfixture.END_SIGNATURE, scrubbed)
            crc = zlib.crc32(data)
            flags, method = (8, 8) if index % 10 == 0 else (8, 0) if index % 50 == 1 else (0, 0)
            offset = out.tell()
            out.write(local_header(flags, method, crc, len(data), name))
            out.write(data)
            if flags & 8:
                out.write(b"PK\x07\x08" + struct.pack("<III", crc, len(data), len(data)))
            central.append(zipfixture.CENTRAL_SIGNATURE + struct.pack(
                "<BBBBHHHHIIIHHHHHII", 20, 3, 20, 0, flags, method, 0x4a80, 0x586e, crc,
                len(data), len(data), len(name), 0, 0, 0, 0, 0x81a40000, offset) + name)
        directory_offset = out.tell()
        for header in central:
            out.write(header)
        directory_size = out.tell() - directory_offset
        # Cut away below with the directory: its counts need not fit.
        out.write(zipfixture.END_SIGNATURE + struct.pack(
            "<HHHHIIH", 0, 0, 0xFFFF, 0xFFFF, directory_size, directory_offset, 0))
        out.truncate(int(out.tell() * CUT_KEPT))


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_inputs.py OUTPUT_DIRECTORY")
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    directory_offset, directory_size = write_many(os.path.join(target, "many.zip"))
    offset_64, size_64 = write_many64(os.path.join(target, "many64.zip"))
    write_big(os.path.join(target, "big.zip"))
    write_one(os.path.join(target, "one.zip"))
    write_comment(os.path.join(target, "comment.zip"))
    write_noise(os.path.join(target, "noend.bin"))
    write_cut(os.path.join(target, "cut99.zip"))
    with open(os.path.join(target, "inputs.env"), "w") as env:
        env.write("MANY_DIRECTORY_OFFSET=%d\nMANY_DIRECTORY_SIZE=%d\n"
                  "MANY64_DIRECTORY_OFFSET=%d\nMANY64_DIRECTORY_SIZE=%d\n"
                  % (directory_offset, directory_size, offset_64, size_64))


if __name__ == "__main__":
    main()
