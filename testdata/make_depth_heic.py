#!/usr/bin/env python3
"""Builds depth.heic: a 96x64 primary image with a 64x64 depth image.

heif-enc cannot write depth images, so both images are coded on their own
with heif-enc (at sizes it codes as a single item, not a grid) and their coded data and 'hvcC'/'ispe' properties are put into
one new file, the depth item referring to the primary item with 'auxl' and
carrying an 'auxC' property of type urn:mpeg:hevc:2015:auxid:2.

Usage: python3 make_depth_heic.py [output]   (needs heif-enc on the PATH)
"""
import os
import struct
import subprocess
import sys
import tempfile

DEPTH_TYPE = b"urn:mpeg:hevc:2015:auxid:2"


def y4m(width, height, luma, cb, cr):
    """A one-frame 4:2:0 Y4M file from three sample functions."""
    cw, ch = (width + 1) // 2, (height + 1) // 2
    frame = bytes(luma(x, y) for y in range(height) for x in range(width))
    frame += bytes(cb(x, y) for y in range(ch) for x in range(cw))
    frame += bytes(cr(x, y) for y in range(ch) for x in range(cw))
    header = b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n" % (width, height)
    return header + b"FRAME\n" + frame


def boxes(data, start=0, end=None):
    """Yields (type, payload start, payload end) of the boxes in data[start:end]."""
    end = len(data) if end is None else end
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        if size < 8 or start + size > end:
            raise ValueError("bad box size")
        yield kind, start + 8, start + size
        start += size


def child(data, start, end, kind):
    for k, s, e in boxes(data, start, end):
        if k == kind:
            return s, e
    raise ValueError("no %r box" % kind)


def coded_image(path):
    """The primary item's (hvcC box, ispe box, coded data) of a heif-enc file."""
    data = open(path, "rb").read()
    ms, me = child(data, 0, len(data), b"meta")
    ms += 4  # full box header
    ps, pe = child(data, ms, me, b"pitm")
    primary = struct.unpack(">H", data[ps + 4:ps + 6])[0]
    # Properties by index, then the primary item's associations.
    rs, re_ = child(data, ms, me, b"iprp")
    cs, ce = child(data, rs, re_, b"ipco")
    props = [data[s - 8:e] for _, s, e in boxes(data, cs, ce)]
    as_, ae = child(data, rs, re_, b"ipma")
    version, flags = data[as_], int.from_bytes(data[as_ + 1:as_ + 4], "big")
    pos = as_ + 4
    count = struct.unpack(">I", data[pos:pos + 4])[0]
    pos += 4
    wanted = {}
    for _ in range(count):
        item = struct.unpack(">H" if version < 1 else ">I", data[pos:pos + (2 if version < 1 else 4)])[0]
        pos += 2 if version < 1 else 4
        n = data[pos]
        pos += 1
        for _ in range(n):
            if flags & 1:
                index = struct.unpack(">H", data[pos:pos + 2])[0] & 0x7FFF
                pos += 2
            else:
                index = data[pos] & 0x7F
                pos += 1
            if item == primary:
                prop = props[index - 1]
                wanted[prop[4:8]] = prop
    # The item's extents, read from a version 0 or 1 'iloc' stored in the file.
    ls, le = child(data, ms, me, b"iloc")
    version = data[ls]
    offset_size, length_size = data[ls + 4] >> 4, data[ls + 4] & 15
    base_size, index_size = data[ls + 5] >> 4, data[ls + 5] & 15
    pos = ls + 6

    def field(size):
        nonlocal pos
        value = int.from_bytes(data[pos:pos + size], "big")
        pos += size
        return value

    for _ in range(field(2)):
        item = field(2)
        if version == 1 and field(2) & 15:
            raise ValueError("item data not in the file")
        field(2)  # data reference index
        base = field(base_size)
        chunks = []
        for _ in range(field(2)):
            if version == 1:
                field(index_size)
            offset, length = field(offset_size), field(length_size)
            chunks.append(data[base + offset:base + offset + length])
        if item == primary:
            return wanted[b"hvcC"], wanted[b"ispe"], b"".join(chunks)
    raise ValueError("primary item has no location")


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def full_box(kind, version, flags, payload):
    return box(kind, struct.pack(">I", (version << 24) | flags) + payload)


def infe(item_id, hidden):
    return full_box(b"infe", 2, 1 if hidden else 0, struct.pack(">HH4s", item_id, 0, b"hvc1") + b"\0")


def assemble(main, depth):
    (main_hvcc, main_ispe, main_data), (depth_hvcc, depth_ispe, depth_data) = main, depth
    auxc = full_box(b"auxC", 0, 0, DEPTH_TYPE + b"\0")
    ipco = box(b"ipco", main_hvcc + main_ispe + depth_hvcc + depth_ispe + auxc)
    # item 1: hvcC (essential), ispe; item 2: hvcC (essential), ispe, auxC (essential)
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", 2)
                    + struct.pack(">HB", 1, 2) + bytes([0x81, 0x02])
                    + struct.pack(">HB", 2, 3) + bytes([0x83, 0x04, 0x85]))
    iprp = box(b"iprp", ipco + ipma)
    hdlr = full_box(b"hdlr", 0, 0, struct.pack(">I4s12s", 0, b"pict", b"\0" * 12) + b"\0")
    pitm = full_box(b"pitm", 0, 0, struct.pack(">H", 1))
    iinf = full_box(b"iinf", 0, 0, struct.pack(">H", 2) + infe(1, False) + infe(2, True))
    iref = full_box(b"iref", 0, 0, box(b"auxl", struct.pack(">HHH", 2, 1, 1)))
    ftyp = box(b"ftyp", b"heic" + struct.pack(">I", 0) + b"mif1heic")

    def iloc(data_start):
        entries = [(1, data_start, len(main_data)),
                   (2, data_start + len(main_data), len(depth_data))]
        body = bytes([0x44, 0x00]) + struct.pack(">H", len(entries))
        for item, offset, length in entries:
            body += struct.pack(">HHHII", item, 0, 1, offset, length)
        return full_box(b"iloc", 0, 0, body)

    def meta(data_start):
        return full_box(b"meta", 0, 0, hdlr + pitm + iloc(data_start) + iinf + iref + iprp)

    data_start = len(ftyp) + len(meta(0)) + 8
    return ftyp + meta(data_start) + box(b"mdat", main_data + depth_data)


def encode(folder, name, picture):
    source = os.path.join(folder, name + ".y4m")
    target = os.path.join(folder, name + ".heic")
    open(source, "wb").write(picture)
    subprocess.run(["heif-enc", "-q", "90", "-o", target, source], check=True,
                   stdout=subprocess.DEVNULL)
    return coded_image(target)


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "depth.heic")
    with tempfile.TemporaryDirectory() as folder:
        main_image = encode(folder, "main", y4m(96, 64, lambda x, y: 40 + x + y,
                                                lambda x, y: 90 + x, lambda x, y: 160 - 2 * y))
        depth_image = encode(folder, "depth", y4m(64, 64, lambda x, y: 20 + 2 * x + y,
                                                  lambda x, y: 128, lambda x, y: 128))
    open(output, "wb").write(assemble(main_image, depth_image))


if __name__ == "__main__":
    main()
