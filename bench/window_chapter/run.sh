#!/usr/bin/env bash
# Plays the demo chapter (title 1, chapter 2, tickets 1 to 3) in the window
# host under a virtual display with auto-play (window_chapter_bench: the
# desktop program's chapter mode, choices answered with their first item),
# pinned to one core, once with the software renderer and once with the GL renderer on
# Mesa's software GL driver (llvmpipe), and prints for each: CPU share of one
# core, peak resident memory, time from process start to the first frame on
# screen, and frames ticked / presented (an unchanged frame is not) / dropped.
#
#   bench/window_chapter/run.sh [BUILD_DIR] [--frames N] [--renderer software|gl] [--start RUNS] [--core N]
#
# --core N pins the program to core N instead of the last one (two
# benchmarks on one core disturb each other).
#
# With --start RUNS it measures the program's own start instead: RUNS times
# per renderer, `velmont --chapter 2 --title 1 --frames 300` (the app program,
# which opens the browser engine's module only for a web view), printing the time to the first frame on screen and the
# peak memory of those 300 frames.
#
# BUILD_DIR defaults to build-perf (a RelWithDebInfo build with the
# window_chapter_bench and demo_content targets built). The chapter ends the program by itself;
# --frames N stops it earlier. Numbers are for the main process alone
# (user + system time of all its threads over its wall time).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build-perf"
frames=""
starts=0
core=""
renderers=(software gl)
while [[ $# -gt 0 ]]; do
    case "$1" in
    --frames) frames="$2"; shift 2 ;;
    --renderer) renderers=("$2"); shift 2 ;;
    --start) starts="$2"; shift 2 ;;
    --core) core="$2"; shift 2 ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    *) build="$(cd "$1" && pwd)"; shift ;;
    esac
done

app="$build/bench/window_chapter/window_chapter_bench"
content="$build/content/demo/local"
[[ -x "$app" ]] || { echo "run.sh: no $app (build the window_chapter_bench target)" >&2; exit 2; }
[[ -d "$content" ]] || { echo "run.sh: no $content (build the demo_content target)" >&2; exit 2; }
for tool in Xvfb taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 2; }
done

work="$(mktemp -d /tmp/velmont-window-bench.XXXXXX)"
xvfb_pid=""
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts
# clients, so runs started side by side never share a display.
Xvfb -displayfd 3 -screen 0 1024x1500x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 500); do
    if [[ -s "$work/display" && -z "$(tail -c 1 "$work/display")" ]]; then
        display=":$(tr -dc '0-9' <"$work/display")"
        break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.01
done
[[ -n "$display" ]] || { echo "run.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 2; }

# The last core unless told: the least likely to share with the build.
[[ -n "$core" ]] || core=$(($(nproc) - 1))

# Adds the renderer's option to the caller's args and its driver settings to
# the caller's env (the GL renderer on Mesa's software driver).
renderer_settings() {
    if [[ "$1" == software ]]; then
        args+=(--software)
    else
        env+=(SDL_RENDER_DRIVER=opengl LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe)
    fi
}

run_one() {
    local renderer="$1"
    local data="$work/data-$renderer"
    mkdir -p "$data"
    local args=(--content "$content" --data-dir "$data")
    [[ -n "$frames" ]] && args+=(--max-frames "$frames")
    local env=(DISPLAY="$display" SDL_AUDIODRIVER=dummy VELMONT_FRAME_STATS="$work/stats-$renderer.json")
    renderer_settings "$renderer"
    local started
    started="$(date +%s%N)"
    env "${env[@]}" taskset -c "$core" /usr/bin/time -f "%e %U %S %M" -o "$work/time-$renderer" \
        "$app" "${args[@]}" >"$work/out-$renderer.log" 2>&1 || {
        echo "run.sh: velmont failed ($renderer):" >&2
        tail -5 "$work/out-$renderer.log" >&2
        return 1
    }
    read -r wall user sys maxrss <"$work/time-$renderer"
    python3 - "$renderer" "$started" "$wall" "$user" "$sys" "$maxrss" "$work/stats-$renderer.json" <<'EOF'
import json, sys
renderer, started, wall, user, sys_, maxrss, stats = sys.argv[1:]
s = json.load(open(stats))
wall, cpu = float(wall), float(user) + float(sys_)
first_ms = (s["first_frame_unix_ns"] - int(started)) / 1e6
print(f"{renderer:9s} cpu {100 * cpu / wall:5.2f} % of a core  peak {int(maxrss) / 1024:6.1f} MB  "
      f"first frame {first_ms:6.1f} ms  frames {s['ticked']} ticked, "
      f"{s['presented']} presented, {s['dropped']} dropped  ({wall:.1f} s)")
EOF
}

start_one() {
    local renderer="$1" run="$2"
    local data="$work/start-data-$renderer"
    mkdir -p "$data"
    local args=(--chapter 2 --title 1 --content "$content" --data-dir "$data" --frames 300)
    local env=(DISPLAY="$display" SDL_AUDIODRIVER=dummy VELMONT_FRAME_STATS="$work/start-$renderer.json")
    renderer_settings "$renderer"
    local started
    started="$(date +%s%N)"
    env "${env[@]}" taskset -c "$core" /usr/bin/time -f "%M" -o "$work/start-time-$renderer" \
        "$velmont" "${args[@]}" >"$work/start-$renderer.log" 2>&1 || {
        echo "run.sh: velmont failed ($renderer):" >&2
        tail -5 "$work/start-$renderer.log" >&2
        return 1
    }
    python3 - "$renderer" "$run" "$started" "$(cat "$work/start-time-$renderer")" "$work/start-$renderer.json" <<'EOF'
import json, sys
renderer, run, started, maxrss, stats = sys.argv[1:]
s = json.load(open(stats))
print(f"{renderer:9s} start {run}: first frame {(s['first_frame_unix_ns'] - int(started)) / 1e6:6.1f} ms  "
      f"peak {int(maxrss) / 1024:6.1f} MB (300 frames)")
EOF
}

if [[ "$starts" -gt 0 ]]; then
    velmont="$build/app/velmont"
    [[ -x "$velmont" ]] || { echo "run.sh: no $velmont (build the velmont target)" >&2; exit 2; }
    # The first run copies the content into the data folder; later ones find it current.
    for r in "${renderers[@]}"; do
        for i in $(seq 0 "$starts"); do
            if [[ "$i" -eq 0 ]]; then start_one "$r" copy >/dev/null; else start_one "$r" "$i"; fi
        done
    done
    exit 0
fi

for r in "${renderers[@]}"; do run_one "$r"; done
