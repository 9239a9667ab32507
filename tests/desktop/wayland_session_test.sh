#!/usr/bin/env bash
# Runs the window natively on Wayland: a headless Weston of its own, with its
# own runtime directory and socket, and the session tool with Qt's wayland
# platform and no fallback. Weston is stopped however the run ends.
#   wayland_session_test.sh PATH/TO/sorvelle_session
set -euo pipefail
tool=$1

if ! command -v weston >/dev/null; then
  echo "weston is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

runtime=$(mktemp -d)
chmod 0700 "$runtime"
weston_pid=
stop() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap stop EXIT

socket=sorvelle-test-$$
# timeout(1) ends Weston even if this script is killed before its trap runs.
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" \
  timeout 100 weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --log="$runtime/weston.log" &
weston_pid=$!

for _ in $(seq 100); do
  [ -S "$runtime/$socket" ] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "weston ended before it listened; its log:" >&2
    cat "$runtime/weston.log" >&2 || true
    exit 1
  fi
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston made no socket in 10 s" >&2
  exit 1
fi

# DISPLAY is unset so that nothing could fall back to an X server.
status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
  timeout 60 "$tool" wayland || status=$?
if [ "$status" -ne 0 ]; then
  echo "the session on Wayland failed with status $status; weston's log:" >&2
  cat "$runtime/weston.log" >&2 || true
  exit 1
fi
if ! kill -0 "$weston_pid" 2>/dev/null; then
  echo "weston did not outlive the session" >&2
  exit 1
fi
echo "the window ran natively on Wayland and closed cleanly"
