#!/usr/bin/python3
"""Checks the committed pictures and faces against what the window asks of them: every resource id
present with its size and format, the faces under their names with every character the string
tables use, and the size budget of the executable."""
import os
import re
import sys
import unittest

from fontTools.ttLib import TTFont
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import languages  # noqa: E402
import make_fonts  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RESOURCES = os.path.join(ROOT, "resources")
BUDGET = 350 * 1024

# id -> (width, height, format) of the window's pictures; None where the size is free.
PNG, JPEG = "PNG", "JPEG"
EXPECTED = {}


def _expect(ids, size, fmt=PNG, double_ids=()):
    for i in ids:
        EXPECTED[i] = (size, fmt)
    for i in double_ids:
        EXPECTED[i] = ((size[0] * 2, size[1] * 2) if size else None, fmt)


_expect([2019], (96, 16), double_ids=[2020])
_expect([2270], (420, 48))
_expect([2030, 2034], (60, 20), double_ids=[2031, 2035])
_expect([2036], (20, 20), double_ids=[2037])
_expect([2038, 2040], (393, 4), double_ids=[2039, 2041])
_expect([2271, 2273], (160, 22), double_ids=[2272, 2274])
_expect([2069, 2331, 2073, 2075, 2336, 2337], (1604, 860))
# Older Windows' square pictures: JPEG, but the Russian progress picture is a palette PNG, half its
# JPEG's size (GDI+ reads both formats everywhere).
_expect([2022, 2329, 2026, 2334], (1604, 860), JPEG)
_expect([2028, 2335], (1604, 860))
_expect(range(2275, 2279), (17, 17), double_ids=range(2283, 2287))
_expect(range(2291, 2295), (17, 17), double_ids=range(2295, 2299))
_expect(range(2279, 2283), None, double_ids=range(2287, 2291))
_expect([2233], (460, 234))
_expect([2235, 2237, 2238, 2239] + list(range(2240, 2256)), None)


def embedded():
    """{id: file} from images.rc with the fragments it includes (the notices' pictures), and
    {alias: embedded id} from image_aliases.inc."""
    folder = os.path.join(RESOURCES, "images")
    with open(os.path.join(folder, "images.rc")) as f:
        text = f.read()
    for included in re.findall(r'^#include "([^"]+)"', text, re.M):
        with open(os.path.join(RESOURCES, included)) as f:
            text += f.read()
    files = {int(m.group(1)): os.path.join(RESOURCES, m.group(2))
             for m in re.finditer(r'^(\d+) RCDATA "([^"]+)"', text, re.M)}
    with open(os.path.join(folder, "image_aliases.inc")) as f:
        aliases = {int(m.group(1)): int(m.group(2)) for m in re.finditer(r"^\{(\d+), (\d+)\}", f.read(), re.M)}
    return files, aliases


def fonts():
    with open(os.path.join(RESOURCES, "fonts", "fonts.rc")) as f:
        return {int(m.group(1)): os.path.join(RESOURCES, m.group(2))
                for m in re.finditer(r'^(\d+) 8 "([^"]+)"', f.read(), re.M)}


class PicturesTest(unittest.TestCase):
    def test_every_id_has_its_picture(self):
        files, aliases = embedded()
        for i, (size, fmt) in sorted(EXPECTED.items()):
            with self.subTest(id=i):
                target = aliases.get(i, i)
                self.assertIn(target, files, "no picture")
                with Image.open(files[target]) as image:
                    self.assertEqual(image.format, fmt)
                    if size:
                        self.assertEqual(image.size, size)
                    pair = {2275: 2283, 2279: 2287, 2280: 2288}.get(i)
                    if pair:  # double-resolution pieces are twice their normal piece
                        with Image.open(files[aliases.get(pair, pair)]) as double:
                            self.assertEqual(double.size, (image.width * 2, image.height * 2))
        self.assertEqual(set(files) | set(aliases), set(EXPECTED), "ids the window does not use")

    def test_aliases_point_at_embedded_pictures(self):
        files, aliases = embedded()
        for alias, target in aliases.items():
            with self.subTest(alias=alias):
                self.assertIn(target, files)
                self.assertFalse(alias in files, f"{alias} is embedded as well as aliased")
        self.assertEqual(len(set(files.values())), len(files), "a file embedded under two ids")

    def test_sprites_keep_transparency_where_the_window_shows_through(self):
        files, _ = embedded()
        for i in (2019, 2030, 2034, 2036, 2271, 2275, 2280):
            with self.subTest(id=i), Image.open(files[i]) as image:
                self.assertEqual(image.convert("RGBA").getextrema()[3][0], 0)
        with Image.open(files[2040]) as track, Image.open(files[2038]) as fill:
            self.assertLess(track.convert("RGBA").getextrema()[3][1], 255)  # translucent throughout
            self.assertEqual(fill.convert("RGBA").getpixel((196, 2))[3], 255)
        with Image.open(files[2069]) as image:  # rounded corners cut out, content opaque
            rgba = image.convert("RGBA")
            self.assertEqual(rgba.getpixel((0, 0))[3], 0)
            self.assertEqual(rgba.getpixel((800, 430))[3], 255)

    def test_the_executable_stays_within_its_budget(self):
        files, _ = embedded()
        total = sum(os.path.getsize(p) for p in files.values())
        total += sum(os.path.getsize(p) for p in fonts().values())
        self.assertLessEqual(total, BUDGET)


class FacesTest(unittest.TestCase):
    FACES = {2087: ("KS Geo Regular", 400), 2088: ("KS Geo Medium", 500), 2090: ("KS Text", 400)}

    def test_faces_are_registered_under_the_window_names(self):
        paths = fonts()
        self.assertEqual(set(paths), set(self.FACES))
        for i, (name, weight) in self.FACES.items():
            with self.subTest(id=i):
                font = TTFont(paths[i])
                self.assertEqual(font["name"].getName(1, 3, 1, 0x409).toUnicode(), name)
                self.assertEqual(font["name"].getName(4, 3, 1, 0x409).toUnicode(), name)
                self.assertEqual(font["OS/2"].usWeightClass, weight)
                self.assertIn("glyf", font)

    def test_faces_carry_every_character_of_the_string_tables(self):
        tables = make_fonts.string_table_characters()
        self.assertGreaterEqual(len(tables), 1)
        for i, path in fonts().items():
            cmap = TTFont(path).getBestCmap()
            for code, chars in tables.items():
                if code in languages.CJK_LANGUAGES:
                    chars = {c for c in chars if not languages.is_cjk(c)}
                missing = sorted(c for c in chars if ord(c) not in cmap)
                with self.subTest(face=i, language=code):
                    self.assertEqual(missing, [])
            for code, letters in languages.ALPHABETS.items():
                with self.subTest(face=i, alphabet=code):
                    self.assertEqual(sorted(c for c in letters if ord(c) not in cmap), [])


if __name__ == "__main__":
    unittest.main()
