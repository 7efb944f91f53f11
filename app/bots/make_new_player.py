#!/usr/bin/env python3
"""Writes new_player.bot: a fresh player who follows the first-run guide, then buys and merges by hand.

The guide comes first, as a new player meets it: tap the buy button (the guide's first step), drag
the bought cat onto the first one (its merge step), tap the run button it points at last (which
ends it). Until then the guide's overlay catches the taps and passes them on, so the bot's later
drags would otherwise land on the overlay.

The bot cannot see the board, so it plays blindly but steadily: it taps the buy button a few
times, then sweeps the board: for every pair of cells it drags the later cell onto the earlier
one twice. Onto the same cat the first drag merges (the second then starts on an empty cell and
does nothing); onto an empty cell it moves the cat forward; onto a different cat it swaps and the
second drag swaps back. So a sweep merges every pair it meets and changes nothing else. Closed
boxes cannot be dragged and open on their own countdown. Coordinates are the board's cells in layout space (1080 x 1920):
three columns, rows filled from the top, so a cell keeps its place when the board grows.

    app/bots/make_new_player.py [minutes] > app/bots/new_player.bot
"""
import sys

FPS = 60
COLUMNS = (272, 540, 808)
FIRST_ROW, ROW_STEP = 742, 236
CELLS = 12
BUY = (540, 1775)
START = (995, 1795)  # the run button, the guide's last step
DRAG_STEPS = 3  # moves per drag; the drag takes DRAG_STEPS + 2 frames
# The plain buttons of the new-cat and level-up panels (take the plain reward); over the board
# when no panel is open, where a click does nothing.
PANEL_BUTTONS = ((340, 1400), (340, 1330))


def cell(i):
    return COLUMNS[i % 3], FIRST_ROW + ROW_STEP * (i // 3)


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
    (x0, y0), (x1, y1) = cell(1), cell(0)
    out.append(f"{f} drag {x0} {y0} {x1} {y1} {DRAG_STEPS}")
    f += 60
    out.append(f"{f} click {START[0]} {START[1]}")
    f += 40
    while f < end:
        for _ in range(3):
            out.append(f"{f} click {BUY[0]} {BUY[1]}")
            f += 8
        for j in range(CELLS):
            for i in range(j + 1, CELLS):
                (x0, y0), (x1, y1) = cell(i), cell(j)
                for _ in range(2):
                    out.append(f"{f} drag {x0} {y0} {x1} {y1} {DRAG_STEPS}")
                    f += DRAG_STEPS + 3
            for x, y in PANEL_BUTTONS:
                out.append(f"{f} click {x} {y}")
                f += 3
    out.append(f"{f} quit")
    print("\n".join(out))


if __name__ == "__main__":
    main()
