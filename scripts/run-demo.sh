#!/usr/bin/env bash
# Runs the player on the demo project: in a window when there is a display, otherwise headless
# for 120 frames, writing build/demo.png, in the middle of its fade build/demo-fade.png, and what
# it played to build/demo.wav. The demo's music, a looping 440 Hz tone, is made with sox and
# oggenc.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/demo-data
if [ -x build/tools/make-demo/make-demo ]; then
  build/tools/make-demo/make-demo build/demo-data
fi
if command -v sox >/dev/null && command -v oggenc >/dev/null; then
  sox -n -V1 -r 44100 -b 16 -c 1 build/demo-data/tone.wav synth 1 sine 440 vol 0.5
  oggenc -Q -o build/demo-data/tone.ogg build/demo-data/tone.wav
  rm -f build/demo-data/tone.wav
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/src/vornplayer ]; then
  exec build/src/vornplayer "$PWD/build/demo-data"
fi
if [ -x build/tools/headless-run/headless-run ]; then
  # Frame 30 falls in the middle of the start page's fade from one layer to the other.
  build/tools/headless-run/headless-run --frames 120 --shot 30=build/demo-fade.png --png build/demo.png \
    --audio build/demo.wav "$PWD/build/demo-data"
  echo "wrote build/demo.png, build/demo-fade.png (half way through the fade) and build/demo.wav"
else
  echo "the player is not built yet" >&2
  exit 1
fi
