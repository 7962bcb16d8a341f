#!/usr/bin/python3
"""Makes the window's three embedded faces from Debian's Noto fonts.

  KS Geo Regular  Noto Sans Display Regular, hinted            (install button, 18 px)
  KS Geo Medium   Noto Sans Display Regular, emboldened to 500  (titles, 34 px)
  KS Text         Noto Sans Regular, hinted                    (body text, links, 12-13 px)

Each face is cut down to the letters of the window's 16 languages (languages.py) plus every
character the string tables under resources/strings/ use, renamed, and written to resources/fonts/
with the licence beside it. Chinese and Japanese are left to the system's CJK face (README.md says
why); `--measure-cjk` prints what carrying them would cost.

Usage: make_fonts.py [--out DIR] [--check] [--measure-cjk]
Needs python3-fonttools, fonts-noto-core (and fonts-noto-cjk for --measure-cjk).
"""
import argparse
import io
import math
import os
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import languages  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NOTO = "/usr/share/fonts/truetype/noto"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
NOTO_COPYRIGHT = "/usr/share/doc/fonts-noto-core/copyright"

# (file, face name, PostScript name, source, weight class, emboldening in font units (x, y), hinted)
FACES = (
    ("ks_geo_regular.ttf", "KS Geo Regular", "KSGeo-Regular", "NotoSansDisplay-Regular.ttf", 400, None, True),
    ("ks_geo_medium.ttf", "KS Geo Medium", "KSGeo-Medium", "NotoSansDisplay-Regular.ttf", 500, (26, 16), False),
    ("ks_text.ttf", "KS Text", "KSText-Regular", "NotoSans-Regular.ttf", 400, None, True),
)
VERSION = "Version 1.000"


def string_table_files():
    """{language code: path} of the string tables (resources/strings/strings_<code>.rc, and the
    older resources/strings_<code>.rc where no newer one exists)."""
    found = {}
    for folder in (os.path.join(ROOT, "resources"), os.path.join(ROOT, "resources", "strings")):
        if not os.path.isdir(folder):
            continue
        for f in sorted(os.listdir(folder)):
            m = re.fullmatch(r"strings_([A-Za-z-]+)\.rc", f)
            if m:
                found[m.group(1)] = os.path.join(folder, f)
    return found


def decode_text(data):
    if data.startswith(b"\xff\xfe") or data.startswith(b"\xfe\xff"):
        return data.decode("utf-16")
    return data.decode("utf-8-sig", errors="ignore")


def string_table_characters():
    """{language code: the characters inside the table's string literals}, escapes resolved."""
    tables = {}
    for code, path in string_table_files().items():
        with open(path, "rb") as f:
            text = decode_text(f.read())
        chars = set()
        for literal in re.findall(r'"((?:[^"\\\n]|\\.|"")*)"', text):
            literal = re.sub(r"\\x([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), literal)
            chars.update(ch for ch in literal if ch >= " ")
        tables[code] = chars
    return tables


def wanted_characters():
    """(characters for the embedded faces, {CJK language: CJK characters its table uses})."""
    chars = set(languages.COMMON)
    for letters in languages.ALPHABETS.values():
        chars.update(letters)
    cjk = {}
    for code, used in string_table_characters().items():
        cjk_chars = {ch for ch in used if languages.is_cjk(ch)}
        if cjk_chars:
            cjk[code] = cjk_chars
        chars.update(used - cjk_chars)
    return chars, cjk


def embolden(font, strength_x, strength_y):
    """Thickens every outline by moving each point outwards along its corner's mitre.

    The static Noto masters are not point-compatible, so a medium weight cannot be interpolated
    between Regular and Bold; a small, even offset of the Regular outlines gives the same colour at
    title sizes. Advance widths grow by the added stem width so that spacing stays even.
    """
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    sx, sy = strength_x / 2.0, strength_y / 2.0
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        width, _ = hmtx[name]
        if glyph.numberOfContours > 0:
            coords = glyph.coordinates
            start = 0
            moved = list(coords)
            for end in glyph.endPtsOfContours:
                n = end - start + 1
                for i in range(n):
                    px, py = coords[start + i]
                    ax, ay = coords[start + (i - 1) % n]
                    bx, by = coords[start + (i + 1) % n]
                    inx, iny = px - ax, py - ay
                    outx, outy = bx - px, by - py
                    lin, lout = math.hypot(inx, iny), math.hypot(outx, outy)
                    if lin == 0 or lout == 0:
                        continue
                    inx, iny, outx, outy = inx / lin, iny / lin, outx / lout, outy / lout
                    d = inx * outx + iny * outy + 1.0
                    if d < 0.0625:  # a hairpin: leave the point where it is
                        continue
                    # TrueType outer contours run clockwise, so (-dy, dx) points outwards.
                    nx, ny = -(iny + outy), inx + outx
                    moved[start + i] = (px + nx * sx / d, py + ny * sy / d)
                start = end + 1
            glyph.coordinates = type(coords)([(round(x + sx), round(y)) for x, y in moved])
            glyph.recalcBounds(glyf)
        elif glyph.isComposite():
            pass  # components were moved with their own glyphs; offsets stay as they are
        hmtx[name] = (width + round(2 * sx), 0)
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        width, _ = hmtx[name]
        hmtx[name] = (width, getattr(glyph, "xMin", 0) if glyph.numberOfContours != 0 else 0)


def rename(font, face, postscript, weight, source_name):
    name = font["name"]
    copyright_text = name.getDebugName(0)
    name.names = []
    records = {
        0: copyright_text,
        1: face,
        2: "Regular",
        3: f"{postscript};{VERSION.split()[-1]}",
        4: face,
        5: VERSION,
        6: postscript,
        10: f"Made from {source_name}: cut down to the Korvel Browser installer's languages and "
            "renamed. Modified under the SIL Open Font License 1.1.",
        13: "This Font Software is licensed under the SIL Open Font License, Version 1.1. "
            "See OFL.txt beside this file.",
        14: "https://openfontlicense.org",
    }
    for name_id, text in records.items():
        name.setName(text, name_id, 3, 1, 0x409)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0x40  # Regular style within its own family
    font["head"].macStyle = 0
    font["post"].formatType = 3.0  # no glyph names: GDI does not need them


def subset_face(source, chars, hinted):
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "DSIG", "meta"]
    options.name_IDs = ["*"]
    options.name_languages = [0x409]
    options.hinting = hinted
    options.glyph_names = False
    options.notdef_outline = True
    options.recalc_bounds = True
    options.recalc_timestamp = False
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    return font


def build_face(entry, chars):
    file_name, face, postscript, source_name, weight, bold, hinted = entry
    source = os.path.join(NOTO, source_name)
    font = subset_face(source, chars, hinted)
    cmap = font.getBestCmap()
    missing = sorted(c for c in chars if ord(c) not in cmap and c not in "\u2009")
    if missing:
        print(f"{file_name}: the source lacks " + " ".join(f"U+{ord(c):04X}" for c in missing),
              file=sys.stderr)
    if bold:
        embolden(font, *bold)
    if not hinted:
        # Without instructions, ask for smoothing at every size (XP's standard smoothing included).
        font["gasp"].gaspRange = {0xFFFF: 0x000F}
    rename(font, face, postscript, weight, source_name.rsplit("-", 1)[0].replace("NotoSans", "Noto Sans ").strip())
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def licence_text():
    """The OFL text and the Noto copyright, taken from the Debian package's copyright file."""
    with open(NOTO_COPYRIGHT, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next(i for i, line in enumerate(lines)
                 if line == "License: OFL-1.1" and lines[i + 1].strip() == "PREAMBLE")
    body = []
    for line in lines[start + 1:]:
        if line and not line.startswith(" "):
            break
        body.append("" if line.strip() == "." else line[1:])
    header = [
        "KS Geo Regular, KS Geo Medium and KS Text are modified versions of Noto Sans Display and",
        "Noto Sans (Debian package fonts-noto-core): cut down to the characters of the Korvel",
        "Browser installer's languages, renamed, and for KS Geo Medium emboldened.",
        "",
        "Copyright 2010, 2012-2020 Google Inc.; 2015-2020 Google LLC.",
        "",
        "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
        "",
    ]
    return ("\n".join(header + body).rstrip() + "\n").encode("utf-8")


def build_all():
    chars, _ = wanted_characters()
    outputs = {entry[0]: build_face(entry, chars) for entry in FACES}
    outputs["OFL.txt"] = licence_text()
    outputs["fonts.rc"] = resource_fragment()
    return outputs


def resource_fragment():
    """fonts.rc: the faces as RT_FONT (type 8) resources. The type is given as a number so that the
    resource compiler embeds the TrueType file as it is instead of reading it as a .fnt file."""
    lines = ["// The window's faces (RT_FONT), made by tools/window_assets/make_fonts.py. Generated.", ""]
    for resource_id, entry in zip((2087, 2088, 2090), FACES):
        lines.append(f'{resource_id} 8 "fonts/{entry[0]}"  // {entry[1]}')
    return ("\n".join(lines) + "\n").encode("ascii")


def measure_cjk():
    """Prints what carrying Chinese and Japanese in the embedded faces would cost."""
    _, tables = wanted_characters()
    # Where a table is not written yet, stand in with as many of the script's most frequent
    # characters: GB2312 and Big5 level 1 and JIS level 1 list them in order of frequency.
    def frequent(codec, count):
        out, hi, lo = [], 0xB0 if codec != "big5" else 0xA4, 0xA1
        while len(out) < count:
            try:
                out.append(bytes((hi, lo)).decode(codec))
            except UnicodeDecodeError:
                pass
            lo += 1
            if lo > 0xFE:
                hi, lo = hi + 1, 0xA1
        return out
    stand_in = max((len(c) for c in tables.values()), default=300)
    sources = {"ja": (0, "euc_jp"), "zh-CN": (2, "gb2312"), "zh-TW": (3, "big5")}
    print("CJK glyphs in one embedded face (Noto Sans CJK Regular, CFF outlines):")
    total = 0
    union = set()
    for lang, (index, codec) in sources.items():
        chars = sorted(tables.get(lang) or frequent(codec, stand_in))
        union.update(chars)
        size = _subset_cjk(index, chars)
        total += size
        origin = "its string table" if lang in tables else f"{stand_in} most frequent (no table yet)"
        print(f"  {lang}: {len(chars)} characters from {origin}: {size / 1024:.0f} KB")
    print(f"  all three languages in one face (Simplified forms for the shared ideographs): "
          f"{len(union)} characters, {_subset_cjk(2, sorted(union)) / 1024:.0f} KB")
    print(f"  each of the window's three faces would carry that: about three times as much in the "
          f"executable; the three languages separately: {total / 1024:.0f} KB per face")


def _subset_cjk(index, chars):
    font = TTFont(NOTO_CJK, fontNumber=index, recalcTimestamp=False)
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "VORG", "vhea", "vmtx", "DSIG"]
    options.name_IDs = [1, 2]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return len(out.getvalue())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "fonts"))
    parser.add_argument("--check", action="store_true",
                        help="build into memory and compare with the files in --out")
    parser.add_argument("--measure-cjk", action="store_true")
    args = parser.parse_args()
    if args.measure_cjk:
        measure_cjk()
        return 0
    outputs = build_all()
    if args.check:
        differ = []
        for name, data in outputs.items():
            path = os.path.join(args.out, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                differ.append(name)
        if differ:
            print("fonts differ from a rebuild: " + ", ".join(differ) + "\n(a string table may use a new "
                  "character: run tools/window_assets/make_fonts.py, then draw_images.py --check)",
                  file=sys.stderr)
            return 1
        print(f"fonts: {len(outputs)} files match a rebuild")
        return 0
    os.makedirs(args.out, exist_ok=True)
    for name, data in outputs.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
