#!/usr/bin/env python3
"""Draws the bitmaps of the shipped skins (24-bit uncompressed BMP files).

The action bar's palette sits in column x = 1 of background.bmp: one colour per
band of six rows, sampled at y = 1, 7, 13, 19, 25, 31 and 37.
Run it in this folder: python3 make_skins.py [SKIN...]   (default: every skin)
"""
import math
import os
import struct
import sys

# Per skin: the palette (accent: bar background, list selection, log toggle; group:
# group background, selection text; header: group header background; text; hot text:
# hovered text, italic labels; caption: group caption text; hot caption), the dark end
# of the bar's gradient, the player's gradient, the analyser's bright top, whether the
# list wallpaper is hatched, and the wallpaper's size.
SKINS = {
    "QLN": dict(
        palette=[(47, 74, 122), (255, 255, 255), (232, 237, 245), (31, 41, 51),
                 (47, 111, 237), (31, 58, 104), (47, 111, 237)],
        bar_dark=(20, 30, 52), player=((36, 44, 62), (22, 27, 39)),
        analyzer_top=(120, 200, 255), hatched=False, wallpaper_size=32),
    "Forest": dict(
        palette=[(38, 96, 64), (250, 252, 247), (228, 238, 226), (30, 44, 34),
                 (196, 120, 28), (28, 72, 46), (196, 120, 28)],
        bar_dark=(14, 40, 26), player=((34, 58, 42), (18, 32, 22)),
        analyzer_top=(240, 200, 110), hatched=True, wallpaper_size=64),
}


def write_bmp(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y = 0 at the top."""
    row_size = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = (max(0, min(255, int(round(c)))) for c in pixel(x, y))
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, "wb") as f:
        f.write(header + info + data)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def background(x, y):
    if x <= 2 and y < 42:
        return PALETTE[y // 6]
    top, bottom = ACCENT, mix(ACCENT, SKIN["bar_dark"], 0.55)
    return mix(top, bottom, y / 599)


def status(x, y):
    base = mix((246, 248, 252), HEADER, y / 47)
    # a quiet waveform along the lower edge
    wave = 34 + 6 * math.sin(x / 9.0) * math.sin(x / 37.0)
    if y > wave:
        return mix(base, ACCENT, 0.12 + 0.1 * smooth(wave, 47, y))
    return base


def rounded_square(x, y, size, radius):
    cx = min(max(x + 0.5, radius), size - radius)
    cy = min(max(y + 0.5, radius), size - radius)
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return 1.0 - smooth(radius - 1.0, radius, d)


def group0(x, y):
    inside = rounded_square(x, y, 32, 7)
    col = mix(HOT_TEXT, ACCENT, y / 31)
    # an eighth note: head and stem in white
    head = 1.0 - smooth(3.2, 4.2, math.hypot((x + 0.5 - 13) * 0.9, y + 0.5 - 22))
    stem = 1.0 if 16 <= x <= 17 and 8 <= y <= 22 else 0.0
    flag = 1.0 if 17 <= x <= 22 and 8 <= y <= 10 + (x - 17) // 2 else 0.0
    note = max(head, stem, flag)
    fg = mix(col, (255, 255, 255), note)
    return mix((255, 255, 255), fg, inside)


def player_background(x, y):
    return mix(SKIN["player"][0], SKIN["player"][1], y / 63)


def analyzer_bar(x, y):
    # top of the bar bright, bottom deep: drawn from the bottom up by the player
    return mix(SKIN["analyzer_top"], HOT_TEXT, y / 63)


def hint(x, y):
    d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
    disc = 1.0 - smooth(6.5, 7.5, d)
    dot = 1.0 - smooth(0.8, 1.6, math.hypot(x + 0.5 - 8, y + 0.5 - 4.5))
    bar = 1.0 if 7 <= x <= 8 and 7 <= y <= 12 else 0.0
    fg = mix(HOT_TEXT, (255, 255, 255), max(dot, bar))
    return mix((255, 255, 255), fg, disc)


def wallpaper(x, y):
    # (0, 0) is the list colour; a hatched wallpaper has faint diagonal lines
    if SKIN["hatched"] and (x + y) % 16 == 8:
        return mix(GROUP, ACCENT, 0.05)
    return GROUP


def arrow(up):
    def draw(x, y):
        # a filled triangle 9 x 5 on white
        row = y if not up else 4 - y
        half = 4 - row
        return ACCENT if abs(x - 4) <= half else (255, 255, 255)
    return draw


def checkbox(ticked):
    def draw(x, y):
        box = 1 <= x <= 14 and 1 <= y <= 14
        border = box and (x in (1, 14) or y in (1, 14))
        if not box:
            return (255, 255, 255)
        if ticked:
            # a check mark in white on the accent colour
            on_mark = (abs((y - 8) - (x - 4)) <= 1 and 4 <= x <= 7) or \
                      (abs((y - 11) + (x - 7)) <= 1 and 7 <= x <= 12)
            return (255, 255, 255) if on_mark and not border else ACCENT
        return mix(ACCENT, (255, 255, 255), 0.35) if border else (255, 255, 255)
    return draw


def draw_skin(name):
    global SKIN, PALETTE, ACCENT, GROUP, HEADER, TEXT, HOT_TEXT, CAPTION, HOT_CAPTION
    SKIN = SKINS[name]
    PALETTE = SKIN["palette"]
    ACCENT, GROUP, HEADER, TEXT, HOT_TEXT, CAPTION, HOT_CAPTION = PALETTE
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    size = SKIN["wallpaper_size"]
    for file, width, height, pixel in [
            ("background.bmp", 280, 600, background),
            ("status.bmp", 248, 48, status),
            ("group0.bmp", 32, 32, group0),
            ("player_background.bmp", 420, 64, player_background),
            ("player_analyzer_bar.bmp", 8, 64, analyzer_bar),
            ("hint.bmp", 16, 16, hint),
            ("preview_wallpaper.bmp", size, size, wallpaper),
            ("up.bmp", 9, 5, arrow(True)),
            ("down.bmp", 9, 5, arrow(False)),
            ("check.bmp", 16, 16, checkbox(True)),
            ("uncheck.bmp", 16, 16, checkbox(False))]:
        write_bmp(os.path.join(folder, file), width, height, pixel)


for skin_name in sys.argv[1:] or SKINS:
    draw_skin(skin_name)
