#!/usr/bin/env python3
"""Writes levelup_ad.bot: a fresh player who plays until a level-up and takes its doubled reward
by watching the house advert.

It plays like new_player.bot (buy, then sweep the board merging pairs: board_sweep.py). After
every row of the sweep it taps the new-cat panel's plain button, the level-up panel's advert button and the
advert's close button; each tap does nothing when its panel is not open (they fall on the board
or the top bar, where a tap does nothing). While the advert plays it catches every press, so the
sweep's drags meanwhile are lost, and the close tap after the clip's end closes it.

    app/bots/make_levelup_ad.py [minutes] > app/bots/levelup_ad.bot
"""
import sys

from board_sweep import FPS, sweep_until

GET_CAT_PLAIN = (340, 1440)   # new-cat panel: "Nice!" (below the level-up panel's Collect)
LEVEL_UP_ADVERT = (740, 1330)  # level-up panel: the video button
ADVERT_CLOSE = (989, 91)       # house advert: the close button once the clip ended


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 3
    end = int(minutes * 60 * FPS)
    out = [
        "# A fresh player until a level-up, whose reward is doubled by the house advert",
        f"# ({minutes:g} minutes of play; written by app/bots/make_levelup_ad.py).",
    ]
    f = 30
    sweep_until(out, f, end, (GET_CAT_PLAIN, LEVEL_UP_ADVERT, ADVERT_CLOSE))
    print("\n".join(out))


if __name__ == "__main__":
    main()
