#!/usr/bin/env python3
"""Writes the interface templates of the mail, notice, settings and rename panels
(content/Prefabs/UI/{MailPanel,MailItem,NoticePanel,NoticeItem,SettingPanel,ChangeNamePanel}.json).

The panels share one look (frame, ribbon, close button, cards), so they are built from the
helpers below instead of being written out by hand. Run it after changing a layout; the output
is committed.
"""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "Prefabs", "UI")

BROWN, LIGHT_BROWN = "#6b3a1e", "#8a5a36"


def rect(anchor=(0.5, 0.5), size=(100, 100), pos=(0, 0), pivot=None):
    r = {"anchorMin": list(anchor), "anchorMax": list(anchor), "size": list(size), "pos": list(pos)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def fill(l=0, t=0, r=0, b=0):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [l, t], "offsetMax": [-r, -b]}


def node(name, r=None, comps=(), children=(), active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    if r:
        n["rect"] = r
    if comps:
        n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n


def text(size=40, color=BROWN, align="MiddleCenter", bold=False, wrap=False, outline=None, value=""):
    t = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
         "bestFit": True, "minSize": max(16, size * 3 // 5), "maxSize": size}
    if bold:
        t["bold"] = True
    if wrap:
        t["wrap"] = True
    if outline:
        t["outline"] = outline
        t["outlineWidth"] = 3
    return t


def lang(text_id):
    return {"type": "LangText", "id": text_id}


def image(sprite, border=None, **extra):
    i = {"type": "Image", "sprite": sprite}
    if border:
        i["imageType"] = "sliced"
        i["border"] = [border] * 4
    i.update(extra)
    return i


BUTTONS = {"green": "#2a8a2c", "orange": "#c9641a", "blue": "#2e5a8a", "gray": "#6f6f6f"}


def button(name, r, colour, label_id=None, label_size=40, label_name="Label", extra_children=()):
    label = node(label_name, fill(10, 0, 10, 8),
                 [text(label_size, "#ffffff", bold=True, outline=BUTTONS[colour])] +
                 ([lang(label_id)] if label_id else []))
    return node(name, r, [{"type": "Image", "sprite": "ui/common/button_%s.svg" % colour,
                           "imageType": "sliced", "border": [40, 36, 40, 36]},
                          {"type": "Button", "pressedScale": 0.94}, {"type": "UISound", "clips": ["click"]}],
                [label] + list(extra_children))


def frame(size, children):
    return node("Frame", rect(size=size, pos=(0, 20)), [image("ui/common/panel_frame.svg", 56)], children)


def ribbon(title_id=None):
    comps = [text(52, "#ffffff", bold=True, outline="#b8391a")]
    if title_id:
        comps.append(lang(title_id))
    return node("Ribbon", rect((0.5, 0), (620, 136), (0, -18), (0.5, 0)),
                [image("ui/common/title_ribbon.svg")], [node("Title", fill(70, 4, 70, 34), comps)])


def close_button(name="CloseBtn"):
    return node(name, rect((1, 0), (112, 112), (-14, 14)),
                [image("ui/common/button_close.svg"), {"type": "Button", "pressedScale": 0.92},
                 {"type": "UISound", "clips": ["click"]}])


def counter(name, icon, x, y):
    return node(name, rect((0.5, 0), (330, 72), (x, y)), [image("ui/main/counter_bg.svg", 32)], [
        node("Icon", rect(size=(78, 78), pos=(-150, 0)), [image(icon)]),
        node("Num", fill(70, 0, 20, 4), [text(38, "#ffffff", bold=True, outline=BROWN, value="0")])])


def burst(name, target, icon):
    return node(name, rect(size=(10, 10)), [{"type": "UICurrencyCollect", "target": target,
                                              "icon": "Frame/%s/Icon" % name}],
                [node("Icon", rect(size=(64, 64)), [image(icon)], active=False)])


def panel(name, cls, refs, frame_node, animate=True):
    comp = {"type": cls, "uiType": "PopUp", "refs": refs}
    if not animate:
        comp["needAnimation"] = False
    return node(name, {"stretch": True}, [{"type": "CanvasGroup"}, comp], [frame_node])


def list_view(item_template, item_size, r):
    return node("List", r, [{"type": "Mask"},
                            {"type": "ListView", "vertical": True, "itemSize": item_size, "spacing": 14,
                             "paddingStart": 6, "paddingEnd": 10, "itemTemplate": item_template,
                             "inertia": True}])


# ---- mail ----------------------------------------------------------------------------------------

def mail_panel():
    detail = node("Detail", {"stretch": True}, [image("ui/common/white.svg", None, color="#00000099")], [
        node("Card", rect(size=(900, 1100), pos=(0, 0)), [image("ui/common/panel_frame.svg", 56)], [
            node("Title", rect((0.5, 0), (760, 90), (0, 60), (0.5, 0)), [text(48, BROWN, bold=True)]),
            node("Body", rect((0.5, 0), (780, 520), (0, 170), (0.5, 0)),
                 [image("ui/common/panel_inner.svg", 30)],
                 [node("Text", fill(30, 24, 30, 24), [text(36, LIGHT_BROWN, "UpperLeft", wrap=True)])]),
            node("Rewards", rect((0.5, 0), (780, 110), (0, 720), (0.5, 0)), children=[
                node("Gold", rect((0.5, 0.5), (360, 90), (-190, 0)), [image("ui/main/counter_bg.svg", 32)], [
                    node("Icon", rect(size=(86, 86), pos=(-150, 0)), [image("ui/icons/coin.svg")]),
                    node("Num", fill(80, 0, 20, 4), [text(40, "#ffffff", bold=True, outline=BROWN)])]),
                node("Diamond", rect((0.5, 0.5), (360, 90), (190, 0)), [image("ui/main/counter_bg.svg", 32)], [
                    node("Icon", rect(size=(86, 86), pos=(-150, 0)), [image("ui/icons/diamond.svg")]),
                    node("Num", fill(80, 0, 20, 4), [text(40, "#ffffff", bold=True, outline=BROWN)])])]),
            node("Buttons", rect((0.5, 1), (780, 130), (0, -70), (0.5, 1)), children=[
                button("DelBtn", rect((0.5, 0.5), (300, 120), (-190, 0)), "orange"),
                button("RecBtn", rect((0.5, 0.5), (300, 120), (190, 0)), "green")]),
            button("OneDelBtn", rect((0.5, 1), (320, 120), (0, -70), (0.5, 1)), "orange"),
            close_button("CloseConBtn")])], active=False)
    body = frame((980, 1500), [
        ribbon(),
        close_button(),
        counter("Gold", "ui/icons/coin.svg", -190, 150),
        counter("Diamond", "ui/icons/diamond.svg", 190, 150),
        node("Box", rect((0.5, 0), (900, 1040), (0, 250), (0.5, 0)), [image("ui/common/panel_inner.svg", 30)], [
            list_view("Prefabs/UI/MailItem", 150, fill(14, 14, 14, 14)),
            node("Empty", fill(), children=[
                node("Icon", rect(size=(200, 200), pos=(0, -80)), [image("ui/social/mail_open.svg")]),
                node("Text", rect(size=(700, 90), pos=(0, 80)), [text(44, LIGHT_BROWN, bold=True)])],
                 active=False)]),
        button("OnekeyDelBtn", rect((0.5, 1), (380, 120), (-210, -60), (0.5, 1)), "orange"),
        button("OnekeyRecBtn", rect((0.5, 1), (380, 120), (210, -60), (0.5, 1)), "green"),
        burst("GoldEffects", "Frame/Gold/Icon", "ui/icons/coin.svg"),
        burst("DiamondEffects", "Frame/Diamond/Icon", "ui/icons/diamond.svg"),
        detail])
    refs = {
        "m_Title": "Frame/Ribbon/Title", "m_GoldNum": "Frame/Gold/Num", "m_DiamondNum": "Frame/Diamond/Num",
        "m_CloseBtn": "Frame/CloseBtn", "m_List": "Frame/Box/List", "m_EmptyObj": "Frame/Box/Empty",
        "m_EmptyText": "Frame/Box/Empty/Text",
        "m_OnekeyDelBtn": "Frame/OnekeyDelBtn", "m_OnekeyDelBtnText": "Frame/OnekeyDelBtn/Label",
        "m_OnekeyRecBtn": "Frame/OnekeyRecBtn", "m_OnekeyRecBtnText": "Frame/OnekeyRecBtn/Label",
        "m_GoldEffectsObj": "Frame/GoldEffects", "m_DiamondEffectsObj": "Frame/DiamondEffects",
        "m_MailContentObj": "Frame/Detail", "m_MailItemTitle": "Frame/Detail/Card/Title",
        "m_MailContent": "Frame/Detail/Card/Body/Text",
        "m_RewardsGold": "Frame/Detail/Card/Rewards/Gold/Num",
        "m_RewardsDiamonds": "Frame/Detail/Card/Rewards/Diamond/Num",
        "m_UnReceiveBtnObj": "Frame/Detail/Card/Buttons",
        "m_Delbtn": "Frame/Detail/Card/Buttons/DelBtn", "m_DelBtnText": "Frame/Detail/Card/Buttons/DelBtn/Label",
        "m_RecBtn": "Frame/Detail/Card/Buttons/RecBtn", "m_RecBtnText": "Frame/Detail/Card/Buttons/RecBtn/Label",
        "m_OneDelBtn": "Frame/Detail/Card/OneDelBtn", "m_OneDelBtnText": "Frame/Detail/Card/OneDelBtn/Label",
        "m_MailConCloseBtn": "Frame/Detail/Card/CloseConBtn",
    }
    return panel("MailPanel", "UI_MailPanel", refs, body)


def mail_item():
    return node("MailItem", rect((0, 0), (860, 150), pivot=(0, 0)), [
        image("ui/features/row_bg.svg", 30), {"type": "Button", "pressedScale": 0.97},
        {"type": "UISound", "clips": ["click"]},
        {"type": "UI_MailItem", "refs": {"m_name": "Name", "m_Time": "Time", "m_Unread": "Unread",
                                         "m_Read": "Read", "m_SelectedBtn": "."}}], [
        node("Unread", rect((0, 0.5), (110, 110), (80, 0)), [image("ui/social/mail_closed.svg")]),
        node("Read", rect((0, 0.5), (110, 110), (80, 0)), [image("ui/social/mail_open.svg")], active=False),
        node("Name", rect((0, 0), (640, 70), (160, 18), (0, 0)), [text(40, BROWN, "MiddleLeft", bold=True)]),
        node("Time", rect((0, 0), (640, 50), (160, 88), (0, 0)), [text(30, LIGHT_BROWN, "MiddleLeft")])])


# ---- notices -------------------------------------------------------------------------------------

def notice_panel():
    body = frame((980, 1500), [
        ribbon(),
        close_button(),
        node("Box", rect((0.5, 0), (900, 1320), (0, 140), (0.5, 0)), [image("ui/common/panel_inner.svg", 30)], [
            list_view("Prefabs/UI/NoticeItem", 380, fill(14, 14, 14, 14))])])
    return panel("NoticePanel", "UI_NoticePanel",
                 {"m_Titile": "Frame/Ribbon/Title", "m_CloseBtn": "Frame/CloseBtn", "m_List": "Frame/Box/List"},
                 body)


def notice_item():
    return node("NoticeItem", rect((0, 0), (860, 380), pivot=(0, 0)), [
        image("ui/features/row_bg.svg", 30),
        {"type": "UI_NoticeItem", "refs": {"m_Time": "Time", "m_Title": "Title", "m_Content": "Content",
                                           "m_Bg": "."}}], [
        node("Icon", rect((0, 0), (80, 80), (24, 24), (0, 0)), [image("ui/icons/info.svg")]),
        node("Title", rect((0, 0), (500, 80), (120, 24), (0, 0)), [text(42, BROWN, "MiddleLeft", bold=True)]),
        node("Time", rect((1, 0), (230, 80), (-24, 24), (1, 0)), [text(30, LIGHT_BROWN, "MiddleRight")]),
        node("Content", fill(30, 120, 30, 24), [text(34, LIGHT_BROWN, "UpperLeft", wrap=True)])])


# ---- settings and rename -------------------------------------------------------------------------

def setting_row(name, y, children, label_id=None):
    """A card with a caption on the left; captions the panel sets itself have no label id."""
    label = [text(40, BROWN, "MiddleLeft", bold=True)] + ([lang(label_id)] if label_id else [])
    return node(name, rect((0.5, 0), (840, 150), (0, y), (0.5, 0)), [image("ui/features/row_bg.svg", 30)],
                [node("Label", rect((0, 0.5), (200, 90), (30, 0), (0, 0.5)), label)] + children)


def face(name, colour, label_id):
    """One face of a switch: a button's look without its own button, so the switch takes the tap."""
    return node(name, fill(), [{"type": "Image", "sprite": "ui/common/button_%s.svg" % colour,
                                "imageType": "sliced", "border": [40, 36, 40, 36]}],
                [node("Label", fill(10, 0, 10, 8),
                      [text(40, "#ffffff", bold=True, outline=BUTTONS[colour]), lang(label_id)])])


def setting_panel():
    # The shipped languages, each named in itself.
    lang_buttons = []
    for i, caption in enumerate(["English", "简体中文", "繁體中文", "Tiếng Việt"]):
        b = button("Lang%d" % i, rect((0.5, 0.5), (260, 70), (-20 + (i % 2) * 280, -38 + (i // 2) * 76)),
                   "gray", label_size=32)
        b["children"][0]["components"][0]["text"] = caption
        lang_buttons.append(b)
    body = frame((960, 1300), [
        ribbon(),
        close_button(),
        setting_row("NameRow", 150, [
            node("Value", rect((0, 0.5), (330, 90), (220, 0), (0, 0.5)), [text(40, LIGHT_BROWN, "MiddleLeft")]),
            button("ModifyBtn", rect((1, 0.5), (240, 110), (-24, 0), (1, 0.5)), "orange")]),
        setting_row("IdRow", 320, [
            node("Value", rect((0, 0.5), (330, 90), (220, 0), (0, 0.5)), [text(40, LIGHT_BROWN, "MiddleLeft")]),
            button("CopyBtn", rect((1, 0.5), (240, 110), (-24, 0), (1, 0.5)), "blue")]),
        setting_row("SoundRow", 490, [
            node("SoundBtn", rect((1, 0.5), (240, 110), (-24, 0), (1, 0.5)),
                 [{"type": "Graphic"}, {"type": "Button", "pressedScale": 0.94},
                  {"type": "UISound", "clips": ["click"]}],
                 [face("On", "green", 40308), face("Off", "gray", 40309)])]),
        node("LanguageRow", rect((0.5, 0), (840, 230), (0, 660), (0.5, 0)), [image("ui/features/row_bg.svg", 30)], [
            node("Label", rect((0, 0.5), (200, 90), (30, 0), (0, 0.5)),
                 [text(40, BROWN, "MiddleLeft", bold=True), lang(40302)])] + lang_buttons),
        setting_row("NumberRow", 910, [
            button("Units", rect((1, 0.5), (240, 110), (-290, 0), (1, 0.5)), "gray", 40304),
            button("Scientific", rect((1, 0.5), (240, 110), (-24, 0), (1, 0.5)), "gray", 40305)], 40303),
        node("Version", rect((0.5, 1), (800, 60), (0, -60), (0.5, 1)), [text(32, LIGHT_BROWN)])])
    refs = {
        "m_Title": "Frame/Ribbon/Title", "m_CloseBtn": "Frame/CloseBtn",
        "m_NameText": "Frame/NameRow/Label", "m_name": "Frame/NameRow/Value",
        "m_ModifyBtn": "Frame/NameRow/ModifyBtn", "m_ModifyText": "Frame/NameRow/ModifyBtn/Label",
        "m_IDText": "Frame/IdRow/Label", "m_ID": "Frame/IdRow/Value",
        "m_CopyBtn": "Frame/IdRow/CopyBtn", "m_CopyText": "Frame/IdRow/CopyBtn/Label",
        "m_SoundText": "Frame/SoundRow/Label", "m_SoundBtn": "Frame/SoundRow/SoundBtn",
        "m_ONObj": "Frame/SoundRow/SoundBtn/On", "m_OFFObj": "Frame/SoundRow/SoundBtn/Off",
        "m_LanguageBtns": ["Frame/LanguageRow/Lang%d" % i for i in range(4)],
        "m_UnitsBtn": "Frame/NumberRow/Units", "m_ScientificBtn": "Frame/NumberRow/Scientific",
        "m_VersionText": "Frame/Version",
    }
    return panel("SettingPanel", "UI_SettingPanel", refs, body)


def change_name_panel():
    field = node("Input", rect((0.5, 0), (760, 130), (0, 300), (0.5, 0)), [
        image("ui/social/input_box.svg", 30),
        {"type": "InputField", "textComponent": "Frame/Input/Text", "placeholder": "Frame/Input/Placeholder",
         "caret": "Frame/Input/Text/Caret", "selection": "Frame/Input/Text/Selection",
         "composition": "Frame/Input/Text/Composition", "characterLimit": 12}], [
        node("Placeholder", fill(36, 0, 36, 0), [text(42, "#b8a58c", "MiddleLeft")]),
        node("Text", fill(36, 0, 36, 0), [text(44, BROWN, "MiddleLeft", bold=True)], [
            node(mark, rect((0, 0.5), (4, 50)), [image("ui/common/white.svg", None, color=colour,
                                                       raycastTarget=False)], active=False)
            for mark, colour in [("Selection", "#4f8fd666"), ("Composition", BROWN), ("Caret", BROWN)]])])
    body = frame((900, 760), [
        ribbon(),
        close_button(),
        node("Tips", rect((0.5, 0), (780, 120), (0, 150), (0.5, 0)), [text(38, LIGHT_BROWN, wrap=True)]),
        field,
        button("OkBtn", rect((0.5, 1), (320, 120), (0, -70), (0.5, 1)), "green")])
    refs = {"m_Title": "Frame/Ribbon/Title", "m_Tips": "Frame/Tips", "m_OkBtn": "Frame/OkBtn",
            "m_OkText": "Frame/OkBtn/Label", "m_CloseBtn": "Frame/CloseBtn", "m_InputField": "Frame/Input",
            "m_PlaceholderText": "Frame/Input/Placeholder"}
    return panel("ChangeNamePanel", "UI_ChangeNamePanel", refs, body, animate=False)


def main():
    for name, tree in [("MailPanel", mail_panel()), ("MailItem", mail_item()), ("NoticePanel", notice_panel()),
                       ("NoticeItem", notice_item()), ("SettingPanel", setting_panel()),
                       ("ChangeNamePanel", change_name_panel())]:
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
