#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and returns its exit code.
# Xvfb picks a free display number itself (-displayfd), so tests that run at
# the same time never race for one (as xvfb-run -a does), and only clients
# holding the random cookie reach it (no TCP).
#   tests/support/with-display.sh [-s WIDTHxHEIGHTxDEPTH] COMMAND [ARGS...]
set -uo pipefail

screen=1024x1500x24
if [ "${1:-}" = -s ]; then
  screen=${2:?-s needs WIDTHxHEIGHTxDEPTH}
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: with-display.sh [-s WxHxD] COMMAND [ARGS...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "with-display.sh: Xvfb is not installed (Debian package xvfb)" >&2
  exit 2
fi

dir=$(mktemp -d /tmp/velmont-display-XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# One authority entry for any address and any display number (the number is
# only known once the server has started): family 0xffff, empty address and
# number, the cookie's name and 16 random bytes.
auth=$dir/Xauthority
{
  printf '\377\377\000\000\000\000\000\022MIT-MAGIC-COOKIE-1\000\020'
  head -c 16 /dev/urandom
} >"$auth"
chmod 600 "$auth"

Xvfb -displayfd 3 -auth "$auth" -nolisten tcp -screen 0 "$screen" -noreset \
  3>"$dir/number" >"$dir/xvfb.log" 2>&1 &
pid=$!

# The server writes its number once it accepts clients.
number=
for _ in $(seq 1 1000); do
  if grep -q . "$dir/number" 2>/dev/null && [ "$(tail -c 1 "$dir/number" | od -An -c | tr -d ' ')" = '\n' ]; then
    number=$(tr -dc '0-9' <"$dir/number")
    break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    break
  fi
  sleep 0.01
done
if [ -z "$number" ]; then
  echo "with-display.sh: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 3
fi

# No session bus either: without an address libdbus (through SDL's video
# set-up) forks to run dbus-launch, and in a sanitizer build a child forked
# while another thread holds the sanitizer's allocator lock hangs in its
# first malloc. An address that cannot connect fails at once.
DISPLAY=:$number XAUTHORITY=$auth WAYLAND_DISPLAY= DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus" "$@"
