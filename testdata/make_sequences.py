#!/usr/bin/env python3
"""Builds the image-sequence fixtures: ffmpeg-made MP4/MOV files turned into
files the reader takes (brands "msf1" with "hevc"/"avcs", handler "pict").

ffmpeg writes 'vide' tracks and its own brands, so after encoding the movie
box is rewritten: the 'ftyp' gets the sequence brands (the 'free'/'wide' box
after it gives up its bytes, so the media data keeps its offset), every track's
media handler becomes "pict" and, where asked, a coding constraints box 'ccst'
is added to the sample entries. The 'moov' comes after the 'mdat', so growing it
moves no sample; the chunk offsets are still shifted by any change in front of
the media data.

    sequence-hevc.heics  H.265 64x48, 25 fps, B-frames (composition offsets and
                         an edit list), 'ccst' present
    tracks.mp4           two interleaved tracks: H.264 64x48 25 fps and H.265
                         80x48 10 fps (different media time scales), no 'ccst'
    negative-cts.mp4     H.264 with version 1 (negative) composition offsets
    sequence.mov         QuickTime H.264 30 fps, no B-frames, 'ccst' present
    timelapse.mp4        H.264 16x16, 90 frames one every 10 minutes with
                         B-frames, track time scale 90 kHz: decoding and
                         composition times and the edit in track ticks pass 2^32
    cut.mp4              H.264 16x16, 29.97 fps with B-frames, cut with
                         `-ss 0.5 -c copy`: 15 samples lie before the edit's
                         media time, which is 15 ticks (half a millisecond)
                         before the first frame shown
    cut-gop7.mp4         the same with a key frame every 7 frames: one sample
                         lies before the edit
    cut-2fps.mp4         H.264 16x16, 12 frames at 2 fps, cut with `-ss 1.3
                         -c copy`: 9 frames shown once; the track header says
                         4701 ms, the edit 4700 ms (rounded apart)
    edit-past-media.mp4  H.264 16x16, 8 key frames at 10 fps, with an edit list
                         written here: 300 ms from the start, 200 ms of media
                         past the last frame, then the other 500 ms (frames 3
                         to 7 shown from 500 ms); the track header says 1000 ms
    loop.mp4             H.264 16x16, 3 frames at 29.97 fps (a pass of 3003
                         ticks, 100.1 ms), no edit list; the track header says
                         1102 ms: eleven passes (1101.1 ms), rounded up

Usage: python3 make_sequences.py [folder]   (needs ffmpeg with libx264/libx265)
"""
import os
import struct
import subprocess
import sys
import tempfile

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts", b"dinf"}
SAMPLE_ENTRIES = {b"avc1", b"hvc1", b"hev1"}
VISUAL_ENTRY_FIELDS = 78  # sample entry and visual sample entry fields before the children


class Node:
    def __init__(self, kind, head=b"", payload=b"", children=None):
        self.kind, self.head, self.payload, self.children = kind, head, payload, children

    def bytes(self):
        body = self.head + (b"".join(c.bytes() for c in self.children) if self.children is not None else self.payload)
        return struct.pack(">I4s", 8 + len(body), self.kind) + body


def parse(data, start, end):
    nodes = []
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        if size == 0:
            size = end - start
        if size < 8 or start + size > end:
            raise ValueError("bad box size")
        body = data[start + 8:start + size]
        if kind in CONTAINERS:
            nodes.append(Node(kind, children=parse(body, 0, len(body))))
        elif kind == b"stsd":
            nodes.append(Node(kind, head=body[:8], children=parse(body, 8, len(body))))
        elif kind in SAMPLE_ENTRIES:
            head = body[:VISUAL_ENTRY_FIELDS]
            nodes.append(Node(kind, head=head, children=parse(body, VISUAL_ENTRY_FIELDS, len(body))))
        else:
            nodes.append(Node(kind, payload=body))
        start += size
    return nodes


def walk(nodes):
    for node in nodes:
        yield node
        if node.children is not None:
            yield from walk(node.children)


def ccst(all_ref_pics_intra, intra_pred_used, max_ref_per_pic):
    bits = (all_ref_pics_intra << 31) | (intra_pred_used << 30) | (max_ref_per_pic << 26)
    return Node(b"ccst", payload=struct.pack(">II", 0, bits))


def rewrite(path, brands, constraints=None, edits=None, duration=None):
    data = open(path, "rb").read()
    root = parse(data, 0, len(data))
    if edits is not None:
        set_edits(root, edits)
    if duration is not None:
        set_duration(root, duration)
    old_mdat = offset_of(root, b"mdat")
    root = [n for n in root if n.kind not in (b"free", b"wide")]
    for node in root:
        if node.kind == b"ftyp":
            node.payload = brands[0] + struct.pack(">I", 0) + b"".join(brands)
    for trak in (n for n in walk(root) if n.kind == b"trak"):
        mdia = next(n for n in trak.children if n.kind == b"mdia")
        hdlr = next(n for n in mdia.children if n.kind == b"hdlr")
        hdlr.payload = hdlr.payload[:8] + b"pict" + hdlr.payload[12:]
    if constraints is not None:
        for entry in (n for n in walk(root) if n.kind in SAMPLE_ENTRIES):
            position = next(i for i, c in enumerate(entry.children) if c.kind in (b"avcC", b"hvcC")) + 1
            entry.children.insert(position, ccst(*constraints))
    shift = offset_of(root, b"mdat") - old_mdat
    for node in walk(root):
        if node.kind in (b"stco", b"co64"):
            wide = node.kind == b"co64"
            count = struct.unpack(">I", node.payload[4:8])[0]
            fmt = ">%d%s" % (count, "Q" if wide else "I")
            offsets = struct.unpack(fmt, node.payload[8:])
            node.payload = node.payload[:8] + struct.pack(fmt, *(o + shift for o in offsets))
    with open(path, "wb") as out:
        out.write(b"".join(n.bytes() for n in root))


def set_edits(root, edits):
    """Replaces the edit list of the (only) track with version 0 entries
    (movie ticks, media ticks, rate); the movie and track durations become their sum."""
    for node in walk(root):
        if node.kind == b"elst":
            node.payload = struct.pack(">II", 0, len(edits)) + b"".join(
                struct.pack(">Iihh", duration, media_time, rate, 0) for duration, media_time, rate in edits)
    set_duration(root, sum(duration for duration, _, _ in edits))


def set_duration(root, duration):
    """Sets the movie and (only) track durations, in movie ticks."""
    for node in walk(root):
        if node.kind in (b"mvhd", b"tkhd"):
            if node.payload[0] != 0:
                raise ValueError("version 1 header")
            at = 16 if node.kind == b"mvhd" else 20
            node.payload = node.payload[:at] + struct.pack(">I", duration) + node.payload[at + 4:]


def offset_of(root, kind):
    offset = 0
    for node in root:
        if node.kind == kind:
            return offset
        offset += len(node.bytes())
    raise ValueError("no %r box" % kind)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def source(pattern, size, rate):
    return ["-f", "lavfi", "-i", "%s=size=%s:rate=%d" % (pattern, size, rate)]


def x264(*extra):
    return ["-c:v", "libx264", "-threads", "1", "-pix_fmt", "yuv420p", *extra]


def x265(*params):
    return ["-c:v", "libx265", "-tag:v", "hvc1", "-pix_fmt", "yuv420p",
            "-x265-params", ":".join(("log-level=error", "pools=none", "frame-threads=1") + params)]


COMMON = ["-fflags", "+bitexact", "-map_metadata", "-1"]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        def out(name):
            return os.path.join(folder, name)

        ffmpeg(*source("testsrc", "64x48", 25), "-frames:v", "10", *x265("bframes=2", "keyint=5"), *COMMON,
               "-f", "mp4", out("sequence-hevc.heics"))
        rewrite(out("sequence-hevc.heics"), [b"msf1", b"hevc", b"iso8"], constraints=(0, 1, 2))

        # Encoded apart and muxed together: two encoders in one ffmpeg run can crash at exit.
        first, second = os.path.join(tmp, "a.mp4"), os.path.join(tmp, "b.mp4")
        ffmpeg(*source("testsrc", "64x48", 25), "-t", "1.2", *x264(), *COMMON, first)
        ffmpeg(*source("testsrc2", "80x48", 10), "-t", "1.2", *x265(), *COMMON, second)
        ffmpeg("-i", first, "-i", second, "-map", "0:v", "-map", "1:v", "-c", "copy", *COMMON,
               "-f", "mp4", out("tracks.mp4"))
        rewrite(out("tracks.mp4"), [b"mp41", b"msf1", b"avcs", b"hevc"])

        ffmpeg(*source("testsrc", "64x48", 25), "-frames:v", "10", *x264("-bf", "2"), *COMMON,
               "-movflags", "+negative_cts_offsets", out("negative-cts.mp4"))
        rewrite(out("negative-cts.mp4"), [b"msf1", b"avcs"])

        ffmpeg(*source("testsrc", "64x48", 30), "-frames:v", "8", *x264("-bf", "0"), *COMMON,
               "-f", "mov", out("sequence.mov"))
        rewrite(out("sequence.mov"), [b"qt  ", b"msf1", b"avcs"], constraints=(0, 1, 1))

        ffmpeg("-f", "lavfi", "-i", "testsrc=size=16x16:rate=1/600", "-frames:v", "90",
               *x264("-preset", "ultrafast", "-bf", "2"), "-video_track_timescale", "90000", *COMMON,
               out("timelapse.mp4"))
        rewrite(out("timelapse.mp4"), [b"msf1", b"avcs"])

        for name, gop in (("cut.mp4", "250"), ("cut-gop7.mp4", "7")):
            whole = os.path.join(tmp, "whole.mp4")
            ffmpeg("-f", "lavfi", "-i", "testsrc=size=16x16:rate=30000/1001", "-frames:v", "45",
                   *x264("-preset", "ultrafast", "-bf", "2", "-g", gop), *COMMON, whole)
            ffmpeg("-ss", "0.5", "-i", whole, "-c", "copy", *COMMON, out(name))
            rewrite(out(name), [b"msf1", b"avcs"])

        whole = os.path.join(tmp, "whole.mp4")
        ffmpeg("-f", "lavfi", "-i", "testsrc=size=16x16:rate=2", "-frames:v", "12",
               *x264("-preset", "ultrafast"), *COMMON, whole)
        ffmpeg("-ss", "1.3", "-i", whole, "-c", "copy", *COMMON, out("cut-2fps.mp4"))
        rewrite(out("cut-2fps.mp4"), [b"msf1", b"avcs"])

        # 10 fps at ffmpeg's 10240 ticks a second: a frame every 1024 ticks.
        ffmpeg("-f", "lavfi", "-i", "testsrc=size=16x16:rate=10", "-frames:v", "8",
               *x264("-preset", "ultrafast", "-g", "1"), *COMMON, out("edit-past-media.mp4"))
        rewrite(out("edit-past-media.mp4"), [b"msf1", b"avcs"],
                edits=[(300, 0, 1), (200, 8 * 1024, 1), (500, 3 * 1024, 1)])

        ffmpeg("-f", "lavfi", "-i", "testsrc=size=16x16:rate=30000/1001", "-frames:v", "3",
               *x264("-preset", "ultrafast", "-bf", "0"), "-use_editlist", "0", *COMMON, out("loop.mp4"))
        rewrite(out("loop.mp4"), [b"msf1", b"avcs"], duration=1102)


if __name__ == "__main__":
    main()
