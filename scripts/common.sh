# Sourced by scripts/play, test, bench and fuzz.
#   release_flags  the one optimized build in build/ that play, test and bench share, so whichever
#                  runs first builds for the others
#   jobs           parallel build and test jobs: CATS_JOBS, else every processor
release_flags=(-DCMAKE_BUILD_TYPE=Release -DCATS_BENCH=ON)
jobs=${CATS_JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "$(basename "$0"): CATS_JOBS must be a positive whole number, not \"$jobs\"" >&2
  exit 2
fi
