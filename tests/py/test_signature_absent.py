#!/usr/bin/env python3
"""The program file must not hold any ZIP signature it looks for whole: a
search of a drive or of a directory of archives for the end-of-central-
directory, the central-header, local-header, data-descriptor or a ZIP64 end
signature would otherwise take
the program for an archive (or find a record inside it). The program joins
each signature at run time from two parts kept apart."""

import argparse
import sys

SIGNATURES = [
    ("end of central directory", bytes([0x50, 0x4B, 0x05, 0x06])),
    ("central directory file header", bytes([0x50, 0x4B, 0x01, 0x02])),
    ("zip64 end of central directory", bytes([0x50, 0x4B, 0x06, 0x06])),
    ("zip64 end of central directory locator", bytes([0x50, 0x4B, 0x06, 0x07])),
    ("local file header", bytes([0x50, 0x4B, 0x03, 0x04])),
    ("data descriptor", bytes([0x50, 0x4B, 0x07, 0x08])),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the built arcsift program")
    args = parser.parse_args()

    with open(args.program, "rb") as f:
        image = f.read()
    if not image:
        print("%s: empty program file" % args.program)
        return 1

    found = False
    for what, signature in SIGNATURES:
        at = image.find(signature)
        if at >= 0:
            found = True
            print("%s: %s signature %s found at offset %d"
                  % (args.program, what, signature.hex(" ").upper(), at))
    if found:
        return 1
    print("%s: no signature is in the %d bytes of the program" % (args.program, len(image)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
