#!/usr/bin/env python3
"""Self-checks of the fixture builder's ZIP64 pieces: the bytes of the ZIP64
end record, its locator and the members' ZIP64 blocks, and the same archives
read back by Python's zipfile (names, sizes, offsets, the count), so that
the ZIP64 cases rest on archives another reader takes as described. Also
`members`, `central`, holes written sparse, and the errors the builder
raises. The program itself is not run.

usage: test_fixture_zip64.py [--program PATH]
"""

import argparse
import io
import os
import struct
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
import zipfixture  # noqa: E402

GIB = 1 << 30
MAX64 = (1 << 64) - 1


def build(text):
    return zipfixture.build_from_text(text)[1]


def anchors(text):
    builder = zipfixture.Builder()
    for kind, value in zipfixture.parse_description(text).pieces:
        builder.add(kind, value)
    return builder.anchors


def read_back(source):
    """(name, file_size, compress_size, header_offset) of every member, as
    zipfile reads them; source is bytes or a path."""
    with zipfile.ZipFile(io.BytesIO(source) if isinstance(source, bytes) else source) as archive:
        return [(info.filename, info.file_size, info.compress_size, info.header_offset)
                for info in archive.infolist()]


def central_fields(data, at):
    """Sizes, lengths, disk and offset of the central header at `at`."""
    packed, unpacked, name_length, extra_length, _, disk = struct.unpack_from(
        "<IIHHHH", data, at + 20)
    offset, = struct.unpack_from("<I", data, at + 42)
    extra_at = at + 46 + name_length
    return {"packed": packed, "unpacked": unpacked, "disk": disk, "offset": offset,
            "extra": data[extra_at:extra_at + extra_length]}


def record_fields(data, at):
    names = ("signature", "size", "version", "host", "needed_version", "needed_host",
             "this_disk", "directory_disk", "entries_here", "entries_total", "directory_size",
             "directory_offset")
    return dict(zip(names, struct.unpack_from("<4sQBBBBIIQQQQ", data, at)))


def locator_fields(data, at):
    return dict(zip(("signature", "disk", "offset", "total_disks"),
                    struct.unpack_from("<4sIQI", data, at)))


def end_fields(data, at):
    return struct.unpack_from("<4sHHHHIIH", data, at)


ZIP64_TAIL = "zip64record\nzip64locator\nend sentinels=yes\n"


class RecordsTest(unittest.TestCase):
    TEXT = ("member name=a.txt packed_size=5\nmember name=bb.txt packed_size=3 unpacked_size=9\n"
            + ZIP64_TAIL)

    def test_zipfile_reads_the_members_through_the_records(self):
        self.assertEqual(read_back(build(self.TEXT)),
                         [("a.txt", 5, 5, 0), ("bb.txt", 9, 3, 40)])

    def test_record_locator_and_end_record_bytes(self):
        data, places = build(self.TEXT), anchors(self.TEXT)
        directory_size = places["zip64record"] - places["central"]
        self.assertEqual(places["central"], 40 + 30 + 6 + 3)
        self.assertEqual(record_fields(data, places["zip64record"]), {
            "signature": b"PK\x06\x06", "size": 44, "version": 45, "host": 3,
            "needed_version": 45, "needed_host": 0, "this_disk": 0, "directory_disk": 0,
            "entries_here": 2, "entries_total": 2, "directory_size": directory_size,
            "directory_offset": places["central"]})
        self.assertEqual(places["zip64locator"], places["zip64record"] + 56)
        self.assertEqual(locator_fields(data, places["zip64locator"]), {
            "signature": b"PK\x06\x07", "disk": 0, "offset": places["zip64record"],
            "total_disks": 1})
        self.assertEqual(places["end"], places["zip64locator"] + 20)
        self.assertEqual(end_fields(data, places["end"]),
                         (b"PK\x05\x06", 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))
        self.assertEqual(len(data), places["end"] + 22)

    def test_every_record_field_overridden(self):
        text = ("member name=a\nzip64record signature=504b0607 size=0x1122334455 version=63 "
                "host=10 needed_version=46 needed_host=1 this_disk=7 directory_disk=8 "
                "entries_here=%d entries_total=0x10000 directory_size=0x100000000 "
                "directory_offset=%d extensible=0a0b0c\n"
                "zip64locator signature=504b0606 disk=3 offset=%d total_disks=0\n"
                "end sentinels=yes entries_total=2 directory_offset=5\n") % (MAX64, MAX64, MAX64)
        data, places = build(text), anchors(text)
        self.assertEqual(record_fields(data, places["zip64record"]), {
            "signature": b"PK\x06\x07", "size": 0x1122334455, "version": 63, "host": 10,
            "needed_version": 46, "needed_host": 1, "this_disk": 7, "directory_disk": 8,
            "entries_here": MAX64, "entries_total": 0x10000, "directory_size": 0x100000000,
            "directory_offset": MAX64})
        self.assertEqual(data[places["zip64record"] + 56:places["zip64locator"]], b"\x0a\x0b\x0c")
        self.assertEqual(locator_fields(data, places["zip64locator"]), {
            "signature": b"PK\x06\x06", "disk": 3, "offset": MAX64, "total_disks": 0})
        self.assertEqual(end_fields(data, places["end"]),
                         (b"PK\x05\x06", 0, 0, 0xFFFF, 2, 0xFFFFFFFF, 5, 0))

    def test_extensible_data_counts_in_the_default_size(self):
        text = "zip64record extensible=0100040001020304\n"
        data = build(text)
        self.assertEqual(record_fields(data, 0)["size"], 52)
        self.assertEqual(record_fields(data, 0)["entries_total"], 0)
        self.assertEqual(len(data), 64)

    def test_a_prefix_leaves_the_offsets_unadjusted(self):
        text = "prepend 1000\n" + self.TEXT
        data, places = build(text), anchors(text)
        self.assertEqual(record_fields(data, places["zip64record"])["directory_offset"],
                         places["central"] - 1000)
        self.assertEqual(locator_fields(data, places["zip64locator"])["offset"],
                         places["zip64record"] - 1000)
        self.assertEqual(central_fields(data, places["central1"])["offset"], 40)
        # zipfile finds the prefix by the directory's place and adds it.
        self.assertEqual(read_back(data), [("a.txt", 5, 5, 1000), ("bb.txt", 9, 3, 1040)])

    def test_patch_at_the_new_anchors(self):
        text = self.TEXT + "patch zip64record+0 00\npatch zip64locator+4 09\n"
        data, places = build(text), anchors(text)
        self.assertEqual(data[places["zip64record"]], 0)
        self.assertEqual(locator_fields(data, places["zip64locator"])["disk"], 9)

    def test_locator_without_record_needs_an_offset(self):
        with self.assertRaises(zipfixture.FixtureError):
            build("member name=a\nzip64locator\nend\n")
        data = build("member name=a\nzip64locator offset=77\nend\n")
        self.assertEqual(locator_fields(data, 31 + 47)["offset"], 77)


class MemberBlockTest(unittest.TestCase):
    def block(self, keys):
        """The central fields of a one-member archive with these keys."""
        text = "member name=m %s\nend\n" % keys
        data = build(text)
        return data, central_fields(data, anchors(text)["central0"])

    def test_block_layout(self):
        v8 = "1122334455667788"
        cases = [
            # keys, central (unpacked, packed, disk, offset), extra field
            ("zip64_unpacked=0x8877665544332211", (0xFFFFFFFF, 0, 0, 0), "01000800" + v8),
            ("zip64_packed=0x8877665544332211", (0, 0xFFFFFFFF, 0, 0), "01000800" + v8),
            ("zip64_offset=0x8877665544332211", (0, 0, 0, 0xFFFFFFFF), "01000800" + v8),
            ("zip64_disk=0x44332211", (0, 0, 0xFFFF, 0), "0100040011223344"),
            # The fixed order, whatever the order of the keys.
            ("zip64_disk=2 zip64_offset=3 zip64_packed=1 zip64_unpacked=%d" % MAX64,
             (0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF),
             "01001c00" + "ff" * 8 + "0100000000000000" "0300000000000000" "02000000"),
            # A central field given: the block without its sentinel.
            ("zip64_unpacked=7 unpacked_size=7 zip64_offset=0 local_offset=0",
             (7, 0, 0, 0), "01001000" "0700000000000000" "0000000000000000"),
            ("zip64_packed=5 zip64_pad=aabbcc", (0, 0xFFFFFFFF, 0, 0),
             "01000b00" "0500000000000000" "aabbcc"),
            ("zip64_pad=00", (0, 0, 0, 0), "0100010000"),
            ("zip64_unpacked=1 zip64_size=0x20", (0xFFFFFFFF, 0, 0, 0),
             "01002000" "0100000000000000"),
            ("zip64_unpacked=1 zip64_packed=2 zip64_size=4", (0xFFFFFFFF, 0xFFFFFFFF, 0, 0),
             "01000400" "0100000000000000" "0200000000000000"),
            ("zip64_size=0", (0, 0, 0, 0), "01000000"),
            ("extra=5554050001112233 zip64_packed=3 extra_after=0a000000",
             (0, 0xFFFFFFFF, 0, 0), "5554050001112233" "01000800" "0300000000000000" "0a000000"),
            ('extra="ab" extra_after="cd" zip64_disk=1', (0, 0, 0xFFFF, 0),
             "6162" "0100040001000000" "6364"),
        ]
        for keys, (unpacked, packed, disk, offset), extra in cases:
            with self.subTest(keys=keys):
                _, fields = self.block(keys)
                self.assertEqual((fields["unpacked"], fields["packed"], fields["disk"],
                                  fields["offset"], fields["extra"].hex()),
                                 (unpacked, packed, disk, offset, extra))

    def test_zipfile_takes_the_block_values(self):
        cases = [
            ("zip64_unpacked=%d zip64_packed=%d zip64_offset=%d" % (MAX64, 5 * GIB, 6 * GIB),
             (MAX64, 5 * GIB, 6 * GIB)),
            ("zip64_unpacked=0x100000000 packed_size=10", (0x100000000, 10, 0)),
            ("packed_size=4 zip64_offset=0", (4, 4, 0)),
            # Without a sentinel the field counts, as it does for zipfile.
            ("unpacked_size=9 zip64_unpacked=0x500000000", (9, 0, 0)),
        ]
        for keys, (file_size, compress_size, header_offset) in cases:
            with self.subTest(keys=keys):
                data, _ = self.block(keys)
                self.assertEqual(read_back(data), [("m", file_size, compress_size, header_offset)])

    def test_data_follows_the_compressed_size_that_counts(self):
        for keys, length in (("zip64_packed=5", 5), ("zip64_packed=65537", 0),
                             ("packed_size=2 zip64_packed=9", 2), ("zip64_unpacked=7", 0),
                             ("zip64_packed=5 data_size=1", 1)):
            with self.subTest(keys=keys):
                text = "member name=m %s\nmember name=n\nend\n" % keys
                self.assertEqual(anchors(text)["local1"], 30 + 1 + length)

    def test_local_header_stays_classic(self):
        data = build("member name=m zip64_packed=5 zip64_unpacked=0x100000001\nend\n")
        self.assertEqual(struct.unpack_from("<IIHH", data, 18), (0xFFFFFFFF, 0xFFFFFFFF, 1, 0))

    def test_values_out_of_range(self):
        for keys in ("zip64_unpacked=%d" % (MAX64 + 1), "zip64_disk=0x100000000",
                     "zip64_packed=-1", "zip64_size=0x10000"):
            with self.subTest(keys=keys), self.assertRaises(zipfixture.FixtureError):
                build("member name=m %s\nend\n" % keys)


class ManyMembersTest(unittest.TestCase):
    def test_more_than_65535_members(self):
        count = 70000
        text = "members %d name=f{i:05d}.txt packed_size=1\n%s" % (count, ZIP64_TAIL)
        data, places = build(text), anchors(text)
        record = record_fields(data, places["zip64record"])
        self.assertEqual((record["entries_here"], record["entries_total"]), (count, count))
        members = read_back(data)
        self.assertEqual(len(members), count)
        self.assertEqual(members[0], ("f00000.txt", 1, 1, 0))
        self.assertEqual(members[-1], ("f69999.txt", 1, 1, (count - 1) * 41))
        self.assertEqual([name for name, _, _, _ in members],
                         ["f%05d.txt" % i for i in range(count)])

    def test_index_in_any_value(self):
        text = ('members 3 name="d/{i}" comment=c{i:x} packed_size={i} zip64_offset={i:d}0\n'
                "members 2 name=same\nend\n")
        data = build(text)
        self.assertEqual(read_back(data), [("d/0", 0, 0, 0), ("d/1", 1, 1, 10), ("d/2", 2, 2, 20),
                                           ("same", 0, 0, 102), ("same", 0, 0, 136)])
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            self.assertEqual([i.comment for i in archive.infolist()][:3], [b"c0", b"c1", b"c2"])

    def test_members_are_anchored_one_by_one(self):
        places = anchors("members 3 name=a{i}\nend\n")
        self.assertEqual([places["local%d" % i] for i in range(3)], [0, 32, 64])
        self.assertEqual([places["central%d" % i] for i in range(3)], [96, 144, 192])


class CentralTest(unittest.TestCase):
    def test_directory_placed_explicitly(self):
        text = "member name=a\ncentral\nraw 0102\nend\n"
        data, places = build(text), anchors(text)
        self.assertEqual(places["central"], 31)
        self.assertEqual(places["end"], 31 + 47 + 2)
        self.assertEqual(end_fields(data, places["end"])[4:7], (1, 47, 31))

    def test_the_records_write_the_directory_first(self):
        for verb in ("zip64record", "zip64locator offset=0", "end"):
            with self.subTest(verb=verb):
                places = anchors("member name=a\nraw 00\n%s\nend\n" % verb)
                self.assertEqual(places["central"], 32)

    def test_directory_written_once(self):
        for text in ("member name=a\ncentral\ncentral\nend\n", "member name=a\nend\ncentral\n",
                     "member name=a\ncentral\nmember name=b\nend\n"):
            with self.subTest(text=text), self.assertRaises(zipfixture.FixtureError):
                build(text)


class HoleTest(unittest.TestCase):
    TEXT = ("member name=a packed_size=5\nhole 0x140000000\n"
            "member name=b packed_size=3 zip64_offset=0x140000024\n" + ZIP64_TAIL)

    def test_written_sparse_and_read_back(self):
        with tempfile.TemporaryDirectory() as workdir:
            path = os.path.join(workdir, "big.zip")
            zipfixture.write_archive(self.TEXT, path)
            places = anchors(self.TEXT)
            status = os.stat(path)
            self.assertEqual(status.st_size, places["end"] + 22)
            self.assertLess(status.st_blocks * 512, 1 << 20)
            self.assertEqual(read_back(path), [("a", 5, 5, 0), ("b", 3, 3, 0x140000024)])
            with open(path, "rb") as f:
                f.seek(places["zip64record"])
                record = record_fields(f.read(56), 0)
            self.assertEqual(record["directory_offset"], places["central"])
            self.assertGreater(record["directory_offset"], 5 * GIB)

    def test_small_holes_as_bytes(self):
        text = "raw 01\nhole 3\nraw 02\nhole 2\n"
        self.assertEqual(build(text), b"\x01\0\0\0\x02\0\0")
        with tempfile.TemporaryDirectory() as workdir:
            path = os.path.join(workdir, "h.zip")
            zipfixture.write_archive(text, path)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"\x01\0\0\0\x02\0\0")

    def test_a_hole_in_front_shifts_no_offset(self):
        text = "hole 0x100000000\nmember name=a\n" + ZIP64_TAIL
        with tempfile.TemporaryDirectory() as workdir:
            path = os.path.join(workdir, "front.zip")
            zipfixture.write_archive(text, path)
            with open(path, "rb") as f:
                f.seek(anchors(text)["zip64locator"])
                self.assertEqual(locator_fields(f.read(20), 0)["offset"], 31 + 47)

    def test_patches_and_cuts_beside_holes(self):
        base = "raw 0102\nhole 4\nraw 0304\n"
        cases = [
            ("patch start+1 ff", b"\x01\xff" + b"\0" * 4 + b"\x03\x04"),
            ("patch start+6 ff", b"\x01\x02" + b"\0" * 4 + b"\xff\x04"),
            ("patch start+7 ffee", b"\x01\x02" + b"\0" * 4 + b"\x03\xff\xee"),
            ("cut_front 3\npatch start+6 ff", b"\0" * 3 + b"\xff\x04"),
            ("truncate 4", b"\x01\x02\0\0"),
            ("cut_end 3", b"\x01\x02\0\0\0"),
            ("cut_front 1\ncut_end 1", b"\x02" + b"\0" * 4 + b"\x03"),
        ]
        for steps, expected in cases:
            with self.subTest(steps=steps):
                self.assertEqual(build(base + steps + "\n"), expected)

    def test_no_patch_inside_a_hole(self):
        for patch in ("start+2 ff", "start+1 ffee", "start+5 ffeeff", "start+-1 00"):
            with self.subTest(patch=patch), self.assertRaises(zipfixture.FixtureError):
                build("raw 0102\nhole 4\nraw 0304\npatch %s\n" % patch)
        with self.assertRaises(zipfixture.FixtureError):
            build("raw 01\nhole 4\npatch start+5 00\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", help="ignored: only the fixture builder is tested")
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
