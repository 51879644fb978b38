#!/usr/bin/env python3
"""Ends a PE image on an even size, with its checksum made anew.

    pe_even_size.py IMAGE

A stripped image ends with the COFF string table that holds its long
section names (".eh_frame", ".gnu_debuglink"), and that table's length can
be odd. Readers of the PE checksum disagree over an odd-sized file: the
linker and Windows add the file's size, osslsigncode the size rounded down
to even. One zero byte after the table, which nothing reads, makes them
agree; the checksum is then made again: the file's 16-bit words summed with
their carries folded in (the checksum field taken as zero), plus its size.
"""
import struct
import sys


def checksum(image: bytes, field: int) -> int:
    words = bytearray(image)
    words[field:field + 4] = b"\0\0\0\0"
    if len(words) % 2:
        words.append(0)
    total = 0
    for (word,) in struct.iter_unpack("<H", words):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, "rb") as file:
        image = bytearray(file.read())
    if image[:2] != b"MZ" or len(image) < 0x40:
        print(f"pe_even_size: {path} is no PE image", file=sys.stderr)
        return 1
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        print(f"pe_even_size: {path} is no PE image", file=sys.stderr)
        return 1
    # The optional header follows the 4-byte signature and the 20-byte file
    # header; its checksum lies 64 bytes in, in PE32 and PE32+ alike.
    field = pe + 24 + 64
    if len(image) % 2:
        image.append(0)
    struct.pack_into("<I", image, field, checksum(bytes(image), field))
    with open(path, "wb") as file:
        file.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
