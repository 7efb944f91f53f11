#!/usr/bin/env python3
"""Writes the interface templates of the rank lists
(content/Prefabs/UI/{MapRankPanel,MapRankItem}.json), in the look of the social panels.
Run it after changing a layout; the output is committed.
"""
import json
import os

from make_social_panels import (BROWN, LIGHT_BROWN, OUT, close_button, fill, frame, image, lang,
                                list_view, node, panel, rect, ribbon, text)

ROW_W, ROW_H = 860, 120


def rank_row(name, r, background, own=None):
    """One entry: place, name, result. The own entry (`own`: its path from the panel's root, as
    refs are) is the same row on its own card."""
    colour = "#ffffff" if own else BROWN
    at = own + "/" if own else ""
    return node(name, r, [
        image(background, 30),
        {"type": "UI_MapRankItem", "refs": {"m_Rank": at + "Rank", "m_name": at + "Name", "m_Num": at + "Num"}}], [
        node("Rank", rect((0, 0.5), (150, 90), (90, 0)), [text(44, colour, bold=True)]),
        node("Name", rect((0, 0.5), (380, 90), (180, 0), (0, 0.5)), [text(40, colour, "MiddleLeft", bold=True)]),
        node("Num", rect((1, 0.5), (280, 90), (-30, 0), (1, 0.5)),
             [text(40, "#ffffff" if own else LIGHT_BROWN, "MiddleRight", bold=True)])])


def tab(name, x):
    return node(name, rect((0.5, 0), (380, 104), (x, 150)), [
        {"type": "Image", "sprite": "ui/features/tab_off.svg", "imageType": "sliced", "border": [30, 30, 30, 10]},
        {"type": "Toggle", "group": "Frame/Tabs", "checkmark": "Frame/Tabs/%s/On" % name}], [
        node("On", {"stretch": True}, [{"type": "Image", "sprite": "ui/features/tab_on.svg",
                                             "imageType": "sliced", "border": [30, 30, 30, 10]}]),
        node("Label", fill(10, 4, 10, 8), [text(42, "#ffffff", bold=True, outline=BROWN)])])


def page(name, active):
    own = rank_row("Self", rect((0.5, 0), (ROW_W, ROW_H), (0, 80), (0.5, 0)), "ui/common/button_orange.svg",
                   own="Frame/%s/Self" % name)
    return node(name, fill(40, 270, 40, 48), [], [
        node("Header", rect((0.5, 0), (ROW_W, 70), (0, 0), (0.5, 0)), children=[
            node("RankTitle", rect((0, 0.5), (150, 70), (90, 0)), [text(36, LIGHT_BROWN, bold=True)])]),
        own,
        node("Box", fill(0, 220, 0, 0), [image("ui/common/panel_inner.svg", 30)], [
            list_view("Prefabs/UI/MapRankItem", ROW_H, fill(14, 14, 14, 14))])], active=active)


def map_rank_panel():
    body = frame((980, 1500), [
        ribbon(),
        close_button(),
        node("Tabs", fill(), [{"type": "ToggleGroup", "allowSwitchOff": False}],
             [tab("Tog1", -196), tab("Tog2", 196)]),
        page("Page1", True),
        page("Page2", False),
        node("Empty", fill(40, 490, 40, 48), children=[
            node("Icon", rect(size=(200, 200), pos=(0, -80)), [image("ui/icons/info.svg")]),
            node("Text", rect(size=(700, 90), pos=(0, 80)), [text(44, LIGHT_BROWN, bold=True)])], active=False)])
    body["children"][2]["children"][0]["components"][1]["isOn"] = True
    refs = {
        "m_Title": "Frame/Ribbon/Title", "m_CloseBtn": "Frame/CloseBtn",
        "m_Tog1": "Frame/Tabs/Tog1", "m_Tog2": "Frame/Tabs/Tog2",
        "m_TogText1": "Frame/Tabs/Tog1/Label", "m_TogText2": "Frame/Tabs/Tog2/Label",
        "m_Item1": "Frame/Page1", "m_Item2": "Frame/Page2",
        "m_RankTitle": "Frame/Page1/Header/RankTitle", "m_RankTitle1": "Frame/Page2/Header/RankTitle",
        "m_MySelfRankItem": "Frame/Page1/Self", "m_MySelfRankItem1": "Frame/Page2/Self",
        "m_List": "Frame/Page1/Box/List", "m_List1": "Frame/Page2/Box/List",
        "m_EmptyObj": "Frame/Empty", "m_EmptyText": "Frame/Empty/Text",
    }
    return panel("MapRankPanel", "UI_MapRankPanel", refs, body)


def map_rank_item():
    return rank_row("MapRankItem", rect((0, 0), (ROW_W, ROW_H), pivot=(0, 0)), "ui/features/row_bg.svg")


def main():
    for name, tree in [("MapRankPanel", map_rank_panel()), ("MapRankItem", map_rank_item())]:
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
