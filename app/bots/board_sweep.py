"""What the bot writers share: the board's cells and buttons in layout space (1080 x 1920) and
the blind buy-and-sweep play both bots use.

The bot cannot see the board, so it plays blindly but steadily: it taps the buy button a few
times, then sweeps the board: for every pair of cells it drags the later cell onto the earlier
one twice. Onto the same cat the first drag merges (the second then starts on an empty cell and
does nothing); onto an empty cell it moves the cat forward; onto a different cat it swaps and the
second drag swaps back. So a sweep merges every pair it meets and changes nothing else. After
each row of the sweep it taps the given panel buttons, which do nothing where no panel is open.
"""

FPS = 60
COLUMNS = (272, 540, 808)
FIRST_ROW, ROW_STEP = 742, 236
CELLS = 12
BUY = (540, 1775)
DRAG_STEPS = 3  # moves per drag; the drag takes DRAG_STEPS + 2 frames


def cell(i):
    return COLUMNS[i % 3], FIRST_ROW + ROW_STEP * (i // 3)


def drag(out, f, i, j):
    """Appends a drag from cell i onto cell j at frame f; the frame after it."""
    (x0, y0), (x1, y1) = cell(i), cell(j)
    out.append(f"{f} drag {x0} {y0} {x1} {y1} {DRAG_STEPS}")
    return f + DRAG_STEPS + 3


def sweep_until(out, f, end, row_taps):
    """Buys and sweeps from frame f until `end`, tapping `row_taps` after each row; then quits."""
    while f < end:
        for _ in range(3):
            out.append(f"{f} click {BUY[0]} {BUY[1]}")
            f += 8
        for j in range(CELLS):
            for i in range(j + 1, CELLS):
                for _ in range(2):
                    f = drag(out, f, i, j)
            for x, y in row_taps:
                out.append(f"{f} click {x} {y}")
                f += 3
    out.append(f"{f} quit")
    return f
