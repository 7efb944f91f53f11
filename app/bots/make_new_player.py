#!/usr/bin/env python3
"""Writes new_player.bot: a fresh player who follows the first-run guide, then buys and merges by hand.

The guide comes first, as a new player meets it: tap the buy button (the guide's first step), drag
the bought cat onto the first one (its merge step), tap the run button it points at last (which
ends it). Until then the guide's overlay catches the taps and passes them on, so the bot's later
drags would otherwise land on the overlay.

Then it buys and sweeps the board blindly (board_sweep.py). Closed boxes cannot be dragged and
open on their own countdown. The cells are three columns, rows filled from the top, so a cell
keeps its place when the board grows.

    app/bots/make_new_player.py [minutes] > app/bots/new_player.bot
"""
import sys

from board_sweep import BUY, FPS, drag, sweep_until

START = (995, 1795)  # the run button, the guide's last step
# The plain buttons of the new-cat and level-up panels (take the plain reward); over the board
# when no panel is open, where a click does nothing.
PANEL_BUTTONS = ((340, 1400), (340, 1330))


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 25
    end = int(minutes * 60 * FPS)
    out = [
        "# A fresh player, headless: follow the guide, buy, then sweep the board merging pairs"
        " (see make_new_player.py).",
        f"# {minutes:g} minutes of play; written by app/bots/make_new_player.py.",
    ]
    f = 30
    # The guide: each step is laid out 0.3 s after the previous one, so leave it time.
    out.append(f"{f} click {BUY[0]} {BUY[1]}")
    f += 40
    drag(out, f, 1, 0)
    f += 60
    out.append(f"{f} click {START[0]} {START[1]}")
    f += 40
    sweep_until(out, f, end, PANEL_BUTTONS)
    print("\n".join(out))


if __name__ == "__main__":
    main()
