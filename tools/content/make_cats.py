#!/usr/bin/env python3
"""Writes content/cats/cat_01.svg ... cat_40.svg, one picture per cat level, from parts.

Every cat is the same friendly kitten drawn from parts (body, pose, eyes, palette, pattern,
accessories) with a dark outline, so that it reads on the cream board cell. The tiers of five
levels share a look that grows grander: plain kittens, small trinkets, hats, costumes with a
cape, a glow behind, bigger glow and props, gem crowns and wings, and at the top wings, crowns
and gems with a moon, a sun, a galaxy or a rainbow. The cat also grows: level 1 fills about two thirds of the picture,
level 40 nearly all of it.

Only what the game's SVG reader draws is used: paths, basic shapes, gradients in user space
(it ignores bounding-box fractions), group transforms; no text, filters, masks or clip paths.

    python3 tools/content/make_cats.py
"""

import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "cats")
LEVELS = 40
SIZE = 256
LINE_W = 5  # outline width in cat coordinates (before the level's scale)


# ---- small helpers ---------------------------------------------------------------------------
def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), v))
    return " ".join(out)


def path(d, fill="none", line=None, w=LINE_W, **kw):
    return '<path d="%s" %s/>' % (d, attrs(fill=fill, stroke=line, stroke_width=w if line else None,
                                          stroke_linejoin="round" if line else None,
                                          stroke_linecap="round" if line else None, **kw))


def ellipse(cx, cy, rx, ry, fill, line=None, w=LINE_W, **kw):
    return '<ellipse %s/>' % attrs(cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, stroke=line,
                                   stroke_width=w if line else None, **kw)


def circle(cx, cy, r, fill, line=None, w=LINE_W, **kw):
    return '<circle %s/>' % attrs(cx=cx, cy=cy, r=r, fill=fill, stroke=line,
                                  stroke_width=w if line else None, **kw)


def mirror(svg):
    return '<g transform="translate(256 0) scale(-1 1)">%s</g>' % svg


def star(cx, cy, r, fill, line=None, w=3, points=5, inner=0.45, rot=-90):
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + i * 180 / points)
        pts.append("%.1f %.1f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return path("M" + " L".join(pts) + " Z", fill, line, w)


def gem(cx, cy, r, fill, line="#2B1B3A", w=3):
    d = "M%g %g L%g %g L%g %g L%g %g Z" % (cx, cy - r, cx + r * 0.75, cy, cx, cy + r, cx - r * 0.75, cy)
    shine = "M%g %g L%g %g L%g %g Z" % (cx - r * 0.4, cy - r * 0.1, cx, cy - r * 0.75, cx, cy - r * 0.1)
    return path(d, fill, line, w) + path(shine, "#FFFFFF", fill_opacity=0.7)


def shade(hex_colour, f):
    """A colour moved towards black (f < 1) or white (f > 1)."""
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    if f <= 1:
        r, g, b = (int(c * f) for c in (r, g, b))
    else:
        t = f - 1
        r, g, b = (int(c + (255 - c) * t) for c in (r, g, b))
    return "#%02X%02X%02X" % (r, g, b)


# ---- the cat's parts (cat coordinates: 256 x 256, sitting on y = 240) -------------------------
def tail(p):
    fur, line = p["fur"], p["line"]
    kind = p.get("tail", "curl")
    if kind == "curl":
        d = "M190 214 Q246 206 238 152 Q234 128 214 134 Q230 158 204 184 Z"
    elif kind == "up":
        d = "M186 200 Q236 190 230 120 Q228 92 208 100 Q216 150 190 176 Z"
    elif kind == "flame":
        d = "M186 204 Q250 196 232 130 Q246 108 226 88 Q232 118 212 122 Q224 156 194 180 Z"
    else:  # dragon tail with a spade tip
        d = "M186 206 Q242 204 232 150 L220 128 L252 126 L238 154 Q248 210 190 220 Z"
    out = path(d, fur, line)
    if p.get("tail_tip"):
        out += path("M226 140 Q236 128 230 120 Q218 126 220 140 Z" if kind != "curl" else
                    "M232 150 Q238 134 226 132 Q214 138 224 152 Z", p["tail_tip"])
    return out


def body(p):
    fur, belly, line = p["fur"], p["belly"], p["line"]
    stand = p.get("pose") == "stand"
    cy, ry = (182, 56) if stand else (190, 50)
    out = ellipse(128, cy, 72, ry, fur, line)
    out += ellipse(128, cy + 10, 42, ry - 18, belly)
    return out


def pattern_body(p):
    pat, mark = p.get("pattern"), p.get("mark", "#000000")
    out = ""
    if pat == "tabby":
        for x, s in ((74, 1), (84, 1), (182, -1), (172, -1)):
            out += path("M%d 168 Q%d 180 %d 194" % (x, x + 10 * s, x + 2 * s), line=mark, w=6)
    elif pat == "calico":
        out += path("M64 170 Q80 150 104 166 Q96 192 70 190 Z", mark)
        out += path("M160 176 Q184 160 196 184 Q182 204 164 196 Z", p["mark2"])
    elif pat == "spots":
        for (x, y, r), c in zip(((84, 176, 7), (170, 170, 6), (176, 202, 5), (92, 206, 5)), p["spots"]):
            out += circle(x, y, r, c)
    elif pat == "stars":
        for x, y, r in ((80, 178, 7), (176, 172, 6), (168, 204, 5), (96, 206, 4)):
            out += star(x, y, r, p.get("star", "#FFF3A0"))
    elif pat == "swirl":
        out += path("M70 176 Q100 160 120 184 M140 170 Q166 150 188 178 M96 210 Q128 192 160 212",
                    line=mark, w=7)
    return out


def paws(p):
    fur, line = p.get("paw", p["fur"]), p["line"]
    out = ""
    wave = p.get("pose") == "wave"
    xs = (92, 164) if p.get("pose") == "stand" else (96, 160)
    for i, x in enumerate(xs):
        if wave and i == 1:
            continue
        out += ellipse(x, 232, 22, 13, fur, line)
        out += path("M%d 226 L%d 236 M%d 226 L%d 236" % (x - 6, x - 6, x + 6, x + 6), line=line, w=2.5)
    return out


def raised_paw(p):
    if p.get("pose") != "wave":
        return ""
    fur, line = p.get("paw", p["fur"]), p["line"]
    out = path("M170 196 Q196 180 204 150", line=line, w=30)
    out += path("M170 196 Q196 180 204 150", line=p["fur"], w=20)
    out += ellipse(206, 144, 19, 17, fur, line)
    out += circle(206, 146, 6, p.get("ear", "#FFB7C5"))
    return out


def ears(p):
    fur, inner, line = p.get("earfur", p["fur"]), p.get("ear", "#FFB7C5"), p["line"]
    one = path("M52 98 L60 26 L114 64 Z", fur, line) + path("M64 84 L68 44 L100 66 Z", inner)
    return one + mirror(one)


def head(p):
    out = ellipse(128, 114, 84, 68, p["fur"], p["line"])
    pat, mark = p.get("pattern"), p.get("mark", "#000000")
    if pat == "tabby":
        out += path("M112 52 L116 74 M128 48 L128 74 M144 52 L140 74", line=mark, w=6)
        out += path("M50 108 L66 112 M48 124 L64 124 M206 108 L190 112 M208 124 L192 124", line=mark, w=5)
    elif pat == "calico":
        out += path("M60 86 Q76 56 108 62 Q104 92 72 104 Z", mark)
        out += path("M150 60 Q186 56 200 92 Q176 100 156 84 Z", p["mark2"])
    elif pat == "point":
        out += ellipse(128, 132, 44, 36, mark, fill_opacity=0.85)
    elif pat == "mask":
        out += path("M50 100 Q128 84 206 100 L204 132 Q128 122 52 132 Z", mark)
    if p.get("muzzle", True):
        out += ellipse(128, 146, 30, 18, p.get("muzzle_colour", p["belly"]))
    return out


def face(p):
    eye, line = p.get("eye", "#3A2A20"), p["line"]
    style = p.get("eyes", "round")
    out = ""
    out += ellipse(74, 140, 15, 9, "#FF7F9B", fill_opacity=0.45)
    out += ellipse(182, 140, 15, 9, "#FF7F9B", fill_opacity=0.45)
    for x in (94, 162):
        if style == "happy":
            out += path("M%d 120 Q%d 104 %d 120" % (x - 13, x, x + 13), line=line, w=6)
        elif style == "wink" and x == 162:
            out += path("M149 116 Q162 124 175 116", line=line, w=6)
        elif style == "slit":
            out += ellipse(x, 116, 14, 17, eye, line, 3)
            out += ellipse(x, 116, 3.5, 13, "#1A1420")
            out += circle(x + 5, 108, 4, "#FFFFFF")
        else:
            out += ellipse(x, 116, 14, 17, eye, line if eye != "#3A2A20" else None, 3)
            if eye != "#3A2A20":
                out += ellipse(x, 118, 8, 11, "#1A1420")
            out += circle(x + 5, 108, 6, "#FFFFFF")
            out += circle(x - 5, 124, 3, "#FFFFFF", fill_opacity=0.8)
            if style == "sparkle":
                out += star(x - 4, 112, 5, "#FFFFFF", None, points=4, inner=0.35)
    out += path("M120 136 L136 136 L128 145 Z", p.get("nose", "#FF7F9B"), line, 2)
    if p.get("mouth") == "open":
        out += path("M116 150 Q128 170 140 150 Z", "#C2405A", line, 3)
    else:
        out += path("M128 145 Q128 156 116 156 M128 145 Q128 156 140 156", line=line, w=4)
    wl = p.get("whisker", shade(p["line"], 1.5))
    out += path("M58 134 L26 128 M58 146 L26 148 M198 134 L230 128 M198 146 L230 148", line=wl, w=3)
    return out


# ---- accessories (each a function of the palette, drawn in front unless listed as back) ------
def collar(p, colour="#E5484D", charm="bell"):
    out = path("M72 170 Q128 194 184 170", line=p["line"], w=14)
    out += path("M72 170 Q128 194 184 170", line=colour, w=9)
    if charm == "bell":
        out += circle(128, 190, 10, "#FFC233", p["line"], 3) + path("M122 192 L134 192", line="#8A5A00", w=2.5)
    elif charm == "heart":
        out += path("M128 200 C110 188 116 176 128 184 C140 176 146 188 128 200 Z", "#FF4F7B", p["line"], 3)
    elif charm:
        out += gem(128, 192, 11, charm)
    return out


def bow(p, colour="#FF5C8A", x=176, y=60):
    b = "M%d %d L%d %d L%d %d Z M%d %d L%d %d L%d %d Z" % (x, y, x - 22, y - 14, x - 22, y + 14,
                                                           x, y, x + 22, y - 14, x + 22, y + 14)
    return path(b, colour, p["line"], 3.5) + circle(x, y, 6, shade(colour, 0.8), p["line"], 3)


def tiara(p):
    out = path("M92 58 L100 30 L114 48 L128 20 L142 48 L156 30 L164 58 Z", "#FFD23F", "#8A5A00", 4)
    return out + gem(128, 44, 7, "#4AA8FF") + circle(106, 50, 4, "#FF4F7B") + circle(150, 50, 4, "#FF4F7B")


def scarf(p, colour="#43A5E8", stripe="#FFFFFF"):
    out = path("M68 164 Q128 196 188 164 L190 182 Q128 212 66 182 Z", colour, p["line"], 4)
    out += path("M150 186 L172 232 L152 236 L138 192 Z", colour, p["line"], 4)
    out += path("M76 174 Q128 200 180 174", line=stripe, w=3)
    return out


def fluff(p):
    out = ""
    for x, y, r in ((88, 52, 13), (108, 44, 15), (128, 40, 16), (148, 44, 15), (168, 52, 13)):
        out += circle(x, y, r, p["fur"], p["line"], 4)
    return out + path("M62 176 Q76 164 92 176 Q108 166 122 178", line=p["line"], w=3)


def caramel(p):
    d = ("M50 96 Q54 52 128 46 Q202 52 206 96 Q194 106 184 94 Q176 112 162 96 Q150 110 140 94"
         " Q128 112 116 94 Q104 110 92 96 Q80 112 70 94 Q60 106 50 96 Z")
    return path(d, "#8A4A1C", p["line"], 4) + ellipse(104, 62, 16, 6, "#FFFFFF", fill_opacity=0.35)


def leaf(p, x=128, y=46):
    out = path("M%d %d Q%d %d %d %d" % (x, y + 6, x, y - 6, x + 4, y - 14), line="#3D7A2E", w=4)
    out += path("M%d %d Q%d %d %d %d Q%d %d %d %d Z" % (x + 2, y - 10, x + 22, y - 34, x + 38, y - 20,
                                                          x + 26, y - 2, x + 2, y - 10), "#6CC24A", p["line"], 3.5)
    return out


def sailor_hat(p):
    out = path("M74 60 Q128 20 182 60 Q128 74 74 60 Z", "#FFFFFF", p["line"])
    out += path("M70 62 Q128 84 186 62", line=p["line"], w=12) + path("M70 62 Q128 84 186 62", line="#2F6BD8", w=7)
    return out + star(128, 44, 7, "#FFD23F", "#8A5A00", 2)


def sailor_collar(p):
    out = path("M64 160 L128 222 L192 160 L176 154 L128 198 L80 154 Z", "#2F6BD8", p["line"], 4)
    out += path("M84 166 L128 208 L172 166", line="#FFFFFF", w=3)
    return out + path("M128 200 L112 224 L128 218 L144 224 Z", "#E5484D", p["line"], 3)


def chef_hat(p):
    out = path("M86 62 L170 62 L168 34 Q190 22 180 2 Q170 -12 150 -2 Q140 -20 116 -10 Q98 -16 90 2"
               " Q68 6 80 30 Z", "#FFFFFF", p["line"])
    out += path("M84 50 L172 50 L172 66 L84 66 Z", "#FFFFFF", p["line"], 4)
    return out + path("M110 16 L112 40 M146 16 L144 40", line="#D9D2C8", w=3)


def beret(p):
    out = path("M70 66 Q72 22 130 26 Q192 30 184 70 Q128 52 70 66 Z", "#E5484D", p["line"])
    return out + path("M128 26 L130 12", line=p["line"], w=5)


def palette_brush(p):
    out = path("M190 190 Q184 150 222 152 Q250 156 244 184 Q236 212 204 208 Q214 196 200 192 Z",
               "#E8C38A", p["line"], 4)
    for (x, y), c in zip(((210, 166), (228, 166), (234, 184)), ("#E5484D", "#2F6BD8", "#43C65C")):
        out += circle(x, y, 5, c)
    return out


def deerstalker(p):
    out = path("M68 68 Q70 22 128 22 Q186 22 188 68 Q128 56 68 68 Z", "#9B6B3E", p["line"])
    out += path("M92 36 L164 36 M80 52 L176 52", line="#6E4824", w=3)
    return out + path("M70 68 Q50 78 48 92 Q64 92 80 70 Z", "#9B6B3E", p["line"], 4)


def monocle(p):
    return circle(162, 116, 20, "none", "#D9A400", 4) + path("M180 124 Q196 160 186 196", line="#D9A400", w=2.5)


def goggles(p):
    out = path("M46 80 Q128 60 210 80", line="#6E4824", w=10)
    for x in (98, 158):
        out += circle(x, 72, 17, "#8FD3FF", p["line"], 5) + circle(x - 5, 67, 5, "#FFFFFF", fill_opacity=0.8)
    return out


def pilot_cap(p):
    return path("M60 80 Q60 28 128 26 Q196 28 196 80 Q128 60 60 80 Z", "#8A5A34", p["line"]) + goggles(p)


def helmet(p):
    out = path("M50 100 Q50 26 128 24 Q206 26 206 100 L190 100 Q186 56 128 54 Q70 56 66 100 Z",
               "#B8C4D6", p["line"])
    out += path("M128 24 L128 54", line="#8896AB", w=6)
    out += path("M128 24 Q120 0 140 -6 Q136 10 150 14 Q136 18 128 24 Z", "#E5484D", p["line"], 3.5)
    return out


def shield(p):
    out = path("M176 164 L226 156 Q232 204 202 232 Q170 208 176 164 Z", "#2F6BD8", p["line"], 5)
    return out + path("M201 168 L203 222 M182 190 L222 186", line="#FFD23F", w=5)


def ninja_band(p):
    out = path("M46 82 Q128 60 210 82 L210 98 Q128 78 46 98 Z", "#E5484D", p["line"], 4)
    out += path("M208 88 Q236 80 246 60 M208 92 Q238 100 248 88", line="#E5484D", w=8)
    return out + circle(128, 82, 8, "#C8C8D0", p["line"], 3)


def ninja_scarf(p):
    return path("M64 164 Q128 196 192 164 L194 184 Q128 214 62 184 Z", "#2B2B3A", p["line"], 4)


def wizard_hat(p):
    out = path("M60 72 Q128 50 196 72 L144 -6 Q138 -20 126 -14 Z", "#5B3FC4", p["line"])
    out += path("M50 74 Q128 50 206 74 Q128 90 50 74 Z", "#5B3FC4", p["line"])
    out += star(120, 40, 8, "#FFD23F") + star(146, 18, 5, "#FFD23F") + circle(102, 60, 3, "#FFD23F")
    return out


def wand(p):
    return path("M200 200 L236 130", line=p["line"], w=9) + path("M200 200 L236 130", line="#7A4A2A", w=5) \
        + star(238, 124, 13, "#FFD23F", p["line"], 3)


def space_helmet(p):
    out = circle(128, 112, 104, "#CFF3FF", "#FFFFFF", 6, fill_opacity=0.28)
    out += path("M60 60 Q80 30 118 22", line="#FFFFFF", w=8, stroke_opacity=0.8)
    out += path("M44 170 Q128 206 212 170", line="#B8C4D6", w=14)
    return out + circle(128, 6, 8, "#E5484D", p["line"], 3)


def space_suit(p):
    return path("M70 162 Q128 200 186 162 L186 232 L70 232 Z", "#F2F4F8", p["line"]) \
        + path("M108 188 L148 188 L148 210 L108 210 Z", "#2F6BD8", p["line"], 3) + circle(118, 199, 4, "#E5484D") \
        + circle(138, 199, 4, "#FFD23F")


def shades(p):
    out = path("M62 102 L118 102 Q116 134 92 132 Q66 130 62 102 Z", "#1A1420", p["line"], 3)
    out += path("M138 102 L194 102 Q190 130 164 132 Q140 134 138 102 Z", "#1A1420", p["line"], 3)
    out += path("M118 106 L138 106", line="#1A1420", w=5)
    return out + path("M72 110 L90 110", line="#FFFFFF", w=3, stroke_opacity=0.7) + path("M148 110 L166 110", line="#FFFFFF", w=3, stroke_opacity=0.7)


def guitar(p):
    out = path("M196 236 Q164 232 170 206 Q150 196 168 178 Q186 166 200 186 Q224 184 224 208"
               " Q228 236 196 236 Z", "#E5484D", p["line"], 4)
    out += circle(196, 206, 6, "#1A1420") + path("M200 196 L244 118", line=p["line"], w=9) + path("M200 196 L244 118", line="#7A4A2A", w=5)
    return out + star(96, 206, 9, "#FFD23F", p["line"], 2.5)


def flower_crown(p, colours=("#FF8FB8", "#FFFFFF", "#FFB7D0")):
    out = path("M58 74 Q128 40 198 74", line="#6CC24A", w=7)
    for i, x in enumerate((66, 92, 118, 144, 170, 194)):
        y = 72 - 18 * math.sin(math.pi * (x - 58) / 140)
        c = colours[i % len(colours)]
        for k in range(5):
            a = math.radians(k * 72 - 90)
            out += circle(x + 7 * math.cos(a), y + 7 * math.sin(a), 6, c, p["line"], 2)
        out += circle(x, y, 4, "#FFD23F")
    return out


def petals(p):
    out = ""
    for x, y, r in ((30, 60, 9), (226, 90, 8), (36, 190, 7), (222, 200, 9), (200, 30, 6)):
        out += path("M%d %d Q%d %d %d %d Q%d %d %d %d Z" % (x, y - r, x + r, y - r, x, y + r, x - r, y - r, x, y - r),
                    "#FF9EC4", "#D9578F", 2)
    return out


def snowflakes(p):
    out = ""
    for x, y, r in ((34, 56, 12), (224, 70, 10), (30, 180, 9), (230, 196, 12)):
        for k in range(3):
            a = math.radians(60 * k)
            dx, dy = r * math.cos(a), r * math.sin(a)
            out += path("M%.1f %.1f L%.1f %.1f" % (x - dx, y - dy, x + dx, y + dy), line="#FFFFFF", w=3.5)
        out += circle(x, y, 3, "#8FD3FF")
    return out


def earmuffs(p):
    return path("M52 96 Q60 20 128 18 Q196 20 204 96", line=p["line"], w=12) + \
        path("M52 96 Q60 20 128 18 Q196 20 204 96", line="#8FD3FF", w=7) + \
        circle(50, 104, 17, "#FFFFFF", p["line"], 4) + circle(206, 104, 17, "#FFFFFF", p["line"], 4)


def sun_rays(p, colour="#FFC233"):
    out = ""
    for k in range(12):
        a = math.radians(k * 30 + 15)
        x1, y1 = 128 + 96 * math.cos(a), 120 + 96 * math.sin(a)
        x2, y2 = 128 + 124 * math.cos(a), 120 + 124 * math.sin(a)
        out += path("M%.1f %.1f L%.1f %.1f" % (x1, y1, x2, y2), line=colour, w=12)
    return out


def sunflower_clip(p):
    out = ""
    for k in range(8):
        a = math.radians(k * 45)
        out += ellipse(176 + 12 * math.cos(a), 56 + 12 * math.sin(a), 8, 8, "#FFD23F", p["line"], 2)
    return out + circle(176, 56, 9, "#8A4A1C", p["line"], 2)


def lightning(p):
    one = path("M30 40 L54 40 L42 70 L60 70 L24 124 L34 82 L18 82 Z", "#FFE04A", "#8A5A00", 3)
    return one + mirror(one)


def bolt_mark(p):
    return path("M124 52 L140 52 L130 70 L142 70 L118 96 L126 76 L114 76 Z", "#FFE04A", p["line"], 3)


def waves(p):
    out = path("M6 226 Q30 206 54 226 Q78 246 102 226 Q128 206 154 226 Q178 246 202 226 Q226 206 250 226"
               " L250 250 L6 250 Z", "#4FC3E8", "#1F6F99", 4)
    return out


def shell_crown(p):
    out = path("M96 56 Q128 6 160 56 Z", "#FFB7A0", p["line"], 4)
    for x in (110, 120, 128, 136, 146):
        out += path("M128 54 L%d 24" % x, line="#D9776A", w=2.5)
    return out + circle(94, 58, 6, "#FFFFFF", p["line"], 2.5) + circle(162, 58, 6, "#FFFFFF", p["line"], 2.5)


def leaf_crown(p):
    out = ""
    for i, x in enumerate((70, 92, 114, 136, 158, 180)):
        tilt = (x - 125) * 0.35
        out += path("M%d 64 Q%d 30 %d 18 Q%d 34 %d 64 Z" % (x - 8, x - 12 + tilt, x + tilt, x + 12 + tilt, x + 8),
                    "#6CC24A" if i % 2 else "#3FA34D", p["line"], 3)
    return out + circle(128, 58, 7, "#FF6B4A", p["line"], 3)


def lollipop(p):
    out = path("M206 200 L226 120", line=p["line"], w=8) + path("M206 200 L226 120", line="#FFFFFF", w=4)
    out += circle(228, 104, 24, "#FF7AB0", p["line"], 4)
    out += path("M228 104 m-16 0 a16 16 0 1 1 16 16 a10 10 0 1 1 -8 -12", line="#FFFFFF", w=4)
    return out


def rainbow(p):
    out = ""
    for i, c in enumerate(("#FF5A5A", "#FF9F3F", "#FFE04A", "#5ED46B", "#4AA8FF", "#9B6BFF")):
        r = 124 - i * 9
        out += path("M%d 200 A%d %d 0 0 1 %d 200" % (128 - r, r, r, 128 + r), line=c, w=9)
    return out + ellipse(22, 204, 22, 12, "#FFFFFF", "#C9D6E6", 3) + ellipse(234, 204, 22, 12, "#FFFFFF", "#C9D6E6", 3)


def crown(p, gold="#FFD23F", edge="#8A5A00", gems=("#E5484D", "#4AA8FF", "#43C65C"), tall=False):
    top = -4 if tall else 14
    d = "M78 64 L82 %d L104 42 L128 %d L152 42 L174 %d L178 64 Z" % (top + 10, top - 6, top + 10)
    out = path(d, gold, edge, 4) + path("M78 64 L178 64 L176 76 L80 76 Z", shade(gold, 0.85), edge, 4)
    out += circle(82, top + 8, 5, "#FFFFFF", edge, 2) + circle(128, top - 8, 6, "#FFFFFF", edge, 2) + circle(174, top + 8, 5, "#FFFFFF", edge, 2)
    for x, c in zip((102, 128, 154), gems):
        out += gem(x, 68, 7 if x != 128 else 9, c, edge, 2)
    return out


def cape(p, colour, lining):
    out = path("M66 150 Q26 206 36 242 L220 242 Q230 206 190 150 Z", colour, p["line"])
    out += path("M78 160 Q50 206 58 236 L198 236 Q206 206 178 160 Z", lining, fill_opacity=0.9)
    return out


def clasp(p, colour="#FFD23F"):
    return gem(128, 178, 11, colour, p["line"], 3)


def wings(p, colour, edge, kind="feather"):
    if kind == "feather":
        one = path("M84 164 C40 170 8 140 4 96 C18 106 26 104 34 100 C24 86 22 70 26 56 C40 72 50 76 62 78"
                   " C58 66 60 54 66 44 C86 76 98 110 96 150 Z", colour, edge, 4)
        one += path("M34 100 Q56 118 84 132 M62 78 Q78 110 88 140", line=edge, w=3)
    elif kind == "fire":
        one = path("M86 166 C46 176 10 150 2 104 C16 112 24 110 30 104 C16 86 14 66 20 48 C34 68 44 72 56 74"
                   " C50 58 52 40 62 28 C86 66 100 110 96 152 Z", colour, edge, 4)
        one += path("M30 104 Q58 124 86 138 M56 74 Q76 110 90 142", line="#FFE04A", w=4)
    else:  # bat-like dragon wings
        one = path("M88 160 L20 150 Q26 128 10 112 Q30 112 34 96 Q44 108 58 100 Q48 70 56 40 Q84 90 96 140 Z",
                   colour, edge, 4)
        one += path("M20 150 L58 100 M10 112 L80 130 M56 40 L88 142", line=edge, w=3)
    return one + mirror(one)


def horns(p):
    one = path("M76 62 Q62 30 78 6 Q84 36 98 52 Z", "#FFE9B0", p["line"], 4)
    return one + mirror(one)


def moon(p):
    out = path("M150 -2 A40 40 0 1 0 190 52 A32 32 0 1 1 150 -2 Z", "#FFF3B0", "#B8941F", 4)
    return out + star(96, 16, 7, "#FFF3B0") + star(62, 40, 5, "#FFF3B0")


def sun_disc(p):
    out = sun_rays(p, "#FFB000")
    return circle(128, 120, 104, "#FFE04A", "#FFB000", 6, fill_opacity=0.45) + out


def galaxy_ring(p):
    return ellipse(128, 170, 118, 26, "none", "#C9A6FF", 7, stroke_opacity=0.9) + \
        ellipse(128, 170, 118, 26, "none", "#FFFFFF", 2, stroke_opacity=0.8)


def space_sparkles(p):
    out = ""
    for x, y, r in ((26, 40, 9), (232, 48, 7), (18, 150, 6), (240, 140, 9), (44, 100, 4), (212, 100, 5)):
        out += star(x, y, r, "#FFFFFF", None, points=4, inner=0.3)
    return out


def sceptre(p):
    out = path("M206 234 L236 120", line=p["line"], w=10) + path("M206 234 L236 120", line="#FFD23F", w=6)
    return out + circle(238, 108, 15, "#FF7AF0", p["line"], 4) + star(238, 108, 8, "#FFFFFF", None)


def necklace(p, colours=("#E5484D", "#4AA8FF", "#43C65C", "#FF7AF0", "#FFD23F")):
    out = path("M74 168 Q128 196 182 168", line="#FFD23F", w=5)
    for x, c in zip((90, 109, 128, 147, 166), colours):
        y = 168 + 24 * math.sin(math.pi * (x - 74) / 108)
        out += gem(x, y, 7 if x != 128 else 10, c, p["line"], 2)
    return out


def aura(cid, colour, strength):
    """A soft glow behind the cat (drawn unscaled, behind everything)."""
    return ('<defs><radialGradient id="%s" cx="128" cy="130" r="128" gradientUnits="userSpaceOnUse">'
            '<stop offset="0" stop-color="%s" stop-opacity="%.2f"/>'
            '<stop offset="0.7" stop-color="%s" stop-opacity="%.2f"/>'
            '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient></defs>'
            '<circle cx="128" cy="130" r="128" fill="url(#%s)"/>'
            % (cid, colour, min(1, strength * 1.2), colour, strength * 0.75, colour, cid))


def rainbow_rings():
    out = ""
    for i, c in enumerate(("#FF5A5A", "#FF9F3F", "#FFE04A", "#5ED46B", "#4AA8FF", "#9B6BFF")):
        out += circle(128, 128, 122 - 7 * i, "none", c, 6, stroke_opacity=0.55)
    return out


# ---- the forty cats --------------------------------------------------------------------------
def P(fur, belly, line, **kw):
    d = {"fur": fur, "belly": belly, "line": line}
    d.update(kw)
    return d


BROWN = "#4A2E22"
CATS = [
    # tier 1: plain kittens
    P("#FFF1D6", "#FFFFFF", "#6B4A33", ear="#FFB7C5"),                                        # 1 milk
    P("#FFA54F", "#FFE3C2", "#6E3510", pattern="tabby", mark="#D9702A", tail_tip="#D9702A"),  # 2 tabby
    P("#A7AFBD", "#E6EAF0", "#3B4250", eyes="happy"),                                         # 3 misty
    P("#3A3450", "#5C557A", "#14101F", eye="#B7E35B", ear="#D68AA8", whisker="#C9C3DD"),     # 4 midnight
    P("#FFFFFF", "#FFFFFF", "#5A4030", pattern="calico", mark="#F0923A", mark2="#3A3030",
      pose="wave"),                                                                           # 5 calico
    # tier 2: a first trinket each
    P("#F4E6CF", "#FFF8EC", "#4A3326", pattern="point", mark="#6B4A3A", earfur="#6B4A3A",
      paw="#6B4A3A", eye="#4AA8FF", acc=[("collar", "#E5484D", "bell")]),                   # 6 siamese
    P("#7DBBF2", "#D8ECFF", "#1F4E80", pattern="stars", eyes="sparkle",
      acc=[("star_mark",), ("collar", "#FFD23F", None)]),                                    # 7 starry
    P("#F7A8CB", "#FFE3F0", "#7A2D55", eye="#7A2D55", acc=[("tiara",), ("collar", "#FFFFFF", "#4AA8FF")]),  # 8 princess
    P("#F08A3C", "#FFD7AE", "#6A2F0A", pattern="tabby", mark="#C4601E", eyes="wink",
      acc=[("scarf", "#43A5E8", "#FFFFFF")]),                                                # 9 ginger
    P("#FFFFFF", "#FFF4FA", "#6A5A70", ear="#FFC4DA", acc=[("fluff",), ("bow", "#B58CFF")]),  # 10 marshmallow
    # tier 3: hats and props
    P("#FFD766", "#FFF2C2", "#7A5410", acc=[("caramel",), ("collar", "#8A4A1C", "heart")]),  # 11 pudding
    P("#CDEBB8", "#F3FBEA", "#3C6A2A", eyes="happy", acc=[("leaf",), ("bow", "#FF8FB8", 88, 66)]),  # 12 mochi
    P("#FFFFFF", "#FFFFFF", "#34486A", mouth="open", acc=[("sailor_hat",), ("sailor_collar",)]),  # 13 sailor
    P("#FFC98A", "#FFF1DE", "#6E4420", pose="wave", acc=[("chef_hat",), ("collar", "#E5484D", None)]),  # 14 chef
    P("#AFB8E6", "#E8ECFF", "#343E78", pattern="spots", spots=("#E5484D", "#2F6BD8", "#FFD23F", "#43C65C"),
      acc=[("beret",), ("palette_brush",)]),                                                # 15 painter
    # tier 4: costumes, a cape from here on
    P("#A8754B", "#E8CBA8", "#3E2412", acc=[("deerstalker",), ("monocle",)],
      cape=("#6E4824", "#C9A27A")),                                                           # 16 detective
    P("#F2B36B", "#FFE6C4", "#5E3510", mouth="open", acc=[("pilot_cap",), ("scarf", "#FFFFFF", "#E5484D")],
      cape=("#8A5A34", "#D9B38C")),                                                           # 17 pilot
    P("#E9E3D8", "#FFFFFF", "#3C3A48", acc=[("helmet",), ("shield",)], cape=("#C8302E", "#F08080")),  # 18 knight
    P("#4A4A5E", "#6E6E86", "#17171F", pattern="mask", mark="#2B2B3A", eyes="slit", eye="#FFD23F",
      whisker="#B9B9CC", acc=[("ninja_band",), ("ninja_scarf",)], cape=("#2B2B3A", "#5A5A72")),  # 19 ninja
    P("#C7B2FF", "#EEE6FF", "#3B2A7A", eyes="sparkle", acc=[("wizard_hat",), ("wand",)],
      cape=("#5B3FC4", "#9B86F0"), stars=True),                                                # 20 wizard
    # tier 5: a glow behind, grander props
    P("#F4F4F8", "#FFFFFF", "#3A4256", mouth="open", acc=[("space_suit",), ("space_helmet",)],
      glow=("#8FD3FF", 0.55), back=[("space_sparkles",)]),                                    # 21 astronaut
    P("#FF6FA8", "#FFD0E4", "#5A1233", pose="wave", acc=[("shades",), ("guitar",)], glow=("#FF4FD8", 0.45),
      cape=("#1A1420", "#5A4A6A"), mouth="open"),                                              # 22 rock star
    P("#FFD3E4", "#FFF3F8", "#8A3A5E", eyes="happy", acc=[("flower_crown",), ("collar", "#FF8FB8", "#FF4F7B")],
      glow=("#FF9EC4", 0.5), back=[("petals",)]),                                              # 23 sakura
    P("#E6F6FF", "#FFFFFF", "#2E5A80", eye="#4AA8FF", acc=[("earmuffs",), ("scarf", "#8FD3FF", "#FFFFFF")],
      glow=("#BFEFFF", 0.6), back=[("snowflakes",)]),                                          # 24 snowflake
    P("#FFD54A", "#FFF4C2", "#7A4E00", eyes="happy", mouth="open", acc=[("sunflower_clip",), ("collar", "#FF8F1F", "#FF5A1F")],
      glow=("#FFE04A", 0.6), back=[("sun_rays",)]),                                            # 25 sunny
    # tier 6: glow, cape and a themed scene
    P("#FFE04A", "#FFF6C2", "#4A2E7A", pattern="stripes", eye="#7A4AE0", acc=[("bolt_mark",), ("clasp", "#7A4AE0")],
      glow=("#B38CFF", 0.6), back=[("lightning",)], cape=("#5B3FC4", "#9B86F0"), tail="flame"),  # 26 thunder
    P("#5CC8D8", "#D4F6FA", "#0F4E5E", eye="#1F6F99", acc=[("shell_crown",), ("clasp", "#FFB7A0")],
      glow=("#4FC3E8", 0.5), cape=("#1F6F99", "#4FC3E8"), front=[("waves",)]),                # 27 ocean
    P("#9CD67A", "#E6F6D8", "#2A5A1C", pattern="tabby", mark="#6BAA4A", acc=[("leaf_crown",), ("clasp", "#FF6B4A")],
      glow=("#8FE07A", 0.5), cape=("#3D7A2E", "#8FCB6B"), tail="up"),                       # 28 forest
    P("#FFC4E1", "#FFF0F8", "#8A2D66", pattern="swirl", mark="#7FD8F0", mouth="open",
      acc=[("lollipop",), ("bow", "#7FD8F0")], glow=("#FF9ED6", 0.5), cape=("#FF7AB0", "#FFE04A")),  # 29 candy
    P("#FFFFFF", "#FFF8F0", "#5A3A7A", pattern="spots", spots=("#FF5A5A", "#FFE04A", "#4AA8FF", "#5ED46B"),
      eyes="sparkle", acc=[("clasp", "#9B6BFF")], glow=("#FFFFFF", 0.6), back=[("rainbow",)],
      cape=("#9B6BFF", "#4AA8FF")),                                                            # 30 rainbow
    # tier 7: gem crowns, then wings
    P("#6FD6A2", "#DDF7EA", "#0E5238", eye="#0E8A5A", acc=[("crown", "#7CF0B8", "#0E5238", ("#0EA86A", "#FFFFFF", "#0EA86A")),
      ("necklace", ("#0EA86A",) * 5)], glow=("#3FE0A0", 0.55), cape=("#0E8A5A", "#7CF0B8"), tail="up"),  # 31 jade
    P("#FFCF3F", "#FFF0B0", "#6E4A00", eyes="sparkle", acc=[("crown",), ("necklace",)], glow=("#FFD23F", 0.65),
      cape=("#E5484D", "#FFD23F"), back=[("sun_rays", "#FFE680")]),                           # 32 golden
    P("#DDF4FF", "#FFFFFF", "#3A5E8A", eye="#7ACBFF", eyes="sparkle",
      acc=[("crown", "#BFEFFF", "#3A5E8A", ("#FFFFFF", "#7ACBFF", "#FFFFFF"), True), ("necklace", ("#7ACBFF",) * 5)],
      glow=("#9BE3FF", 0.7), cape=("#7ACBFF", "#E6F8FF"), back=[("space_sparkles",)]),      # 33 crystal
    P("#FF7A3A", "#FFD08A", "#6E1E00", eye="#FFD23F", eyes="slit", tail="flame", tail_tip="#FFE04A",
      acc=[("crown", "#FFD23F", "#8A3A00", ("#E5484D", "#FFE04A", "#E5484D"))], glow=("#FF8A3A", 0.65),
      wings=("#FF5A1F", "#8A1E00", "fire")),                                                   # 34 phoenix
    P("#5AC48A", "#E6F2B0", "#0E4028", eye="#FFD23F", eyes="slit", tail="dragon",
      acc=[("horns",), ("necklace", ("#FFD23F", "#E5484D", "#FFD23F", "#E5484D", "#FFD23F"))], glow=("#6FE0A0", 0.6),
      wings=("#2E8A5A", "#0E4028", "bat")),                                                    # 35 dragon
    # tier 8: moon, sun, galaxy and rainbow, wings, crowns and gems together
    P("#D8DEFF", "#FFFFFF", "#2E3A7A", eye="#4A5AE0", eyes="sparkle", acc=[("moon",), ("necklace", ("#BFD0FF",) * 5)],
      glow=("#A8B8FF", 0.7), wings=("#FFFFFF", "#4A5AA0", "feather"), cape=("#2E3A7A", "#7A8AE0")),  # 36 moon guardian
    P("#FFC23F", "#FFF0B0", "#6E3A00", eyes="sparkle", mouth="open", acc=[("crown", "#FFE04A", "#8A4A00", ("#E5484D", "#E5484D", "#E5484D"), True),
      ("necklace",), ("sceptre",)], glow=("#FFB000", 0.7), back=[("sun_disc",)], cape=("#C8302E", "#FFD23F")),  # 37 sun emperor
    P("#3A2A7A", "#6A4AC4", "#0E0826", eye="#FF7AF0", pattern="stars", star="#FFFFFF", whisker="#C9B8FF",
      acc=[("crown", "#C9A6FF", "#2A1A5A", ("#FF7AF0", "#FFFFFF", "#7ACBFF")), ("galaxy_ring",)],
      glow=("#7A4AE0", 0.75), back=[("space_sparkles",)], wings=("#5B3FC4", "#1A0E40", "feather")),  # 38 galaxy
    P("#F2C4FF", "#FFF0FF", "#5A1A7A", eye="#B04AE0", eyes="sparkle",
      acc=[("crown", "#FFD23F", "#7A3A00", ("#FF7AF0", "#4AA8FF", "#FF7AF0"), True), ("necklace",), ("sceptre",)],
      glow=("#E08AFF", 0.75), wings=("#FFFFFF", "#9A4AC4", "feather"), cape=("#7A2AA0", "#E0A6FF"),
      back=[("space_sparkles",)]),                                                             # 39 cosmic queen
    P("#FFFFFF", "#FFF4D6", "#5A3000", eye="#E5484D", eyes="sparkle", mouth="open", tail="up", tail_tip="#FFD23F",
      earfur="#FFD23F", paw="#FFE6A0",
      acc=[("crown", "#FFD23F", "#7A3A00", ("#E5484D", "#4AA8FF", "#43C65C"), True),
           ("necklace",)], glow=("#FFFFFF", 0.9), back=[("sun_rays", "#FFD23F"), ("space_sparkles",)],
      wings=("#FFD23F", "#8A5A00", "feather"), cape=("#4A2AA0", "#FF7AF0"), rainbow_glow=True),  # 40 legend
]

ACCESSORIES = {
    "collar": collar, "bow": bow, "tiara": tiara, "scarf": scarf, "fluff": fluff, "caramel": caramel,
    "leaf": leaf, "sailor_hat": sailor_hat, "sailor_collar": sailor_collar, "chef_hat": chef_hat,
    "beret": beret, "palette_brush": palette_brush, "deerstalker": deerstalker, "monocle": monocle,
    "pilot_cap": pilot_cap, "helmet": helmet, "shield": shield, "ninja_band": ninja_band,
    "ninja_scarf": ninja_scarf, "wizard_hat": wizard_hat, "wand": wand, "space_helmet": space_helmet,
    "space_suit": space_suit, "shades": shades, "guitar": guitar, "flower_crown": flower_crown,
    "petals": petals, "snowflakes": snowflakes, "earmuffs": earmuffs, "sun_rays": sun_rays,
    "sunflower_clip": sunflower_clip, "lightning": lightning, "bolt_mark": bolt_mark, "waves": waves,
    "shell_crown": shell_crown, "leaf_crown": leaf_crown, "lollipop": lollipop, "rainbow": rainbow,
    "crown": crown, "clasp": clasp, "necklace": necklace, "horns": horns, "moon": moon,
    "sun_disc": sun_disc, "galaxy_ring": galaxy_ring, "space_sparkles": space_sparkles, "sceptre": sceptre,
    "star_mark": lambda p: star(128, 70, 14, "#FFE04A", p["line"], 3),
}

# Accessories worn behind the head (the rest go in front of everything).
BEHIND_HEAD = {"necklace", "collar", "scarf", "sailor_collar", "ninja_scarf", "space_suit", "clasp",
               "galaxy_ring", "shield", "guitar", "wand", "palette_brush", "lollipop", "sceptre"}


def apply(items, p):
    return "".join(ACCESSORIES[name](p, *args) for name, *args in items)


def scale_of(lv):
    """Level 1 fills about two thirds of the picture, level 40 nearly all of it."""
    return 0.62 + 0.30 * (lv - 1) / (LEVELS - 1)


def cat_svg(lv):
    p = CATS[lv - 1]
    acc = p.get("acc", [])
    behind = [a for a in acc if a[0] in BEHIND_HEAD]
    front = [a for a in acc if a[0] not in BEHIND_HEAD]
    s = scale_of(lv)
    parts = []
    if "glow" in p:
        colour, strength = p["glow"]
        parts.append(aura("glow%02d" % lv, colour, strength))
    if p.get("rainbow_glow"):
        parts.append(rainbow_rings())
    inner = []
    inner.append(ellipse(128, 242, 86, 12, "#000000", fill_opacity=0.18))
    inner.append(apply(p.get("back", []), p))
    if "wings" in p:
        inner.append(wings(p, *p["wings"]))
    if "cape" in p:
        inner.append(cape(p, *p["cape"]))
    inner.append(tail(p))
    inner.append(body(p))
    inner.append(pattern_body(p))
    if p.get("pattern") == "stripes":
        inner.append(path("M76 170 L96 176 L80 186 M180 170 L160 176 L176 186", line=p["line"], w=5))
    inner.append(paws(p))
    inner.append(apply(behind, p))
    inner.append(ears(p))
    inner.append(head(p))
    inner.append(face(p))
    inner.append(raised_paw(p))
    inner.append(apply(front, p))
    inner.append(apply(p.get("front", []), p))
    if p.get("stars"):
        inner.append(star(40, 60, 9, "#FFE04A", p["line"], 2.5) + star(222, 84, 7, "#FFE04A", p["line"], 2.5))
    # Scale about the middle of the ground line, so every cat sits on the same floor.
    pivot_x, pivot_y = 128, 246
    parts.append('<g transform="translate(%.2f %.2f) scale(%.3f)">%s</g>' % (
        pivot_x * (1 - s), pivot_y * (1 - s), s, "".join(inner)))
    body_svg = "\n  ".join(x for x in parts if x)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- cat level %d, written by tools/content/make_cats.py -->\n  %s\n</svg>\n'
            % (SIZE, SIZE, SIZE, SIZE, lv, body_svg))


def main():
    assert len(CATS) == LEVELS
    os.makedirs(OUT, exist_ok=True)
    for lv in range(1, LEVELS + 1):
        with open(os.path.join(OUT, "cat_%02d.svg" % lv), "w", encoding="utf-8", newline="\n") as f:
            f.write(cat_svg(lv))
    print("wrote %d cats to %s" % (LEVELS, os.path.normpath(OUT)))


if __name__ == "__main__":
    main()
