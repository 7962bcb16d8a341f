"""Small drawing helpers over Pillow: anti-aliased shapes, gradients and text in design pixels.

Every picture is drawn in the window's design pixels and rendered at a scale (1 or 2). Shapes are
rasterised at SUPERSAMPLE times the target size into a coverage mask and box-filtered down, then
composited in straight alpha; text is rendered by FreeType at the target size so it keeps its hinting.
"""
import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

SUPERSAMPLE = 4
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FONT_DIR = os.path.join(ROOT, "resources", "fonts")
FACES = {
    "geo": os.path.join(FONT_DIR, "ks_geo_regular.ttf"),
    "geo-medium": os.path.join(FONT_DIR, "ks_geo_medium.ttf"),
    "text": os.path.join(FONT_DIR, "ks_text.ttf"),
}

_font_cache = {}


def font(face, px):
    key = (face, px)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FACES.get(face, face), px)
    return _font_cache[key]


class Canvas:
    """An RGBA picture of design size (w, h) rendered at scale s."""

    def __init__(self, w, h, s, background=(0, 0, 0, 0)):
        self.w, self.h, self.s = w, h, s
        self.image = Image.new("RGBA", (round(w * s), round(h * s)), background)

    # -- masks -----------------------------------------------------------------------------------
    def _box(self, bbox):
        x0, y0, x1, y1 = bbox
        s = self.s
        px0, py0 = max(0, math.floor(x0 * s)), max(0, math.floor(y0 * s))
        px1 = min(self.image.width, math.ceil(x1 * s))
        py1 = min(self.image.height, math.ceil(y1 * s))
        return px0, py0, px1, py1

    def mask(self, bbox, painter):
        """Coverage mask of the pixel box around bbox; painter(draw, P, k) draws white with
        P(x, y) mapping design to supersampled coordinates and k the design-to-sample factor."""
        px0, py0, px1, py1 = self._box(bbox)
        k = self.s * SUPERSAMPLE
        m = Image.new("L", ((px1 - px0) * SUPERSAMPLE, (py1 - py0) * SUPERSAMPLE), 0)

        def to_samples(x, y):
            return (x * k - px0 * SUPERSAMPLE, y * k - py0 * SUPERSAMPLE)
        painter(ImageDraw.Draw(m), to_samples, k)
        return (px0, py0), m.reduce(SUPERSAMPLE)

    def paint(self, origin, mask, fill, opacity=1.0):
        """Composites fill (an RGB(A) tuple or a function (w, h, x0, y0) -> RGBA image) through mask."""
        w, h = mask.size
        if w == 0 or h == 0:
            return
        if callable(fill):
            layer = fill(w, h, origin[0], origin[1])
        else:
            colour = tuple(fill) + (255,) * (4 - len(fill))
            layer = Image.new("RGBA", (w, h), colour)
        a = np.asarray(layer.getchannel("A"), dtype=np.uint32)
        m = np.asarray(mask, dtype=np.uint32)
        alpha = (a * m * round(opacity * 255) + 255 * 255 // 2) // (255 * 255)
        layer.putalpha(Image.fromarray(alpha.astype(np.uint8), "L"))
        self.image.alpha_composite(layer, dest=origin)

    # -- shapes ----------------------------------------------------------------------------------
    def rounded_rect(self, box, radius, fill, opacity=1.0):
        x0, y0, x1, y1 = box

        def draw(d, P, k):
            a, b = P(x0, y0)
            c, e = P(x1, y1)
            d.rounded_rectangle([a, b, c - 1, e - 1], radius=radius * k, fill=255)
        self.paint(*self.mask(box, draw), fill, opacity)

    def ring(self, box, radius, width, fill, opacity=1.0):
        """A rounded rectangle's outline, width design pixels thick, inside box."""
        x0, y0, x1, y1 = box

        def draw(d, P, k):
            a, b = P(x0, y0)
            c, e = P(x1, y1)
            d.rounded_rectangle([a, b, c - 1, e - 1], radius=radius * k, fill=255)
            w = width * k
            d.rounded_rectangle([a + w, b + w, c - 1 - w, e - 1 - w],
                                radius=max(0, (radius - width) * k), fill=0)
        self.paint(*self.mask(box, draw), fill, opacity)

    def ellipse(self, cx, cy, rx, ry, fill, opacity=1.0):
        box = (cx - rx, cy - ry, cx + rx, cy + ry)

        def draw(d, P, k):
            a, b = P(cx - rx, cy - ry)
            c, e = P(cx + rx, cy + ry)
            d.ellipse([a, b, c - 1, e - 1], fill=255)
        self.paint(*self.mask(box, draw), fill, opacity)

    def circle_outline(self, cx, cy, r, width, fill, opacity=1.0):
        box = (cx - r - width, cy - r - width, cx + r + width, cy + r + width)

        def draw(d, P, k):
            a, b = P(cx - r - width / 2, cy - r - width / 2)
            c, e = P(cx + r + width / 2, cy + r + width / 2)
            d.ellipse([a, b, c - 1, e - 1], fill=255)
            a, b = P(cx - r + width / 2, cy - r + width / 2)
            c, e = P(cx + r - width / 2, cy + r - width / 2)
            d.ellipse([a, b, c - 1, e - 1], fill=0)
        self.paint(*self.mask(box, draw), fill, opacity)

    def polygon(self, points, fill, opacity=1.0):
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        box = (min(xs), min(ys), max(xs), max(ys))

        def draw(d, P, k):
            d.polygon([P(x, y) for x, y in points], fill=255)
        self.paint(*self.mask(box, draw), fill, opacity)

    def stroke(self, points, width, fill, opacity=1.0):
        """A polyline with round caps and joins."""
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        pad = width
        box = (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)

        def draw(d, P, k):
            pts = [P(x, y) for x, y in points]
            r = width * k / 2
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                length = math.hypot(bx - ax, by - ay) or 1.0
                nx, ny = -(by - ay) / length * r, (bx - ax) / length * r
                d.polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)],
                          fill=255)
            for x, y in pts:
                d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        self.paint(*self.mask(box, draw), fill, opacity)

    # -- text ------------------------------------------------------------------------------------
    def text(self, x, y, text, face, size, fill, opacity=1.0, line_height=None):
        """Draws text with its first baseline at design (x, y); lines split at \\n."""
        s = self.s
        f = font(face, round(size * s))
        step = (line_height or size * 1.25) * s
        for i, line in enumerate(text.split("\n")):
            left, top, right, bottom = f.getbbox(line, anchor="ls")
            ox, oy = round(x * s), round(y * s + i * step)
            box = (ox + left - 2, oy + top - 2, ox + right + 2, oy + bottom + 2)
            m = Image.new("L", (box[2] - box[0], box[3] - box[1]), 0)
            ImageDraw.Draw(m).text((ox - box[0], oy - box[1]), line, font=f, fill=255, anchor="ls")
            self.paint((box[0], box[1]), m, fill, opacity)

    def text_width(self, text, face, size):
        return font(face, round(size * self.s)).getlength(text) / self.s

    def paste(self, picture, x, y):
        """Composites another rendered picture at design (x, y)."""
        self.image.alpha_composite(picture, dest=(round(x * self.s), round(y * self.s)))


# -- fills ---------------------------------------------------------------------------------------
def linear_gradient(c0, c1, angle_deg, extent):
    """A fill: colour c0 to c1 along the direction angle (0 = left to right, 90 = top to bottom);
    extent = (x0, y0, x1, y1) in pixels of the whole picture, so neighbouring shapes share one ramp."""
    def fill(w, h, ox, oy):
        ex0, ey0, ex1, ey1 = extent
        dx, dy = math.cos(math.radians(angle_deg)), math.sin(math.radians(angle_deg))
        xs = np.arange(w, dtype=np.float64)[None, :] + ox + 0.5
        ys = np.arange(h, dtype=np.float64)[:, None] + oy + 0.5
        corners = [(ex0, ey0), (ex1, ey0), (ex0, ey1), (ex1, ey1)]
        proj = [cx * dx + cy * dy for cx, cy in corners]
        lo, hi = min(proj), max(proj)
        t = np.clip((xs * dx + ys * dy - lo) / max(hi - lo, 1e-9), 0.0, 1.0)
        out = np.empty((h, w, 4), dtype=np.uint8)
        for i in range(4):
            a = c0[i] if i < len(c0) else 255
            b = c1[i] if i < len(c1) else 255
            out[:, :, i] = np.rint(a + (b - a) * t).astype(np.uint8)
        return Image.fromarray(out, "RGBA")
    return fill


def vertical_rows(colours_top, colours_bottom, w, h):
    """An opaque picture whose rows are flat and ramp from top to bottom (compresses to almost
    nothing in PNG, whose filters predict a row from the one above)."""
    t = (np.arange(h, dtype=np.float64) + 0.5) / h
    out = np.empty((h, w, 4), dtype=np.uint8)
    for i in range(3):
        out[:, :, i] = np.rint(colours_top[i] + (colours_bottom[i] - colours_top[i]) * t)[:, None]
    out[:, :, 3] = 255
    return Image.fromarray(out, "RGBA")
