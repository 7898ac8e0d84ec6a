#!/usr/bin/env python3
"""Draws the 110 avatar portraits of the catalogue (Avatars/avatar_001 .. avatar_110).

Each avatar is a round flat-style portrait on a studio-night background, built from parts
(face, hair, eyes, mouth, clothes, accessories) chosen from its number with a seeded random
source, so every build draws the same pictures. The catalogue's price rises every ten
numbers; so does the finery: gold trims from 31, sparkles from 51, crowns and gold halos
on the last ten.

    make_avatars.py --svg DIR [--png DIR --rsvg PATH --size 256 --jobs N]

writes avatar_NNN.svg into the first folder and, given rsvg-convert, renders each to a
PNG with transparency outside the circle.
"""
import argparse
import concurrent.futures
import math
import os
import random
import subprocess
import sys

COUNT = 110
DEFAULT_AVATAR = 3
SEED = 0x5E1C0

SKINS = ["#FCE0CB", "#F5C7A1", "#EAB088", "#D99A67", "#C08150", "#A5683F", "#8B532F",
         "#6E3F25", "#F9D3B9", "#E3A77C"]
HAIRS = ["#2A1F2D", "#4B2E22", "#7A4A2B", "#A3462A", "#DC7A33", "#F2C45A", "#F1E6CB",
         "#B8B3C4", "#FF7AA8", "#37C8BE", "#9C6CFF", "#4E8CFF"]
SHIRTS = ["#FF6B6B", "#2EC4B6", "#FFB545", "#6BD68A", "#5DADEC", "#E05CCB", "#FF8A4C",
          "#F4F1FF", "#C1435E", "#7C6CF2", "#34A0A4", "#F7D154"]
# Inner and outer stops of the backdrop: the show's night palette in several hues.
BACKDROPS = [("#5A3FC8", "#1C0F4A"), ("#3C4FCF", "#10164A"), ("#7A3AB8", "#2A0C45"),
             ("#2F6FB8", "#0C1D42"), ("#9C3C8E", "#33103C"), ("#4A3A9E", "#140E36"),
             ("#2E8C9A", "#0B2A3A"), ("#6848D8", "#231259")]
GOLD = "#F2C14E"
GOLD_DARK = "#B8862A"
GOLD_LIGHT = "#FFE49A"
INK = "#2B1A33"

HAIR_STYLES = ["crop", "side", "curly", "long", "bun", "pigtails", "mohawk", "bald",
               "spiky", "bob", "afro", "wavy"]
EYES = ["dots", "happy", "round", "wink", "lashes", "sleepy"]
MOUTHS = ["smile", "grin", "open", "smirk", "tongue", "o"]
ANIMALS = ["cat", "fox", "bear", "panda", "bunny", "owl", "penguin", "frog", "monkey", "lion",
           "tiger", "koala"]


def shade(color, k):
    """The colour scaled toward black (k < 1) or white (k > 1)."""
    r, g, b = (int(color[i:i + 2], 16) for i in (1, 3, 5))
    if k <= 1:
        r, g, b = (round(c * k) for c in (r, g, b))
    else:
        t = k - 1
        r, g, b = (round(c + (255 - c) * t) for c in (r, g, b))
    return "#%02X%02X%02X" % tuple(max(0, min(255, c)) for c in (r, g, b))


def tier(n):
    """0 for the free and first-priced avatars, then one step per ten numbers (1 .. 10)."""
    return 0 if n <= 10 else (n - 1) // 10


class Svg:
    def __init__(self):
        self.defs = []
        self.parts = []

    def add(self, s):
        self.parts.append(s)

    def text(self, n):
        return (
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 256 256">\n<defs>\n'
            '<clipPath id="round"><circle cx="128" cy="128" r="128"/></clipPath>\n'
            + "\n".join(self.defs) + "\n</defs>\n"
            + '<g clip-path="url(#round)">\n' + "\n".join(self.parts) + "\n</g>\n"
            + "<!-- avatar %d -->\n</svg>\n" % n)


def backdrop(svg, p):
    inner, outer = p["backdrop"]
    svg.defs.append(
        '<radialGradient id="bg" cx="50%" cy="38%" r="70%">'
        '<stop offset="0" stop-color="{}"/><stop offset="1" stop-color="{}"/>'
        '</radialGradient>'.format(inner, outer))
    svg.add('<rect width="256" height="256" fill="url(#bg)"/>')
    t = p["tier"]
    if t >= 10:
        # Studio light rays behind the most expensive faces.
        rays = []
        for i in range(12):
            a0 = math.radians(i * 30 - 6)
            a1 = math.radians(i * 30 + 6)
            rays.append("M128 110 L{:.1f} {:.1f} L{:.1f} {:.1f} Z".format(
                128 + 200 * math.cos(a0), 110 + 200 * math.sin(a0),
                128 + 200 * math.cos(a1), 110 + 200 * math.sin(a1)))
        svg.add('<path d="{}" fill="{}" opacity="0.16"/>'.format(" ".join(rays), GOLD_LIGHT))
    # The spotlight behind the head.
    svg.add('<ellipse cx="128" cy="104" rx="92" ry="86" fill="#FFFFFF" opacity="0.07"/>')
    if t >= 3:
        ring = GOLD if t >= 6 else "#FFFFFF"
        op = 0.55 if t >= 6 else 0.18
        svg.add('<circle cx="128" cy="128" r="118" fill="none" stroke="{}" stroke-width="3" '
                'opacity="{}"/>'.format(ring, op))
    if t >= 5:
        rng = random.Random(p["n"] * 7919)
        spots = [(40, 62), (214, 70), (30, 150), (224, 156), (62, 28), (196, 30)]
        rng.shuffle(spots)
        for (x, y) in spots[:3 + (t >= 8) * 2]:
            s = rng.uniform(6, 10)
            svg.add(sparkle(x, y, s, GOLD_LIGHT if t >= 6 else "#FFFFFF", 0.9))


def sparkle(x, y, s, color, op=1.0):
    k = s * 0.28
    return ('<path d="M{x} {a} Q{x2} {y2} {b} {y} Q{x2} {y3} {x} {c} Q{x1} {y3} {d} {y} '
            'Q{x1} {y2} {x} {a} Z" fill="{col}" opacity="{op}"/>').format(
        x=x, y=y, a=y - s, b=x + s, c=y + s, d=x - s, x1=x - k, x2=x + k, y2=y - k, y3=y + k,
        col=color, op=op)


# ---- people -------------------------------------------------------------------------

def body(svg, p):
    shirt = p["shirt"]
    skin = p["skin"]
    svg.add('<rect x="110" y="150" width="36" height="52" rx="12" fill="{}"/>'.format(
        shade(skin, 0.86)))
    svg.add('<path d="M20 270 C22 214 62 192 128 190 C194 192 234 214 236 270 Z" '
            'fill="{}"/>'.format(shirt))
    collar = p["collar"]
    if collar == "v":
        svg.add('<path d="M106 192 L128 222 L150 192 Z" fill="{}"/>'.format(shade(skin, 0.86)))
        svg.add('<path d="M100 192 L128 228 L156 192" fill="none" stroke="{}" '
                'stroke-width="6" stroke-linejoin="round"/>'.format(shade(shirt, 0.8)))
    elif collar == "round":
        svg.add('<path d="M104 192 C110 210 146 210 152 192" fill="{}" stroke="{}" '
                'stroke-width="6"/>'.format(shade(skin, 0.86), shade(shirt, 0.8)))
    elif collar == "hoodie":
        svg.add('<path d="M84 198 C92 226 164 226 172 198 C160 208 96 208 84 198 Z" '
                'fill="{}"/>'.format(shade(shirt, 0.78)))
        svg.add('<path d="M114 214 L112 240 M142 214 L144 240" stroke="#FFFFFF" '
                'stroke-width="4" stroke-linecap="round" opacity="0.85"/>')
    elif collar == "suit":
        svg.add('<path d="M104 192 L128 236 L152 192 Z" fill="#FFFFFF"/>')
        svg.add('<path d="M96 194 L128 250 L104 256 L62 256 L70 206 Z" fill="{}"/>'.format(
            shade(shirt, 0.7)))
        svg.add('<path d="M160 194 L128 250 L152 256 L194 256 L186 206 Z" fill="{}"/>'.format(
            shade(shirt, 0.7)))
    elif collar == "turtle":
        svg.add('<rect x="104" y="182" width="48" height="22" rx="10" fill="{}"/>'.format(
            shade(shirt, 0.85)))


def ears(svg, p):
    skin = p["skin"]
    for x in (80, 176):
        svg.add('<ellipse cx="{}" cy="126" rx="10" ry="14" fill="{}"/>'.format(x, skin))
        svg.add('<ellipse cx="{}" cy="127" rx="5" ry="8" fill="{}"/>'.format(
            x + (2 if x < 128 else -2), shade(skin, 0.85)))


def head(svg, p):
    svg.add('<ellipse cx="128" cy="118" rx="49" ry="57" fill="{}"/>'.format(p["skin"]))
    # A soft shadow under the jaw line keeps the face off the neck.
    svg.add('<path d="M92 150 C104 178 152 178 164 150 C156 172 100 172 92 150 Z" '
            'fill="{}" opacity="0.5"/>'.format(shade(p["skin"], 0.85)))


def hair_back(svg, p):
    c = p["hair"]
    s = p["hairStyle"]
    if s == "long":
        svg.add('<path d="M72 110 C70 60 100 46 128 46 C156 46 186 60 184 110 L190 196 '
                'C170 206 86 206 66 196 Z" fill="{}"/>'.format(shade(c, 0.85)))
    elif s == "wavy":
        svg.add('<path d="M70 112 C66 60 100 46 128 46 C156 46 190 60 186 112 C196 136 180 150 '
                '192 172 C180 192 160 186 150 176 L106 176 C96 186 76 192 64 172 C76 150 60 136 '
                '70 112 Z" fill="{}"/>'.format(shade(c, 0.85)))
    elif s == "bob":
        svg.add('<path d="M70 116 C66 62 100 48 128 48 C156 48 190 62 186 116 L188 164 '
                'C176 172 160 170 156 164 L100 164 C96 170 80 172 68 164 Z" fill="{}"/>'.format(
                    shade(c, 0.85)))
    elif s == "afro":
        svg.add('<circle cx="128" cy="96" r="72" fill="{}"/>'.format(shade(c, 0.9)))
    elif s == "curly":
        for (x, y, r) in [(86, 80, 24), (108, 62, 26), (140, 60, 26), (168, 78, 24),
                          (80, 108, 18), (176, 106, 18)]:
            svg.add('<circle cx="{}" cy="{}" r="{}" fill="{}"/>'.format(x, y, r, shade(c, 0.9)))
    elif s == "bun":
        svg.add('<circle cx="128" cy="50" r="22" fill="{}"/>'.format(c))
        svg.add('<path d="M112 54 C120 60 136 60 144 54" fill="none" stroke="{}" '
                'stroke-width="4"/>'.format(shade(c, 0.75)))
    elif s == "pigtails":
        for x in (66, 190):
            svg.add('<ellipse cx="{}" cy="128" rx="18" ry="30" fill="{}"/>'.format(x, c))
            svg.add('<circle cx="{}" cy="98" r="7" fill="{}"/>'.format(
                x + (10 if x < 128 else -10), p["accent"]))


def hair_front(svg, p):
    c = p["hair"]
    s = p["hairStyle"]
    hi = shade(c, 1.25)
    if s in ("crop", "afro", "curly"):
        svg.add('<path d="M78 112 C74 66 102 54 128 54 C154 54 182 66 178 112 C170 90 150 80 '
                '128 82 C106 80 86 90 78 112 Z" fill="{}"/>'.format(c))
        if s == "curly":
            for x in range(88, 172, 16):
                svg.add('<circle cx="{}" cy="80" r="11" fill="{}"/>'.format(x, c))
    elif s == "side":
        svg.add('<path d="M78 116 C72 64 104 52 132 54 C164 56 184 74 178 116 C174 96 166 86 '
                '150 80 C130 94 100 96 78 116 Z" fill="{}"/>'.format(c))
        svg.add('<path d="M146 66 C138 78 124 86 106 90" fill="none" stroke="{}" '
                'stroke-width="4" stroke-linecap="round" opacity="0.7"/>'.format(hi))
    elif s in ("long", "wavy", "bob"):
        svg.add('<path d="M76 118 C72 64 102 52 128 52 C154 52 184 64 180 118 C172 96 160 84 '
                '140 80 C132 92 110 100 84 102 C80 108 78 112 76 118 Z" fill="{}"/>'.format(c))
    elif s == "bun":
        svg.add('<path d="M78 112 C74 68 102 58 128 58 C154 58 182 68 178 112 C168 88 150 80 '
                '128 80 C106 80 88 88 78 112 Z" fill="{}"/>'.format(c))
    elif s == "pigtails":
        svg.add('<path d="M78 114 C74 66 102 54 128 54 C154 54 182 66 178 114 C168 92 154 84 '
                '128 96 C102 84 88 92 78 114 Z" fill="{}"/>'.format(c))
    elif s == "mohawk":
        svg.add('<path d="M112 86 C108 60 112 36 128 24 C144 36 148 60 144 86 C136 80 120 80 '
                '112 86 Z" fill="{}"/>'.format(c))
        svg.add('<path d="M80 108 C80 92 88 80 100 74 M176 108 C176 92 168 80 156 74" '
                'fill="none" stroke="{}" stroke-width="5" opacity="0.5" '
                'stroke-linecap="round"/>'.format(c))
    elif s == "spiky":
        svg.add('<path d="M78 112 L74 74 L92 80 L96 50 L112 68 L126 40 L138 66 L156 46 L160 76 '
                'L180 70 L178 112 C168 92 150 84 128 84 C106 84 88 92 78 112 Z" '
                'fill="{}"/>'.format(c))
    elif s == "bald":
        svg.add('<ellipse cx="108" cy="78" rx="14" ry="8" fill="#FFFFFF" opacity="0.22"/>')


def brows(svg, p):
    c = shade(p["hair"], 0.8) if p["hairStyle"] != "bald" else shade(p["skin"], 0.55)
    kind = p["brows"]
    for sx in (-1, 1):
        x = 128 + sx * 22
        if kind == 0:
            d = "M{} 100 Q{} 94 {} 100".format(x - 11, x, x + 11)
        elif kind == 1:
            # Straight, rising toward the temples.
            d = "M{} 101 L{} 97".format(x - 10 * sx, x + 10 * sx)
        else:
            d = "M{} 98 Q{} 92 {} 99".format(x - 12, x, x + 12)
        svg.add('<path d="{}" fill="none" stroke="{}" stroke-width="5" '
                'stroke-linecap="round"/>'.format(d, c))


def eyes(svg, p, y=120, spread=22):
    kind = p["eyes"]
    iris = p["iris"]
    for sx in (-1, 1):
        x = 128 + sx * spread
        if kind == "dots":
            svg.add('<ellipse cx="{}" cy="{}" rx="6" ry="8" fill="{}"/>'.format(x, y, INK))
            svg.add('<circle cx="{}" cy="{}" r="2.2" fill="#FFFFFF"/>'.format(x + 2, y - 3))
        elif kind == "happy" or (kind == "wink" and sx > 0):
            svg.add('<path d="M{} {} Q{} {} {} {}" fill="none" stroke="{}" stroke-width="5" '
                    'stroke-linecap="round"/>'.format(x - 9, y + 3, x, y - 8, x + 9, y + 3, INK))
        elif kind in ("round", "wink", "lashes"):
            svg.add('<ellipse cx="{}" cy="{}" rx="10" ry="11" fill="#FFFFFF"/>'.format(x, y))
            svg.add('<circle cx="{}" cy="{}" r="6.5" fill="{}"/>'.format(x, y + 1, iris))
            svg.add('<circle cx="{}" cy="{}" r="3.4" fill="{}"/>'.format(x, y + 1, INK))
            svg.add('<circle cx="{}" cy="{}" r="2" fill="#FFFFFF"/>'.format(x + 2.5, y - 2))
            if kind == "lashes":
                svg.add('<path d="M{} {} L{} {}" stroke="{}" stroke-width="4" '
                        'stroke-linecap="round"/>'.format(
                            x + sx * 8, y - 8, x + sx * 14, y - 13, INK))
        elif kind == "sleepy":
            svg.add('<path d="M{} {} Q{} {} {} {}" fill="{}" stroke="{}" stroke-width="4" '
                    'stroke-linecap="round"/>'.format(x - 9, y - 1, x, y + 9, x + 9, y - 1,
                                                      INK, INK))


def nose(svg, p):
    svg.add('<path d="M124 136 Q128 141 133 136" fill="none" stroke="{}" stroke-width="4" '
            'stroke-linecap="round"/>'.format(shade(p["skin"], 0.72)))


def mouth(svg, p):
    kind = p["mouth"]
    lip = "#8C2F45"
    if kind == "smile":
        svg.add('<path d="M112 150 Q128 164 144 150" fill="none" stroke="{}" stroke-width="5" '
                'stroke-linecap="round"/>'.format(lip))
    elif kind == "grin":
        svg.add('<path d="M108 148 Q128 150 148 148 Q146 172 128 172 Q110 172 108 148 Z" '
                'fill="{}"/>'.format(lip))
        svg.add('<path d="M112 150 Q128 152 144 150 L143 156 Q128 158 113 156 Z" '
                'fill="#FFFFFF"/>')
    elif kind == "open":
        svg.add('<ellipse cx="128" cy="157" rx="12" ry="10" fill="{}"/>'.format(lip))
        svg.add('<ellipse cx="128" cy="162" rx="7" ry="4" fill="#FF8FA3"/>')
    elif kind == "smirk":
        svg.add('<path d="M114 154 Q132 160 146 146" fill="none" stroke="{}" stroke-width="5" '
                'stroke-linecap="round"/>'.format(lip))
    elif kind == "tongue":
        svg.add('<path d="M110 150 Q128 166 146 150" fill="none" stroke="{}" stroke-width="5" '
                'stroke-linecap="round"/>'.format(lip))
        svg.add('<path d="M122 157 L122 164 Q128 172 134 164 L134 157 Z" fill="#FF7B93"/>')
    elif kind == "o":
        svg.add('<ellipse cx="128" cy="156" rx="7" ry="8" fill="{}"/>'.format(lip))


def cheeks(svg, p):
    if p["cheeks"]:
        for x in (98, 158):
            svg.add('<ellipse cx="{}" cy="140" rx="9" ry="6" fill="#FF6F91" opacity="0.35"/>'
                    .format(x))
    if p["freckles"]:
        for x, y in [(100, 134), (106, 138), (96, 140), (150, 134), (156, 138), (160, 132)]:
            svg.add('<circle cx="{}" cy="{}" r="1.8" fill="{}"/>'.format(
                x, y, shade(p["skin"], 0.6)))


def beard(svg, p):
    c = p["hair"]
    kind = p["beard"]
    if kind == "full":
        svg.add('<path d="M80 124 C80 176 104 190 128 190 C152 190 176 176 176 124 C170 150 '
                '158 162 146 164 C138 150 118 150 110 164 C98 162 86 150 80 124 Z" '
                'fill="{}"/>'.format(c))
    elif kind == "moustache":
        svg.add('<path d="M108 148 C116 138 124 140 128 145 C132 140 140 138 148 148 C140 146 '
                '134 150 128 149 C122 150 116 146 108 148 Z" fill="{}"/>'.format(c))
    elif kind == "goatee":
        svg.add('<path d="M116 166 C118 180 138 180 140 166 C134 170 122 170 116 166 Z" '
                'fill="{}"/>'.format(c))


def accessory(svg, p):
    a = p["accessory"]
    gold = p["tier"] >= 3
    metal = GOLD if gold else "#D8D4E8"
    if a == "glasses":
        frame = GOLD_DARK if gold else INK
        for x in (106, 150):
            svg.add('<circle cx="{}" cy="120" r="16" fill="#FFFFFF" fill-opacity="0.18" '
                    'stroke="{}" stroke-width="4.5"/>'.format(x, frame))
        svg.add('<path d="M122 118 Q128 113 134 118" fill="none" stroke="{}" '
                'stroke-width="4"/>'.format(frame))
    elif a == "squares":
        frame = GOLD_DARK if gold else "#3A2A6A"
        for x in (106, 150):
            svg.add('<rect x="{}" y="107" width="32" height="25" rx="6" fill="#FFFFFF" '
                    'fill-opacity="0.16" stroke="{}" stroke-width="4.5"/>'.format(x - 16, frame))
        svg.add('<path d="M122 116 L134 116" stroke="{}" stroke-width="4"/>'.format(frame))
    elif a == "shades":
        svg.add('<path d="M86 110 L170 110 L168 122 C166 136 146 138 140 126 L134 116 L122 116 '
                'L116 126 C110 138 90 136 88 122 Z" fill="#1B1230"/>')
        svg.add('<path d="M94 114 L108 114" stroke="#FFFFFF" stroke-width="3" opacity="0.5" '
                'stroke-linecap="round"/>')
    elif a == "headphones":
        band = p["accent"]
        svg.add('<path d="M74 122 C70 50 186 50 182 122" fill="none" stroke="{}" '
                'stroke-width="10" stroke-linecap="round"/>'.format(shade(band, 0.7)))
        for x in (70, 186):
            svg.add('<rect x="{}" y="106" width="20" height="38" rx="9" fill="{}"/>'.format(
                x - 10, band))
            svg.add('<rect x="{}" y="114" width="6" height="22" rx="3" fill="#FFFFFF" '
                    'opacity="0.35"/>'.format(x - 3))
    elif a == "beanie":
        col = p["accent"]
        svg.add('<path d="M76 98 C76 46 180 46 180 98 Z" fill="{}"/>'.format(col))
        svg.add('<rect x="72" y="88" width="112" height="20" rx="10" fill="{}"/>'.format(
            shade(col, 0.8)))
        svg.add('<circle cx="128" cy="44" r="12" fill="{}"/>'.format(shade(col, 1.4)))
    elif a == "cap":
        col = p["accent"]
        svg.add('<path d="M78 96 C78 50 178 50 178 96 Z" fill="{}"/>'.format(col))
        svg.add('<path d="M76 96 C100 88 200 86 206 100 C190 106 120 104 76 100 Z" '
                'fill="{}"/>'.format(shade(col, 0.75)))
        svg.add('<circle cx="128" cy="56" r="4" fill="{}"/>'.format(shade(col, 0.75)))
    elif a == "tophat":
        svg.add('<rect x="96" y="22" width="64" height="56" rx="4" fill="#241838"/>')
        svg.add('<rect x="96" y="62" width="64" height="10" fill="{}"/>'.format(
            GOLD if gold else "#C1435E"))
        svg.add('<ellipse cx="128" cy="78" rx="50" ry="9" fill="#241838"/>')
    elif a == "beret":
        col = p["accent"]
        svg.add('<path d="M72 86 C74 52 150 40 184 70 C186 82 176 90 150 86 C120 82 90 90 72 86 '
                'Z" fill="{}"/>'.format(col))
        svg.add('<path d="M128 48 L132 38" stroke="{}" stroke-width="4" '
                'stroke-linecap="round"/>'.format(col))
    elif a == "bowtie":
        col = GOLD if gold else p["accent"]
        svg.add('<path d="M128 200 L106 188 L106 214 Z M128 200 L150 188 L150 214 Z" '
                'fill="{}"/>'.format(col))
        svg.add('<rect x="121" y="193" width="14" height="14" rx="4" fill="{}"/>'.format(
            shade(col, 0.8)))
    elif a == "earrings":
        for x in (79, 177):
            svg.add('<circle cx="{}" cy="146" r="6" fill="none" stroke="{}" '
                    'stroke-width="3.5"/>'.format(x, metal))
    elif a == "headband":
        svg.add('<path d="M78 96 C90 70 166 70 178 96" fill="none" stroke="{}" '
                'stroke-width="10" stroke-linecap="round"/>'.format(p["accent"]))
    elif a == "flower":
        fx, fy = 162, 76
        for i in range(5):
            ang = math.radians(i * 72 - 90)
            svg.add('<circle cx="{:.1f}" cy="{:.1f}" r="8" fill="{}"/>'.format(
                fx + 9 * math.cos(ang), fy + 9 * math.sin(ang), p["accent"]))
        svg.add('<circle cx="{}" cy="{}" r="6" fill="{}"/>'.format(fx, fy, GOLD_LIGHT))
    elif a == "star":
        svg.add(star(162, 70, 13, GOLD_LIGHT if gold else "#FFFFFF"))


def star(x, y, r, color, stroke=None):
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.45
        ang = math.radians(i * 36 - 90)
        pts.append("{:.1f},{:.1f}".format(x + rr * math.cos(ang), y + rr * math.sin(ang)))
    extra = ' stroke="{}" stroke-width="2" stroke-linejoin="round"'.format(stroke) if stroke \
        else ""
    return '<polygon points="{}" fill="{}"{}/>'.format(" ".join(pts), color, extra)


def crown(svg, y=62, w=64, jewel="#E8457A"):
    x0, x1 = 128 - w // 2, 128 + w // 2
    d = ("M{x0} {b} L{x0} {t1} L{q1} {m} L128 {t0} L{q3} {m} L{x1} {t1} L{x1} {b} Z").format(
        x0=x0, x1=x1, b=y, t1=y - 26, m=y - 12, t0=y - 34, q1=x0 + w // 4, q3=x1 - w // 4)
    svg.add('<path d="{}" fill="{}" stroke="{}" stroke-width="3" stroke-linejoin="round"/>'
            .format(d, GOLD, GOLD_DARK))
    svg.add('<rect x="{}" y="{}" width="{}" height="8" fill="{}"/>'.format(
        x0, y - 8, w, GOLD_DARK))
    for x, yy in [(x0, y - 26), (128, y - 34), (x1, y - 26)]:
        svg.add('<circle cx="{}" cy="{}" r="4.5" fill="{}"/>'.format(x, yy, GOLD_LIGHT))
    svg.add('<circle cx="128" cy="{}" r="5" fill="{}"/>'.format(y - 16, jewel))


def gold_chain(svg):
    svg.add('<path d="M100 196 Q128 232 156 196" fill="none" stroke="{}" stroke-width="5" '
            'stroke-dasharray="6 3" stroke-linecap="round"/>'.format(GOLD))
    svg.add('<circle cx="128" cy="222" r="8" fill="{}" stroke="{}" stroke-width="2"/>'.format(
        GOLD, GOLD_DARK))


def person(svg, p):
    hair_back(svg, p)
    body(svg, p)
    ears(svg, p)
    head(svg, p)
    cheeks(svg, p)
    if p["beard"] == "full":
        beard(svg, p)
    brows(svg, p)
    eyes(svg, p)
    nose(svg, p)
    mouth(svg, p)
    if p["beard"] in ("moustache", "goatee"):
        beard(svg, p)
    hair_front(svg, p)
    finery(svg, p)


def finery(svg, p):
    hat = p["accessory"] in ("beanie", "cap", "tophat", "beret")
    if p["accessory"]:
        accessory(svg, p)
    t = p["tier"]
    if t >= 8 and p["n"] % 3 == 0 and p["accessory"] not in ("bowtie",):
        gold_chain(svg)
    if p["crown"] and not hat:
        crown(svg, y=70 if p["kind"] == "person" else 66)


# ---- animals -------------------------------------------------------------------------

def animal(svg, p):
    a = p["animal"]
    fur = p["fur"]
    belly = p["belly"]
    svg.add('<path d="M20 270 C22 214 62 190 128 188 C194 190 234 214 236 270 Z" '
            'fill="{}"/>'.format(shade(fur, 0.85)))
    svg.add('<ellipse cx="128" cy="240" rx="46" ry="40" fill="{}"/>'.format(belly))
    if a == "cat":
        for sx in (-1, 1):
            svg.add('<path d="M{} 96 L{} 44 L{} 84 Z" fill="{}"/>'.format(
                128 + sx * 56, 128 + sx * 50, 128 + sx * 18, fur))
            svg.add('<path d="M{} 88 L{} 58 L{} 84 Z" fill="#FF9FB8"/>'.format(
                128 + sx * 48, 128 + sx * 46, 128 + sx * 28))
        face(svg, fur, 58, 52)
        muzzle(svg, belly, "#FF7B93", whiskers=True)
    elif a == "fox":
        for sx in (-1, 1):
            svg.add('<path d="M{} 100 L{} 36 L{} 78 Z" fill="{}"/>'.format(
                128 + sx * 58, 128 + sx * 54, 128 + sx * 16, fur))
            svg.add('<path d="M{} 90 L{} 52 L{} 80 Z" fill="#3A2230"/>'.format(
                128 + sx * 50, 128 + sx * 49, 128 + sx * 30))
        svg.add('<path d="M68 110 C70 70 100 62 128 62 C156 62 186 70 188 110 C186 150 150 180 '
                '128 184 C106 180 70 150 68 110 Z" fill="{}"/>'.format(fur))
        svg.add('<path d="M76 132 C96 130 116 146 128 184 C140 146 160 130 180 132 C170 160 150 '
                '180 128 184 C106 180 86 160 76 132 Z" fill="#FFF4E8"/>')
        svg.add('<ellipse cx="128" cy="160" rx="9" ry="6" fill="{}"/>'.format(INK))
    elif a in ("bear", "panda", "koala"):
        ear = INK if a == "panda" else fur
        r = 24 if a == "koala" else 18
        for sx in (-1, 1):
            svg.add('<circle cx="{}" cy="72" r="{}" fill="{}"/>'.format(128 + sx * 48, r, ear))
            svg.add('<circle cx="{}" cy="72" r="{}" fill="{}"/>'.format(
                128 + sx * 48, r - 8, "#F3C6D0" if a == "koala" else shade(ear, 1.3)))
        face(svg, fur, 58, 54)
        if a == "panda":
            for sx in (-1, 1):
                svg.add('<ellipse cx="{}" cy="118" rx="16" ry="20" fill="{}" '
                        'transform="rotate({} {} 118)"/>'.format(
                            128 + sx * 24, INK, sx * -25, 128 + sx * 24))
        if a == "koala":
            svg.add('<ellipse cx="128" cy="142" rx="14" ry="18" fill="#3A3342"/>')
        else:
            muzzle(svg, belly, INK)
    elif a == "bunny":
        for sx in (-1, 1):
            svg.add('<ellipse cx="{}" cy="46" rx="15" ry="42" fill="{}" '
                    'transform="rotate({} {} 46)"/>'.format(128 + sx * 26, fur, sx * 10,
                                                            128 + sx * 26))
            svg.add('<ellipse cx="{}" cy="50" rx="7" ry="30" fill="#FFB3C6" '
                    'transform="rotate({} {} 50)"/>'.format(128 + sx * 26, sx * 10,
                                                            128 + sx * 26))
        face(svg, fur, 56, 54)
        muzzle(svg, belly, "#FF7B93", whiskers=True, teeth=True)
    elif a == "owl":
        for sx in (-1, 1):
            svg.add('<path d="M{} 82 L{} 44 L{} 70 Z" fill="{}"/>'.format(
                128 + sx * 52, 128 + sx * 54, 128 + sx * 24, shade(fur, 0.8)))
        face(svg, fur, 60, 58)
        for sx in (-1, 1):
            svg.add('<circle cx="{}" cy="118" r="24" fill="{}"/>'.format(128 + sx * 24, belly))
        svg.add('<path d="M120 138 L136 138 L128 154 Z" fill="{}"/>'.format(GOLD))
    elif a == "penguin":
        face(svg, "#2E2A44", 58, 58)
        svg.add('<path d="M82 120 C82 90 104 82 128 100 C152 82 174 90 174 120 C174 160 150 176 '
                '128 176 C106 176 82 160 82 120 Z" fill="#FFFFFF"/>')
        svg.add('<path d="M114 138 L142 138 L128 152 Z" fill="#FFA630"/>')
    elif a == "frog":
        for sx in (-1, 1):
            svg.add('<circle cx="{}" cy="82" r="24" fill="{}"/>'.format(128 + sx * 30, fur))
        svg.add('<ellipse cx="128" cy="130" rx="62" ry="50" fill="{}"/>'.format(fur))
        svg.add('<path d="M92 142 Q128 170 164 142" fill="none" stroke="{}" stroke-width="5" '
                'stroke-linecap="round"/>'.format(shade(fur, 0.55)))
        for sx in (-1, 1):
            svg.add('<ellipse cx="{}" cy="146" rx="9" ry="6" fill="#FF6F91" opacity="0.45"/>'
                    .format(128 + sx * 42))
    elif a == "monkey":
        for sx in (-1, 1):
            svg.add('<circle cx="{}" cy="120" r="20" fill="{}"/>'.format(128 + sx * 56, fur))
            svg.add('<circle cx="{}" cy="120" r="12" fill="{}"/>'.format(128 + sx * 56, belly))
        face(svg, fur, 54, 56)
        svg.add('<path d="M90 120 C90 92 112 90 128 102 C144 90 166 92 166 120 C178 150 160 178 '
                '128 178 C96 178 78 150 90 120 Z" fill="{}"/>'.format(belly))
        svg.add('<path d="M112 154 Q128 166 144 154" fill="none" stroke="{}" stroke-width="5" '
                'stroke-linecap="round"/>'.format(shade(fur, 0.6)))
    elif a in ("lion", "tiger"):
        if a == "lion":
            mane = p["mane"]
            for i in range(14):
                ang = math.radians(i * 360 / 14)
                svg.add('<circle cx="{:.1f}" cy="{:.1f}" r="24" fill="{}"/>'.format(
                    128 + 62 * math.cos(ang), 118 + 62 * math.sin(ang), mane))
        for sx in (-1, 1):
            svg.add('<circle cx="{}" cy="74" r="15" fill="{}"/>'.format(128 + sx * 44, fur))
            svg.add('<circle cx="{}" cy="74" r="8" fill="{}"/>'.format(
                128 + sx * 44, shade(fur, 0.7)))
        face(svg, fur, 56, 54)
        if a == "tiger":
            stripe = INK
            for sx in (-1, 1):
                for dy in (0, 16):
                    svg.add('<path d="M{} {} L{} {} L{} {} Z" fill="{}"/>'.format(
                        128 + sx * 56, 104 + dy, 128 + sx * 34, 110 + dy, 128 + sx * 56, 114 + dy,
                        stripe))
            for x, h in ((116, 12), (128, 18), (140, 12)):
                svg.add('<path d="M{} 68 L{} {}" stroke="{}" stroke-width="5" '
                        'stroke-linecap="round"/>'.format(x, x, 68 + h, stripe))
        muzzle(svg, belly, "#5A2E2E", whiskers=True)
    if a not in ("owl", "penguin"):
        eye_y = {"frog": 82, "fox": 112, "monkey": 116}.get(a, 116)
        spread = 30 if a == "frog" else 22
        eyes(svg, p, y=eye_y, spread=spread)
    else:
        eyes(svg, dict(p, eyes="round" if p["eyes"] in ("dots", "happy") else p["eyes"]),
             y=118, spread=24)
    finery(svg, p)


def face(svg, fur, rx, ry):
    svg.add('<ellipse cx="128" cy="120" rx="{}" ry="{}" fill="{}"/>'.format(rx, ry, fur))


def muzzle(svg, belly, nose_color, whiskers=False, teeth=False):
    svg.add('<ellipse cx="128" cy="150" rx="26" ry="20" fill="{}"/>'.format(belly))
    svg.add('<path d="M120 140 L136 140 Q128 152 120 140 Z" fill="{}" stroke="{}" '
            'stroke-width="3" stroke-linejoin="round"/>'.format(nose_color, nose_color))
    svg.add('<path d="M128 147 L128 154 M128 154 Q120 162 114 156 M128 154 Q136 162 142 156" '
            'fill="none" stroke="{}" stroke-width="3.5" stroke-linecap="round"/>'.format(INK))
    if teeth:
        svg.add('<rect x="122" y="157" width="12" height="9" rx="2" fill="#FFFFFF" '
                'stroke="{}" stroke-width="1.5"/>'.format(INK))
    if whiskers:
        for sx in (-1, 1):
            for dy in (-4, 4):
                svg.add('<path d="M{} {} L{} {}" stroke="#FFFFFF" stroke-width="2.5" '
                        'stroke-linecap="round" opacity="0.8"/>'.format(
                            128 + sx * 30, 150 + dy, 128 + sx * 54, 146 + dy * 2))


# ---- robots --------------------------------------------------------------------------

def robot(svg, p):
    metal = p["metal"]
    glow = p["glow"]
    svg.add('<path d="M24 270 C26 216 64 196 128 194 C192 196 230 216 232 270 Z" '
            'fill="{}"/>'.format(shade(metal, 0.75)))
    svg.add('<rect x="96" y="214" width="64" height="26" rx="8" fill="{}"/>'.format(
        shade(metal, 0.55)))
    for i, x in enumerate((108, 122, 136, 150)):
        svg.add('<circle cx="{}" cy="227" r="4" fill="{}"/>'.format(
            x, glow if i % 2 == 0 else GOLD_LIGHT))
    svg.add('<rect x="114" y="170" width="28" height="30" fill="{}"/>'.format(
        shade(metal, 0.6)))
    shape = p["robotShape"]
    if shape == 0:
        svg.add('<rect x="72" y="66" width="112" height="110" rx="26" fill="{}"/>'.format(metal))
    elif shape == 1:
        svg.add('<ellipse cx="128" cy="120" rx="58" ry="56" fill="{}"/>'.format(metal))
    else:
        svg.add('<path d="M80 70 L176 70 L186 130 C186 164 160 178 128 178 C96 178 70 164 70 '
                '130 Z" fill="{}"/>'.format(metal))
    # Antenna and bolts.
    svg.add('<path d="M128 68 L128 42" stroke="{}" stroke-width="6" stroke-linecap="round"/>'
            .format(shade(metal, 0.6)))
    svg.add('<circle cx="128" cy="38" r="9" fill="{}"/>'.format(glow))
    for x in (66, 190):
        svg.add('<rect x="{}" y="106" width="14" height="32" rx="5" fill="{}"/>'.format(
            x - 7, shade(metal, 0.65)))
    svg.add('<rect x="88" y="94" width="80" height="58" rx="16" fill="#1A1232"/>')
    face_kind = p["robotFace"]
    if face_kind == 0:
        for x in (110, 146):
            svg.add('<circle cx="{}" cy="116" r="9" fill="{}"/>'.format(x, glow))
        svg.add('<path d="M110 136 Q128 146 146 136" fill="none" stroke="{}" stroke-width="5" '
                'stroke-linecap="round"/>'.format(glow))
    elif face_kind == 1:
        for x in (110, 146):
            svg.add('<rect x="{}" y="108" width="16" height="14" rx="3" fill="{}"/>'.format(
                x - 8, glow))
        for i in range(5):
            svg.add('<rect x="{}" y="134" width="8" height="{}" rx="2" fill="{}"/>'.format(
                106 + i * 10, 6 + (i % 3) * 3, glow))
    else:
        svg.add('<path d="M102 120 Q110 110 118 120 M138 120 Q146 110 154 120" fill="none" '
                'stroke="{}" stroke-width="5" stroke-linecap="round"/>'.format(glow))
        svg.add('<rect x="112" y="132" width="32" height="8" rx="4" fill="{}"/>'.format(glow))
    svg.add('<rect x="92" y="98" width="28" height="8" rx="4" fill="#FFFFFF" opacity="0.18"/>')
    finery(svg, p)


# ---- choosing ------------------------------------------------------------------------

def plan():
    """Every avatar's parts, drawn from one seeded source in number order."""
    rng = random.Random(SEED)
    kinds = ["person"] * COUNT
    # Animals and robots spread through the catalogue, one or two every ten numbers.
    animal_slots = [6, 13, 25, 34, 47, 52, 66, 73, 88, 95, 104, 109]
    robot_slots = [9, 18, 29, 43, 58, 77, 84, 100]
    animals = ANIMALS[:]
    rng.shuffle(animals)
    # The lion waits for the top shelf.
    animals.remove("lion")
    animals.insert(animal_slots.index(109), "lion")
    for n in animal_slots:
        kinds[n - 1] = "animal"
    for n in robot_slots:
        kinds[n - 1] = "robot"
    pairs = [(s, c) for s in HAIR_STYLES for c in range(len(HAIRS))]
    rng.shuffle(pairs)
    accessories_low = ["glasses", "headphones", "beanie", "cap", "earrings", "bowtie",
                       "headband", "squares", "flower", None, None]
    accessories_high = accessories_low + ["shades", "tophat", "beret", "star"]
    plans = []
    people = []
    last = {}
    animal_i = 0
    robot_i = 0
    for n in range(1, COUNT + 1):
        t = tier(n)
        p = {"n": n, "tier": t, "kind": kinds[n - 1]}
        back = BACKDROPS[(n * 3 + rng.randrange(len(BACKDROPS))) % len(BACKDROPS)]
        while back == last.get("backdrop"):
            back = BACKDROPS[rng.randrange(len(BACKDROPS))]
        p["backdrop"] = back
        p["accent"] = rng.choice([c for c in SHIRTS if c != "#F4F1FF"])
        p["eyes"] = rng.choice(EYES)
        p["iris"] = rng.choice(["#5A3A22", "#2E6FB8", "#3C8C5A", "#7A4A2B", "#6A4FB8"])
        p["crown"] = t >= 10 and n % 2 == 1
        p["accessory"] = None
        if p["kind"] == "person":
            style, hair_i = pairs.pop()
            while style == last.get("hairStyle"):
                pairs.insert(0, (style, hair_i))
                style, hair_i = pairs.pop()
            p["hairStyle"] = style
            p["hair"] = HAIRS[hair_i]
            p["skin"] = rng.choice(SKINS)
            p["shirt"] = rng.choice(SHIRTS)
            p["collar"] = rng.choice(["v", "round", "hoodie", "suit", "turtle"])
            p["mouth"] = rng.choice(MOUTHS)
            p["brows"] = rng.randrange(3)
            p["cheeks"] = rng.random() < 0.5
            p["freckles"] = rng.random() < 0.2
            bearded = style in ("crop", "side", "bald", "spiky", "mohawk", "curly", "afro")
            p["beard"] = rng.choice(["full", "moustache", "goatee", None, None]) \
                if bearded and rng.random() < 0.45 else None
            pool = accessories_high if t >= 4 else accessories_low
            acc = rng.choice(pool)
            if acc in ("beanie", "cap", "headband", "beret", "tophat") and style in (
                    "mohawk", "afro", "bun", "pigtails"):
                acc = "earrings" if rng.random() < 0.5 else "glasses"
            if acc == last.get("accessory"):
                acc = rng.choice([a for a in pool if a != acc])
            if p["crown"] and acc in ("beanie", "cap", "tophat", "beret", "headband", "flower",
                                      "star"):
                acc = "earrings"
            p["accessory"] = acc
            if n == DEFAULT_AVATAR:
                # Every new player starts with this face: an open, smiling contestant.
                p.update(hairStyle="side", hair=HAIRS[2], mouth="grin", eyes="round",
                         accessory="headphones", beard=None, collar="round")
            # What the eye catches first (the hair's outline and colour, the skin, the shirt
            # and the backdrop) must differ from every earlier face in at least three ways.
            for _ in range(200):
                if all(sum(a != b for a, b in zip(looks(p), seen)) >= 3 for seen in people):
                    break
                p["shirt"] = rng.choice(SHIRTS)
                p["skin"] = rng.choice(SKINS)
                p["accent"] = rng.choice([c for c in SHIRTS if c != "#F4F1FF"])
                p["backdrop"] = rng.choice([b for b in BACKDROPS if b != last.get("backdrop")])
            people.append(looks(p))
        elif p["kind"] == "animal":
            a = animals[animal_i]
            animal_i += 1
            p["animal"] = a
            p["fur"], p["belly"] = {
                "cat": ("#9A8CB8", "#F4EEFF"), "fox": ("#F07A34", "#FFF4E8"),
                "bear": ("#8A5A3A", "#D9B08C"), "panda": ("#FFFFFF", "#F1ECF7"),
                "bunny": ("#F5EFFF", "#FFFFFF"), "owl": ("#A0724A", "#F8E8C8"),
                "penguin": ("#2E2A44", "#FFFFFF"), "frog": ("#6BCB77", "#DDF7C8"),
                "monkey": ("#7A5034", "#EBC9A0"), "lion": ("#E8B04E", "#FCE7B8"),
                "tiger": ("#F59A3C", "#FFF4E4"), "koala": ("#A8A6B8", "#E6E2F0"),
            }[a]
            p["mane"] = "#B4582A"
            if a == "lion":
                p["crown"] = True
            if t >= 4 and not p["crown"]:
                p["accessory"] = rng.choice(["bowtie", "glasses", "headphones", "bowtie"])
            elif t < 4:
                p["accessory"] = rng.choice(["bowtie", None])
        else:
            p["metal"] = ["#B8C4E0", "#FF9F6B", "#E8A8D8", "#7FD69A", "#8FB8FF", "#5FD3C8",
                          "#F4F1FF", "#F2C14E"][robot_i]
            p["glow"] = ["#5CF2FF", "#FF7AA8", "#7CF0A8", "#FFD46A"][robot_i % 4]
            p["robotShape"] = robot_i % 3
            p["robotFace"] = (robot_i // 3 + robot_i) % 3
            robot_i += 1
            if t >= 4:
                p["accessory"] = rng.choice(["bowtie", "headphones", None])
        for key in ("backdrop", "hairStyle", "accessory"):
            last[key] = p.get(key)
        plans.append(p)
    return plans


def looks(p):
    if p["accessory"] in ("beanie", "cap", "tophat", "beret"):
        # A hat hides most of the hair: its shape and colour are what shows.
        return (p["accessory"], p["accent"], p["skin"], p["shirt"], p["backdrop"])
    outline = {"afro": "crop", "curly": "crop"}.get(p["hairStyle"], p["hairStyle"])
    return (outline, p["hair"], p["skin"], p["shirt"], p["backdrop"])


def draw(p):
    svg = Svg()
    backdrop(svg, p)
    {"person": person, "animal": animal, "robot": robot}[p["kind"]](svg, p)
    # A faint inner shade along the edge gives the disc depth under the gold rim.
    svg.defs.append(
        '<radialGradient id="edge" cx="50%" cy="50%" r="50%">'
        '<stop offset="0.82" stop-color="#000000" stop-opacity="0"/>'
        '<stop offset="1" stop-color="#0A0420" stop-opacity="0.45"/></radialGradient>')
    svg.add('<circle cx="128" cy="128" r="128" fill="url(#edge)"/>')
    return svg.text(p["n"])


def render(rsvg, svg_path, png_path, size):
    tmp = png_path + ".tmp"
    subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", tmp, svg_path], check=True)
    os.replace(tmp, png_path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--svg", required=True, help="folder for avatar_NNN.svg")
    ap.add_argument("--png", help="folder for avatar_NNN.png (needs --rsvg)")
    ap.add_argument("--rsvg", help="the rsvg-convert program")
    ap.add_argument("--size", type=int, default=256)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--stamp", help="a file written once every picture is in place")
    args = ap.parse_args()
    if args.png and not args.rsvg:
        ap.error("--png needs --rsvg")
    os.makedirs(args.svg, exist_ok=True)
    jobs = []
    for p in plan():
        name = "avatar_%03d" % p["n"]
        svg_path = os.path.join(args.svg, name + ".svg")
        text = draw(p)
        old = None
        if os.path.exists(svg_path):
            with open(svg_path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(svg_path, "w", encoding="utf-8") as f:
                f.write(text)
        if args.png:
            jobs.append((svg_path, os.path.join(args.png, name + ".png")))
    if args.png:
        os.makedirs(args.png, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(render, args.rsvg, s, d, args.size) for s, d in jobs]
            failed = [f.exception() for f in futures if f.exception()]
        if failed:
            for e in failed:
                print("make_avatars: %s" % e, file=sys.stderr)
            return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("%d avatars\n" % COUNT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
