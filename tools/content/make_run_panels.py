#!/usr/bin/env python3
"""Writes the cat run's panel templates: Prefabs/UI/MapPanel.json, SelectMapsPanel.json,
BattleResultPanel.json and the challenge's ChallengePanel.json, ChallengeResultPanel.json,
ResurrectedPanel.json and GetChallengeCouponPanel.json (the format of engine/ui/TEMPLATES.md).

    python3 tools/content/make_run_panels.py

The twelve level buttons of a selection page and the result's blocks repeat, so a script keeps
them in step; edit it and run it again.
"""

import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "Prefabs", "UI")


def node(name, rect=None, components=(), children=(), active=True):
    n = {"name": name, "rect": rect or {"stretch": True}}
    if not active:
        n["active"] = False
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


# Positions here are y-up from the anchor (ay 1 is the top edge); templates are y-down.
def at(x, y, w, h, ax=0.5, ay=0.5):
    return {"anchorMin": [ax, 1 - ay], "anchorMax": [ax, 1 - ay], "size": [w, h], "pos": [x, -y]}


def top_strip(height):
    return {"anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, height]}


def image(sprite, sliced=None, **kw):
    c = {"type": "Image", "sprite": sprite}
    if sliced:
        c.update({"imageType": "sliced", "border": [sliced] * 4})
    c.update(kw)
    return c


def text(size, color="#ffffff", outline=None, lang=None, align="MiddleCenter", value=""):
    t = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align, "bold": True,
         "bestFit": True, "minSize": max(18, size // 2), "maxSize": size}
    if outline:
        t.update({"outline": outline, "outlineWidth": 3})
    out = [t]
    if lang:
        out.append({"type": "LangText", "id": lang})
    return out


def button(name, x, y, w, h, colour, lang, ax=0.5, ay=0.5, outline="#2a8a2c", label_size=44, extra=()):
    return node(name, at(x, y, w, h, ax, ay),
                [image("ui/common/button_%s.svg" % colour, 40), {"type": "Button", "pressedScale": 0.94},
                 {"type": "UISound", "clips": ["click"]}],
                [node("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [12, 0], "offsetMax": [-12, -8]},
                      text(label_size, outline=outline, lang=lang))] + list(extra))


def sounds(name, clips):
    return node(name, at(0, 0, 1, 1), [{"type": "SoundPlayer", "clips": clips}])


def map_panel():
    refs = {"m_TapArea": "TapArea", "m_StageText": "Top/Stage/Text", "m_PearlText": "Top/Pearls/Count",
            "m_fingerObj": "FingerObj", "m_finger": "FingerObj/Finger", "m_Tutorial": "Tutorial",
            "m_TutorialText": "Tutorial/Bubble/Text", "m_Carryon": "Carryon/Button",
            "m_CarryonText": "Carryon/Button/Label", "m_Sound": "Sound", "m_CatSound": "CatSound",
            "m_ResultSound": "ResultSound"}
    return node("MapPanel", None, [{"type": "CanvasGroup"}, {"type": "UI_MapPanel", "uiType": "Normal",
                                                                "needAnimation": False, "refs": refs}], [
        node("TapArea", None, [{"type": "Graphic", "color": "#00000000"}, {"type": "RunTapArea"}]),
        node("Top", top_strip(220), (), [
            node("Stage", at(-140, -110, 420, 110, 0.5, 1), [image("ui/common/toptip_bg.svg", 40, raycastTarget=False)],
                 [node("Text", None, text(56, outline="#2b2f55"))]),
            node("Pearls", at(-200, -110, 340, 96, 1, 1), [image("ui/main/counter_bg.svg", 32, raycastTarget=False)],
                 [node("Icon", at(-100, 0, 84, 84), [image("ui/run/catrun_scene_pearl.svg", raycastTarget=False)]),
                  node("Count", at(40, 0, 230, 80), text(46, outline="#5b3f8c"))]),
        ]),
        node("FingerObj", at(60, -420, 10, 10), (), [
            node("Finger", at(20, -20, 180, 180), [image("ui/tutorial/finger.svg", raycastTarget=False)])],
             active=False),
        node("Tutorial", None, [{"type": "Graphic", "color": "#0000004d"}, {"type": "Button", "pressedScale": 1}], [
            node("Bubble", at(0, 430, 760, 200), [image("ui/tutorial/bubble.svg", raycastTarget=False)],
                 [node("Text", {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [40, 30], "offsetMax": [-40, -30]},
                       text(52, color="#5a3a22"))]),
            node("Cat", at(-330, 620, 200, 200), [image("ui/tutorial/guide_cat.svg", raycastTarget=False)]),
        ], active=False),
        node("Carryon", None, [{"type": "Graphic", "color": "#00000099"}], [
            button("Button", 0, 0, 520, 170, "green", None, label_size=60)], active=False),
        sounds("Sound", ["boxopen"]),
        sounds("CatSound", ["error", "click", "coin"]),
        sounds("ResultSound", ["levelup", "error"]),
    ])


def select_maps_panel():
    items = []
    for i in range(12):
        col, row = i % 3, i // 3
        me = "Frame/Page/Level%d" % i  # refs are paths from the template's root
        items.append(node("Level%d" % i, at(-300 + 300 * col, 420 - 250 * row, 220, 220),
                          [image("ui/run/catrun_select_levelbg1.svg"), {"type": "Button", "pressedScale": 0.92},
                           {"type": "UISound", "clips": ["click"]},
                           {"type": "UI_MapGroupItem", "refs": {"m_BgIcon": me, "m_Num": me + "/Num",
                                                                "m_Crown": me + "/Crown", "m_Btn": me}}],
                          [node("Num", {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 18], "offsetMax": [0, 0]},
                                text(76, outline="#b8591a")),
                           node("Crown", at(0, 100, 120, 90), [image("ui/run/crown.svg", raycastTarget=False)])]))
    refs = {"m_CloseBtn": "Frame/CloseBtn", "m_LeftBtn": "Frame/LeftBtn", "m_RightBtn": "Frame/RightBtn",
            "m_FirstTenpagesBtn": "Frame/FirstTenBtn", "m_NextTenpagesBtn": "Frame/NextTenBtn",
            "m_StartlevelBtn": "Frame/StartBtn", "m_ShowPfBtn": "Frame/PfBtn", "m_Check": "Frame/PfBtn/Check",
            "m_MapText": "Frame/Ribbon/Title", "m_Page": "Frame/Page", "m_LeftBtnText": "Frame/LeftBtn/Label",
            "m_RightBtnText": "Frame/RightBtn/Label", "mItemArray": ["Frame/Page/Level%d" % i for i in range(12)]}
    small = dict(label_size=38, outline="#2d5f9c")
    return node("SelectMapsPanel", None, [{"type": "CanvasGroup"}, {"type": "UI_SelectMapsPanel", "uiType": "Normal",
                                                                      "needAnimation": False, "refs": refs}], [
        node("Backdrop", None, [image("ui/run/bg_meadow.svg")]),
        node("Frame", at(0, 0, 1000, 1640), [image("ui/common/panel_frame.svg", 56)], [
            node("Ribbon", at(0, 18, 640, 136, 0.5, 1) | {"pivot": [0.5, 0]}, [image("ui/common/title_ribbon.svg")],
                 [node("Title", {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [70, 4], "offsetMax": [-70, -34]},
                       text(52, outline="#b8391a"))]),
            node("CloseBtn", at(-20, -20, 110, 110, 1, 1), [image("ui/common/button_close.svg"),
                                                            {"type": "Button", "pressedScale": 0.9},
                                                            {"type": "UISound", "clips": ["click"]}]),
            node("Page", at(0, 60, 940, 1100), [image("ui/common/panel_inner.svg", 30, raycastTarget=False)], items),
            button("LeftBtn", -330, -600, 250, 110, "blue", None, **small),
            button("RightBtn", 330, -600, 250, 110, "blue", None, **small),
            button("FirstTenBtn", -330, -720, 250, 96, "gray", None, label_size=34, outline="#55606e",
                   extra=[node("Tag", at(0, 0, 200, 80), text(40, value="« 10"))]),
            button("NextTenBtn", 330, -720, 250, 96, "gray", None, label_size=34, outline="#55606e",
                   extra=[node("Tag", at(0, 0, 200, 80), text(40, value="10 »"))]),
            button("StartBtn", 0, -660, 330, 150, "orange", 45008, label_size=52, outline="#b8591a"),
            node("PfBtn", at(-300, 670, 330, 90), [{"type": "Graphic", "color": "#00000000"},
                                                   {"type": "Button", "pressedScale": 0.95},
                                                   {"type": "UISound", "clips": ["click"]}], [
                node("Box", at(-120, 0, 70, 70), [image("ui/common/panel_inner.svg", 20, raycastTarget=False)]),
                node("Check", at(-120, 6, 80, 60), [image("ui/run/crown.svg", raycastTarget=False)]),
                node("Label", at(50, 0, 220, 80), text(36, color="#6b4a33", lang=40193)),
            ]),
        ]),
    ])


def result_panel():
    refs = {"m_Checkpoint": "Frame/Ribbon/Title", "m_RewardDiamond": "Frame/Win/Pf/Reward/Num",
            "m_GoldNum": "Counters/Gold/Num", "m_DiamondNum": "Counters/Diamond/Num",
            "m_TipsText": "Frame/Lost/Tips", "m_WinText": "Frame/Win/Title", "m_LoseText": "Frame/Lost/Title",
            "m_WinObj": "Frame/Win", "m_LostObj": "Frame/Lost", "m_PfObj": "Frame/Win/Pf",
            "m_NoPfObj": "Frame/Win/NoPf", "m_PerfectObj": "Frame/Win/Crown", "m_CloseClick": "Blocker",
            "m_EffectsWin": "Frame/Win/Effects", "m_BackBtn": "Frame/Win/BackBtn", "m_GetBtn": "Frame/Win/Pf/GetBtn",
            "m_TripleRewardBtn": "Frame/Win/Pf/TripleBtn", "m_AgainBtn": "Frame/Lost/AgainBtn",
            "m_BackBtn1": "Frame/Lost/BackBtn", "m_Bg": "Backdrop", "m_EffectsObj": "DiamondEffects"}
    counter = lambda name, x, icon: node(name, at(x, -90, 330, 96, 0.5, 1), [image("ui/main/counter_bg.svg", 32)], [
        node("Icon", at(-125, 0, 84, 84), [image(icon, raycastTarget=False)]),
        node("Num", at(30, 0, 220, 80), text(44, outline="#6b4a33"))])
    return node("BattleResultPanel", None, [{"type": "CanvasGroup"},
                                            {"type": "UI_BattleResultPanel", "uiType": "Normal",
                                             "needAnimation": False, "refs": refs}], [
        node("Backdrop", None, [image("ui/run/bg_meadow.svg")]),
        node("Counters", top_strip(200), (), [
            counter("Gold", -200, "ui/icons/coin.svg"), counter("Diamond", 200, "ui/icons/diamond.svg")]),
        node("Frame", at(0, -40, 940, 1180), [image("ui/common/panel_frame.svg", 56)], [
            node("Ribbon", at(0, 18, 640, 136, 0.5, 1) | {"pivot": [0.5, 0]}, [image("ui/common/title_ribbon.svg")],
                 [node("Title", {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [70, 4], "offsetMax": [-70, -34]},
                       text(52, outline="#b8391a"))]),
            node("Win", None, (), [
                node("Effects", at(0, 250, 10, 10)),
                node("Glow", at(0, 250, 560, 560), [image("ui/panels/glow.svg", raycastTarget=False)]),
                node("Cat", at(0, 250, 380, 380), [image("ui/tutorial/guide_cat.svg", raycastTarget=False)]),
                node("Crown", at(0, 470, 200, 150), [image("ui/run/crown.svg", raycastTarget=False)]),
                node("Title", at(0, 0, 800, 110), text(72, color="#ff8a2a", outline="#ffffff")),
                node("Pf", None, (), [
                    node("Reward", at(0, -150, 360, 120), [image("ui/main/counter_bg.svg", 32)], [
                        node("Icon", at(-110, 0, 100, 100), [image("ui/icons/diamond.svg", raycastTarget=False)]),
                        node("Num", at(40, 0, 200, 100), text(64, outline="#2d5f9c"))]),
                    button("GetBtn", -210, -330, 360, 140, "green", 40017, label_size=50),
                    button("TripleBtn", 210, -330, 360, 140, "orange", 40051, label_size=44, outline="#b8591a",
                           extra=[node("Video", at(-150, 50, 76, 76), [image("ui/panels/video.svg", raycastTarget=False)])]),
                ]),
                node("NoPf", None, (), [
                    node("Tips", at(0, -150, 760, 100), text(44, color="#6b4a33", lang=40194))]),
                button("BackBtn", 0, -480, 300, 110, "blue", 40053, label_size=40, outline="#2d5f9c"),
            ]),
            node("Lost", None, (), [
                node("Cat", at(0, 240, 360, 360), [image("ui/runcats/tier1_die.svg", raycastTarget=False)]),
                node("Title", at(0, -10, 800, 110), text(64, color="#5a6a8a", outline="#ffffff")),
                node("Tips", at(0, -130, 800, 90), text(40, color="#6b4a33")),
                button("AgainBtn", -210, -330, 360, 140, "orange", 40052, label_size=48, outline="#b8591a"),
                button("BackBtn", 210, -330, 360, 140, "blue", 40053, label_size=48, outline="#2d5f9c"),
            ]),
        ]),
        node("DiamondEffects", at(0, -190, 10, 10), [{"type": "UICurrencyCollect", "target": "Counters/Diamond/Icon",
                                                     "icon": "DiamondEffects/Icon"}],
             [node("Icon", at(0, 0, 64, 64), [image("ui/icons/diamond.svg")], active=False)]),
        node("Blocker", None, [{"type": "Graphic", "color": "#00000000"}], active=False),
    ])


CHALLENGE_LABELS = 6  # the most maps one challenge lays
BAR = 900  # the progress bar's length, as UI_ChallengeSliderPanel places its markers
MARKERS = 10  # diamond markers on the bar: the most a challenge level (make_tables.py) offers


def progress_bar(name, x, y, me, markers=0, slider_type=None):
    comps = [image("ui/common/progress_bg.svg", 20, raycastTarget=False),
             {"type": "Slider", "min": 0, "max": 1, "value": 0, "interactable": False, "fill": me + "/Fill"}]
    children = [node("Fill", {"stretch": True, "offsetMin": [4, 4], "offsetMax": [-4, -4]},
                     [image("ui/common/progress_fill.svg", imageType="filled", fillMethod="horizontal", fillAmount=0,
                            raycastTarget=False)])]
    for k in range(markers):
        children.append(node("Diamond%d" % k, at(0, 0, 64, 64, 0, 0.5),
                             [image("ui/icons/diamond.svg", raycastTarget=False)], active=False))
    if slider_type:
        comps.append({"type": slider_type, "refs": {"m_plannedSpeed": me,
                                                    "m_RewardDiamondList": [me + "/Diamond%d" % k
                                                                            for k in range(markers)]}})
    return node(name, at(x, y, BAR, 44, 0.5, 1), comps, children)


def challenge_panel():
    refs = {"m_TapArea": "TapArea", "m_Progressrate": "Top", "m_ProgressrateText": "Top/Percent",
            "m_progressRateText": ["Label%d" % i for i in range(CHALLENGE_LABELS)],
            "m_Sound": "Sound", "m_CatSound": "CatSound", "m_ResultSound": "ResultSound"}
    labels = [node("Label%d" % i, at(0, 0, 200, 80, 0, 1), text(52, color="#ffe14a", outline="#5b3f8c"), active=False)
              for i in range(CHALLENGE_LABELS)]
    return node("ChallengePanel", None, [{"type": "CanvasGroup"}, {"type": "UI_ChallengePanel", "uiType": "Normal",
                                                                     "needAnimation": False, "refs": refs}], [
        node("TapArea", None, [{"type": "Graphic", "color": "#00000000"}, {"type": "RunTapArea"}]),
        node("Top", top_strip(200), (), [
            node("Back", at(0, -100, 1040, 150, 0.5, 1), [image("ui/common/toptip_bg.svg", 40, raycastTarget=False)]),
            progress_bar("Bar", 40, -100, "Top/Bar", MARKERS, "UI_ChallengeSliderPanel"),
            node("Flag", at(-470, -90, 72, 72, 0.5, 1), [image("ui/icons/cat_run.svg", raycastTarget=False)]),
            node("Percent", at(-470, -148, 120, 40, 0.5, 1), text(30, outline="#2b2f55")),
        ]),
    ] + labels + [
        sounds("Sound", ["boxopen"]),
        sounds("CatSound", ["error", "click", "coin"]),
        sounds("ResultSound", ["levelup", "error"]),
    ])


def challenge_result_panel():
    refs = {"m_Title": "Frame/Ribbon/Title", "m_Length": "Frame/Level", "m_Value": "Frame/Bar/Value",
            "m_Slider": "Frame/Bar", "m_RewardText": "Frame/Reward/Label", "m_Reward": "Frame/Reward/Num",
            "m_OkBtn": "Frame/OkBtn", "m_BtnText": "Frame/OkBtn/Label", "m_CloseBtn": "Frame/CloseBtn"}
    return node("ChallengeResultPanel", None, [{"type": "CanvasGroup"},
                                               {"type": "UI_ChallengeResultPanel", "uiType": "Normal",
                                                "needAnimation": False, "refs": refs}], [
        node("Backdrop", None, [image("ui/run/bg_night.svg")]),
        node("Frame", at(0, -40, 940, 1100), [image("ui/common/panel_frame.svg", 56)], [
            node("Ribbon", at(0, 18, 640, 136, 0.5, 1) | {"pivot": [0.5, 0]}, [image("ui/common/title_ribbon.svg")],
                 [node("Title", {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [70, 4], "offsetMax": [-70, -34]},
                       text(52, outline="#b8391a"))]),
            node("CloseBtn", at(-20, -20, 110, 110, 1, 1), [image("ui/common/button_close.svg"),
                                                            {"type": "Button", "pressedScale": 0.9},
                                                            {"type": "UISound", "clips": ["click"]}]),
            node("Cat", at(0, 260, 340, 340), [image("ui/tutorial/guide_cat.svg", raycastTarget=False)]),
            node("Level", at(0, 40, 760, 90), text(56, color="#6b4a33")),
            node("Bar", at(0, -70, 760, 56), [image("ui/common/progress_bg.svg", 20, raycastTarget=False),
                                              {"type": "Slider", "min": 0, "max": 1, "value": 0,
                                               "interactable": False, "fill": "Frame/Bar/Fill"}], [
                node("Fill", {"stretch": True, "offsetMin": [4, 4], "offsetMax": [-4, -4]},
                     [image("ui/common/progress_fill.svg", imageType="filled", fillMethod="horizontal",
                            fillAmount=0, raycastTarget=False)]),
                node("Value", {"stretch": True}, text(38, outline="#7a3d12"))]),
            node("Reward", at(0, -200, 560, 120), [image("ui/main/counter_bg.svg", 32)], [
                node("Label", at(-150, 0, 220, 90), text(44, outline="#2d5f9c")),
                node("Icon", at(30, 0, 100, 100), [image("ui/icons/diamond.svg", raycastTarget=False)]),
                node("Num", at(170, 0, 200, 100), text(64, outline="#2d5f9c"))]),
            button("OkBtn", 0, -380, 360, 140, "green", None, label_size=52),
        ]),
    ])


def resurrected_panel():
    refs = {"m_Countdown": "Frame/Countdown", "m_GoOnBtn": "Frame/GoOnBtn", "m_BtnText": "Frame/GoOnBtn/Label"}
    return node("ResurrectedPanel", None, [{"type": "CanvasGroup"}, {"type": "UI_ResurrectedPanel", "uiType": "PopUp",
                                                                       "needAnimation": True, "refs": refs}], [
        node("Shade", None, [{"type": "Graphic", "color": "#000000a0"}]),
        node("Frame", at(0, 0, 820, 900), [image("ui/common/panel_frame.svg", 56)], [
            node("Cat", at(0, 210, 340, 340), [image("ui/runcats/tier1_die.svg", raycastTarget=False)]),
            node("Ring", at(0, -60, 200, 200), [image("ui/panels/glow.svg", raycastTarget=False)]),
            node("Countdown", at(0, -60, 260, 160), text(120, color="#ff8a2a", outline="#ffffff")),
            button("GoOnBtn", 0, -300, 440, 150, "orange", None, label_size=54, outline="#b8591a",
                   extra=[node("Video", at(-180, 50, 76, 76), [image("ui/panels/video.svg", raycastTarget=False)])]),
        ]),
    ])


def coupon_panel():
    refs = {"m_Title": "Frame/Ribbon/Title", "m_Tips": "Frame/Tips", "m_Num": "Frame/Ticket/Num",
            "m_ReceiveBtn": "Frame/ReceiveBtn", "m_BtnText": "Frame/ReceiveBtn/Label", "m_CloseBtn": "Frame/CloseBtn"}
    return node("GetChallengeCouponPanel", None, [{"type": "CanvasGroup"},
                                                  {"type": "UI_GetChallengeCouponPanel", "uiType": "PopUp",
                                                   "needAnimation": True, "refs": refs}], [
        node("Shade", None, [{"type": "Graphic", "color": "#000000a0"}]),
        node("Frame", at(0, 0, 860, 860), [image("ui/common/panel_frame.svg", 56)], [
            node("Ribbon", at(0, 18, 600, 136, 0.5, 1) | {"pivot": [0.5, 0]}, [image("ui/common/title_ribbon.svg")],
                 [node("Title", {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [70, 4], "offsetMax": [-70, -34]},
                       text(50, outline="#b8391a"))]),
            node("CloseBtn", at(-20, -20, 110, 110, 1, 1), [image("ui/common/button_close.svg"),
                                                            {"type": "Button", "pressedScale": 0.9},
                                                            {"type": "UISound", "clips": ["click"]}]),
            node("Ticket", at(0, 150, 300, 300), [image("ui/panels/glow.svg", raycastTarget=False)], [
                node("Icon", at(0, 0, 200, 200), [image("ui/icons/cat_run.svg", raycastTarget=False)]),
                node("Num", at(90, -90, 140, 80), text(56, outline="#2d5f9c"))]),
            node("Tips", at(0, -90, 720, 120), text(40, color="#6b4a33")),
            button("ReceiveBtn", 0, -280, 420, 150, "green", None, label_size=54,
                   extra=[node("Video", at(-170, 50, 76, 76), [image("ui/panels/video.svg", raycastTarget=False)])]),
        ]),
    ])


def main():
    for name, tree in (("MapPanel", map_panel()), ("SelectMapsPanel", select_maps_panel()),
                       ("BattleResultPanel", result_panel()), ("ChallengePanel", challenge_panel()),
                       ("ChallengeResultPanel", challenge_result_panel()),
                       ("ResurrectedPanel", resurrected_panel()),
                       ("GetChallengeCouponPanel", coupon_panel())):
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, indent=1, ensure_ascii=False)
            f.write("\n")


if __name__ == "__main__":
    main()
