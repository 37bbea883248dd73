#!/usr/bin/env bash
# Builds the demo story with tools/make-demo and plays it: in a window when there is a display,
# otherwise headless with the story's own input, writing build/demo/shot-NN.png, a contact sheet of
# the shots (build/demo/contact-sheet.png), the player's log (build/demo/run.log) and what it played
# (build/demo/sound.wav).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ ! -x build/tools/make-demo/make-demo ]; then
  echo "the demo builder is not built yet" >&2
  exit 1
fi
rm -rf build/demo
build/tools/make-demo/make-demo build/demo "$@"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/src/vornplayer ]; then
  exec build/src/vornplayer "$PWD/build/demo/data"
fi
if [ ! -x build/tools/headless-run/headless-run ]; then
  echo "the player is not built yet" >&2
  exit 1
fi
frames=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["frames"])' build/demo/layout.json)
shots=()
labels=()
while read -r number frame; do
  shots+=(--shot "$frame=build/demo/shot-$number.png")
  labels+=("build/demo/shot-$number.png" "$frame")
done < <(python3 -c 'import json,sys
for n, f in sorted(json.load(open(sys.argv[1]))["shots"].items(), key=lambda e: int(e[0])):
    print("%02d %d" % (int(n), f))' build/demo/layout.json)
mkdir -p build/demo/exe
build/tools/headless-run/headless-run --frames "$frames" --input build/demo/demo.input "${shots[@]}" \
  --log build/demo/run.log --wav build/demo/sound.wav --exe-dir build/demo/exe "$PWD/build/demo/data"
if command -v montage >/dev/null; then
  sheet=()
  for ((i = 0; i < ${#labels[@]}; i += 2)); do
    sheet+=(-label "frame ${labels[i + 1]}" "${labels[i]}")
  done
  font=$(fc-match -f '%{file}' IPAGothic 2>/dev/null || true)
  montage ${font:+-font "$font"} "${sheet[@]}" -tile 4x3 -geometry 400x+6+6 build/demo/contact-sheet.png
  echo "wrote build/demo/shot-NN.png, build/demo/contact-sheet.png, build/demo/run.log and build/demo/sound.wav"
else
  echo "wrote build/demo/shot-NN.png, build/demo/run.log and build/demo/sound.wav (no montage for the sheet)"
fi
