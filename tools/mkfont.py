#!/usr/bin/env python3
"""Builds the interface font of the asset volume: a subset of a CJK TrueType font.

Two steps, so that the slow one runs only when the characters change:

    mkfont.py scan --src SRC_DIR --out chars.txt
        Collects every character of the string literals in SRC_DIR/**/*.cpp and *.h. The output
        is rewritten only when its contents change (the build then skips the subset step).

    mkfont.py build --chars chars.txt --font FONT.ttc [--font-number 0] --out OUT.ttf
                    --stage DIR --list FILES.txt --path-in-volume font/NAME.ttf [--margin BYTES]
        Subsets the font to the scanned characters, Latin-1, a few symbols and the common CJK
        punctuation (all required), then adds as much common CJK as fits: the GB2312 hanzi
        (level 1, the frequent ones, then level 2), the frequent Big5 hanzi, then the rest of the
        unified block. The room is what the other files of the volume (FILES.txt below DIR)
        leave free, less a margin.
"""

import argparse
import io
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# Symbols the interface draws besides Latin-1: infinity of "-∞", arrows, dashes, units.
SYMBOLS = "∞−–—‘’“”…•·←↑→↓√✓✔✕✖×÷±°℃µμΩ€™©®№"


# ---------------------------------------------------------------- scan

def literal_chars(text):
    """Characters of the string literals of a C++ source (comments and char literals skipped)."""
    out = set()
    i, n = 0, len(text)
    ident = re.compile(r"[A-Za-z0-9_]")
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == '"':
            # A raw string is R"delim( ... )delim", possibly with an encoding prefix before R.
            k = i - 1
            while k >= 0 and ident.match(text[k]):
                k -= 1
            prefix = text[k + 1:i]
            if prefix in ("R", "u8R", "uR", "UR", "LR"):
                open_paren = text.find("(", i + 1)
                if open_paren < 0:
                    break
                delim = text[i + 1:open_paren]
                end = text.find(")" + delim + '"', open_paren + 1)
                if end < 0:
                    end = n
                out.update(text[open_paren + 1:end])
                i = end + len(delim) + 2
                continue
            i += 1
            while i < n and text[i] != '"' and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n:
                    e = text[i + 1]
                    if e == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", text[i + 2:i + 6]):
                        out.add(chr(int(text[i + 2:i + 6], 16)))
                        i += 6
                        continue
                    if e == "U" and re.fullmatch(r"[0-9A-Fa-f]{8}", text[i + 2:i + 10]):
                        cp = int(text[i + 2:i + 10], 16)
                        if cp < 0x110000:
                            out.add(chr(cp))
                        i += 10
                        continue
                    i += 2  # other escapes stand for ASCII controls or raw bytes
                    continue
                out.add(text[i])
                i += 1
            i += 1
        elif c == "'":
            # A digit separator (1'000) follows a digit or letter; a character literal does not,
            # except after its prefixes.
            k = i - 1
            while k >= 0 and ident.match(text[k]):
                k -= 1
            word = text[k + 1:i]
            if word and word not in ("L", "u", "U", "u8"):
                i += 1
                continue
            i += 1
            while i < n and text[i] != "'" and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            i += 1
        else:
            i += 1
    return out


def scan(src, out_path):
    chars = set()
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as f:
                    chars |= literal_chars(f.read())
    chars = {c for c in chars if ord(c) >= 0x20 and not 0xD800 <= ord(c) <= 0xDFFF}
    text = "".join(sorted(chars)) + "\n"
    old = None
    if os.path.exists(out_path):
        with open(out_path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(out_path, "w", encoding="utf-8") as f:
            f.write(text)
        print(f"mkfont: {len(chars)} characters in the interface texts")


# ---------------------------------------------------------------- build

def gb2312_rows(rows):
    out = []
    for row in rows:
        for cell in range(94):
            try:
                out.append(bytes([0xA0 + row, 0xA1 + cell]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return out


def big5_frequent():
    """Big5 level 1: the frequently used traditional hanzi (lead bytes 0xA4..0xC6)."""
    out = []
    for lead in range(0xA4, 0xC7):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            try:
                out.append(bytes([lead, trail]).decode("big5"))
            except UnicodeDecodeError:
                pass
    return out


def ordered_unique(seq):
    seen = set()
    out = []
    for c in seq:
        if c not in seen:
            seen.add(c)
            out.append(c)
    return out


def candidates(scanned, cmap):
    required = list(scanned)
    required += [chr(c) for c in range(0x20, 0x7F)] + [chr(c) for c in range(0xA0, 0x100)]
    required += list(SYMBOLS)
    required += [chr(c) for c in range(0x3000, 0x3040)]  # CJK punctuation
    required += [chr(c) for c in range(0xFF01, 0xFF5F)]  # full-width forms
    required += gb2312_rows(range(1, 10))                 # GB2312 symbols, kana, Greek, Cyrillic
    optional = gb2312_rows(range(16, 56)) + gb2312_rows(range(56, 88)) + big5_frequent()
    optional += [chr(c) for c in range(0x4E00, 0xA000)]
    required = [c for c in ordered_unique(required) if ord(c) in cmap]
    req = set(required)
    optional = [c for c in ordered_unique(optional) if ord(c) in cmap and c not in req]
    return required, optional


def _speed_up_fonttools():
    """The glyf table of older fontTools finds a glyph's id by a linear search of the glyph
    order, which makes saving a font of 20000 composite glyphs take many seconds."""
    from fontTools.ttLib.tables import _g_l_y_f

    def get_glyph_id(self, name):
        rev = self.__dict__.get("_ktm20_rev")
        if rev is None or self.__dict__.get("_ktm20_src") is not self.glyphOrder or len(rev) != len(
                self.glyphOrder):
            rev = {n: i for i, n in enumerate(self.glyphOrder)}
            self.__dict__["_ktm20_rev"] = rev
            self.__dict__["_ktm20_src"] = self.glyphOrder
        try:
            return rev[name]
        except KeyError:
            raise ValueError(name) from None

    _g_l_y_f.table__g_l_y_f.getGlyphID = get_glyph_id


# The subset gets a family name of its own, so that a font library never mixes it up with the
# complete font of the same name that the system may have installed.
FAMILY = "WenQuanYi Micro Hei KTM20"
POSTSCRIPT_NAME = "WenQuanYiMicroHei-KTM20"


def rename(font):
    for rec in font["name"].names:
        if rec.nameID in (1, 4, 16, 18):
            rec.string = FAMILY
        elif rec.nameID == 3:
            rec.string = FAMILY + " (interface subset)"
        elif rec.nameID == 6:
            rec.string = POSTSCRIPT_NAME


def subset_bytes(font_path, number, chars):
    from fontTools import subset
    from fontTools.ttLib import TTFont

    _speed_up_fonttools()
    opts = subset.Options()
    opts.font_number = number
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    opts.drop_tables += ["FFTM"]
    # The outlines are not changed, so their stored bounds stay right.
    font = TTFont(font_path, fontNumber=number, recalcBBoxes=False)
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=[ord(c) for c in chars])
    sub.subset(font)
    rename(font)
    buf = io.BytesIO()
    font.save(buf)
    return buf.getvalue(), len(font.getGlyphOrder())


class CostModel:
    """Estimated bytes that each further character adds: its glyph and the components it needs
    (composite glyphs share components), plus its metrics, location and mapping entries.
    Reads the raw glyph table, which is much faster than decoding every glyph."""

    def __init__(self, font, cmap):
        self.raw = font.reader["glyf"]
        self.loca = font["loca"]
        self.order = {g: i for i, g in enumerate(font.getGlyphOrder())}
        self.cmap = cmap
        self.have = set()

    def components(self, data):
        out = []
        if len(data) < 10 or struct.unpack_from(">h", data, 0)[0] >= 0:
            return out
        pos = 10
        while pos + 4 <= len(data):
            flags, gid = struct.unpack_from(">HH", data, pos)
            out.append(gid)
            pos += 4 + (4 if flags & 0x0001 else 2)
            pos += 2 if flags & 0x0008 else 4 if flags & 0x0040 else 8 if flags & 0x0080 else 0
            if not flags & 0x0020:
                break
        return out

    def gid_cost(self, gid):
        if gid in self.have or gid + 1 >= len(self.loca):
            return 0
        self.have.add(gid)
        start, end = self.loca[gid], self.loca[gid + 1]
        cost = (max(0, end - start) + 3) // 4 * 4 + 12  # outline, hmtx, vmtx, loca
        for comp in self.components(self.raw[start:end]):
            cost += self.gid_cost(comp)
        return cost

    def char_cost(self, ch):
        return self.gid_cost(self.order[self.cmap[ord(ch)]]) + 6


def build(a):
    from fontTools.ttLib import TTFont
    from mkvolume import volume_budget

    with open(a.chars, encoding="utf-8") as f:
        scanned = [c for c in f.read() if c != "\n"]
    with open(a.list) as f:
        files = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    files = [p for p in files if p != a.path_in_volume]
    budget = volume_budget(a.stage, files, a.path_in_volume, a.sectors, a.cluster) - a.margin
    budget = budget // 1024 * 1024

    font = TTFont(a.font, fontNumber=a.font_number, lazy=True)
    cmap = font.getBestCmap()
    required, optional = candidates(scanned, cmap)
    missing = sorted({c for c in scanned if ord(c) >= 0x20 and ord(c) not in cmap})
    if missing:
        print(f"mkfont: the font has no glyph for {''.join(missing)!r}", file=sys.stderr)

    model = CostModel(font, cmap)
    for c in required:
        model.char_cost(c)
    cumulative = []
    total = 0
    for c in optional:
        total += model.char_cost(c)
        cumulative.append(total)

    data, glyphs = subset_bytes(a.font, a.font_number, required)
    if len(data) > budget:
        sys.exit(f"mkfont: the required characters need {len(data)} bytes, the volume leaves {budget}")
    base = len(data)
    best = (data, glyphs, 0)
    # Pick the count the estimate allows, then correct by what the subsetter really made.
    scale = 1.0
    lo, hi = 0, len(optional)
    for _ in range(6):
        room = (budget - base) / scale
        count = sum(1 for v in cumulative if v <= room)
        count = max(lo, min(count, hi))
        if count == best[2] and count != 0:
            break
        data, glyphs = subset_bytes(a.font, a.font_number, required + optional[:count])
        if len(data) <= budget:
            if count >= best[2]:
                best = (data, glyphs, count)
            lo = count
            if budget - len(data) < 8 * 1024 or count == len(optional):
                break
        else:
            hi = count - 1
        est = cumulative[count - 1] if count else 1
        scale = max(0.5, (len(data) - base) / est) if count else scale
    data, glyphs, count = best
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    tmp = a.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, a.out)
    text = (f"font: {a.path_in_volume}, {len(data)} bytes, {glyphs} glyphs, "
            f"{len(required) + count} characters ({len(required)} required, {count} of "
            f"{len(optional)} further CJK), room {budget} bytes\n")
    if a.report:
        with open(a.report, "w") as f:
            f.write(text)
    print(text, end="")


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("scan")
    s.add_argument("--src", required=True)
    s.add_argument("--out", required=True)
    b = sub.add_parser("build")
    b.add_argument("--chars", required=True)
    b.add_argument("--font", required=True)
    b.add_argument("--font-number", type=int, default=0)
    b.add_argument("--out", required=True)
    b.add_argument("--stage", required=True)
    b.add_argument("--list", required=True)
    b.add_argument("--path-in-volume", required=True)
    b.add_argument("--sectors", type=int, default=5119)
    b.add_argument("--cluster", type=int, default=2)
    b.add_argument("--margin", type=int, default=16 * 1024)
    b.add_argument("--report")
    a = ap.parse_args()
    if a.cmd == "scan":
        scan(a.src, a.out)
    else:
        build(a)


if __name__ == "__main__":
    main()
