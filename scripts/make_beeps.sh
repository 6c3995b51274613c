#!/usr/bin/env bash
# Regenerates the two beeps in assets/fx: 700 Hz sine tones, the dot one Morse
# unit (0.1 s) long and the dash three units (0.3 s), each with a 5 ms
# raised-cosine rise and fall so that neither clicks. Needs sox and lame.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh clips

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_beep() { # seconds, output
  # sox's half-sine fade is the raised cosine.
  sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth "$1" sine 700 fade h 0.005 "$1" 0.005 vol 0.7
  # lame writes its delay into the file's info tag, so a gapless decoder drops
  # the encoder's padding and the tone starts with the clip.
  lame --quiet --cbr -b 128 "$work/tone.wav" "$2"
}

make_beep 0.1 assets/fx/short_beep.mp3
make_beep 0.3 assets/fx/long_beep.mp3
