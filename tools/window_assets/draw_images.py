#!/usr/bin/python3
"""Draws every picture of the installer's windows and the slides of the local distribution server.

  resources/images/*.png, *.jpg        the RCDATA pictures (images.rc lists every id)
  resources/images/images.rc           resource fragment: id -> file (includes notice_images.rc)
  resources/images/notice_images.rc    the notices' part of it
  tools/distribution_server/slides/    x2/02.png, 03.png ... and .jpg twins for older Windows

The output is committed; a rebuild on Debian 12 (Pillow, zlib, libjpeg-turbo and zopfli as
packaged there) gives the same bytes, which `--check` verifies.

Usage: draw_images.py [--check] [--images DIR] [--slides DIR] [--jobs N]
Needs python3-pil, python3-numpy, zopfli, and the faces in resources/fonts (make_fonts.py).
"""
import argparse
import io
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artwork  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
IMAGES_DIR = os.path.join(ROOT, "resources", "images")
SLIDES_DIR = os.path.join(ROOT, "tools", "distribution_server", "slides")
ZOPFLIPNG = "zopflipng"

# JPEG quality chosen on the contact sheet: at 72 neither the panel's gradient nor the headline's
# edges show artefacts, even at 2x; text is what costs (a blank 1604 x 860 picture is 8 KB, the
# headline alone adds 13 KB), so lower settings save little: 60 gives 40 KB against 45 KB.
JPEG_QUALITY = 72
# A palette PNG is kept when no pixel moves by more than this much (premultiplied, 0..255) from the
# true-colour picture, and 99.9 % of them by at most PALETTE_P999. The largest errors sit in the
# anti-aliased rim of the rounded corners, where a step of 32 in a half-transparent pixel is invisible.
PALETTE_MAX_ERROR = 32
PALETTE_P999 = 6


class Picture:
    """One picture file and the resource ids that show it."""

    def __init__(self, file, ids, role, draw, fmt="png", scale=1, alias_note=""):
        self.file, self.ids, self.role, self.draw, self.fmt, self.scale = file, ids, role, draw, fmt, scale
        self.alias_note = alias_note


def _pair(name, normal, double, role, draw, **kw):
    return [Picture(f"{name}.png", [normal], role + " (1x)", lambda: draw(1), **kw),
            Picture(f"{name}@2x.png", [double], role + " (2x)", lambda: draw(2), scale=2, **kw)]


def _pieces(name, ids_1x, ids_2x, role, make):
    """Four pieces from make(s) -> (a, b, c, d), at 1x and 2x (ids_2x may be None)."""
    out = []
    labels = ("top_left", "top_right", "bottom_right", "bottom_left") if "corner" in name else \
        ("left", "top", "right", "bottom")
    for i, label in enumerate(labels):
        out.append(Picture(f"{name}_{label}.png", [ids_1x[i]], f"{role}, {label.replace('_', ' ')}",
                           lambda i=i: make(1)[i]))
        if ids_2x:
            out.append(Picture(f"{name}_{label}@2x.png", [ids_2x[i]], f"{role}, {label.replace('_', ' ')} (2x)",
                               lambda i=i: make(2)[i], scale=2))
    return out


def pictures():
    a = artwork
    p = []
    p += _pair("checkbox", 2019, 2020, "check box, 6 states", a.checkbox)
    p.append(Picture("install_button.png", [2270], "Install button, 3 states", lambda: a.install_button(1)))
    # The notice's close cross is the main window's: one picture, two ids each.
    p += [Picture("close_button.png", [2030, 2238], "close button, 3 states (1x)", lambda: a.close_button(1),
                  alias_note="the notice's close button"),
          Picture("close_button@2x.png", [2031, 2239], "close button, 3 states (2x)", lambda: a.close_button(2),
                  scale=2, alias_note="the notice's close button (2x)")]
    p += _pair("minimize_button", 2034, 2035, "minimise button, 3 states", a.minimize_button)
    p += _pair("minimize_glyph", 2036, 2037, "minimise glyph on the first screen", a.minimize_glyph)
    p += _pair("progress_fill", 2038, 2039, "progress fill", a.progress_fill)
    p += _pair("progress_track", 2040, 2041, "progress track", a.progress_track)
    p += _pair("logo", 2271, 2272, "product logo", lambda s: a.logo(s, "en"))
    p += _pair("logo_ru", 2273, 2274, "product logo, Russian", lambda s: a.logo(s, "ru"))
    # The first screen's picture serves also when the first screen is off (the window then shows the
    # title over it); other brands show the default brand's progress picture.
    p += [
        Picture("window_background.png", [2069, 2331], "first-screen background, Windows 8+",
                lambda: a.window_background(2, True), scale=2,
                alias_note="first screen off, Windows 8+"),
        Picture("window_background.jpg", [2022, 2329], "first-screen background, older Windows",
                lambda: a.window_background(2, False), fmt="jpg", scale=2,
                alias_note="first screen off, older Windows"),
        Picture("progress_background.png", [2336, 2073], "progress background, Windows 8+",
                lambda: a.progress_background(2, True, "en"), scale=2,
                alias_note="other brands, Windows 8+"),
        Picture("progress_background_ru.png", [2337, 2075], "progress background, Russian, Windows 8+",
                lambda: a.progress_background(2, True, "ru"), scale=2,
                alias_note="other brands, Russian, Windows 8+"),
        # Each older-Windows picture in the smaller of the two formats: the Russian one's colours fit a
        # palette (half a JPEG's size), the English one's do not (true colour weighs more than JPEG).
        Picture("progress_background.jpg", [2334, 2026], "progress background, older Windows",
                lambda: a.progress_background(2, False, "en"), fmt="jpg", scale=2,
                alias_note="other brands, older Windows"),
        Picture("progress_background_square_ru.png", [2335, 2028], "progress background, Russian, older Windows",
                lambda: a.progress_background(2, False, "ru"), scale=2,
                alias_note="other brands, Russian, older Windows"),
    ]
    p += _pieces("shadow_corner", (2275, 2276, 2277, 2278), (2283, 2284, 2285, 2286),
                 "window shadow corner, Windows 8+", lambda s: a.window_shadow_corners(s, True))
    p += _pieces("shadow_edge", (2279, 2280, 2281, 2282), (2287, 2288, 2289, 2290),
                 "window shadow edge", a.window_shadow_edges)
    p += _pieces("shadow_corner_square", (2291, 2292, 2293, 2294), (2295, 2296, 2297, 2298),
                 "window shadow corner, older Windows", lambda s: a.window_shadow_corners(s, False))
    p.append(Picture("notice_card.png", [2233], "notice background card", lambda: a.notice_card(1)))
    p.append(Picture("notice_button_dark.png", [2235], "notice button, dark, 3 states",
                     lambda: a.notice_button(1, True)))
    p.append(Picture("notice_button_light.png", [2237], "notice button, light, 3 states",
                     lambda: a.notice_button(1, False)))
    p += _pieces("notice_shadow_corner", (2240, 2241, 2242, 2243), None,
                 "notice shadow corner, Windows 8+", lambda s: a.notice_shadow_corners(True))
    p += _pieces("notice_shadow_corner_square", (2248, 2249, 2250, 2251), None,
                 "notice shadow corner, older Windows", lambda s: a.notice_shadow_corners(False))
    # Without the rounded inset the notice's edges are the same pictures on every Windows.
    edges = _pieces("notice_shadow_edge", (2244, 2245, 2246, 2247), None, "notice shadow edge",
                    lambda s: a.notice_shadow_edges())
    for picture, older in zip(edges, (2252, 2253, 2254, 2255)):
        picture.ids.append(older)
        picture.alias_note = picture.role + ", older Windows"
    p += edges
    return p


def slides():
    """The server's slides: x2/02 ... as PNG (Windows 8+) and JPEG (older), double resolution."""
    out = []
    for i in range(len(artwork.SLIDES)):
        number = f"{i + 2:02d}"
        out.append(Picture(f"x2/{number}.png", [], f"slide {number}",
                           lambda i=i: artwork.server_slide(2, True, i), scale=2))
        out.append(Picture(f"x2/{number}.jpg", [], f"slide {number}, older Windows",
                           lambda i=i: artwork.server_slide(2, False, i), fmt="jpg", scale=2))
    return out


# -- encoding --------------------------------------------------------------------------------------
def _premultiplied(image):
    a = np.asarray(image.convert("RGBA"), dtype=np.int32)
    return np.concatenate([a[:, :, :3] * a[:, :, 3:4] // 255, a[:, :, 3:4]], axis=2)


def _exact_palette(image):
    """A palette image holding exactly the picture's colours, or None when it has more than 256."""
    a = np.asarray(image, dtype=np.uint8)
    flat = a.reshape(-1, 4)
    colours, index = np.unique(flat.view(np.uint32), return_inverse=True)
    if len(colours) > 256:
        return None
    palette = colours.view(np.uint8).reshape(-1, 4)
    p = Image.fromarray(index.reshape(a.shape[:2]).astype(np.uint8), "P")
    p.putpalette(palette.tobytes(), rawmode="RGBA")
    return p


def _png_bytes(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=True)
    return out.getvalue()


def _zopfli(data, large):
    # Large pictures get one deflate iteration with no row filter (their palette rows are best left
    # unfiltered); small ones the full search, which costs nothing at their size.
    options = ["--iterations=1", "--filters=0"] if large else ["--filters=0me"]
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.png"), os.path.join(tmp, "out.png")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run([ZOPFLIPNG, "-y", *options, src, dst], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            return f.read()


def encode_png(image):
    """Smallest of: exact palette, a quantised palette that looks the same, true colour."""
    image = image.convert("RGBA")
    opaque = image.getextrema()[3][0] == 255
    candidates = []
    exact = _exact_palette(image)
    if exact is not None:
        candidates.append(("palette", exact))
    else:
        quantised = image.quantize(256, method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.NONE)
        error = np.abs(_premultiplied(quantised) - _premultiplied(image)).max(axis=2)
        if error.max() <= PALETTE_MAX_ERROR and np.percentile(error, 99.9) <= PALETTE_P999:
            candidates.append(("palette~", quantised))
        candidates.append(("rgb" if opaque else "rgba", image.convert("RGB") if opaque else image))
    encoded = sorted(((len(data), kind, data) for kind, data in
                      ((kind, _png_bytes(candidate)) for kind, candidate in candidates)))
    _, kind, data = encoded[0]
    return kind, _zopfli(data, image.width * image.height > 200000)


def encode_jpeg(image):
    rgb = Image.new("RGB", image.size, (255, 255, 255))
    rgb.paste(image.convert("RGB"), mask=image.getchannel("A"))
    out = io.BytesIO()
    rgb.save(out, "JPEG", quality=JPEG_QUALITY, subsampling="4:2:0", optimize=True, progressive=False)
    return "jpeg q%d" % JPEG_QUALITY, out.getvalue()


def render(index):
    picture = (pictures() + slides())[index]
    image = picture.draw()
    kind, data = encode_jpeg(image) if picture.fmt == "jpg" else encode_png(image)
    return picture.file, kind, data, image.size


# -- the resource fragment -------------------------------------------------------------------------
def is_notice_picture(picture):
    """The pictures a notice draws: the installer carries these even where it shows no window."""
    return picture.file.startswith(("notice_", "close_button"))


def resource_fragment(all_pictures, notice):
    """images.rc (notice=False: the window's own pictures, and notice_images.rc included) or
    notice_images.rc (notice=True): each picture once, under the first of its ids; the other ids in
    a comment."""
    if notice:
        head = ["// The notices' pictures (RCDATA), drawn by tools/window_assets/draw_images.py. Generated:",
                "// edit the script, not this file. Each file is embedded once; ids that show the same",
                "// picture as another are listed in image_aliases.inc and noted here.", ""]
    else:
        head = ["// The window's pictures (RCDATA), drawn by tools/window_assets/draw_images.py. Generated: edit",
                "// the script, not this file. Each file is embedded once; ids that show the same picture as",
                "// another are listed in image_aliases.inc and noted here. The notices' pictures are in",
                "// notice_images.rc, which programs that show notices but no window include alone.", "",
                '#include "images/notice_images.rc"', ""]
    lines = head
    for p in sorted(all_pictures, key=lambda p: p.ids[0]):
        if is_notice_picture(p) != notice:
            continue
        note = "  // also " + ", ".join(str(i) for i in p.ids[1:]) if len(p.ids) > 1 else ""
        lines.append(f'{p.ids[0]} RCDATA "images/{p.file}"{note}')
    return ("\n".join(lines) + "\n").encode("ascii")


def alias_table(all_pictures):
    """image_aliases.inc: {alias id, embedded id} pairs, one per line, for the resource loader."""
    lines = ["// {id asked for, id embedded}: the ids that show the same picture as another.",
             "// Generated by tools/window_assets/draw_images.py."]
    pairs = sorted((alias, p.ids[0], p.alias_note) for p in all_pictures for alias in p.ids[1:])
    lines += [f"{{{alias}, {embedded}}},  // {role}" for alias, embedded, role in pairs]
    return ("\n".join(lines) + "\n").encode("ascii")


def build(jobs):
    images = pictures()
    server = slides()
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        rendered = list(pool.map(render, range(len(images) + len(server))))
    outputs = {}
    report = []
    for picture, (file, kind, data, size) in zip(images + server, rendered):
        folder = "slides" if picture in server else "images"
        outputs[(folder, file)] = data
        report.append((folder, file, kind, len(data), size, picture))
    outputs[("images", "images.rc")] = resource_fragment(images, notice=False)
    outputs[("images", "notice_images.rc")] = resource_fragment(images, notice=True)
    outputs[("images", "image_aliases.inc")] = alias_table(images)
    return outputs, report


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--images", default=IMAGES_DIR)
    parser.add_argument("--slides", default=SLIDES_DIR)
    parser.add_argument("--check", action="store_true",
                        help="redraw into memory and compare with the committed files")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    if shutil.which(ZOPFLIPNG) is None:
        print("zopflipng is missing (Debian package zopfli)", file=sys.stderr)
        return 2
    outputs, report = build(args.jobs)
    roots = {"images": args.images, "slides": args.slides}
    if args.check:
        differ = []
        expected = {os.path.join(roots[f], n) for f, n in outputs}
        for (folder, name), data in outputs.items():
            path = os.path.join(roots[folder], name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                differ.append(os.path.relpath(path, ROOT))
        for folder in roots.values():
            for base, _, files in os.walk(folder):
                for f in files:
                    path = os.path.join(base, f)
                    if path not in expected and not f.endswith(".md"):
                        differ.append(os.path.relpath(path, ROOT) + " (not drawn by the script)")
        if differ:
            print("pictures differ from a redraw:\n  " + "\n  ".join(sorted(differ)) +
                  "\nrun tools/window_assets/draw_images.py to redraw them", file=sys.stderr)
            return 1
        print(f"pictures: {len(outputs)} files match a redraw")
        return 0
    for (folder, name), data in outputs.items():
        path = os.path.join(roots[folder], name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    total = {}
    for folder, file, kind, size, dims, picture in report:
        print(f"{folder}/{file:36s} {dims[0]:5d}x{dims[1]:<4d} {kind:9s} {size:7d}  {picture.ids}")
        total[folder] = total.get(folder, 0) + size
    for folder, size in total.items():
        print(f"{folder}: {size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
