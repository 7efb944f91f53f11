#!/usr/bin/env bash
# An hour of play by the new-player bot in the real program, headless, against the 20-minute
# script in the same run: wall and CPU time, and game time over wall time, for each.
#
#   bench/hour_of_play.sh [build dir]      (default: build)
#
# The hour is app/bots/make_new_player.py 60: the same player as new_player.bot, played on for
# 60 minutes, not 20 minutes three times. Each run starts on a fresh data folder and writes its
# last frame to a PNG, as a captured run does. The stored record proves the play happened: the 20
# minutes must reach cat 8 and player level 8, the hour cat 9 and player level 10 (the game's
# draws make each run different; these are the lowest either reached in many runs); otherwise the
# script exits 1.
#
# CPU time stands beside wall time because the records are stored, with a disk sync, about once a
# second of game time: on a busy disk the wall time shows those syncs more than the game.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cats=$build/bin/cats
[ -x "$cats" ] || { echo "hour_of_play: no $cats (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/app/bots/make_new_player.py" 60 >"$work/hour.bot"

# Runs one bot script; prints "wall_seconds cpu_seconds level top_cat cats_bought".
play() {
  python3 - "$cats" "$1" "$work/data-$2" "$work/$2.png" <<'PY'
import json, os, resource, sqlite3, subprocess, sys, time
cats, bot, data, shot = sys.argv[1:5]
env = dict(os.environ, CATS_LOG="error")
t0 = time.monotonic()
run = subprocess.run([cats, "--headless", "--bot", bot, "--data-dir", data, "--screenshot", shot],
                     env=env, stdout=subprocess.DEVNULL)
wall = time.monotonic() - t0
use = resource.getrusage(resource.RUSAGE_CHILDREN)
if run.returncode != 0:
    sys.exit(f"hour_of_play: {bot} exited {run.returncode}")
row = sqlite3.connect(os.path.join(data, "prefs.db")).execute(
    "select value from prefs where key = 'PlayerData'").fetchone()
if row is None:
    sys.exit("hour_of_play: no player record was stored")
record = json.loads(row[0])
print(f"{wall:.2f} {use.ru_utime + use.ru_stime:.2f} {record['Level']} {record['CurrentMaxLv']} "
      f"{sum(record['ShopBuyNumList'])}")
PY
}

read -r base_wall base_cpu base_level base_cat base_bought < <(play "$root/app/bots/new_player.bot" twenty)
read -r hour_wall hour_cpu hour_level hour_cat hour_bought < <(play "$work/hour.bot" hour)

row() {
  awk -v n="$1" -v g="$2" -v w="$3" -v u="$4" -v l="$5" -v c="$6" -v b="$7" 'BEGIN {
    printf "  %-22s %6.2f s wall %6.2f s CPU %5.0fx real time  level %d, cat %d, %d bought\n",
           n, w, u, g / w, l, c, b }'
}
echo "new-player bot, headless, in $cats:"
row "20 minutes (baseline)" 1200 "$base_wall" "$base_cpu" "$base_level" "$base_cat" "$base_bought"
row "60 minutes" 3600 "$hour_wall" "$hour_cpu" "$hour_level" "$hour_cat" "$hour_bought"
awk -v a="$hour_wall" -v b="$base_wall" 'BEGIN { printf "  hour / 20 minutes      %6.2f (wall)\n", a / b }'

fail=0
if [ "$base_cat" -lt 8 ] || [ "$base_level" -lt 8 ]; then
  echo "hour_of_play: the 20 minutes did not reach cat 8 and player level 8" >&2
  fail=1
fi
if [ "$hour_cat" -lt 9 ] || [ "$hour_level" -lt 10 ]; then
  echo "hour_of_play: the hour did not reach cat 9 and player level 10" >&2
  fail=1
fi
exit "$fail"
