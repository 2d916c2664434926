#!/usr/bin/env bash
# Plays the app from the start: the loading scene brings the shared content
# up to date from the reference server that velmont starts inside itself,
# then the title scene and the rest of the front screens.
#   tools/demo.sh [--headless] [--out DIR] [--frames N] [--data DIR] [-- VELMONT-OPTIONS...]
# With a display (X11 or Wayland) it opens a window: the mouse is the finger,
# Escape the back key; --frames N ends it after N frames. Without one (or
# with --headless) it runs the app headless for N frames (default 1200) and
# writes the trace (trace.jsonl) and a screenshot every 60 frames to DIR
# (default build/demo-out).
# The app's data folder is build/demo-data, or DIR of --data (a second run
# starts with what the first one downloaded; delete it for a fresh install).
# Paths are relative to the repository; what follows "--" goes to velmont
# as it is (--screenshot, --trace, ...).
# `./dev.sh demo` builds first and then runs this. VELMONT_BUILD names
# another build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${VELMONT_BUILD:-build}
OUT=$BUILD/demo-out
FRAMES=
HEADLESS=0
DATA=$BUILD/demo-data
EXTRA=()
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) HEADLESS=1 ;;
    --out) OUT=${2:?--out needs a folder}; shift ;;
    --frames) FRAMES=${2:?--frames needs a number}; shift ;;
    --data) DATA=${2:?--data needs a folder}; shift ;;
    --) shift; EXTRA=("$@"); break ;;
    *) echo "usage: tools/demo.sh [--headless] [--out DIR] [--frames N] [--data DIR] [-- VELMONT-OPTIONS...]" >&2; exit 2 ;;
  esac
  shift
done

APP=$BUILD/app/velmont
for needed in "$APP" "$BUILD/content/demo/server"; do
  if [ ! -e "$needed" ]; then
    echo "demo.sh: $needed is missing; build first (./dev.sh build)" >&2
    exit 1
  fi
done

if [ "$HEADLESS" -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "demo.sh: playing the app in a window (data folder $DATA)"
  exec "$APP" --data-dir "$DATA" ${FRAMES:+--frames "$FRAMES"} "${EXTRA[@]}"
fi

FRAMES=${FRAMES:-1200}

echo "demo.sh: no display; playing the app headless for $FRAMES frames into $OUT"
mkdir -p "$OUT"
shots=()
for frame in $(seq 60 60 "$FRAMES"); do
  shots+=(--screenshot "$frame:$OUT/frame_$(printf '%05d' "$frame").png")
done
status=0
"$APP" --headless --data-dir "$DATA" --frames "$FRAMES" --trace "$OUT/trace.jsonl" "${shots[@]}" "${EXTRA[@]}" ||
  status=$?
grep '"scene"' "$OUT/trace.jsonl" | sed 's/^/demo.sh: /' || true
echo "demo.sh: the trace and the screenshots are in $OUT (exit code $status)"
exit "$status"
