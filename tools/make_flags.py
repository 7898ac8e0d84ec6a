#!/usr/bin/env python3
"""Draws the flag pictures of the eighteen editions (data/FlagIcons/<CODE>.png).

Simplified national flags at 3:2, drawn from geometry with 4x4 supersampling so edges are
smooth. Run once after changing a flag: python3 tools/make_flags.py
"""
import math
import os
import struct
import zlib

W, H, SS = 192, 128, 4

RED, WHITE, BLUE = (200, 16, 46), (255, 255, 255), (0, 40, 104)
GOLD, GREEN, BLACK = (255, 204, 0), (0, 146, 70), (0, 0, 0)


def stripes_h(colors, weights=None):
    weights = weights or [1] * len(colors)
    total = sum(weights)

    def f(x, y):
        acc = 0
        for c, w in zip(colors, weights):
            acc += w / total
            if y < acc:
                return c
        return colors[-1]
    return f


def stripes_v(colors):
    def f(x, y):
        return colors[min(int(x * len(colors)), len(colors) - 1)]
    return f


def star(cx, cy, r, x, y, points=5, inner=0.382, rot=-math.pi / 2):
    """Whether (x, y) lies in a star centred at (cx, cy) (coordinates in flag heights)."""
    dx, dy = x - cx, y - cy
    d = math.hypot(dx, dy)
    if d > r:
        return False
    a = (math.atan2(dy, dx) - rot) % (2 * math.pi / points)
    half = math.pi / points
    t = abs(a - half) / half  # 0 between two tips, 1 at a tip
    # Edge of the star along this angle, interpolating the inner and outer radius in a
    # straight line between a tip and the next notch.
    ang = half * (1 - t)
    ti = r * inner
    # Solve the line from tip (r, 0) to notch (ti*cos(half), ti*sin(half)).
    px, py = r, 0.0
    qx, qy = ti * math.cos(half), ti * math.sin(half)
    ux, uy = math.cos(ang), math.sin(ang)
    ex, ey = qx - px, qy - py
    den = ux * ey - uy * ex
    if abs(den) < 1e-9:
        return d <= r
    s = (px * ey - py * ex) / den
    return d <= s


def us(x, y):
    X, Y = x * 1.5, y  # heights
    if X < 0.76 * 1.0 and Y < 7 / 13:
        for row in range(9):
            cols = 6 if row % 2 == 0 else 5
            off = 0.063 if row % 2 == 0 else 0.126
            for c in range(cols):
                if star(off + c * 0.126, 0.03 + row * 0.0535, 0.024, X, Y):
                    return WHITE
        return (10, 49, 97)
    return (178, 34, 52) if int(Y * 13) % 2 == 0 else WHITE


def gb(x, y):
    X, Y = x * 2.0, y  # 2:1 proportions squeezed into 3:2 is fine for an icon
    blue, red = (1, 33, 105), (200, 16, 46)
    cx, cy = 1.0, 0.5
    # St George's cross
    if abs(X - cx) < 0.1 or abs(Y - cy) < 0.1:
        return red
    if abs(X - cx) < 0.167 or abs(Y - cy) < 0.167:
        return WHITE
    # Saltires along both diagonals (slope 0.5)
    d1 = (Y - X * 0.5) / math.hypot(1, 0.5)
    d2 = (Y - (1 - X * 0.5)) / math.hypot(1, 0.5)
    for d in (d1, d2):
        if abs(d) < 0.1:
            # the red counterchange sits on one side of each diagonal
            if (d > 0) == ((X < cx) == (Y < cy)) and abs(d) < 0.045:
                return red
            return WHITE
    return blue


def br(x, y):
    X, Y = x * 1.5, y
    cx, cy = 0.75, 0.5
    if abs(X - cx) / 0.64 + abs(Y - cy) / 0.41 <= 1:
        if math.hypot(X - cx, Y - cy) < 0.25:
            # the band across the globe
            if abs(math.hypot(X - cx + 0.05, Y - cy + 0.55) - 0.57) < 0.03:
                return WHITE
            return (0, 39, 118)
        return (254, 221, 0)
    return (0, 156, 59)


def gr(x, y):
    blue = (13, 94, 175)
    X, Y = x * 1.5, y
    if X < 5 / 9 and Y < 5 / 9:
        if abs(X - 5 / 18) < 1 / 18 or abs(Y - 5 / 18) < 1 / 18:
            return WHITE
        return blue
    return blue if int(Y * 9) % 2 == 0 else WHITE


def tr(x, y):
    red = (227, 10, 23)
    X, Y = x * 1.5, y
    outer = math.hypot(X - 0.5, Y - 0.5) < 0.25
    inner = math.hypot(X - 0.5625, Y - 0.5) < 0.2
    if outer and not inner:
        return WHITE
    if star(0.74, 0.5, 0.125, X, Y, rot=math.pi):
        return WHITE
    return red


def vn(x, y):
    if star(0.75, 0.5, 0.3, x * 1.5, y):
        return (255, 255, 0)
    return (218, 37, 29)


def cz(x, y):
    X, Y = x * 1.5, y
    if X < 0.75 * (1 - abs(Y - 0.5) * 2):
        return (17, 69, 126)
    return WHITE if Y < 0.5 else (215, 20, 26)


def pt(x, y):
    X, Y = x * 1.5, y
    if math.hypot(X - 0.6, Y - 0.5) < 0.2:
        if math.hypot(X - 0.6, Y - 0.5) < 0.12:
            return WHITE if abs(X - 0.6) < 0.1 and abs(Y - 0.5) < 0.11 and Y > 0.42 else (255, 0, 0)
        return (255, 225, 0)
    return (0, 102, 0) if X < 0.6 else (255, 0, 0)


def co(x, y):
    return stripes_h([(252, 209, 22), (0, 56, 147), (206, 17, 38)], [2, 1, 1])(x, y)


def es(x, y):
    return stripes_h([(170, 21, 27), (241, 191, 0), (170, 21, 27)], [1, 2, 1])(x, y)


FLAGS = {
    "EN": us,
    "BR": br,
    "CO": co,
    "DE": stripes_h([BLACK, (221, 0, 0), (255, 206, 0)]),
    "ES": es,
    "FR": stripes_v([(0, 35, 149), WHITE, (237, 41, 57)]),
    "GB": gb,
    "GR": gr,
    "HU": stripes_h([(206, 41, 57), WHITE, (71, 112, 80)]),
    "IT": stripes_v([(0, 140, 69), (244, 245, 240), (205, 33, 42)]),
    "NL": stripes_h([(174, 28, 40), WHITE, (33, 70, 139)]),
    "PL": stripes_h([WHITE, (220, 20, 60)]),
    "PR": pt,
    "RO": stripes_v([(0, 43, 127), (252, 209, 22), (206, 17, 38)]),
    "RU": stripes_h([WHITE, (0, 57, 166), (213, 43, 30)]),
    "TRI": tr,
    "VIE": vn,
    "CZ": cz,
}


def render(fn):
    rows = []
    for py in range(H):
        row = bytearray([0])
        for px in range(W):
            acc = [0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = fn((px + (sx + 0.5) / SS) / W, (py + (sy + 0.5) / SS) / H)
                    for i in range(3):
                        acc[i] += c[i]
            row += bytes(v // (SS * SS) for v in acc)
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "FlagIcons")
    os.makedirs(out, exist_ok=True)
    for code, fn in FLAGS.items():
        with open(os.path.join(out, code + ".png"), "wb") as f:
            f.write(png(render(fn)))


if __name__ == "__main__":
    main()
