#!/usr/bin/env bash
# Runs a test program on an X server of its own (Xvfb, 1280 x 800): for the
# suites that change the desktop as a window manager or a panel would (the
# root's work area, dock windows), so that tests running beside them on the
# shared server never see those changes, and for those that need the keyboard
# focus or compare the screen with their own window.
set -uo pipefail
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
# the server writes its display number once it takes connections
until [[ -s "$work/display" ]]; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "no X server:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -1 "$work/display")" "$@"
