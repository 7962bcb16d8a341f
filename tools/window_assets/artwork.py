"""The pictures of the installer's windows, drawn from code.

Each function returns an RGBA Pillow image for a scale s (1 = the window's design pixels, 2 = the
double-resolution variant). Sizes and roles follow the window's theme: see README.md for the table.
"""
import math

import numpy as np
from PIL import Image, ImageFilter

from paint import Canvas, linear_gradient, vertical_rows

# The brand: a calm teal and a deep blue, the same teal as the program icon.
TEAL = (31, 138, 140)
BLUE = (52, 86, 170)
INK = (0, 0, 0)
WHITE = (255, 255, 255)
BUTTON_GREY = (47, 47, 47)
CLOSE_RED = (199, 56, 42)
CLOSE_RED_PRESSED = (158, 40, 29)
PROGRESS_FILL = (150, 155, 177)

WINDOW_W, WINDOW_H = 802, 430
PANEL_X = 536                       # the white content area ends here, about two thirds across
WINDOW_RADIUS = 9                   # the window region's corner radius on Windows 8 and later
SHADOW_DEPTH = 8                    # shadow band outside the window, design pixels
FRAME_OPACITY = 0.11                # the 1-pixel frame around the window and the notices

# Panel tints: (top, bottom) rows of the gradient panel, pale enough for the grey licence text.
PANEL_TINTS = {
    "brand": ((208, 236, 232), (212, 220, 246)),
    "blue": ((212, 226, 248), (222, 220, 246)),
    "violet": ((226, 220, 246), (212, 228, 246)),
    "sand": ((245, 233, 218), (232, 226, 244)),
}


# -- the emblem and the logo -----------------------------------------------------------------------
def draw_k(c, x, y, size, colour, opacity=1.0):
    """The "K" of the emblem inside a tile at (x, y) of the given size (the icon's geometry)."""
    def at(u, v):
        return (x + u * size, y + v * size)
    w = size * 0.12
    c.stroke([at(0.34, 0.27), at(0.34, 0.73)], w, colour, opacity)
    c.stroke([at(0.66, 0.27), at(0.42, 0.51), at(0.67, 0.74)], w, colour, opacity)


def draw_emblem(c, cx, cy, size):
    """A rounded tile in the brand gradient carrying a white K."""
    x, y = cx - size / 2, cy - size / 2
    s = c.s
    extent = (x * s, y * s, (x + size) * s, (y + size) * s)
    c.rounded_rect((x, y, x + size, y + size), size * 0.24, linear_gradient(TEAL, BLUE, 45, extent))
    draw_k(c, x, y, size, WHITE)


def soft_shadow(c, box, radius, blur, opacity, offset=(0, 0)):
    """A blurred dark rounded rectangle under a card."""
    x0, y0, x1, y1 = box
    pad = blur * 3
    s = c.s
    w, h = round((x1 - x0 + 2 * pad) * s), round((y1 - y0 + 2 * pad) * s)
    shape = Canvas(x1 - x0 + 2 * pad, y1 - y0 + 2 * pad, s)
    shape.rounded_rect((pad, pad, pad + x1 - x0, pad + y1 - y0), radius, (0, 0, 0))
    alpha = shape.image.getchannel("A").filter(ImageFilter.GaussianBlur(blur * s))
    c.paint((round((x0 - pad + offset[0]) * s), round((y0 - pad + offset[1]) * s)),
            alpha.resize((w, h)) if alpha.size != (w, h) else alpha, (0, 0, 0), opacity)


PRODUCT_NAMES = {"en": "Korvel Browser", "ru": "Корвел Браузер"}


def logo(s, language="en"):
    """160 x 22: a black tile with the K and the product name, black on transparency."""
    c = Canvas(160, 22, s)
    c.rounded_rect((0, 0, 22, 22), 5.5, INK)
    draw_k(c, 0, 0, 22, WHITE)
    c.text(30, 16.5, PRODUCT_NAMES[language], "geo-medium", 16, INK)
    return c.image


# -- sprites ---------------------------------------------------------------------------------------
def checkbox(s):
    """96 x 16, six 16 x 16 states: unchecked normal, hover, pressed; checked normal, hover, pressed."""
    c = Canvas(96, 16, s)
    for state in range(6):
        x = state * 16
        checked, look = state >= 3, state % 3
        if not checked:
            if look == 2:
                c.rounded_rect((x + 1, 1, x + 15, 15), 3, INK, 0.10)
            c.ring((x + 1, 1, x + 15, 15), 3, 1, INK, (0.50, 0.80, 0.85)[look])
        else:
            c.rounded_rect((x + 1, 1, x + 15, 15), 3, ((47, 47, 47), (72, 72, 72), (16, 16, 16))[look])
            c.stroke([(x + 4.4, 8.2), (x + 6.9, 10.7), (x + 11.7, 5.6)], 1.7, WHITE)
    return c.image


def install_button(s):
    """420 x 48, three 140 x 48 states: the dark button, then darker for hover and pressed."""
    c = Canvas(420, 48, s)
    for state, overlay in enumerate((0.0, 0.22, 0.42)):
        x = state * 140
        c.rounded_rect((x, 0, x + 140, 48), 8, BUTTON_GREY)
        if overlay:
            c.rounded_rect((x, 0, x + 140, 48), 8, INK, overlay)
    return c.image


def _cross(c, x, colour, opacity=1.0):
    c.stroke([(x + 5.5, 5.5), (x + 14.5, 14.5)], 1.15, colour, opacity)
    c.stroke([(x + 14.5, 5.5), (x + 5.5, 14.5)], 1.15, colour, opacity)


def close_button(s):
    """60 x 20: a thin black cross; a red square with a white cross for hover, darker when pressed."""
    c = Canvas(60, 20, s)
    _cross(c, 0, INK, 0.85)
    c.rounded_rect((20, 0, 40, 20), 3, CLOSE_RED)
    _cross(c, 20, WHITE)
    c.rounded_rect((40, 0, 60, 20), 3, CLOSE_RED_PRESSED)
    _cross(c, 40, WHITE)
    return c.image


def _bar(c, x):
    c.rounded_rect((x + 5, 10, x + 15, 11), 0, INK, 0.85)


def minimize_button(s):
    """60 x 20: a black bar; translucent dark squares behind it for hover and pressed."""
    c = Canvas(60, 20, s)
    _bar(c, 0)
    for state, opacity in ((1, 0.08), (2, 0.16)):
        c.rounded_rect((state * 20, 0, state * 20 + 20, 20), 3, INK, opacity)
        _bar(c, state * 20)
    return c.image


def minimize_glyph(s):
    """20 x 20: the bar painted in the minimise button's place on the first screen."""
    c = Canvas(20, 20, s)
    _bar(c, 0)
    return c.image


def progress_fill(s):
    c = Canvas(393, 4, s)
    c.rounded_rect((0, 0, 393, 4), 2, PROGRESS_FILL)
    return c.image


def progress_track(s):
    c = Canvas(393, 4, s)
    c.rounded_rect((0, 0, 393, 4), 2, INK, 0.09)
    return c.image


# -- notices ---------------------------------------------------------------------------------------
def notice_card(s):
    """460 x 234 white card; the notice stretches it over its whole window."""
    return Image.new("RGBA", (460 * s, 234 * s), WHITE + (255,))


def notice_button(s, dark):
    """144 x 34, three 48 x 34 states; the dialog stretches the middle and keeps 16-pixel caps."""
    c = Canvas(144, 34, s)
    base = BUTTON_GREY if dark else (236, 236, 236)
    for state in range(3):
        x = state * 48
        c.rounded_rect((x, 0, x + 48, 34), 6, base)
        if state:
            c.rounded_rect((x, 0, x + 48, 34), 6, INK, (0.22, 0.42)[state - 1] if dark else (0.05, 0.11)[state - 1])
    return c.image


# -- drop shadows ----------------------------------------------------------------------------------
def _shadow_profile(distance):
    """Shadow opacity at a distance (design pixels) outside the window's edge."""
    return 0.20 * np.exp(-(distance / 3.4) ** 2)


def shadow_piece(s, size, rect, radius, frame=False):
    """Pixels of the shadow around a window shape rect = (x0, y0, x1, y1) (design pixels, in the
    piece's own coordinates, may reach outside it) with the given corner radius. Inside the shape
    the piece is transparent, except for a 1-pixel frame line along its edge when frame is set."""
    w, h = size
    n = 4  # samples per pixel side
    ys = (np.arange(h * s * n, dtype=np.float64) + 0.5) / (s * n)
    xs = (np.arange(w * s * n, dtype=np.float64) + 0.5) / (s * n)
    X, Y = np.meshgrid(xs, ys)
    x0, y0, x1, y1 = rect
    r = radius
    # Signed distance to the rounded rectangle (positive outside).
    qx = np.maximum(np.maximum(x0 + r - X, X - (x1 - r)), 0.0)
    qy = np.maximum(np.maximum(y0 + r - Y, Y - (y1 - r)), 0.0)
    inner = np.minimum(np.maximum(np.maximum(x0 + r - X, X - (x1 - r)),
                                  np.maximum(y0 + r - Y, Y - (y1 - r))), 0.0)
    sdf = np.hypot(qx, qy) + inner - r
    alpha = np.where(sdf > 0, _shadow_profile(sdf), 0.0)
    if frame:
        alpha = np.where((sdf <= 0) & (sdf > -1.0), FRAME_OPACITY, alpha)
    alpha = alpha.reshape(h * s, n, w * s, n).mean(axis=(1, 3))
    out = np.zeros((h * s, w * s, 4), dtype=np.uint8)
    out[:, :, 3] = np.rint(alpha * 255).astype(np.uint8)
    return Image.fromarray(out, "RGBA")


def _corner_set(s, d, inset, radius, frame):
    """Top-left, top-right, bottom-right, bottom-left corner pieces of side d + inset (+ radius)."""
    side = d + inset
    tl = shadow_piece(s, (side, side), (d, d, d + 100, d + 100), radius, frame)
    return (tl, tl.transpose(Image.Transpose.FLIP_LEFT_RIGHT), tl.transpose(Image.Transpose.ROTATE_180),
            tl.transpose(Image.Transpose.FLIP_TOP_BOTTOM))


def _edge_set(s, d, inner, length, frame):
    """Left, top, right, bottom edges: depth d of shadow plus `inner` pixels over the window."""
    top = shadow_piece(s, (length, d + inner), (-100, d, length + 100, d + 100), 0, frame)
    left = shadow_piece(s, (d + inner, length), (d, -100, d + 100, length + 100), 0, frame)
    return (left, top, left.transpose(Image.Transpose.FLIP_LEFT_RIGHT),
            top.transpose(Image.Transpose.FLIP_TOP_BOTTOM))


def window_shadow_corners(s, rounded):
    # Corner pieces cover the shadow band and the window's first 1 + 8 pixels (17 x 17, which holds
    # the whole rounded corner): the window's own frame is in its background pictures, so the piece
    # is clear over the window.
    return _corner_set(s, SHADOW_DEPTH, 1 + SHADOW_DEPTH, WINDOW_RADIUS if rounded else 0, False)


def window_shadow_edges(s):
    # Stretched along the window's sides: made as long as those sides at 100 % so that the
    # stretch is close to 1:1 and no end fades.
    top_len = WINDOW_W - 1 - (1 + 2 * SHADOW_DEPTH)
    side_len = WINDOW_H - 1 - (1 + 2 * SHADOW_DEPTH)
    left, _, right, _ = _edge_set(s, SHADOW_DEPTH, 1, side_len, False)
    _, top, _, bottom = _edge_set(s, SHADOW_DEPTH, 1, top_len, False)
    return left, top, right, bottom


NOTICE_RADIUS = 16


def notice_shadow_corners(rounded):
    # Notices have no frame in their card picture (it is stretched): the shadow draws it.
    if rounded:
        return _corner_set(1, SHADOW_DEPTH, 1 + NOTICE_RADIUS, NOTICE_RADIUS, True)
    return _corner_set(1, SHADOW_DEPTH, 1, 0, True)


def notice_shadow_edges():
    left, _, right, _ = _edge_set(1, SHADOW_DEPTH, 1, 200, True)
    _, top, _, bottom = _edge_set(1, SHADOW_DEPTH, 1, 400, True)
    return left, top, right, bottom


# -- the big pictures ------------------------------------------------------------------------------
def _window_base(s, rounded, tint="brand"):
    """White content area, gradient panel, frame; corners cut when the window is rounded."""
    c = Canvas(WINDOW_W, WINDOW_H, s, WHITE + (255,))
    top, bottom = PANEL_TINTS[tint]
    c.image.paste(vertical_rows(top, bottom, (WINDOW_W - PANEL_X) * s, WINDOW_H * s), (PANEL_X * s, 0))
    return c


def _finish_window(c, rounded):
    radius = WINDOW_RADIUS if rounded else 0
    c.ring((0, 0, WINDOW_W, WINDOW_H), radius, 1, INK, FRAME_OPACITY)
    if rounded:
        shape = Canvas(WINDOW_W, WINDOW_H, c.s)
        shape.rounded_rect((0, 0, WINDOW_W, WINDOW_H), radius, WHITE)
        a = np.minimum(np.asarray(c.image.getchannel("A")), np.asarray(shape.image.getchannel("A")))
        c.image.putalpha(Image.fromarray(a, "L"))
    return c.image


def window_background(s, rounded):
    """The first screen: white content area on the left, brand gradient panel with the emblem."""
    c = _window_base(s, rounded)
    cx, cy = (PANEL_X + WINDOW_W) / 2, 176
    for r, opacity in ((86, 0.55), (122, 0.38), (158, 0.24)):
        c.circle_outline(cx, cy, r, 1.2, WHITE, opacity)
    # Repaint the white area over the rings' left parts, which would otherwise show on the frame.
    c.image.paste((255, 255, 255, 255), (0, 0, PANEL_X * s, WINDOW_H * s))
    soft_shadow(c, (cx - 56, cy - 56, cx + 56, cy + 56), 27, 10, 0.22, (0, 10))
    draw_emblem(c, cx, cy, 112)
    return _finish_window(c, rounded)


def shield_points(cx, cy, w, h):
    hw, y0, y1 = w / 2, cy - h / 2, cy + h / 2
    pts = [(cx - hw, y0 + h * 0.14), (cx, y0), (cx + hw, y0 + h * 0.14), (cx + hw, y0 + h * 0.46)]

    def bezier(p0, p1, p2, steps=14):
        return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                 (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
                for t in (i / steps for i in range(1, steps + 1))]
    pts += bezier((cx + hw, y0 + h * 0.46), (cx + hw, y0 + h * 0.84), (cx, y1))
    pts += bezier((cx, y1), (cx - hw, y0 + h * 0.84), (cx - hw, y0 + h * 0.46))
    return pts


def draw_shield(c, cx, cy, w, h):
    s = c.s
    extent = ((cx - w / 2) * s, (cy - h / 2) * s, (cx + w / 2) * s, (cy + h / 2) * s)
    c.polygon(shield_points(cx, cy, w, h), linear_gradient(TEAL, BLUE, 60, extent))
    k = w / 100
    c.stroke([(cx - 22 * k, cy + 2 * k), (cx - 6 * k, cy + 17 * k), (cx + 24 * k, cy - 14 * k)],
             9 * k, WHITE)


def _card(c, box, radius=10):
    soft_shadow(c, box, radius, 8, 0.16, (0, 6))
    c.rounded_rect(box, radius, WHITE)


LIGHT = (238, 241, 246)
MID = (214, 219, 228)


def _browser_card(c, x, y, w, h):
    """A simple browser window: dots, address field, a coloured header and text lines."""
    _card(c, (x, y, x + w, y + h))
    for i in range(3):
        c.ellipse(x + 14 + i * 11, y + 14, 3.2, 3.2, MID)
    c.rounded_rect((x + 50, y + 8, x + w - 12, y + 21), 6.5, LIGHT)
    s = c.s
    hero = (x + 12, y + 32, x + w - 12, y + 80)
    c.rounded_rect(hero, 6, linear_gradient(TEAL + (220,), BLUE + (220,), 20,
                                            tuple(v * s for v in hero)))
    for i, length in enumerate((0.66, 0.82, 0.54)):
        c.rounded_rect((x + 12, y + 92 + i * 13, x + 12 + (w - 24) * length, y + 98 + i * 13), 3, MID)
    half = (w - 32) / 2
    c.rounded_rect((x + 12, y + h - 26, x + 12 + half, y + h - 12), 4, LIGHT)
    c.rounded_rect((x + 20 + half, y + h - 26, x + w - 12, y + h - 12), 4, LIGHT)


def illustration_browser(c):
    _browser_card(c, 566, 104, 212, 172)
    soft_shadow(c, (540, 240, 596, 296), 28, 6, 0.18, (0, 4))
    c.ellipse(568, 268, 28, 28, WHITE)
    draw_shield(c, 568, 268, 30, 36)


def illustration_shield(c):
    cx, cy = 669, 186
    for r, opacity in ((84, 0.6), (118, 0.4), (152, 0.25)):
        c.circle_outline(cx, cy, r, 1.2, WHITE, opacity)
    c.image.paste((255, 255, 255, 255), (0, 0, PANEL_X * c.s, WINDOW_H * c.s))
    soft_shadow(c, (cx - 50, cy - 60, cx + 50, cy + 60), 40, 10, 0.18, (0, 10))
    draw_shield(c, cx, cy, 104, 126)
    for x, y, r in ((574, 110, 5), (768, 250, 7), (752, 96, 4), (590, 268, 3.5)):
        c.ellipse(x, y, r, r, WHITE, 0.9)


def illustration_devices(c):
    # A laptop and a phone with the same page open.
    s = c.s
    _card(c, (570, 122, 742, 236), 8)
    c.rounded_rect((580, 132, 732, 226), 4, LIGHT)
    c.rounded_rect((588, 140, 724, 170), 4, linear_gradient(TEAL, BLUE, 20, (588 * s, 140 * s, 724 * s, 170 * s)))
    for i, length in enumerate((0.7, 0.9, 0.5)):
        c.rounded_rect((588, 180 + i * 12, 588 + 136 * length, 185 + i * 12), 2.5, MID)
    c.polygon([(556, 240), (756, 240), (746, 252), (566, 252)], (200, 206, 218))
    c.rounded_rect((556, 236, 756, 242), 2, (222, 226, 234))
    _card(c, (728, 176, 782, 278), 9)
    c.rounded_rect((733, 186, 777, 268), 5, LIGHT)
    c.rounded_rect((737, 192, 773, 208), 3, linear_gradient(TEAL, BLUE, 20, (737 * s, 192 * s, 773 * s, 208 * s)))
    for i in range(3):
        c.rounded_rect((737, 216 + i * 10, 765 - i * 6, 220 + i * 10), 2, MID)
    # A sync mark above them: two arcs chasing each other.
    cx, cy, r = 664, 92, 9
    c.ellipse(cx, cy, 20, 20, WHITE)
    for start in (200, 20):
        arc = [(cx + r * math.cos(math.radians(t)), cy + r * math.sin(math.radians(t)))
               for t in range(start, start + 131, 10)]
        c.stroke(arc, 2.2, TEAL)
        end = math.radians(start + 130)
        tip = (cx + r * math.cos(end), cy + r * math.sin(end))
        tx, ty = -math.sin(end), math.cos(end)      # direction of travel at the arc's end
        nx, ny = math.cos(end), math.sin(end)       # outwards
        c.polygon([(tip[0] + tx * 4, tip[1] + ty * 4), (tip[0] + nx * 3.6, tip[1] + ny * 3.6),
                   (tip[0] - nx * 3.6, tip[1] - ny * 3.6)], TEAL)


def illustration_tabs(c):
    s = c.s
    for i, (dx, dy, alpha) in enumerate(((40, -28, 0.7), (20, -14, 0.85), (0, 0, 1.0))):
        x, y = 566 + dx, 132 + dy
        soft_shadow(c, (x, y, x + 180, y + 140), 10, 7, 0.12, (0, 5))
        c.rounded_rect((x, y, x + 180, y + 140), 10, WHITE)
        c.rounded_rect((x + 12, y - 10, x + 70, y + 8), 6, WHITE)
        c.rounded_rect((x + 20, y - 4, x + 56, y + 2), 3, MID, alpha)
    x, y = 566, 132
    c.rounded_rect((x + 14, y + 16, x + 166, y + 56), 6,
                   linear_gradient(TEAL, BLUE, 20, ((x + 14) * s, (y + 16) * s, (x + 166) * s, (y + 56) * s)))
    for i, length in enumerate((0.8, 0.6, 0.72, 0.4)):
        c.rounded_rect((x + 14, y + 68 + i * 15, x + 14 + 152 * length, y + 74 + i * 15), 3, MID)
    c.ellipse(748, 262, 20, 20, WHITE)
    c.stroke([(740, 262), (756, 262)], 2.6, TEAL)
    c.stroke([(748, 254), (748, 270)], 2.6, TEAL)


def illustration_reader(c):
    s = c.s
    _card(c, (586, 96, 752, 292), 10)
    c.text(604, 140, "Aa", "geo-medium", 30, TEAL)
    for i in range(8):
        length = (0.92, 0.86, 0.95, 0.6, 0.9, 0.82, 0.94, 0.5)[i]
        c.rounded_rect((604, 160 + i * 14, 604 + 130 * length, 165 + i * 14), 2.5, MID)
    c.ellipse(748, 112, 22, 22, WHITE)
    c.ellipse(748, 112, 15, 15, linear_gradient(TEAL, BLUE, 45, (733 * s, 97 * s, 763 * s, 127 * s)))
    c.stroke([(741, 108), (748, 114), (755, 108)], 2.2, WHITE)


# Headlines of the first slide (the progress background) and of the slides the server hands out.
PROGRESS_TEXTS = {
    "en": ("Browse calmly,\nstay protected",
           "Korvel Browser blocks trackers, warns about\nunsafe sites and keeps your tabs in order."),
    "ru": ("Спокойный браузер\nс надёжной защитой",
           "Korvel Browser блокирует трекеры, предупреждает\nоб опасных сайтах и держит вкладки в порядке."),
}

SLIDES = (
    ("Protection that stays\nout of your way",
     "Trackers are blocked and unsafe sites are\nflagged before they open.", illustration_shield, "brand"),
    ("Pick up where\nyou left off",
     "Tabs, bookmarks and passwords follow you\nfrom one device to the next.", illustration_devices, "blue"),
    ("Tabs, neatly\nin their place",
     "Group the tabs you need and put the rest\nto sleep until you come back.", illustration_tabs, "violet"),
    ("Reading without\nthe noise",
     "Reader view keeps the words and drops\nthe clutter around them.", illustration_reader, "sand"),
)


def _slide(s, rounded, language, headline, sub, illustration, tint):
    c = _window_base(s, rounded, tint)
    illustration(c)
    c.paste(logo(s, language), 61, 41)
    c.text(60, 134, headline, "geo-medium", 30, INK, line_height=38)
    c.text(61, 222, sub, "text", 14, INK, 0.62, line_height=21)
    return _finish_window(c, rounded)


def progress_background(s, rounded, language):
    headline, sub = PROGRESS_TEXTS[language]
    return _slide(s, rounded, "ru" if language == "ru" else "en", headline, sub, illustration_browser, "brand")


def server_slide(s, rounded, index):
    headline, sub, illustration, tint = SLIDES[index]
    return _slide(s, rounded, "en", headline, sub, illustration, tint)
