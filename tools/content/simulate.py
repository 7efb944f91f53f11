#!/usr/bin/env python3
"""Plays the economy of make_tables.py by the game's own rules, to see its pace over weeks.

The board follows the game: the buy button sells the one-click offer (the weighted draw of
the rules, not the best pick), free boxes come every freeRoleBoxInterval while the board has
room, the UFO comes every airdropInterval + airdropShow from player level airdropOpenPlayerLv
(four airdrop cats or the income bonus airdropGain for airdropSpeedUpTime), a speed-up video
doubles the income for speedUpTime, auto merge bought with diamonds merges one pair a second,
and the gold earned while away is the board's full income up to offlineTime, as the server pays it.

Three players play three 15-minute sessions a day (8:00, 13:00, 20:00) and differ only in the
adverts they watch (ADVERTS): none, some (one speed-up video a day and the night's offline gold
doubled), or every advert the game offers (a speed-up video whenever none runs, every offline
payout doubled, auto merge by video, the new-cat panel's diamonds, the level-up's double reward).
In a session each taps what a tidy player taps: merges one pair a second (the lowest first),
buys the offer whenever gold and a free cell allow (two taps a second at most), opens boxes a
second after they land, catches every UFO (its reward is free), buys the next privilege card of
each kind as soon as the gold is there (checked each minute). When the board is full of
different cats, the lowest cat is sold. Diamonds (level-ups, the daily sign-in) buy auto merge
once a session from its unlock level, then speed-ups; diamonds to spare beyond those take the
offline triple. The free-box and UFO timers run
from the start of a session; merges do not restart them (a merge stores the board without
rebuilding it).

Besides the pace, --check holds the economy to its shape: in the first week at least a quarter
of all gold is earned in sessions (income, level-up gold, sales) rather than paid for the time
away, and every way of spending diamonds on income (the offline triple, the Time Props, the
speed-up) buys within a factor of two as many hours of income a diamond (diamond_prices()).

    python3 tools/content/simulate.py                 # the three players, 35 days
    python3 tools/content/simulate.py --days 28 --plot content/tables/pacing.png
    python3 tools/content/simulate.py --minutes 60    # one player who never leaves
    python3 tools/content/simulate.py --check         # fails when the pace leaves its targets

The plot needs matplotlib (Debian's python3-matplotlib, for /usr/bin/python3).
"""

import argparse
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_tables as M  # noqa: E402

DAY = 24 * 3600

# (start hour, minutes) of each day's sessions.
SESSIONS = [(8, 15), (13, 15), (20, 15)]


class Adverts:
    """The rewarded videos a player watches."""

    def __init__(self, speedup_daily=0, speedup_always=False, double_offline="never",
                 auto=False, new_cat=False, level_up=False):
        self.speedup_daily = speedup_daily    # speed-up videos in the day's last session
        self.speedup_always = speedup_always  # a speed-up video whenever none runs
        self.double_offline = double_offline  # "never", "night" (the first return of a day), "always"
        self.auto = auto                      # auto merge by video once a session
        self.new_cat = new_cat                # the new-cat panel's diamonds
        self.level_up = level_up              # the level-up's double reward


ADVERTS = {
    "no adverts": Adverts(),
    "some adverts": Adverts(speedup_daily=1, double_offline="night"),
    "every advert": Adverts(speedup_always=True, double_offline="always", auto=True,
                            new_cat=True, level_up=True),
}
PLAYERS = {name: SESSIONS for name in ADVERTS}

MERGES_PER_SECOND = 1   # a drag a second
BUYS_PER_SECOND = 2     # the buy button is a tap
BOX_OPEN_DELAY = 1      # seconds from a box landing to the player tapping it
UFO_TAP_DELAY = 3       # seconds from the UFO showing to the player tapping it
SPEEDUP_DIAMONDS = 3    # diamonds of one speed-up bought on the speed-up panel (the panel's)
TRIPLE_DIAMONDS = 10    # diamonds of the offline panel's triple (the panel's)
FIRST_WEEK = 7 * DAY


def f32(x):
    """A table float as the client reads it (single precision)."""
    return struct.unpack("f", struct.pack("f", x))[0]


def scale(value, coefficient):
    """A big integer times a real factor kept to three decimals, truncated (the rules' way)."""
    m = int(round(round(coefficient, 3) * 1000))
    q = abs(value * m) // 1000
    return q if value * m >= 0 else -q


class Game:
    """One player's record and the rules that change it."""

    def __init__(self, seed, adverts=None):
        self.rng = random.Random(seed)
        self.ads = adverts or Adverts()
        self.cats = {r["ID"]: r for r in M.cats()}
        self.levels = {r["ID"]: r for r in M.players()}
        self.free = {r["ID"]: r for r in M.free_cats()}
        self.config = M.config()[0]
        self.airdrop_rows = M.airdrop_rows()
        self.checkin = M.CHECKIN_DIAMONDS
        self.bought = [0] * len(self.cats)
        self.cards = M.card_rows()
        self.income_card = 0    # percent of the best owned income card
        self.price_card = 0     # percent of the best owned price card
        # A new player: cat 1 in cell 0 and 100 gold.
        self.board = [None] * M.BOARD_FULL  # cell -> [cat level, opens at second or None]
        self.board[0] = [1, None]
        self.waiting = []
        self.gold, self.diamonds = 100, 0
        self.level, self.exp, self.top = 1, 0, 1
        self.guide_done = False
        self.speedup_left = 0
        self.airdrop_gain_until = -1
        self.auto_until = -1
        self.clock = 0          # seconds since day 0, 0:00
        self.origin = 0         # the first start
        self.played = 0         # seconds in the game
        self.cat_at = {1: 0}
        self.level_at = {1: 0}
        self.first_merge_at = None
        self.most_bought = 0
        self.offline_total = 0
        self.online_total = 0
        self.week_offline = self.week_online = None  # the totals at the end of the first week

    # ---- rules ----------------------------------------------------------------------------
    def space(self):
        return self.levels[self.level]["SpaceNum"]

    def records(self):
        return sum(1 for c in self.board[:self.space()] if c is not None)

    def free_cell(self):
        for i in range(self.space()):
            if self.board[i] is None:
                return i
        return None

    def price(self, lv):
        row = self.cats[lv]
        p = scale(int(row["PriceGold"]), f32(row["PriceGoldGowthFactor"]) ** self.bought[lv - 1])
        return scale(p, 1 - self.price_card / 100) if self.price_card > 0 else p

    def offer(self):
        """The one-click offer: candidates up to the top cat's gold level, the advert cat left
        out, the four highest; weights price x 2^k; every candidate of the largest weight goes;
        a uniform draw among the rest; none left: the first cat."""
        top = self.cats[self.top]
        cands = [lv for lv in sorted(self.cats, reverse=True)
                 if lv <= top["UnlockGoldPurchaseLv"] and lv != top["AdCatLv"]]
        cands = cands[:self.config["oneClickBuyLimit"]]
        weights = [self.price(lv) * 2 ** k for k, lv in enumerate(cands)]
        if not weights:
            return 1
        largest = max(weights)
        rest = [lv for lv, w in zip(cands, weights) if w != largest]
        return self.rng.choice(rest) if rest else 1

    def draw(self, weights):
        r = self.rng.randrange(sum(weights))
        for i, w in enumerate(weights):
            r -= w
            if r < 0:
                return i
        return len(weights) - 1

    def free_cat_level(self):
        randoms = self.free[self.top]["Randoms"]
        return randoms[self.draw([d["RandWeight"] for d in randoms])]["RandLv"]

    def income(self, online):
        """Gold a second: the opened cats (offline: every record, no bonus: the server knows only
        the cats), times the speed-up and the income bonus."""
        base = sum(self.cats[c[0]]["ProduceGoldPreSecond"] for c in self.board[:self.space()]
                   if c is not None and (not online or c[1] is None))
        if not online:
            return base
        speed = int(self.config["speedUpGain"]) if self.speedup_left > 0 else 1
        gain = self.config["airdropGain"] if self.clock < self.airdrop_gain_until else 0
        return scale(base * speed, f32(f32(gain) + 1) + self.income_card / 100)

    def store_box(self, lv, opens_at):
        i = self.free_cell()
        if i is None:
            return False
        self.board[i] = [lv, opens_at]
        return True

    def place_waiting(self):
        room = self.space() - self.records()
        while room > 0 and self.waiting:
            self.store_box(self.waiting.pop(0), self.clock + BOX_OPEN_DELAY)
            room -= 1

    def merge(self, a, b):
        lv = self.board[a][0]
        self.board[a] = None
        self.board[b] = [lv + 1, None]
        self.exp += self.cats[lv]["Exp"]
        if self.first_merge_at is None:
            self.first_merge_at = self.clock
            self.guide_done = True
        if lv + 1 > self.top:
            self.top = lv + 1
            self.cat_at[self.top] = self.clock
            if self.ads.new_cat:
                self.diamonds += self.cats[self.top]["UnlockAndADDiamond"]
        row = self.levels[self.level]
        # One level per merge, as the hand-off after the merge does it.
        if row["NextLvExp"] > 0 and self.exp >= row["NextLvExp"]:
            self.exp -= row["NextLvExp"]
            self.level += 1
            self.level_at[self.level] = self.clock
            new = self.levels[self.level]
            times = 2 if self.ads.level_up else 1
            self.gold += new["RewardGold"] * times
            self.online_total += new["RewardGold"] * times
            self.diamonds += new["RewardDiamond"] * times

    def buy_cards(self):
        """The next card of each kind, in rank order, when the gold is there."""
        for kind in (1, 2):
            owned = self.income_card if kind == 1 else self.price_card
            for card in self.cards:
                if card["Type"] != kind or card["Value"] <= owned:
                    continue
                if self.gold >= card["PriceGold"]:
                    self.gold -= card["PriceGold"]
                    if kind == 1:
                        self.income_card = card["Value"]
                    else:
                        self.price_card = card["Value"]
                break

    def sell(self, i):
        got = int(self.cats[self.board[i][0]]["RecoverGold"])
        self.gold += got
        self.online_total += got
        self.board[i] = None

    def offline(self, away):
        """Gold for `away` seconds: the board's full income up to the cap, as the server pays."""
        return int(self.income(False) * min(away, self.config["offlineTime"]))

    # ---- a player in a session ------------------------------------------------------------
    def pairs(self):
        seen = {}
        for i in range(self.space()):
            c = self.board[i]
            if c is None or c[1] is not None or c[0] >= M.CAT_LEVELS:
                continue
            if c[0] in seen:
                return seen[c[0]], i
            seen[c[0]] = i
        return None

    def lowest_pair(self):
        by_level = {}
        for i in range(self.space()):
            c = self.board[i]
            if c is not None and c[1] is None and c[0] < M.CAT_LEVELS:
                by_level.setdefault(c[0], []).append(i)
        for lv in sorted(by_level):
            if len(by_level[lv]) >= 2:
                return by_level[lv][0], by_level[lv][1]
        return None

    def session(self, seconds, last_of_day=False):
        cfg = self.config
        if last_of_day:
            self.speedup_left += self.ads.speedup_daily * int(cfg["speedUpTime"])
        if self.level >= cfg["automaticMergeUnlocked"]:
            if self.ads.auto:
                self.auto_until = self.clock + int(cfg["automaticMergeTime"]) * 60
            elif self.diamonds >= cfg["automaticMergePrice"]:
                self.diamonds -= cfg["automaticMergePrice"]
                self.auto_until = self.clock + int(cfg["automaticMergeTime"]) * 60
        free_box_every = int(cfg["freeRoleBoxInterval"])
        ufo_every = int(cfg["airdropInterval"]) + int(cfg["airdropShow"])
        for s in range(seconds):
            if self.speedup_left <= 0 and self.ads.speedup_always:
                self.speedup_left += int(cfg["speedUpTime"])
            if self.speedup_left <= 0 and self.diamonds >= SPEEDUP_DIAMONDS:
                self.diamonds -= SPEEDUP_DIAMONDS
                self.speedup_left += int(cfg["speedUpTime"])
            earned = self.income(True)
            self.gold += earned
            self.online_total += earned
            self.speedup_left = max(0, self.speedup_left - 1)
            if self.guide_done and s % free_box_every == free_box_every - 1 \
                    and self.records() < self.space():
                self.store_box(self.free_cat_level(), self.clock + BOX_OPEN_DELAY)
            if self.guide_done and self.level >= cfg["airdropOpenPlayerLv"] \
                    and s % ufo_every == int(cfg["airdropInterval"]) + UFO_TAP_DELAY:
                row = self.airdrop_rows[self.draw([r["weight"] for r in self.airdrop_rows])]
                if row["type"] == 0:
                    self.waiting += [self.free_cat_level() for _ in range(4)]
                else:
                    self.airdrop_gain_until = self.clock + int(cfg["airdropSpeedUpTime"])
            if s % 60 == 0:
                self.buy_cards()
            auto = self.clock < self.auto_until
            for c in self.board[:self.space()]:
                if c is not None and c[1] is not None and (auto or c[1] <= self.clock):
                    c[1] = None
            self.place_waiting()
            for _ in range(MERGES_PER_SECOND + (1 if auto else 0)):
                pair = self.lowest_pair()
                if pair is None:
                    break
                self.merge(*pair)
            self.place_waiting()
            for _ in range(BUYS_PER_SECOND):
                lv = self.offer()
                cost = self.price(lv)
                if self.gold < cost or self.free_cell() is None:
                    break
                self.gold -= cost
                self.bought[lv - 1] += 1
                self.most_bought = max(self.most_bought, self.bought[lv - 1])
                self.board[self.free_cell()] = [lv, None]
            if self.free_cell() is None and self.lowest_pair() is None \
                    and all(c[1] is None for c in self.board[:self.space()]):
                lowest = min(range(self.space()), key=lambda i: self.board[i][0])
                if self.board[lowest][0] < self.top:
                    self.sell(lowest)
            self.clock += 1
            self.played += 1


def play(sessions, days, seed=1, adverts=None):
    """Runs one player for `days`; returns the game and its samples after every session."""
    g = Game(seed, adverts)
    samples = [(0.0, 1, 1)]
    last_end = None
    g.origin = g.cat_at[1] = g.level_at[1] = int(sessions[0][0] * 3600)
    for day in range(days):
        g.diamonds += g.checkin[day % len(g.checkin)]
        for k, (hour, minutes) in enumerate(sessions):
            start = day * DAY + int(hour * 3600)
            if g.week_offline is None and start - g.origin >= FIRST_WEEK:
                g.week_offline, g.week_online = g.offline_total, g.online_total
            if last_end is not None:
                double = g.ads.double_offline == "always" or (
                    g.ads.double_offline == "night" and k == 0)
                times = int(g.config["offlineAdGain"]) if double else 1
                # Diamonds to spare (beyond a speed-up and an auto merge) take the triple.
                spare = TRIPLE_DIAMONDS + SPEEDUP_DIAMONDS + g.config["automaticMergePrice"]
                if g.diamonds >= spare:
                    g.diamonds -= TRIPLE_DIAMONDS
                    times = int(g.config["offlineDiamondGain"])
                got = g.offline(start - last_end) * times
                g.gold += got
                g.offline_total += got
            g.clock = start
            g.session(int(minutes * 60), last_of_day=k == len(sessions) - 1)
            last_end = g.clock
            samples.append(((g.clock - g.origin) / DAY, g.top, g.level))
    return g, samples


def session_share(g):
    """Share of the first week's gold earned in sessions."""
    off = g.week_offline if g.week_offline is not None else g.offline_total
    on = g.week_online if g.week_online is not None else g.online_total
    return on / max(1, on + off)


def diamond_prices():
    """Hours of the board's income one diamond buys, by way of spending: what the diamonds add
    over the free choice (the triple adds two payouts of a night away to the plain one)."""
    cfg = M.config()[0]
    night = cfg["offlineTime"]  # a night away is longer than the cap
    ways = {"offline triple": (int(cfg["offlineDiamondGain"]) - 1) * night / 3600 / TRIPLE_DIAMONDS,
            "speed-up": (cfg["speedUpGain"] - 1) * cfg["speedUpTime"] / 3600 / SPEEDUP_DIAMONDS}
    for minutes, price, name, *_ in M.TIMERS:
        ways["Time Props " + name] = minutes / 60 / price
    return ways


def fmt(t):
    if t < 120:
        return "%d s" % t
    if t < 5400:
        return "%.1f min" % (t / 60)
    if t < 2 * DAY:
        return "%.1f h" % (t / 3600)
    return "day %.1f" % (t / DAY)


def report(name, g):
    o = g.origin
    print("== %s: %s of play in %s" % (name, fmt(g.played), fmt(g.clock - o)))
    print("  first merge %s, player level 2 %s" % (fmt(g.first_merge_at - o),
                                                    fmt(g.level_at.get(2, o - 1) - o)))
    for c in (5, 10, 15, 20, 25, 30, 35, 40):
        if c in g.cat_at:
            print("  cat %2d at %-10s (player level %d)" % (
                c, fmt(g.cat_at[c] - o), max(l for l, t in g.level_at.items() if t <= g.cat_at[c])))
    print("  top cat %d, player level %d, most purchases of one cat %d, offline gold %.0f %% of all"
          % (g.top, g.level, g.most_bought,
             100 * g.offline_total / max(1, g.offline_total + g.online_total)))
    print("  gold earned in sessions in the first week: %.0f %%" % (100 * session_share(g)))


# The pace the tables are tuned for (seconds, and days since the first start).
FIRST_MERGE_WITHIN = 10
LEVEL_2_WITHIN = 60
TOP_CAT_DAYS = {"no adverts": (24, 30), "some adverts": (18, 30), "every advert": (18, 30)}
SESSION_SHARE_AT_LEAST = 0.25   # of the first week's gold, for every player
DIAMOND_PRICE_SPREAD = 2.0      # most against fewest hours of income a diamond


def rule_faults():
    """The rules of this model against small worked examples, so it cannot drift from the game."""
    faults = []
    for value, factor, want in ((1000, 1.0625, 1062), (1000, 1.0005, 1000), (7, 0.5, 3), (100, 2.25, 225), (225, 0.9, 202)):
        if scale(value, factor) != want:
            faults.append("scale(%d, %g) = %d, not %d" % (value, factor, scale(value, factor), want))
    g = Game(1)
    g.cats = {lv: {"ID": lv, "PriceGold": str(100 * lv), "PriceGoldGowthFactor": 1.5,
                   "UnlockGoldPurchaseLv": 10, "AdCatLv": 8} for lv in range(1, 13)}
    g.cats[10]["PriceGold"], g.cats[9]["PriceGold"] = "500", "300"
    g.bought = [0] * 12
    g.top = 12
    g.config = dict(g.config, oneClickBuyLimit=2)
    if {g.offer() for _ in range(20)} != {10}:
        faults.append("one-click offer of 500 against 2 x 300 is not the level-10 cat")
    g.cats[9]["PriceGold"] = "250"  # 500 against 2 x 250: both heaviest, none left
    if g.offer() != 1:
        faults.append("one-click offer with every candidate the heaviest is not the first cat")
    g.bought[0] = 2
    if g.price(1) != 225:
        faults.append("price of a cat bought twice at 1.5 is %d, not 225" % g.price(1))
    return faults


def check(days):
    faults = rule_faults()
    prices = diamond_prices()
    spread = max(prices.values()) / min(prices.values())
    for way, hours in sorted(prices.items(), key=lambda kv: kv[1]):
        print("%-28s %.3f h of income a diamond" % (way, hours))
    if spread > DIAMOND_PRICE_SPREAD:
        faults.append("diamond prices %.1fx apart (at most %gx)" % (spread, DIAMOND_PRICE_SPREAD))
    for name, sessions in PLAYERS.items():
        g, _ = play(sessions, days, adverts=ADVERTS[name])
        if session_share(g) < SESSION_SHARE_AT_LEAST:
            faults.append("%s: %.0f %% of the first week's gold in sessions" % (
                name, 100 * session_share(g)))
        o = g.origin
        if g.first_merge_at is None or g.first_merge_at - o > FIRST_MERGE_WITHIN:
            faults.append("%s: first merge after %s" % (name, g.first_merge_at))
        if g.level_at.get(2, o + LEVEL_2_WITHIN + 1) - o > LEVEL_2_WITHIN:
            faults.append("%s: player level 2 after a minute" % name)
        lo, hi = TOP_CAT_DAYS[name]
        day = (g.cat_at[M.CAT_LEVELS] - o) / DAY if M.CAT_LEVELS in g.cat_at else None
        if day is None or not lo <= day <= hi:
            faults.append("%s: top cat on day %s, wanted %d to %d" % (name, day, lo, hi))
        if g.most_bought > 150:
            # The price factor growth^n must stay far below 10^12 for the price rule.
            faults.append("%s: one cat bought %d times" % (name, g.most_bought))
        print("%s: top cat on day %.1f, %.0f %% of the first week's gold in sessions"
              % (name, day or -1, 100 * session_share(g)))
    for f in faults:
        print("pace out of bounds:", f, file=sys.stderr)
    return not faults


def steps(times, end):
    """(x, y) of a step line from {level: time}."""
    x, y = [], []
    for lv, t in sorted(times.items(), key=lambda kv: kv[1]):
        x.append(t)
        y.append(lv)
    x.append(end)
    y.append(y[-1])
    return x, y


def plot(path, runs, days):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, (first, weeks) = plt.subplots(1, 2, figsize=(12, 5), dpi=100,
                                       gridspec_kw={"width_ratios": [1, 2.2]})
    g = Game(1)
    g.session(3600)
    for times, ls, label in ((g.cat_at, "-", "top cat"), (g.level_at, "--", "player level")):
        x, y = steps(times, 3600)
        first.step([t / 60 for t in x], y, where="post", color="#8A5A34", lw=2.2 if ls == "-" else 1.4,
                   ls=ls, label=label)
    first.set_xlim(0, 60)
    first.set_ylim(0, M.PLAYER_LEVELS + 2)
    first.set_xlabel("minutes of the first session")
    first.set_ylabel("level")
    first.set_title("The first hour")
    first.grid(alpha=0.3)
    first.legend(loc="lower right", fontsize=9)
    colours = ["#E8743B", "#3B8BE8", "#4BA35A"]
    for (name, samples), colour in zip(runs, colours):
        x = [s[0] for s in samples]
        weeks.step(x, [s[1] for s in samples], where="post", color=colour, lw=2.2, label=name + ": top cat")
        weeks.step(x, [s[2] for s in samples], where="post", color=colour, lw=1.4, ls="--",
                   label=name + ": player level")
    weeks.axhline(M.CAT_LEVELS, color="#999999", lw=0.8)
    weeks.set_xlim(0, days)
    weeks.set_ylim(0, M.PLAYER_LEVELS + 2)
    weeks.set_xlabel("days since the first start")
    weeks.set_title("Three 15-minute sessions a day, by the adverts watched")
    weeks.grid(alpha=0.3)
    weeks.legend(loc="lower right", fontsize=9)
    fig.suptitle("Pacing of the cat board (tools/content/simulate.py)")
    fig.tight_layout()
    fig.savefig(path)
    print("wrote", path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--days", type=int, default=35)
    ap.add_argument("--minutes", type=float, help="one player who plays this long without a break")
    ap.add_argument("--plot", help="write a PNG of cat and player level over the days")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--check", action="store_true", help="exit 1 when the pace misses its targets")
    args = ap.parse_args()
    if args.check:
        sys.exit(0 if check(args.days) else 1)
    if args.minutes:
        g = Game(args.seed)
        g.session(int(args.minutes * 60))
        report("always there", g)
        return
    runs = []
    for name, sessions in PLAYERS.items():
        g, samples = play(sessions, args.days, args.seed, ADVERTS[name])
        report(name, g)
        runs.append((name, samples))
    if args.plot:
        try:
            plot(args.plot, runs, args.days)
        except ImportError:
            sys.exit("simulate: no matplotlib here; run it with /usr/bin/python3 "
                     "(Debian's python3-matplotlib)")


if __name__ == "__main__":
    main()
