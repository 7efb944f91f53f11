#!/usr/bin/env python3
"""Writes content/tables/*.bytes, the design tables of the game, as JSON text.

The economy is a handful of formulas (cat income, cat price, player experience, board size);
change the constants below and run the script again:

    python3 tools/content/make_tables.py [--out FOLDER]
    python3 tools/content/make_tables.py --check   # are the committed tables this output?

Every table file is {"JsonUtility": [rows]}; a row's keys are its row class's field names.
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from texts import CAT_LINES, CAT_NAMES, LANGS, TIPS, UI  # noqa: E402
import make_run  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "tables")

# ---- economy ---------------------------------------------------------------------------------
CAT_LEVELS = 40
PLAYER_LEVELS = 50

INCOME_BASE = 5          # gold per second of a level-1 cat
INCOME_GROWTH = 2.1      # per level; above 2 so a merge always pays more than the two cats did
PAYBACK_BASE = 20        # seconds of its own income a level-1 cat costs
PAYBACK_GROWTH = 1.6    # per level at level 1: higher cats take longer to pay back ...
PAYBACK_GROWTH_TOP = 1.3  # ... growing by this per level at the top cat
GROWTH_FACTOR_LOW = 1.15   # price growth per purchase for level 1 ...
GROWTH_FACTOR_HIGH = 1.07  # ... falling to this for the top cat
RECOVER_SHARE = 0.3      # share of the base price paid back when a cat is sold
POP_INTERVAL_MS = 5000   # gold pop every 5 s

# Merge experience grows by a fixed factor per cat level and the level thresholds by that
# factor to the power 0.8, so the player level keeps to about 1.25 per cat level. With
# experience growing slower than the thresholds, cheap cats bought with level-up gold would
# merge into more levels, more gold and more cheap cats: a run of dozens of levels in minutes.
CAT_EXP_BASE = 3         # experience of merging two level-1 cats
CAT_EXP_GROWTH = 1.5     # per cat level
EXP_BASE = 20            # experience to leave player level 1
EXP_GROWTH = 1.383       # per player level: CAT_EXP_GROWTH ** 0.8
REWARD_SECONDS = 120     # level-up gold: two minutes of the expected top cat's income
FREE_BOX_OFFSETS = (9, 8, 7, 6)   # a free box (and an airdrop cat) is this far below the top cat
FREE_BOX_WEIGHTS = (40, 30, 20, 10)
BOARD_START = 8          # cells at level 1
BOARD_FULL = 12          # cells of the full board (3 columns x 4 rows)
BOARD_STEPS = (1, 5, 12, 20, 30)  # levels where the board gains a cell (8 at 1 ... 12 at 30)


def nice(x):
    """x rounded to three significant digits, as an integer."""
    # Halves round up: Python's round() would take 10.5 down to 10.
    if x < 1000:
        return int(math.floor(x + 0.5))
    digits = int(math.floor(math.log10(x))) - 2
    return int(math.floor(x / 10**digits + 0.5)) * 10**digits


def cat_income(lv):
    # Built on the rounded income below it, so a merge pays more than its two cats did even
    # after rounding.
    if lv == 1:
        return INCOME_BASE
    below = cat_income(lv - 1)
    return max(nice(below * INCOME_GROWTH), 2 * below + 1)


def payback(lv):
    """Seconds of its own income a cat of this level costs."""
    seconds = PAYBACK_BASE
    for step in range(1, lv):
        t = (step - 1) / (CAT_LEVELS - 2)
        seconds *= PAYBACK_GROWTH + (PAYBACK_GROWTH_TOP - PAYBACK_GROWTH) * t
    return seconds


def cat_price(lv):
    # Integer arithmetic past the first three digits keeps long prices exact.
    return nice(cat_income(lv) * payback(lv))


def growth_factor(lv):
    t = (lv - 1) / (CAT_LEVELS - 1)
    return round(GROWTH_FACTOR_LOW + (GROWTH_FACTOR_HIGH - GROWTH_FACTOR_LOW) * t, 3)


def cat_exp(lv):
    return nice(CAT_EXP_BASE * CAT_EXP_GROWTH ** (lv - 1))


def next_exp(level):
    return -1 if level == PLAYER_LEVELS else nice(EXP_BASE * EXP_GROWTH ** (level - 1))


def space_num(level):
    return BOARD_START + sum(1 for s in BOARD_STEPS[1:] if level >= s)


def expected_top_cat(level):
    """The cat level a player typically has at a player level; sizes the level-up gold."""
    return max(1, min(CAT_LEVELS, round(0.8 * level)))


# ---- text ids --------------------------------------------------------------------------------
CAT_NAME_ID = 20000      # + level
CAT_LINE_ID = 21000      # + level
TASK_NAME_ID = 30000     # + task id
TASK_LINE_ID = 31000     # + task id
CARD_NAME_ID = 32000     # + card id
CARD_LINE_ID = 33000
TIMER_NAME_ID = 34000
TIMER_LINE_ID = 35000
AIRDROP_LINE_ID = 36000
WORSHIP_LINE_ID = 60000  # + worship row id


def write(name, rows):
    path = os.path.join(OUT, name + ".bytes")
    text = json.dumps({"JsonUtility": rows}, ensure_ascii=False, indent=1)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text + "\n")


def cats():
    rows = []
    for lv in range(1, CAT_LEVELS + 1):
        income = cat_income(lv)
        price = cat_price(lv)
        gold_lv = max(1, lv - 4)
        slowdown = round(0.0075 * (lv - 1), 3)
        judgment = round(1 + 0.01 * max(0, lv - 4), 2)
        rows.append({
            "ID": lv, "Lv": lv, "Note": CAT_NAMES[lv - 1][0],
            "Name": CAT_NAME_ID + lv, "Description": CAT_LINE_ID + lv,
            "Icon": "cats/cat_%02d.svg" % lv,
            "Model": "Prefabs/Cats/Cat%02d" % lv, "RunModel": "Prefabs/RunCats/RunCat%02d" % lv,
            "PreviousCatID": lv - 1, "NextCatID": lv + 1 if lv < CAT_LEVELS else 0,
            "AdCatLv": max(1, gold_lv - 1),
            "Exp": cat_exp(lv),
            "ProduceGold": income * POP_INTERVAL_MS // 1000, "ProduceGoldInterval": POP_INTERVAL_MS,
            "ProduceGoldPreSecond": income,
            "PriceGold": str(price), "PriceGoldGowthFactor": growth_factor(lv),
            "PriceDiamond": 5 + 3 * (lv - 1),
            "RecoverGold": str(nice(price * RECOVER_SHARE)),
            "UnlockAndADDiamond": 2 + lv // 4,
            "UnlockGoldPurchaseLv": gold_lv, "UnlockDiamondPurchaseLv": max(1, lv - 2),
            "SlowdownDescription": round(slowdown * 100), "Slowdown": slowdown,
            "IncreaseJudgmentDescription": round((judgment - 1) * 100), "JudgmentSize": judgment,
        })
    return rows


def players():
    rows = []
    for lv in range(1, PLAYER_LEVELS + 1):
        gold = 0 if lv == 1 else nice(cat_income(expected_top_cat(lv)) * REWARD_SECONDS)
        rows.append({"ID": lv, "Lv": lv, "NextLvExp": next_exp(lv), "SpaceNum": space_num(lv),
                     "RewardGold": gold, "RewardDiamond": 0 if lv == 1 else 2 + lv // 5})
    return rows


# (type, subtype, target, gold, diamond, en name, zh name, zh_Hant name, vi name, description ...)
# Gold from 10 000 up: the rows then all read in the same "20K" form, not "2000" beside "30K".
DAILY = [
    (1, 20, 20000, 5, "Warm-up Merges", "热身合成", "熱身合成", "Khởi động hợp nhất",
     "Merge cats 20 times today.", "今天合成猫咪20次。", "今天合成貓咪20次。", "Hợp nhất mèo 20 lần hôm nay."),
    (1, 60, 80000, 10, "Busy Paws", "忙碌的小爪子", "忙碌的小爪子", "Bàn chân bận rộn",
     "Merge cats 60 times today.", "今天合成猫咪60次。", "今天合成貓咪60次。", "Hợp nhất mèo 60 lần hôm nay."),
    (1, 150, 300000, 20, "Merge Marathon", "合成马拉松", "合成馬拉松", "Marathon hợp nhất",
     "Merge cats 150 times today.", "今天合成猫咪150次。", "今天合成貓咪150次。", "Hợp nhất mèo 150 lần hôm nay."),
    (2, 1, 10000, 5, "Movie Time", "观影时间", "觀影時間", "Giờ xem phim",
     "Watch 1 video today.", "今天观看1次视频。", "今天觀看1次影片。", "Xem 1 video hôm nay."),
    (2, 3, 30000, 10, "Movie Night", "电影之夜", "電影之夜", "Đêm xem phim",
     "Watch 3 videos today.", "今天观看3次视频。", "今天觀看3次影片。", "Xem 3 video hôm nay."),
    (2, 5, 60000, 20, "Film Critic", "影评达人", "影評達人", "Nhà phê bình phim",
     "Watch 5 videos today.", "今天观看5次视频。", "今天觀看5次影片。", "Xem 5 video hôm nay."),
]

# (cat level, count, gold, diamond)
ACHIEVEMENTS = [(3, 10, 500, 5), (5, 5, 3000, 10), (8, 3, 20000, 15), (10, 1, 50000, 20),
                (15, 1, 2000000, 30), (20, 1, 100000000, 40), (25, 1, 2000000000, 50),
                (30, 1, 2000000000, 60), (35, 1, 2000000000, 80), (40, 1, 2000000000, 100)]


def tasks(texts):
    rows = []
    tid = 0
    for sub, target, gold, diamond, *t in DAILY:
        tid += 1
        cond = {"DailyMergeTarget": target if sub == 1 else 0, "ADTarget": target if sub == 2 else 0,
                "TotalMerge": {"Lv": 0, "Count": 0}}
        rows.append({"ID": tid, "Type": 1, "SubType": sub,
                     "Icon": "ui/icons/task.svg" if sub == 1 else "ui/icons/gift_box.svg",
                     "Name": TASK_NAME_ID + tid, "Description": TASK_LINE_ID + tid,
                     "Condition": cond, "Gold": gold, "Diamond": diamond})
        texts[TASK_NAME_ID + tid] = tuple(t[0:4])
        texts[TASK_LINE_ID + tid] = tuple(t[4:8])
    for lv, count, gold, diamond in ACHIEVEMENTS:
        tid += 1
        rows.append({"ID": tid, "Type": 2, "SubType": 3, "Icon": "cats/cat_%02d.svg" % lv,
                     "Name": TASK_NAME_ID + tid, "Description": TASK_LINE_ID + tid,
                     "Condition": {"DailyMergeTarget": 0, "ADTarget": 0,
                                   "TotalMerge": {"Lv": lv, "Count": count}},
                     "Gold": gold, "Diamond": diamond})
        n = CAT_NAMES[lv - 1]
        texts[TASK_NAME_ID + tid] = ("Meet the %s" % n[0], "结识%s" % n[1], "結識%s" % n[2], "Gặp %s" % n[3])
        if count == 1:
            line = ("Create a level %d %s." % (lv, n[0]), "合成出%d级的%s。" % (lv, n[1]),
                    "合成出%d級的%s。" % (lv, n[2]), "Tạo ra %s cấp %d." % (n[3], lv))
        else:
            line = ("Create %d cats of level %d." % (count, lv), "合成%d只%d级猫咪。" % (count, lv),
                    "合成%d隻%d級貓咪。" % (count, lv), "Tạo %d chú mèo cấp %d." % (count, lv))
        texts[TASK_LINE_ID + tid] = line
    return rows


def weighted_levels(top, offsets, weights):
    seen = {}
    for off, w in zip(offsets, weights):
        lv = max(1, top - off)
        seen[lv] = seen.get(lv, 0) + w
    return [{"RandLv": lv, "RandWeight": w} for lv, w in sorted(seen.items())]


def free_cats():
    # Free boxes hold cats a few levels below the top cat; the lower, the likelier. A box is
    # worth a fixed share of the top cat whatever its level, so boxes alone give a fixed number
    # of cat levels a day of play: these offsets keep that share small against gold.
    return [{"ID": top, "Lv": top, "Randoms": weighted_levels(top, FREE_BOX_OFFSETS, FREE_BOX_WEIGHTS)}
            for top in range(1, CAT_LEVELS + 1)]


def ad_cats():
    return [{"ID": top, "Lv": top, "Randoms": weighted_levels(top, (5, 4, 3), (50, 35, 15))}
            for top in range(1, CAT_LEVELS + 1)]


# (type, rank, value percent, priced as the base price of this cat level). A card costs what
# a handful of buy-button cats cost a few levels after that cat: worth saving for, never free.
CARDS = [
    (1, 1, 10, 8), (1, 2, 20, 14), (1, 3, 30, 20), (1, 4, 50, 26), (1, 5, 80, 32),
    (2, 1, 5, 10), (2, 2, 10, 16), (2, 3, 15, 22), (2, 4, 20, 28), (2, 5, 25, 33),
]


def card_rows():
    return [{"ID": i, "Lv": rank, "Name": CARD_NAME_ID + i, "Description": CARD_LINE_ID + i,
             "Icon": "ui/icons/coin.svg" if typ == 1 else "ui/icons/shop.svg",
             "Type": typ, "Value": value, "PriceGold": cat_price(lv)}  # int64: cat 34 at most
            for i, (typ, rank, value, lv) in enumerate(CARDS, start=1)]


def cards(texts):
    rows = card_rows()
    for i, (typ, rank, value, _) in enumerate(CARDS, start=1):
        roman = ["I", "II", "III", "IV", "V"][rank - 1]
        if typ == 1:
            texts[CARD_NAME_ID + i] = ("Golden Paw %s" % roman, "金爪特权 %s" % roman, "金爪特權 %s" % roman,
                                       "Móng Vàng %s" % roman)
            texts[CARD_LINE_ID + i] = ("All cats earn %d%% more gold." % value, "所有猫咪收益提高%d%%。" % value,
                                       "所有貓咪收益提高%d%%。" % value, "Mọi chú mèo kiếm thêm %d%% vàng." % value)
        else:
            texts[CARD_NAME_ID + i] = ("Bargain Whiskers %s" % roman, "砍价胡须 %s" % roman,
                                       "砍價鬍鬚 %s" % roman, "Ria Mặc Cả %s" % roman)
            texts[CARD_LINE_ID + i] = ("Cats cost %d%% less gold." % value, "购买猫咪花费减少%d%%。" % value,
                                       "購買貓咪花費減少%d%%。" % value, "Mua mèo rẻ hơn %d%% vàng." % value)
    return rows


TIMERS = [(30, 2, "Half-Hour Hop", "半小时跳跃", "半小時跳躍", "Nhảy nửa giờ"),
          (120, 7, "Two-Hour Leap", "两小时飞跃", "兩小時飛躍", "Vượt hai giờ"),
          (480, 24, "Sweet Dreams", "美梦一整晚", "美夢一整晚", "Giấc mơ ngọt ngào")]


def timers(texts):
    rows = []
    for i, (minutes, price, *name) in enumerate(TIMERS, start=1):
        rows.append({"ID": i, "Name": TIMER_NAME_ID + i, "Description": TIMER_LINE_ID + i,
                     "PriceDiamond": price, "Icon": "ui/icons/speedup.svg", "Time": minutes})
        texts[TIMER_NAME_ID + i] = tuple(name)
        h = minutes / 60
        hs = ("%g" % h)
        texts[TIMER_LINE_ID + i] = ("Get %s hours of income right now." % hs, "立即获得%s小时的收益。" % hs,
                                    "立即獲得%s小時的收益。" % hs, "Nhận ngay thu nhập của %s giờ." % hs)
    return rows


def airdrop_rows():
    return [{"ID": 1, "type": 0, "weight": 40, "description": AIRDROP_LINE_ID + 1, "priceDiamond": 10},
            {"ID": 2, "type": 1, "weight": 60, "description": AIRDROP_LINE_ID + 2, "priceDiamond": 10}]


def airdrops(texts):
    texts[AIRDROP_LINE_ID + 1] = ("Four cats fall from the sky!", "天降四只猫咪！", "天降四隻貓咪！",
                                  "Bốn chú mèo từ trên trời rơi xuống!")
    texts[AIRDROP_LINE_ID + 2] = ("A big bag of gold!", "一大袋金币！", "一大袋金幣！", "Một túi vàng to!")
    return airdrop_rows()


# The first card is the kitten every player has, so the panel never opens a newcomer on a lock.
WORSHIP_CATS = [(1, 1, 2), (5, 1, 5), (10, 2, 5), (15, 1, 10), (20, 2, 10), (25, 1, 15), (30, 2, 15),
                (35, 1, 20), (40, 1, 30)]


def worship(texts):
    rows = []
    for i, (cat, typ, value) in enumerate(WORSHIP_CATS, start=1):
        rows.append({"ID": i, "CatID": cat, "Type": typ, "Description": WORSHIP_LINE_ID + i, "Value": value})
        if typ == 1:
            texts[WORSHIP_LINE_ID + i] = ("Blessing: income +%d%%" % value, "祝福：收益 +%d%%" % value,
                                          "祝福：收益 +%d%%" % value, "Chúc phúc: thu nhập +%d%%" % value)
        else:
            texts[WORSHIP_LINE_ID + i] = ("Blessing: cats %d%% cheaper" % value, "祝福：购买猫咪便宜%d%%" % value,
                                          "祝福：購買貓咪便宜%d%%" % value, "Chúc phúc: mua mèo rẻ hơn %d%%" % value)
    return rows


# Hours of income the server pays at most for the time away (at the full rate): a session must
# matter more than the time between sessions.
OFFLINE_CAP_H = 1.5
CHECKIN_DIAMONDS = [3, 4, 5, 6, 8, 10, 15]  # the seven days of the sign-in cycle


def offline_bands():
    """(from, to, share) of the gold earned while away, in seconds away. Only simulate.py plays
    these bands: the server pays the board's full income up to offlineTime."""
    return [(0, 7200, 1.0), (7200, 14400, 0.8), (14400, 28800, 0.5)]


def config():
    return [{
        "ID": 0,
        "airdropInterval": 120, "freeRoleBoxInterval": 30, "freeRoleBoxShowTime": 10,
        "airdropOpenPlayerLv": 3, "oneClickBuyLimit": 4, "airdropShow": 20, "adCatInterval": 180,
        "offlineTime": int(OFFLINE_CAP_H * 3600), "offlineShowUITime": 300, "maxPlayerLv": PLAYER_LEVELS,
        "maxCatLv": CAT_LEVELS, "numOfChallengesForendlessMode": 3, "normalModeSceneNum": 3,
        "speedBarTime": 150, "speedUpTime": 2400, "speedUpGain": 2, "airdropSpeedUpTime": 60,
        "offlinePriceDiamond": 10, "offlineAdGain": 2, "offlineDiamondGain": 3, "airdropGain": 5,
        "timerGain": 1, "bgDecorateCountFactor": 1, "bgDecorateMaxZoomInFactor": 1.2,
        "bgDecorateMinZoomOutFactor": 0.8, "bgDecorateMaxTransparency": 0.9,
        "bgDecorateMinTransparency": 0.4, "bgDecorateMaxSpeed": 60, "bgDecorateMinSpeed": 20,
        "firstEvaluationPopUpLevel": 8, "secondEvaluationPopUpLevel": 20,
        "automaticMergeTime": 10, "automaticMergeInterval": 1.5, "automaticMergePrice": 20,
        "automaticMergeLimit": 6, "spinPrice": 10, "challengeUnlocked": 5, "challengeNumber": 3,
        "challengeRelive": 1, "spinNumber": 3, "timerUnlocked": 8, "spinUnlocked": 6,
        "automaticMergeUnlocked": 10,
    }]


def run_world():
    # The run's tiles, terrains, maps and backdrops come from make_run.py (with its pictures).
    tiles, terrains, maps, backgrounds = make_run.run_world()
    challenges = [{"ID": lv, "CurrentMapId": {"Min": 1, "Max": 30},
                   "RandomMapId": {"Min": 2 * lv - 1, "Max": 2 * lv + 10},
                   "MapNumber": min(6, 3 + (lv - 1) // 3), "RewardDiamond": min(10, 2 + lv), "NumberOfChallenges": 3}
                  for lv in range(1, 11)]
    return tiles, terrains, maps, backgrounds, challenges


NOTICES = [
    ((2026, 12, 1), ("Welcome to the Cat House!", "欢迎来到猫咪小屋！", "歡迎來到貓咪小屋！", "Chào mừng đến Nhà Mèo!"),
     ("Buy cats, merge them into cuter cats and watch the gold roll in. Have fun!",
      "购买猫咪，合成更可爱的猫咪，看金币滚滚而来。祝你玩得开心！",
      "購買貓咪，合成更可愛的貓咪，看金幣滾滾而來。祝你玩得開心！",
      "Mua mèo, hợp nhất thành những chú mèo dễ thương hơn và ngắm vàng đổ về. Chơi vui nhé!")),
    ((2026, 12, 20), ("Winter Update", "冬季更新", "冬季更新", "Cập nhật mùa đông"),
     ("New cats up to level 40, the lucky spin and worship are here. Stay warm!",
      "新增最高40级猫咪、幸运转盘和供奉玩法。注意保暖哦！",
      "新增最高40級貓咪、幸運轉盤和供奉玩法。注意保暖哦！",
      "Đã có mèo tới cấp 40, vòng quay may mắn và thờ phụng. Giữ ấm nhé!")),
    ((2027, 1, 1), ("Happy New Year!", "新年快乐！", "新年快樂！", "Chúc mừng năm mới!"),
     ("Check your mail: every cat house gets a New Year gift. Settings now let you pick the language and "
      "how big numbers are written.",
      "快去查看邮件：每间猫咪小屋都有一份新年礼物。设置里现在可以选择语言和大数字的显示方式。",
      "快去查看郵件：每間貓咪小屋都有一份新年禮物。設定裡現在可以選擇語言和大數字的顯示方式。",
      "Hãy xem thư: mỗi nhà mèo đều có quà năm mới. Phần cài đặt giờ cho chọn ngôn ngữ và cách viết số lớn.")),
]


def notices():
    config_rows, text_rows = [], {}
    for i, ((y, m, d), title, body) in enumerate(NOTICES, start=1):
        config_rows.append({"ID": i, "Year": y, "Month": m, "Day": d, "Title": 2 * i - 1, "Content": 2 * i,
                            "Background": "ui/common/panel_inner.svg"})
        text_rows[2 * i - 1] = title
        text_rows[2 * i] = body
    return config_rows, text_rows


FILTER_WORDS = ["admin", "Admin", "ADMIN", "GM", "moderator", "official", "Official",
                "fuck", "Fuck", "shit", "Shit", "bitch", "asshole", "nazi",
                "官方", "客服", "管理员", "系统", "傻逼", "操你", "管理員", "系統"]


# Panel kinds 1 upward; a panel's template is Prefabs/UI/<name>.
PANELS = ["MainPanel", "RankPanel", "TurnPanel", "ShopPanel", "SelectCatPanel", "SignInPanel",
          "TaskPanel", "SettingPanel", "SpeedUpPanel", "PlayerLvPanel", "CatUfoPanel", "GetCatPanel",
          "TimePropsPanel", "OfflineRevenuePanel", "MapPanel", "SelectMapsPanel", "BattleResultPanel",
          "FreeUpgradePanel", "ChangeNamePanel", "Tutorial", "NoticePanel", "MailPanel", "SpinPanel",
          "MapRankPanel", "AutoPanel", "WorshipPanel", "ChallengePanel", "ResurrectedPanel",
          "ChallengeResultPanel", "GetChallengeCouponPanel"]


# Chinese words a line must not break inside (the game breaks Chinese text between any two
# characters): a word joiner (U+2060) goes between their characters.
WHOLE_WORDS = ("跑酷",)


def keep_words_whole(text, lang):
    if not lang.startswith("zh"):
        return text
    for word in WHOLE_WORDS:
        text = text.replace(word, "\u2060".join(word))
    return text


def text_rows(texts, lang):
    i = LANGS.index(lang)
    return [{"ID": k, "txt": keep_words_whole(texts[k][i], lang)} for k in sorted(texts)]


def check(committed):
    """True when every table in `committed` is what this script writes. Text tables may hold
    more rows than the script knows (texts added by hand); every row it writes must be there."""
    import tempfile
    global OUT
    with tempfile.TemporaryDirectory() as fresh:
        OUT = fresh
        generate()
        stale = []
        for name in sorted(os.listdir(fresh)):
            with open(os.path.join(fresh, name), encoding="utf-8") as f:
                want = json.load(f)["JsonUtility"]
            try:
                with open(os.path.join(committed, name), encoding="utf-8") as f:
                    have = json.load(f)["JsonUtility"]
            except (OSError, ValueError, KeyError) as e:
                stale.append("%s: %s" % (name, e))
                continue
            if name.startswith(("language_", "tips_", "announcementText_")):
                rows = {r["ID"]: r for r in have}
                missing = [r["ID"] for r in want if rows.get(r["ID"]) != r]
                if missing:
                    stale.append("%s: rows %s differ" % (name, missing[:10]))
            elif have != want:
                stale.append(name)
    for s in stale:
        print("make_tables: not the script's output:", s, file=sys.stderr)
    if stale:
        print("make_tables: run python3 tools/content/make_tables.py", file=sys.stderr)
    return not stale


def main():
    global OUT
    if sys.argv[1:] == ["--check"]:
        sys.exit(0 if check(OUT) else 1)
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        OUT = sys.argv[2]
    elif len(sys.argv) != 1:
        sys.exit("usage: make_tables.py [--out FOLDER | --check]")
    generate()


def generate():
    os.makedirs(OUT, exist_ok=True)
    texts = dict(UI)
    for lv in range(1, CAT_LEVELS + 1):
        texts[CAT_NAME_ID + lv] = CAT_NAMES[lv - 1]
        texts[CAT_LINE_ID + lv] = CAT_LINES[lv - 1]

    write("player", players())
    write("cat", cats())
    write("missionAndAchievement", tasks(texts))
    write("adCat", ad_cats())
    write("audio", [{"ID": i, "Type": t, "Description": d, "Path": p} for i, (t, d, p) in enumerate([
        (1, "main music", "sounds/music_main.ogg"), (2, "button click", "sounds/click.wav"),
        (2, "coin", "sounds/coin.wav"), (2, "merge", "sounds/merge.wav"),
        (2, "level up", "sounds/levelup.wav"), (2, "box opens", "sounds/boxopen.wav"),
        (2, "refused", "sounds/error.wav"), (2, "cat bought", "sounds/buy.wav"),
        (2, "cat sold", "sounds/sell.wav")], start=1)])
    write("config", config())
    write("dailyCheckIn", [{"ID": d, "RewardDiamond": r} for d, r in
                           enumerate(CHECKIN_DIAMONDS, start=1)])
    write("freeCat", free_cats())
    write("functionCard", cards(texts))
    write("offlineRevenue", [{"ID": i, "StartTime": a, "EndTime": b, "Modulus": m}
                             for i, (a, b, m) in enumerate(offline_bands(), start=1)])
    write("timer", timers(texts))
    write("airdrop", airdrops(texts))
    write("freeCatLvUp", [{"ID": i, "LevelDifference": d, "Probability": p, "UpgradeLv": u}
                          for i, (d, p, u) in enumerate([(2, 10, 1), (3, 8, 1), (4, 6, 2), (5, 5, 2),
                                                         (6, 4, 3)], start=1)])
    tiles, terrains, maps, backgrounds, challenges = run_world()
    write("maps", maps)
    write("terrains", terrains)
    write("tiles", tiles)
    write("box", [{"ID": 0, "FallModel": "Prefabs/Box/ShopBoxFall", "IdleModel": "Prefabs/Box/ShopBox"},
                  {"ID": 1, "FallModel": "Prefabs/Box/FreeBoxFall", "IdleModel": "Prefabs/Box/FreeBox"},
                  {"ID": 2, "FallModel": "Prefabs/Box/AirdropBoxFall", "IdleModel": "Prefabs/Box/AirdropBox"}])
    write("filterWord", [{"ID": i, "Text": w} for i, w in enumerate(FILTER_WORDS, start=1)])
    write("background", backgrounds)
    notice_rows, notice_texts = notices()
    write("announcementConfig", notice_rows)
    write("spin", [{"ID": i, "Description": 70000 + i, "RewardCount": c, "Icon": icon, "Weight": w}
                   for i, (c, icon, w) in enumerate([(10, "ui/icons/coin.svg", 30), (2, "ui/icons/gift_box.svg", 20),
                                                     (20, "ui/icons/diamond.svg", 10), (1, "ui/icons/ufo.svg", 15),
                                                     (60, "ui/icons/coin.svg", 10), (1, "ui/icons/speedup.svg", 15)],
                                                    start=1)])
    write("worship", worship(texts))
    write("challenge", challenges)
    write("UIForm", [{"ID": i, "Name": n, "Path": "Prefabs/UI/" + n} for i, n in enumerate(PANELS, start=1)])
    write("ABLoad", [{"ID": 1, "AB": "Table", "Type": 0}, {"ID": 2, "AB": "UI", "Type": 1},
                     {"ID": 3, "AB": "Cats", "Type": 1}, {"ID": 4, "AB": "Sounds", "Type": 2}])
    tips = {i: t for i, t in enumerate(TIPS, start=1)}
    for lang in LANGS:
        write("language_" + lang, text_rows(texts, lang))
        write("tips_" + lang, text_rows(tips, lang))
        write("announcementText_" + lang, text_rows(notice_texts, lang))


if __name__ == "__main__":
    main()
