#!/bin/sh
# Runs a command on a session bus of its own with the accessibility bus up, as
# on a desktop where a screen reader runs: Qt switches its accessibility on
# only once that bus is there.
#   with_accessibility_bus.sh COMMAND [ARG...]
exec dbus-run-session -- sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null || exit 1
  exec "$@"' sh "$@"
