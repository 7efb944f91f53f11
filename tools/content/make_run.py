#!/usr/bin/env python3
"""The cat run's content: the tile, terrain, map and backdrop rows, and the run's pictures.

    python3 tools/content/make_run.py          # writes content/ui/run/*.svg
    (make_tables.py imports run_world() for the table rows)

Every terrain starts and ends running along its map's own way (up on a climbing map, down on a
descending one), so any terrain can follow any other. A map is a start strip, a body of terrains
chosen by level and a finish strip; later levels run faster, on a larger grid (less of the path
on screen), with more turns and gaps, shorter side runs and the camera tilting on turns.
Jumps cover three cells: a gap is one empty cell between two edge tiles, and the two tiles after
the landing are plain so the jump ends on the road.
"""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.join(HERE, "..", "..", "content", "ui", "run")
CATS_ART = os.path.join(HERE, "..", "..", "content", "ui", "runcats")
MAP_COUNT = 36

ROAD = "ui/run/tile_road.svg"
TILES = [  # id, description, code, difficulty, pictures
    (1, "plain road", "S", 0.0, [ROAD]),
    (2, "plain road, camera level again", "N", 0.0, [ROAD]),
    (3, "pearl and check tile", "I", 0.2, [ROAD]),
    (4, "turn (left of the way up, right of the way down)", "L", 0.5, ["ui/run/tile_turn.svg", "ui/run/tile_turn.svg"]),
    (5, "turn (the other side)", "J", 0.5, ["ui/run/tile_turn.svg", "ui/run/tile_turn.svg"]),
    (6, "gap edge", "O", 0.6, [ROAD, "ui/run/tile_edge.svg", "ui/run/tile_edge2.svg"]),
    (7, "gap", "D", 0.8, []),
    (8, "finish", "E", 0.0, ["ui/run/tile_finish.svg"]),
]
CODE = {c: i for i, _, c, _, _ in TILES}


def codes(text):
    return [CODE[c] for c in text]


# Terrains: (code string, difficulty, description) per kind of map. "up" maps climb, "down"
# maps descend; the letters are the tile codes.
def terrain_kinds():
    kinds = []
    for way in ("up", "down"):
        side_a, side_b = ("L", "J") if way == "up" else ("L", "J")
        kinds += [
            (way, "start", "SSS", 0.0, "start strip"),
            (way, "finish", "SSE", 0.0, "finish line"),
            (way, "straight", "SISI", 0.1, "pearl lane"),
            (way, "straight", "SIIS", 0.1, "pearl pair"),
            (way, "gap", "IODOSS", 0.6, "one gap"),
            (way, "gap", "SIODOSSI", 0.6, "gap after pearls"),
        ]
        for n in (4, 3, 2):
            run = ("I" * n)[:n]
            kinds.append((way, "turn", side_a + run + side_b + "N", 0.3 + 0.1 * (4 - n),
                          "side run of %d" % n))
            kinds.append((way, "turn", side_b + run + side_a + "N", 0.3 + 0.1 * (4 - n),
                          "other side run of %d" % n))
        kinds.append((way, "turngap", "LIODOSIJN", 0.9, "gap on a side run"))
        kinds.append((way, "turngap", "JIODOSIL" + "N", 0.9, "gap on the other side run"))
    return kinds


def run_world():
    tiles = [{"ID": i, "Description": d, "Code": c, "Difficulty": diff, "ResPath": res}
             for i, d, c, diff, res in TILES]
    kinds = terrain_kinds()
    terrains = []
    by = {}
    for tid, (way, kind, text, diff, desc) in enumerate(kinds, start=1):
        terrains.append({"ID": tid, "Code": text, "Difficulty": diff,
                         "Description": "%s (%s)" % (desc, "climbing" if way == "up" else "descending"),
                         "TileGroup": codes(text)})
        by.setdefault((way, kind), []).append((tid, diff))

    maps = []
    for lv in range(1, MAP_COUNT + 1):
        rnd = random.Random(1000 + lv)
        way = "up" if lv <= 3 or lv % 2 == 1 else "down"
        t = (lv - 1) / (MAP_COUNT - 1)  # 0 … 1 over the levels
        if lv == 1:
            # The first run teaches a turn each way and one jump, with the tutorial's overlays.
            body = [pick(by, way, "turn", 0), pick(by, way, "straight", 0), pick(by, way, "gap", 0)]
        else:
            n = 4 + lv // 3
            weights = {"straight": max(1.0, 4 - 4 * t), "turn": 3.0, "gap": 1 + 3 * t,
                       "turngap": 0 if lv < 8 else 2 * t}
            body = []
            for _ in range(n):
                kind = rnd.choices(list(weights), weights=list(weights.values()))[0]
                options = [tid for tid, diff in by[(way, kind)] if diff <= 0.3 + t]
                options = options or [tid for tid, _ in by[(way, kind)]]
                body.append(rnd.choice(options))
        maps.append({"ID": lv, "BackGround": (lv - 1) // 4 % 3 + 1, "RewardGold": 1000 * lv,
                     "RewardDiamond": 2 + lv // 5, "Direction": 1 if way == "up" else 2,
                     "Width": 5, "Scale": round(1.0 + 0.4 * t, 2),
                     "IsRotate": lv >= 6 and lv % 3 == 0, "Speed": round(2.6 + 2.4 * t, 2),
                     "Terrain": [pick(by, way, "start", 0)] + body + [pick(by, way, "finish", 0)]})

    backgrounds = [
        {"ID": 1, "BGColour": "ui/run/bg_meadow.svg", "BGDecorate": "ui/run/deco_cloud.svg",
         "BGDecorateMaxTransparency": 0.9, "BGDecorateMinTransparency": 0.5},
        {"ID": 2, "BGColour": "ui/run/bg_sunset.svg", "BGDecorate": "ui/run/deco_petal.svg",
         "BGDecorateMaxTransparency": 0.85, "BGDecorateMinTransparency": 0.45},
        {"ID": 3, "BGColour": "ui/run/bg_night.svg", "BGDecorate": "ui/run/deco_star.svg",
         "BGDecorateMaxTransparency": 1.0, "BGDecorateMinTransparency": 0.55},
    ]
    return tiles, terrains, maps, backgrounds


def pick(by, way, kind, i):
    return by[(way, kind)][i][0]


# ---- pictures --------------------------------------------------------------------------------

def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (w, h, w, h, body))


def tile(inner, base="#f3dfb8", edge="#c99b62"):
    return svg(128, 128, (
        '<rect x="2" y="2" width="124" height="124" rx="14" fill="%s" stroke="%s" stroke-width="4"/>'
        '<rect x="12" y="12" width="104" height="104" rx="10" fill="none" stroke="#ffffff" stroke-opacity="0.45" stroke-width="3"/>'
        % (base, edge)) + inner)


PAW = ('<g fill="#d9b98a"><ellipse cx="64" cy="74" rx="14" ry="11"/><circle cx="46" cy="56" r="6"/>'
       '<circle cx="58" cy="48" r="6"/><circle cx="70" cy="48" r="6"/><circle cx="82" cy="56" r="6"/></g>')


def pictures():
    out = {}
    out["tile_road.svg"] = tile(PAW)
    out["tile_turn.svg"] = tile('<circle cx="64" cy="64" r="40" fill="#ffe9a8" stroke="#e0a640" stroke-width="4"/>', "#f7e2b0")
    # The broken lip faces +y (the top of the picture is the far side of a climbing take-off).
    lip = '<path d="M2 2 L126 2 L126 22 L104 34 L84 22 L64 36 L44 22 L24 34 L2 22 Z" fill="#7a5232"/>'
    out["tile_edge.svg"] = tile(PAW + lip)
    out["tile_edge2.svg"] = tile(lip + '<g transform="rotate(180 64 64)">%s</g>' % lip)
    checks = "".join('<rect x="%d" y="%d" width="26" height="26" fill="#333a4d"/>' % (12 + 26 * i, 12 + 26 * j)
                     for i in range(4) for j in range(4) if (i + j) % 2 == 0)
    out["tile_finish.svg"] = tile(checks, "#ffffff", "#333a4d")
    arrow = ('<path d="M22 50 L70 50 L70 28 L108 64 L70 100 L70 78 L22 78 Z" fill="%s" stroke="%s" '
             'stroke-width="6" stroke-linejoin="round"/>')
    out["catrun_scene_arrow2.svg"] = svg(128, 128, arrow % ("#ffffff", "#4a7bd0"))
    out["catrun_scene_arrow.svg"] = svg(128, 128, arrow % ("#ffd84a", "#e06a1a"))
    out["catrun_scene_pearl.svg"] = svg(128, 128, (
        '<defs><radialGradient id="p" cx="0.38" cy="0.35" r="0.7"><stop offset="0" stop-color="#ffffff"/>'
        '<stop offset="0.55" stop-color="#f4e6ff"/><stop offset="1" stop-color="#b89be0"/></radialGradient></defs>'
        '<ellipse cx="64" cy="100" rx="26" ry="7" fill="#000000" fill-opacity="0.18"/>'
        '<circle cx="64" cy="62" r="30" fill="url(#p)" stroke="#8f6fc4" stroke-width="3"/>'
        '<ellipse cx="54" cy="50" rx="9" ry="6" fill="#ffffff"/>'))
    sky = [("bg_meadow.svg", "#bfe8ff", "#e9f9d8", "#8fcf72"), ("bg_sunset.svg", "#ffc59e", "#ffe6c4", "#e59a8a"),
           ("bg_night.svg", "#1d2350", "#3b3f7a", "#272b5e")]
    for name, top, mid, hills in sky:
        out[name] = svg(1080, 1920, (
            '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient></defs><rect width="1080" height="1920" fill="url(#g)"/>'
            '<g fill="%s" fill-opacity="0.35"><circle cx="120" cy="1800" r="420"/><circle cx="980" cy="1880" r="380"/>'
            '<circle cx="900" cy="260" r="220"/><circle cx="140" cy="420" r="160"/></g>' % (top, mid, hills)))
    out["deco_cloud.svg"] = svg(160, 100, '<g fill="#ffffff"><circle cx="50" cy="60" r="30"/><circle cx="85" cy="45" r="36"/>'
                                '<circle cx="118" cy="62" r="26"/><rect x="40" y="60" width="90" height="28" rx="14"/></g>')
    out["deco_petal.svg"] = svg(100, 100, '<g fill="#ff9ec4" stroke="#e0709c" stroke-width="3">'
                                + "".join('<ellipse cx="50" cy="28" rx="14" ry="22" transform="rotate(%d 50 50)"/>' % a
                                          for a in range(0, 360, 72)) + '</g><circle cx="50" cy="50" r="9" fill="#ffe066"/>')
    out["deco_star.svg"] = svg(100, 100, '<path d="M50 6 L61 38 L95 38 L67 58 L78 92 L50 71 L22 92 L33 58 L5 38 L39 38 Z" '
                               'fill="#fff3a0" stroke="#f3c642" stroke-width="3" stroke-linejoin="round"/>')
    # Level buttons of the selection page: open (1), locked (2), and the crown of a perfect clear.
    out["catrun_select_levelbg1.svg"] = svg(160, 160, (
        '<rect x="6" y="10" width="148" height="144" rx="34" fill="#e07d2e"/>'
        '<rect x="6" y="4" width="148" height="140" rx="34" fill="#ffb347" stroke="#ffffff" stroke-width="6"/>'
        '<ellipse cx="80" cy="36" rx="52" ry="14" fill="#ffffff" fill-opacity="0.35"/>'))
    out["catrun_select_levelbg2.svg"] = svg(160, 160, (
        '<rect x="6" y="10" width="148" height="144" rx="34" fill="#7d8796"/>'
        '<rect x="6" y="4" width="148" height="140" rx="34" fill="#b9c2cf" stroke="#ffffff" stroke-width="6"/>'
        '<rect x="58" y="78" width="44" height="36" rx="8" fill="#6b7585"/>'
        '<path d="M66 80 L66 66 A14 14 0 0 1 94 66 L94 80" fill="none" stroke="#6b7585" stroke-width="8"/>'))
    out["crown.svg"] = svg(120, 90, (
        '<path d="M10 78 L16 22 L40 48 L60 10 L80 48 L104 22 L110 78 Z" fill="#ffd23f" stroke="#c98a12" '
        'stroke-width="5" stroke-linejoin="round"/><circle cx="60" cy="60" r="8" fill="#ff5a7a"/>'
        '<circle cx="32" cy="64" r="6" fill="#5ac8ff"/><circle cx="88" cy="64" r="6" fill="#5ac8ff"/>'))
    return out


# The running cat of each tier of five levels: two running steps, a leap and a fall, drawn from
# the tier's first cat (cats/cat_NN.svg, made by make_cats.py).
TIER_CATS = [1, 6, 11, 16, 21, 26, 31, 36]


def cat_poses():
    import re
    out = {}
    for tier, lv in enumerate(TIER_CATS, start=1):
        with open(os.path.join(HERE, "..", "..", "content", "cats", "cat_%02d.svg" % lv), encoding="utf-8") as f:
            text = f.read()
        inner = re.sub(r"^.*?<svg[^>]*>", "", text, count=1, flags=re.S)
        inner = inner[:inner.rfind("</svg>")]
        shadow = '<ellipse cx="128" cy="236" rx="%d" ry="14" fill="#000000" fill-opacity="0.22"/>'
        poses = {
            "run_a": shadow % 80 + '<g transform="rotate(-7 128 140) translate(0 -8)">%s</g>' % inner,
            "run_b": shadow % 84 + '<g transform="rotate(7 128 140) translate(0 4)">%s</g>' % inner,
            "jump": shadow % 50 + '<g transform="translate(128 110) scale(1.12) translate(-128 -128)">%s</g>' % inner,
            "die": ('<g transform="rotate(100 128 150) translate(0 10)" opacity="0.85">%s</g>' % inner
                    + '<g stroke="#5a4a8a" stroke-width="6" fill="none"><circle cx="92" cy="40" r="14"/>'
                    '<circle cx="128" cy="28" r="12"/><circle cx="164" cy="40" r="14"/></g>'),
        }
        for pose, body in poses.items():
            out["tier%d_%s.svg" % (tier, pose)] = svg(256, 256, body)
    return out


def main():
    os.makedirs(ART, exist_ok=True)
    os.makedirs(CATS_ART, exist_ok=True)
    for folder, named in ((ART, pictures()), (CATS_ART, cat_poses())):
        for name, text in named.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
