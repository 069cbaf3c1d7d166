#!/usr/bin/env python3
"""Draws the application's small images into resources/ as PNG files.

Each image is a stack of filled shapes; every pixel is sampled 4 x 4 times
for smooth edges. Run from anywhere: python3 scripts/draw-images.py
"""
import math
import os
import struct
import zlib

SAMPLES = 4
TEAL = (18, 105, 113, 255)
WHITE = (255, 255, 255, 255)
GREEN = (45, 179, 106, 255)
GREY = (170, 170, 170, 255)
RED = (252, 61, 57, 255)
ORANGE = (247, 160, 40, 255)
SKY = (116, 187, 247, 255)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    inner = r - width
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def ellipse_ring(cx, cy, rx, ry, width):
    def inside(x, y):
        outer = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        inner = ((x - cx) / (rx - width)) ** 2 + ((y - cy) / (ry - width)) ** 2
        return outer <= 1 and inner >= 1
    return inside


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def scaled(layers, k):
    """The layers drawn k times larger (shapes given for a 24-pixel image)."""
    return [((lambda shape: lambda x, y: shape(x / k, y / k))(shape), fill) for shape, fill in layers]


def render(size, layers):
    """layers: list of (shape, colour), later layers drawn over earlier ones."""
    w, h = size
    rows = []
    for py in range(h):
        row = bytearray([0])
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = (0, 0, 0, 0)
                    for shape, fill in layers:
                        if shape(x, y):
                            colour = fill
                    a = colour[3] / 255
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                pixel = [round(acc[i] / acc[3]) for i in range(3)] + [round(alpha * 255)]
            else:
                pixel = [0, 0, 0, 0]
            row.extend(pixel)
        rows.append(bytes(row))
    return png(w, h, b"".join(rows))


def png(w, h, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def logo(sun):
    s = 64
    return render((s, s), [
        (rounded_rect(2, 2, 62, 62, 14), TEAL),
        (rounded_rect(12, 16, 52, 48, 4), WHITE),
        (rounded_rect(15, 19, 49, 45, 2), SKY),
        (polygon([(15, 45), (28, 27), (38, 40), (42, 35), (49, 45)]), WHITE),
        (circle(42, 26, 4), sun),
    ])


BLUE = (66, 133, 244, 255)
FACEBOOK = (59, 89, 152, 255)
TWITTER = (29, 161, 242, 255)
QQ = (18, 150, 219, 255)
INK = (40, 40, 40, 255)
YELLOW = (251, 188, 5, 255)
LIGHT = (242, 242, 242, 255)
LIGHT_EDGE = (218, 218, 218, 255)
DARK = (44, 44, 46, 255)
DARK_EDGE = (70, 70, 72, 255)

# Log-in platform badges, drawn on a 24-pixel grid.
BADGES = {
    "PhoneLogin": [
        (circle(12, 12, 12), TEAL),
        (rounded_rect(8, 4, 16, 20, 2), WHITE),
        (rect(9.5, 6, 14.5, 16), TEAL),
        (circle(12, 18, 1), TEAL),
    ],
    "QQLogin": [
        (circle(12, 12, 12), QQ),
        (ellipse(12, 14, 5.5, 6.5), INK),
        (ellipse(12, 15.5, 3.8, 4.5), WHITE),
        (circle(12, 8.5, 4), INK),
        (circle(10.5, 8, 0.9), WHITE),
        (circle(13.5, 8, 0.9), WHITE),
        (ellipse(12, 10.5, 1.6, 0.8), YELLOW),
    ],
    "WXLogin": [
        (circle(12, 12, 12), GREEN),
        (ellipse(10, 10.5, 6, 5), WHITE),
        (polygon([(6, 14), (5.5, 17.5), (9, 15)]), WHITE),
        (ellipse(15, 14.5, 5, 4.2), WHITE),
        (ellipse(15, 14.5, 4, 3.3), GREEN),
        (circle(8, 9.5, 0.9), GREEN),
        (circle(12, 9.5, 0.9), GREEN),
    ],
    "Facebook": [
        (rounded_rect(0.5, 0.5, 23.5, 23.5, 5), FACEBOOK),
        (rounded_rect(12.5, 5, 18, 8, 1.5), WHITE),
        (rect(12.5, 5, 15.5, 23.5), WHITE),
        (rect(10, 10.5, 18, 13), WHITE),
    ],
    "Twitter": [
        (circle(12, 12, 12), TWITTER),
        (polygon([(5, 16.5), (8.5, 16.5), (6.5, 14), (9.5, 13.5), (7, 11.5), (9, 11.5), (7.5, 7.5),
                  (12, 11), (12.5, 8.5), (15, 7), (17.5, 8), (19, 7.5), (18.5, 9), (19.5, 9), (18, 10.5),
                  (17, 14), (13.5, 17.5), (9, 18)]), WHITE),
    ],
    "Google": [
        (circle(12, 12, 12), WHITE),
        (ring(12, 12, 11.5, 0.8), LIGHT_EDGE),
        (ring(12, 12, 7, 2.6), BLUE),
        (polygon([(12, 12), (20, 5), (20, 10.7)]), WHITE),
        (rect(12, 10.7, 19, 13.3), BLUE),
    ],
    "Account": [
        (circle(12, 12, 12), TEAL),
        (circle(12, 9, 4), WHITE),
        (ellipse(12, 19.5, 7, 5), WHITE),
        (ring(12, 12, 12, 0.01), TEAL),
    ],
}


def strip(fill, edge):
    return render((16, 52), [(rect(0, 0, 16, 52), fill), (rect(0, 0, 16, 1), edge)])


IMAGES = {
    "ToBt": lambda: render((24, 24), [
        (ring(12, 12, 11, 2), WHITE),
        (polygon([(9, 6.5), (18, 12), (9, 17.5)]), WHITE),
    ]),
    "StopToBt": lambda: render((24, 24), [
        (ring(12, 12, 11, 2), WHITE),
        (rounded_rect(7.5, 7.5, 16.5, 16.5, 1.5), WHITE),
    ]),
    "ToComplete": lambda: render((36, 36), [
        (circle(18, 18, 17), GREEN),
        (segment(10, 18.5, 15.5, 24, 3.5), WHITE),
        (segment(15.5, 24, 26, 12, 3.5), WHITE),
    ]),
    "NoTo": lambda: render((36, 36), [
        (ring(18, 18, 17, 3), GREY),
        (segment(18, 9, 18, 19, 3), GREY),
        (segment(18, 19, 24, 23, 3), GREY),
    ]),
    "PreBt": lambda: render((36, 36), [
        (ellipse_ring(18, 18, 16, 10, 2.8), TEAL),
        (circle(18, 18, 5), TEAL),
    ]),
    "DeleteBt": lambda: render((36, 36), [
        (circle(18, 18, 17), RED),
        (segment(12, 12, 24, 24, 3.5), WHITE),
        (segment(24, 12, 12, 24, 3.5), WHITE),
    ]),
    "HeadLogo": lambda: logo(WHITE),
    "LogoR": lambda: logo(ORANGE),
    "v6-bottom_background": lambda: strip(LIGHT, LIGHT_EDGE),
    "v6-bottom_background_black": lambda: strip(DARK, DARK_EDGE),
}
# Beside the nickname (24 pixels) and on the log-in windows' buttons (40 pixels).
for _name in BADGES:
    IMAGES["Nav_" + _name] = (lambda n: lambda: render((24, 24), BADGES[n]))(_name)
for _name, _badge in (("LoginWX", "WXLogin"), ("LoginQQ", "QQLogin"), ("LoginFacebook", "Facebook"),
                      ("LoginTwitter", "Twitter"), ("LoginGoogle", "Google")):
    IMAGES[_name] = (lambda n: lambda: render((40, 40), scaled(BADGES[n], 40 / 24)))(_badge)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    for name, draw in IMAGES.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(draw())


if __name__ == "__main__":
    main()
