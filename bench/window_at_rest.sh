#!/usr/bin/env bash
# The window at rest on the main screen: the CPU share of `cats` in a real window under a virtual
# X server (software GL), drawing only the frames that show something new, against the same
# build drawing every frame (CATS_REDRAW=all), in the same run.
#
#   bench/window_at_rest.sh [build dir] [seconds]      (defaults: build, 10)
#
# The board is a played one: the new-player bot plays its first two minutes headless into a data
# folder (guide done, cats on the board), and each window starts on a copy of it. CPU share is
# user + system time from /proc over the measured seconds, after five seconds of start-up, as a
# percentage of one core. Exits 1 when a window did not run the whole time.
set -euo pipefail

build=${1:-build}
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
cats=$build/bin/cats
[ -x "$cats" ] || { echo "window_at_rest: no $cats (build first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "window_at_rest: needs xvfb-run (scripts/setup)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
CATS_LOG=error "$cats" --headless --bot "$root/app/bots/new_player.bot" --frames 7200 \
  --data-dir "$work/played" >/dev/null

# Prints the CPU percentage of one window run; $1 is the value of CATS_REDRAW.
measure() {
  local data="$work/run-$1"
  rm -rf "$data"
  cp -r "$work/played" "$data"
  xvfb-run -a -s "-screen 0 1280x1024x24" env CATS_INTRO=0 CATS_LOG=error CATS_REDRAW="$1" \
    bash -c '
      "$0" --data-dir "$1" & pid=$!
      tick=$(getconf CLK_TCK)
      cpu() { awk "{ print \$14 + \$15 }" "/proc/$pid/stat"; }
      sleep 5
      kill -0 "$pid" 2>/dev/null || { echo "the window did not start" >&2; exit 1; }
      t0=$(cpu)
      sleep "$2"
      kill -0 "$pid" 2>/dev/null || { echo "the window closed early" >&2; exit 1; }
      t1=$(cpu)
      kill "$pid"; wait "$pid" 2>/dev/null || true
      awk -v d=$((t1 - t0)) -v t="$tick" -v s="$2" "BEGIN { printf \"%.1f\n\", 100 * d / (t * s) }"
    ' "$cats" "$data" "$seconds"
}

changed=$(measure changed)
every=$(measure all)
echo "window at rest, ${seconds} s on the main screen, % of one core:"
echo "  only frames that changed  $changed"
echo "  every frame (peer)        $every"
awk -v a="$changed" -v b="$every" 'BEGIN { if (b > 0) printf "  ratio                     %.2f\n", a / b }'
