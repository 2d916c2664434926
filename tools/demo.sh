#!/usr/bin/env bash
# Plays the demo chapter (title 1, chapter 2 "第1話 出会い", three tickets).
#   tools/demo.sh [--headless] [--out DIR]
# With a display (X11 or Wayland) it opens a window: the mouse is the finger
# (click to go on, the buttons at the top for auto-play and the settings,
# "ログ" above the message window for the backlog), Escape the back key.
# Without one (or with --headless) it plays the three tickets with
# velmont-tool run, tapping at every wait and picking the first items,
# and writes each ticket's trace and a screenshot every 50 frames to DIR
# (default build/demo-out). `./dev.sh demo` builds first and then runs this.
# VELMONT_BUILD names another build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${VELMONT_BUILD:-build}
OUT=$BUILD/demo-out
HEADLESS=0
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) HEADLESS=1 ;;
    --out) OUT=${2:?--out needs a folder}; shift ;;
    *) echo "usage: tools/demo.sh [--headless] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

CONTENT=$BUILD/content/demo/local
TOOL=$BUILD/tools/velmont-tool
APP=$BUILD/app/velmont
for needed in "$CONTENT/c001/scripts/chapter_02_01.bin" "$TOOL"; do
  if [ ! -e "$needed" ]; then
    echo "demo.sh: $needed is missing; build first (./dev.sh build)" >&2
    exit 1
  fi
done

if [ "$HEADLESS" -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$APP" ]; then
  echo "demo.sh: playing the demo chapter in a window (settings kept in $BUILD/demo-data)"
  exec "$APP" --content "$CONTENT" --title 1 --chapter 2 --first 1 --tickets 3 --data-dir "$BUILD/demo-data"
fi

echo "demo.sh: no display; playing the demo chapter headless into $OUT"
mkdir -p "$OUT"
choices=("--choose 0" "--choose 0 --choose 0" "--choose 1")
for ticket in 1 2 3; do
  shots=()
  for frame in $(seq 50 50 1500); do
    shots+=(--screenshot "$frame:$OUT/ticket${ticket}_$(printf '%04d' "$frame").png")
  done
  # shellcheck disable=SC2086 # the choices are separate words
  "$TOOL" run "$CONTENT/c001/scripts/chapter_02_0$ticket.bin" --content "$CONTENT" --title 1 \
    --nickname ユイ --tap-on-wait ${choices[$((ticket - 1))]} --max-frames 3000 "${shots[@]}" \
    >"$OUT/ticket$ticket.jsonl"
  echo "demo.sh: ticket $ticket: $(tail -n 1 "$OUT/ticket$ticket.jsonl")"
done
echo "demo.sh: traces and screenshots are in $OUT"
