#!/usr/bin/env bash
# Makes the game's short sound effects with sox. The output is committed beside this script, so
# a build never needs sox; run it again only after changing a sound here. Effects are short mono
# WAVs (22.05 kHz). The cats' voices, the coin flight and the music come from
# tools/content/make_sounds.py.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
R=22050
# -R: the same "random" numbers on every run, so the output only changes with this script
S() { sox -R -q -n -r $R -c 1 -b 16 "$@"; }

# Notes are semitones from A4 (sox's %n form): C4 = %-9, E4 = %-5, G4 = %-2, C5 = %3 ...

# click: a soft wooden tick
S "$out/click.wav" synth 0.045 sine 1400 fade q 0.002 0.045 0.035 vol 0.55

# coin: the two-step chime of a picked-up coin
S "$tmp/c1.wav" synth 0.08 square %14 fade q 0.002 0.08 0.02 vol 0.18
S "$tmp/c2.wav" synth 0.32 square %19 fade q 0.002 0.32 0.28 vol 0.18
sox -R -q "$tmp/c1.wav" "$tmp/c2.wav" "$out/coin.wav"

# merge: a rising sweep that lands on a bright major chord
S "$tmp/m1.wav" synth 0.14 sine 300:900 fade q 0.005 0.14 0.02 vol 0.5
S "$tmp/m2.wav" synth 0.45 pluck %3 pluck %7 pluck %10 pluck %15 remix - fade q 0.003 0.45 0.35 vol 0.6
sox -R -q "$tmp/m1.wav" "$tmp/m2.wav" "$out/merge.wav"

# levelup: an arpeggio up the C major chord, then the chord held
i=0
for n in -9 -5 -2 3 7; do
  S "$tmp/l$i.wav" synth 0.09 triangle %$n fade q 0.003 0.09 0.03 vol 0.45
  i=$((i + 1))
done
S "$tmp/l9.wav" synth 0.7 triangle %3 triangle %7 triangle %10 triangle %15 remix - fade q 0.005 0.7 0.5 vol 0.5
sox -R -q "$tmp"/l0.wav "$tmp"/l1.wav "$tmp"/l2.wav "$tmp"/l3.wav "$tmp"/l4.wav "$tmp"/l9.wav "$out/levelup.wav"

# boxopen: a little paper rustle and a sparkle
S "$tmp/b1.wav" synth 0.12 pinknoise fade q 0.005 0.12 0.08 highpass 1500 vol 0.35
S "$tmp/b2.wav" synth 0.35 sine 1200:2400 sine 1800:3600 remix - fade q 0.005 0.35 0.3 vol 0.3
sox -R -q "$tmp/b1.wav" "$tmp/b2.wav" "$out/boxopen.wav"

# buy: the drawer's clack, then the register's bright two-bell "ching"
S "$tmp/y1.wav" synth 0.06 whitenoise vol 0.4 fade q 0.001 0.06 0.05 highpass 1800 lowpass 5000
S "$tmp/y2.wav" synth 0.04 sine 1 vol 0
S "$tmp/y3.wav" synth 0.09 sine %27 sine %34 remix - fade q 0.001 0.09 0.04 vol 0.45
S "$tmp/y4.wav" synth 0.6 sine %31 sine %36 sine %43 remix - tremolo 14 30 fade q 0.001 0.6 0.55 vol 0.5
sox -R -q "$tmp/y1.wav" "$tmp/y2.wav" "$tmp/y3.wav" "$tmp/y4.wav" "$out/buy.wav"

# sell: a coin dropped on the table, bouncing to rest (falling pitch, shorter gaps, softer)
pings=()
k=0
for at in "0 0.5 0" "0.17 0.38 -1" "0.29 0.28 -2" "0.37 0.2 -3" "0.42 0.13 -4" "0.455 0.08 -5"; do
  set -- $at
  S "$tmp/s$k.wav" synth 0.16 sine %$((31 + $3)) sine %$((38 + $3)) remix - \
    fade q 0.001 0.16 0.14 vol "$2" pad "$1" 0
  pings+=(-v 1 "$tmp/s$k.wav")
  k=$((k + 1))
done
sox -R -q -m "${pings[@]}" "$out/sell.wav" fade q 0 0.615 0.05

# error: two low, short "nope" tones
S "$tmp/e1.wav" synth 0.12 square %-14 vol 0.3 fade q 0.003 0.12 0.03 lowpass 1200
S "$tmp/e2.wav" synth 0.05 sine 1 vol 0
S "$tmp/e3.wav" synth 0.2 square %-17 vol 0.3 fade q 0.003 0.2 0.08 lowpass 1200
sox -R -q "$tmp/e1.wav" "$tmp/e2.wav" "$tmp/e3.wav" "$out/error.wav"

echo "sounds written to $out"
