#!/usr/bin/env bash
# Runs the X11 pull tool on a real X server, an Xvfb of its own on a free
# display; skips (77) only where there is no X server to start.
#   x11_pull_test.sh PATH/TO/sorvelle_desktop_pull MODE
set -euo pipefail
tool=$1
mode=$2
source "$(dirname "$0")/sanitizer_options.sh"

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is missing (Debian package xvfb); skipped" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
stop() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT

# Xvfb writes the display number it took to descriptor 3 once it listens;
# timeout(1) ends it even if this script is killed before its trap runs.
exec 3>"$work/display"
timeout 150 Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1200x24 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb ended before it listened; its log:" >&2
    cat "$work/xvfb.log" >&2 || true
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb took no display in 10 s" >&2
  exit 1
fi
display=:$(head -n1 "$work/display")

# A HOME of its own, so that no real key file is read.
mkdir "$work/home"
env -u WAYLAND_DISPLAY HOME="$work/home" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  timeout 100 "$tool" "$mode"
