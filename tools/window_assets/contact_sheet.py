#!/usr/bin/python3
"""Writes one PNG that shows every committed picture at 1x and 2x and each face in each language.

The sheet reads the committed files (so JPEG artefacts and palette reductions show as they ship),
puts the first screen and the progress screen together the way the window paints them, and writes
build/contact_sheet.png (or the path given).

Usage: contact_sheet.py [OUTPUT.png]
"""
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import languages  # noqa: E402
from paint import font  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
IMAGES = os.path.join(ROOT, "resources", "images")
SLIDES = os.path.join(ROOT, "tools", "distribution_server", "slides", "x2")
# Stands in for the system's CJK face, which the window uses for Chinese and Japanese.
CJK_FACE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_INDEX = {"ja": 0, "zh-CN": 2, "zh-TW": 3}

WIDTH = 1700
MARGIN = 24
GREY = (236, 237, 240, 255)


def load(name, folder=IMAGES):
    return Image.open(os.path.join(folder, name)).convert("RGBA")


def half(image):
    return image.resize((image.width // 2, image.height // 2), Image.Resampling.LANCZOS)


def checker(w, h, cell=8):
    board = Image.new("RGBA", (w, h), (255, 255, 255, 255))
    d = ImageDraw.Draw(board)
    for y in range(0, h, cell):
        for x in range((y // cell) % 2 * cell, w, 2 * cell):
            d.rectangle([x, y, x + cell - 1, y + cell - 1], fill=(228, 228, 228, 255))
    return board


def resource_ids():
    """file -> ids, from images.rc, the notice_images.rc it includes, and image_aliases.inc."""
    ids = {}
    by_id = {}
    fragments = "".join(open(os.path.join(IMAGES, name)).read() for name in ("images.rc", "notice_images.rc"))
    for m in re.finditer(r'^(\d+) RCDATA "images/([^"]+)"', fragments, re.M):
        ids.setdefault(m.group(2), []).append(int(m.group(1)))
        by_id[int(m.group(1))] = m.group(2)
    with open(os.path.join(IMAGES, "image_aliases.inc")) as f:
        for m in re.finditer(r"^\{(\d+), (\d+)\}", f.read(), re.M):
            ids[by_id[int(m.group(2))]].append(int(m.group(1)))
    return ids


class Sheet:
    def __init__(self):
        self.parts = []  # (image, x, y)
        self.y = MARGIN
        self.draw_ops = []

    def heading(self, text):
        self.y += 12
        self.label(MARGIN, self.y, text, "geo-medium", 22)
        self.y += 34

    def label(self, x, y, text, face="text", size=13, colour=(60, 60, 60)):
        self.draw_ops.append((x, y, text, face, size, colour))

    def place(self, image, x, y):
        self.parts.append((image, x, y))

    def render(self, path):
        sheet = Image.new("RGBA", (WIDTH, self.y + MARGIN), (255, 255, 255, 255))
        for image, x, y in self.parts:
            sheet.alpha_composite(image, (x, y))
        d = ImageDraw.Draw(sheet)
        for x, y, text, face, size, colour in self.draw_ops:
            d.text((x, y), text, font=font(face, size) if not isinstance(face, tuple) else face[0],
                   fill=colour)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        sheet.convert("RGB").save(path, optimize=True)


def with_shadow(window, rounded, scale):
    """The window over its drop shadow, assembled from the shadow pieces as the window does."""
    sfx = "@2x" if scale == 2 else ""
    d, a = 8 * scale, 1 * scale
    g = a + 2 * d
    W, H = window.size
    canvas = Image.new("RGBA", (W + 2 * d, H + 2 * d), (0, 0, 0, 0))
    corner = "shadow_corner" if rounded else "shadow_corner_square"
    pieces = {
        (corner + "_top_left", (0, 0, g, g)),
        ("shadow_edge_top", (g, 0, W - a, a + d)),
        (corner + "_top_right", (W - a, 0, W + 2 * d, g)),
        ("shadow_edge_right", (d + W - a, g, W + 2 * d, H - a)),
        (corner + "_bottom_right", (W - a, H - a, W + 2 * d, H + 2 * d)),
        ("shadow_edge_bottom", (g, d + H - a, W - a, H + 2 * d)),
        (corner + "_bottom_left", (0, H - a, g, H + 2 * d)),
        ("shadow_edge_left", (0, g, a + d, H - a)),
    }
    canvas.alpha_composite(window, (d, d))
    for name, (x0, y0, x1, y1) in sorted(pieces):
        piece = load(f"{name}{sfx}.png")
        if piece.size != (x1 - x0, y1 - y0):
            piece = piece.resize((x1 - x0, y1 - y0), Image.Resampling.BILINEAR)
        canvas.alpha_composite(piece, (x0, y0))
    return canvas


def first_screen(background_file, rounded, language="en"):
    """The first screen at 100 %, the way the window lays it out."""
    w = half(load(background_file))
    d = ImageDraw.Draw(w)
    w.alpha_composite(load("logo_ru.png" if language == "ru" else "logo.png"), (61, 41))
    title = {"en": "You can install\nKorvel Browser now", "ru": "Вы можете установить\nKorvel Browser"}[language]
    d.multiline_text((61, 99), title, font=font("geo-medium", 34), fill=(0, 0, 0), spacing=6)
    box = load("checkbox.png")
    labels = {"en": ("I want to help improve Korvel services by sending", "browser usage statistics to Korvel. Privacy policy",
                     "Set as default browser"),
              "ru": ("Я хочу помочь улучшить сервисы Korvel, отправляя", "статистику использования браузера. Политика",
                     "Сделать браузером по умолчанию")}[language]
    for y, state, lines in ((207, 3, labels[:2]), (255, 0, labels[2:])):
        w.alpha_composite(box.crop((state * 16, 0, state * 16 + 16, 16)), (63, y + 4))
        for i, line in enumerate(lines):
            d.text((59 + 4 + 16 + 8, y + 5 + i * 17), line, font=font("text", 12), fill=(87, 87, 87))
    w.alpha_composite(load("install_button.png").crop((0, 0, 140, 48)), (61, 333))
    d.text((131, 357), {"en": "Install", "ru": "Установить"}[language], font=font("geo", 18),
           fill=(255, 255, 255), anchor="mm")
    for i, line in enumerate(("By using Korvel Browser,", "you accept the terms of the", "License agreement")):
        d.text((658, 340 + i * 18), line, font=font("text", 13), fill=(140, 148, 156), anchor="mt")
    w.alpha_composite(load("close_button.png").crop((0, 0, 20, 20)), (767, 11))
    w.alpha_composite(load("minimize_glyph.png"), (723, 11))
    return with_shadow(w, rounded, 1)


def progress_screen(background_file, rounded, percent=57):
    w = half(load(background_file))
    d = ImageDraw.Draw(w)
    fill, track = load("progress_fill.png"), load("progress_track.png")
    done = 393 * percent // 100
    w.alpha_composite(fill.crop((0, 0, done, 4)), (61, 358))
    w.alpha_composite(track.crop((done, 0, 393, 4)), (61 + done, 358))
    d.text((61, 373), f"Installing... {percent}%", font=font("text", 13), fill=(96, 96, 96))
    w.alpha_composite(load("close_button.png").crop((0, 0, 20, 20)), (767, 11))
    w.alpha_composite(load("minimize_button.png").crop((0, 0, 20, 20)), (723, 11))
    return with_shadow(w, rounded, 1)


def notice(rounded=True):
    """The cancel confirmation as the notice dialog lays it out, with its shadow."""
    title, text = "Korvel Browser installation was interrupted", "Continue installation?"
    tf, xf, bf = font("text", 18), font("text", 13), font("text", 13)
    probe = ImageDraw.Draw(Image.new("L", (1, 1)))

    def measure(t, f):
        box = probe.multiline_textbbox((0, 0), t, font=f)
        return box[2], round(f.size * 1.36)
    (tw, th), (xw, xh) = measure(title, tf), measure(text, xf)
    (b1w, b1h), (b2w, _) = measure("Proceed", bf), measure("Stop", bf)
    b1 = (b1w + 32, b1h + 16)
    b2w += 32
    top = 30 + th + xh + 16 + 24
    W = 30 + max(40 + b1[0] + 10 + b2w, max(tw, xw) + 50)
    H = top + b1[1] + 30
    card = load("notice_card.png").resize((W, H), Image.Resampling.BILINEAR)
    d = ImageDraw.Draw(card)
    d.text((30, 30), title, font=tf, fill=(0, 0, 0))
    d.text((30, 30 + th + 16), text, font=xf, fill=(87, 87, 87))

    def button(sprite, x, width, label, colour):
        col = load(sprite).crop((0, 0, 48, 34)).resize((48, b1[1]))
        cap = 16
        piece = Image.new("RGBA", (width, b1[1]))
        piece.alpha_composite(col.crop((0, 0, cap, b1[1])), (0, 0))
        piece.alpha_composite(col.crop((cap, 0, 48 - cap, b1[1])).resize((width - 2 * cap, b1[1])), (cap, 0))
        piece.alpha_composite(col.crop((48 - cap, 0, 48, b1[1])), (width - cap, 0))
        card.alpha_composite(piece, (x, top))
        d.text((x + width // 2, top + b1[1] // 2), label, font=bf, fill=colour, anchor="mm")
    button("notice_button_light.png", W - 40 - b2w, b2w, "Stop", (0, 0, 0))
    button("notice_button_dark.png", W - 40 - b2w - 10 - b1[0], b1[0], "Proceed", (255, 255, 255))
    card.alpha_composite(load("close_button.png").crop((0, 0, 20, 20)), (W - 20 - 10, 10))
    if rounded:
        shape = Image.new("L", (W * 4, H * 4), 0)
        ImageDraw.Draw(shape).rounded_rectangle([0, 0, W * 4 - 1, H * 4 - 1], radius=64, fill=255)
        card.putalpha(shape.reduce(4))
    dd, a, e = 8, (16 if rounded else 0), 1
    h = a + e + dd
    canvas = Image.new("RGBA", (W + 2 * dd, H + 2 * dd), (0, 0, 0, 0))
    canvas.alpha_composite(card, (dd, dd))
    corner = "notice_shadow_corner" if rounded else "notice_shadow_corner_square"
    pieces = (
        (corner + "_top_left", (0, 0, h, h)),
        ("notice_shadow_edge_top", (h, 0, dd + W - a - e, dd + e)),
        (corner + "_top_right", (dd + W - a - e, 0, W + 2 * dd, h)),
        ("notice_shadow_edge_right", (dd + W - e, h, W + 2 * dd, H + dd - a - e)),
        (corner + "_bottom_right", (dd + W - a - e, H + dd - a - e, W + 2 * dd, H + 2 * dd)),
        ("notice_shadow_edge_bottom", (h, H + dd - e, dd + W - a - e, H + 2 * dd)),
        (corner + "_bottom_left", (0, H + dd - a - e, h, H + 2 * dd)),
        ("notice_shadow_edge_left", (0, h, dd + e, H + dd - a - e)),
    )
    for name, (x0, y0, x1, y1) in pieces:
        piece = load(name + ".png")
        if piece.size != (x1 - x0, y1 - y0):
            piece = piece.resize((x1 - x0, y1 - y0), Image.Resampling.BILINEAR)
        canvas.alpha_composite(piece, (x0, y0))
    return canvas


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "contact_sheet.png")
    ids = resource_ids()
    sheet = Sheet()
    sheet.label(MARGIN, sheet.y, "Korvel Browser installer: window pictures and faces", "geo-medium", 30,
                (0, 0, 0))
    sheet.y += 48

    sheet.heading("The two screens at 100 % (first screen, progress screen; Windows 8+ left, older right)")
    for row in (("window_background.png", True, "en"), ("window_background.jpg", False, "en")), \
               (("window_background.png", True, "ru"), ("window_background.jpg", False, "ru")):
        for col, (name, rounded, lang) in enumerate(row):
            sheet.place(first_screen(name, rounded, lang), MARGIN + col * 840, sheet.y)
        sheet.y += 446 + 10
    for row in (("progress_background.png", True), ("progress_background.jpg", False)), \
               (("progress_background_ru.png", True), ("progress_background_square_ru.png", False)):
        for col, (name, rounded) in enumerate(row):
            sheet.place(progress_screen(name, rounded), MARGIN + col * 840, sheet.y)
            sheet.label(MARGIN + col * 840, sheet.y + 448, f"{name}  ids {ids.get(name)}  "
                        f"{os.path.getsize(os.path.join(IMAGES, name))} bytes")
        sheet.y += 446 + 28

    sheet.heading("A notice (the cancel confirmation), Windows 8 and later, then older Windows")
    x = MARGIN
    for rounded in (True, False):
        n = notice(rounded)
        sheet.place(n, x, sheet.y)
        x += n.width + 40
    sheet.y += n.height + 20

    sheet.heading("Slides served by the local distribution server (x2/02 ... at 100 %)")
    slide_files = sorted(f for f in os.listdir(SLIDES) if f.endswith(".png"))
    for i, name in enumerate(slide_files):
        col = i % 2
        sheet.place(half(load(name, SLIDES)), MARGIN + col * 840, sheet.y)
        jpg = name.replace(".png", ".jpg")
        sheet.label(MARGIN + col * 840, sheet.y + 434,
                    f"x2/{name} {os.path.getsize(os.path.join(SLIDES, name))} bytes, x2/{jpg} "
                    f"{os.path.getsize(os.path.join(SLIDES, jpg))} bytes")
        if col == 1 or i == len(slide_files) - 1:
            sheet.y += 430 + 28

    sheet.heading("Small pictures at 1x and 2x, on a checker board")
    small = [f for f in ids if "background" not in f and "@2x" not in f]
    small.sort(key=lambda f: (load(f).height > 40, load(f).width > 300, f))
    x, row_h = MARGIN, 0
    for name in small:
        one = load(name)
        two_name = name.replace(".png", "@2x.png")
        two = load(two_name) if os.path.exists(os.path.join(IMAGES, two_name)) else None
        show = [one] + ([two] if two else [])
        across = sum(im.width + 20 for im in show) <= WIDTH - 2 * MARGIN
        if across:
            w = sum(im.width + 20 for im in show)
            h = max(im.height for im in show) + 8
        else:  # too wide side by side: stack them
            w = max(im.width for im in show) + 20
            h = sum(im.height + 16 for im in show)
        w = max(w, 240)
        if x + w > WIDTH - MARGIN:
            x, sheet.y, row_h = MARGIN, sheet.y + row_h + 12, 0
        cx, cy = x, sheet.y
        for im in show:
            board = checker(im.width + 8, im.height + 8)
            board.alpha_composite(im, (4, 4))
            sheet.place(board, cx, cy)
            if across:
                cx += im.width + 20
            else:
                cy += im.height + 16
        size = os.path.getsize(os.path.join(IMAGES, name)) + (
            os.path.getsize(os.path.join(IMAGES, two_name)) if two else 0)
        sheet.label(x, sheet.y + h + 4, name.replace(".png", ""), size=12)
        sheet.label(x, sheet.y + h + 20, f"ids {ids[name]}{' ' + str(ids[two_name]) if two else ''}, "
                    f"{size} B", size=11, colour=(120, 120, 120))
        x += w + 16
        row_h = max(row_h, h + 40)
    sheet.y += row_h + 16

    sheet.heading("The faces in the 16 languages (Chinese and Japanese: the system's CJK face, "
                  "here Noto Sans CJK)")
    faces = (("KS Geo Medium 34 (titles)", "geo-medium", 34),
             ("KS Geo Regular 18 (Install button)", "geo", 18),
             ("KS Text 13 (body text)", "text", 13))
    for title, face, size in faces:
        sheet.label(MARGIN, sheet.y, title, "geo-medium", 16, (0, 0, 0))
        sheet.y += 26
        for lang, line in languages.SAMPLES.items():
            sheet.label(MARGIN, sheet.y + size * 0.15, lang, size=12, colour=(140, 140, 140))
            if lang in languages.CJK_LANGUAGES:
                if os.path.exists(CJK_FACE):
                    f = (ImageFont.truetype(CJK_FACE, size, index=CJK_INDEX[lang]),)
                    sheet.label(MARGIN + 60, sheet.y, line, f, size, (0, 0, 0))
                else:
                    sheet.label(MARGIN + 60, sheet.y, "(install fonts-noto-cjk to show this line)",
                                "text", 13, (140, 140, 140))
            else:
                sheet.label(MARGIN + 60, sheet.y, line, face, size, (0, 0, 0))
            sheet.y += round(size * 1.45)
        sheet.y += 12

    sheet.render(out)
    print(out)


if __name__ == "__main__":
    sys.exit(main())
