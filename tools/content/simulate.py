#!/usr/bin/env python3
"""Plays the economy of make_tables.py with a player who is always there, to see its pace.

The player buys the cat with the best income per gold among those the top cat unlocks, merges
at once, sells the lowest cat when the board is full of different cats, and opens a free box
every 30 s. No adverts, no offline gold, no cards: a floor for an active player.

    python3 tools/content/simulate.py [hours]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_tables as M  # noqa: E402

FREE_BOX_SECONDS = 30


def run(hours, seed=1):
    rng = random.Random(seed)
    cats = {r["ID"]: r for r in M.cats()}
    levels = {r["ID"]: r for r in M.players()}
    free = {r["ID"]: r for r in M.free_cats()}
    bought = [0] * (M.CAT_LEVELS + 1)

    def price(lv):
        factor = round(cats[lv]["PriceGoldGowthFactor"] ** bought[lv], 3)
        return int(cats[lv]["PriceGold"]) * int(round(factor * 1000)) // 1000

    board, gold, level, exp, top = [1], 0, 1, 0, 1
    cat_at, level_at = {1: 0}, {1: 0}
    for s in range(1, int(hours * 3600)):
        space = levels[level]["SpaceNum"]
        gold += sum(cats[c]["ProduceGoldPreSecond"] for c in board)
        if s % FREE_BOX_SECONDS == 0 and len(board) < space:
            draws = free[top]["Randoms"]
            r = rng.randrange(sum(d["RandWeight"] for d in draws))
            for d in draws:
                r -= d["RandWeight"]
                if r < 0:
                    board.append(d["RandLv"])
                    break
        while len(board) < space:
            lv = max(range(1, cats[top]["UnlockGoldPurchaseLv"] + 1),
                     key=lambda c: cats[c]["ProduceGoldPreSecond"] / price(c))
            if gold < price(lv):
                break
            gold -= price(lv)
            bought[lv] += 1
            board.append(lv)
        if len(board) >= space and len(set(board)) == len(board):
            board.sort()
            gold += int(cats[board.pop(0)]["RecoverGold"])
        merged = True
        while merged:
            merged = False
            board.sort()
            for i in range(len(board) - 1):
                c = board[i]
                if c == board[i + 1] and c < M.CAT_LEVELS:
                    del board[i:i + 2]
                    board.append(c + 1)
                    exp += cats[c]["Exp"]
                    if c + 1 > top:
                        top = c + 1
                        cat_at[top] = s
                    while levels[level]["NextLvExp"] > 0 and exp >= levels[level]["NextLvExp"]:
                        exp -= levels[level]["NextLvExp"]
                        level += 1
                        gold += levels[level]["RewardGold"]
                        level_at[level] = s
                    merged = True
                    break
    return cat_at, level_at


def main():
    hours = float(sys.argv[1]) if len(sys.argv) > 1 else 8
    cat_at, level_at = run(hours)
    fmt = lambda t: "%.1f min" % (t / 60) if t < 5400 else "%.1f h" % (t / 3600)
    print("top cat:", ", ".join("%d at %s" % (c, fmt(t)) for c, t in sorted(cat_at.items())))
    print("player level:", ", ".join("%d at %s" % (l, fmt(t)) for l, t in sorted(level_at.items())))
    times = sorted(cat_at.values())
    burst = max(sum(1 for u in times if t <= u < t + 60) for t in times if t >= 300)
    print("most cat levels in one minute after the first five:", burst)


if __name__ == "__main__":
    main()
