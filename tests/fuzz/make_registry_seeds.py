#!/usr/bin/env python3
"""Writes the seeds of fuzz_sqlite_registry from readable programs.

The encoding follows the target's reader: one byte per choice, texts as
pieces of its table (by index) or raw bytes, words big-endian.
"""
import os
import struct

PIECES = ["Software\\FujiXerox\\MPM3\\MPWS\\PLUGGEDIN",
          "SOFTWARE\\fujixerox\\mpm3\\mpws\\pluggedin", "LimeSifter",
          "LimeSifter01", "a", "A", "b", "\\", "\\\\",
          "\x83\x5c", "\x95\x5c", "\x83\x41", "\x83\x61", "\x81", "style",
          "Style", ""]
OPEN, CREATE, CLOSE, SET, QUERY, DELETE_VALUE, DELETE_KEY, EXCLUSIVE, \
    MISSING_POINTERS, OTHER_SPELLING = range(10)
READ, SET_VALUE, ALL_ACCESS = range(3)


def pieces(*names):
    assert len(names) < 8
    return bytes([len(names)] + [PIECES.index(n) for n in names])


def raw(data):
    assert len(data) <= 24
    return bytes([0x80, len(data)]) + data


def null_text():
    return pieces() + b"\x01"  # empty, then "null" chosen


def name_text(*names):
    # An empty name is followed by the choice between "" and null.
    return pieces(*names) + (b"" if names else b"\x00")


def path_text(*names):
    return pieces(*names) + (b"" if names else b"\x00")


def set_value(index, name, type_, data, shape=2):
    return bytes([SET, index]) + name + bytes([1]) + struct.pack(">I", type_) \
        + bytes([len(data)]) + data + bytes([shape])


def query(index, name, shape, capacity):
    return bytes([QUERY, index]) + name + bytes([shape, capacity])


PROFILE = ("Software\\FujiXerox\\MPM3\\MPWS\\PLUGGEDIN", "\\", "LimeSifter", "\\")
SEEDS = {
    # The profile store: a clone's style written, closed, read back.
    "profile-style": b"".join([
        bytes([CREATE]) + pieces(*PROFILE, "LimeSifter01"),
        set_value(0, name_text("style"), 4, b"\x01\x00\x00\x00"),
        bytes([CLOSE, 0]),
        bytes([OPEN]) + pieces("SOFTWARE\\fujixerox\\mpm3\\mpws\\pluggedin", "\\",
                               "LimeSifter", "\\", "LimeSifter01") + bytes([READ]),
        query(0, name_text("Style"), 0x04, 4),
        query(0, name_text("Style"), 0x05, 2),
        bytes([CLOSE, 0]),
    ]),
    # A clone scan under the lock: create, look, delete.
    "clone-scan-under-lock": b"".join([
        bytes([EXCLUSIVE]),
        bytes([CREATE]) + pieces(*PROFILE, "LimeSifter", "\x83\x5c"),
        bytes([OPEN]) + pieces(*PROFILE, "LimeSifter01") + bytes([READ]),
        bytes([DELETE_KEY]) + pieces(*PROFILE, "LimeSifter", "\x83\x5c"),
        bytes([EXCLUSIVE]),
        bytes([CLOSE, 0]),
    ]),
    # Characters whose trail byte is '\' or a letter.
    "double-byte-paths": b"".join([
        bytes([CREATE]) + pieces("a", "\\", "\x83\x5c", "\x95\x5c"),
        bytes([CREATE]) + pieces("a", "\\", "\x83\x5c", "\\\\"),
        bytes([OTHER_SPELLING]) + pieces("A", "\\", "\x83\x5c") + b"\x07\x09",
        bytes([DELETE_KEY]) + pieces("a", "\\", "\x83\x5c"),
        bytes([OPEN]) + pieces("a", "\\", "\x83\x41") + bytes([ALL_ACCESS]),
        bytes([OPEN]) + pieces("a", "\\", "\x83\x61") + bytes([ALL_ACCESS]),
        bytes([DELETE_KEY]) + pieces("a", "\\", "\x83\x5c", "\x95\x5c"),
        query(0, name_text(), 0x04, 8),
        set_value(0, name_text("\x81"), 3, b"x"),
    ]),
    # A handle outliving its key, and a new key of the same path.
    "deleted-key": b"".join([
        bytes([CREATE]) + pieces("b"),
        bytes([DELETE_KEY]) + pieces("b"),
        query(0, name_text("style"), 0x04, 4),
        bytes([CREATE]) + pieces("b"),
        set_value(0, name_text("style"), 4, b"\x00\x00\x00\x00"),
        bytes([DELETE_VALUE, 1]) + name_text("style"),
        bytes([CLOSE, 0]),
        bytes([CLOSE, 0]),
        bytes([CLOSE, 0]),
    ]),
    # Where the profile store never goes.
    "odd-paths-and-pointers": b"".join([
        bytes([OPEN]) + pieces("\\", "a") + bytes([READ]),
        bytes([CREATE]) + pieces("\\\\"),
        bytes([DELETE_KEY]) + path_text(),
        bytes([DELETE_KEY]) + null_text(),
        bytes([OPEN]) + pieces() + bytes([SET_VALUE, 1]),  # null path
        bytes([MISSING_POINTERS]) + pieces("a") + bytes([READ]),
        set_value(0, name_text("b"), 3, b"", shape=1),
        set_value(0, name_text("b"), 3, b"", shape=0),
        query(0, name_text("b"), 0x04, 0),
        bytes([CLOSE, 0]),
    ]),
    # Raw bytes of every kind in names and values.
    "raw-names-and-values": b"".join([
        bytes([CREATE]) + raw(b"K\x80\xa0\xfd\xff\\\x9f\\"),
        set_value(0, raw(b"\xe0\x5c\x01name"), 0xFFFFFFFF, bytes(range(1, 41))),
        query(0, raw(b"\xe0\x5c\x01NAME"), 0x05, 40),
        query(0, raw(b"\xe0\x5c\x01NAME"), 0x05, 39),
        query(0, raw(b"\xe0\x5c\x01NAME"), 0x07, 70),
    ]),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus",
                    "sqlite_registry")
for name, program in SEEDS.items():
    with open(os.path.join(here, name), "wb") as out:
        out.write(program)
