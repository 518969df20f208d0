#!/usr/bin/env bash
# Shows the viewer on a virtual X display and saves a screenshot, so the Qt
# host can be seen working where no display is present (CI, `make demo`).
#
#   scripts/screenshot.sh [OUTPUT.png] [BUILD_DIR] [-- VIEWER_ARGS...]
#
# OUTPUT defaults to viewer.png, BUILD_DIR to build/default; the viewer runs
# with --demo unless arguments after -- replace them. Needs Xvfb, xauth and
# ImageMagick's import (Debian: xvfb xauth imagemagick).
set -euo pipefail

out=viewer.png
build=build/default
if [ $# -gt 0 ] && [ "$1" != "--" ]; then out=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
viewer_args=(--demo)
if [ $# -gt 0 ] && [ "$1" = "--" ]; then
    shift
    viewer_args=("$@")
fi

viewer="$build/hosts/qt/cartaris_viewer"
if [ ! -x "$viewer" ]; then
    echo "screenshot: $viewer not built (is Qt 6 installed? see scripts/deps.sh)" >&2
    exit 1
fi
for tool in Xvfb xauth import; do
    if ! command -v "$tool" >/dev/null; then
        echo "screenshot: $tool missing (Debian: xvfb xauth imagemagick)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb_pid=""
viewer_pid=""
cleanup() {
    # Only the processes this script started.
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private display with its own cookie; Xvfb picks a free display number.
. "$(dirname "$0")/xvfb.sh"
start_xvfb "$work" 800x560x24

QT_QPA_PLATFORM=xcb "$viewer" --size 760x480 --ready-file "$work/ready" "${viewer_args[@]}" \
    >"$work/viewer.log" 2>&1 &
viewer_pid=$!
for _ in $(seq 150); do
    [ -e "$work/ready" ] && break
    kill -0 "$viewer_pid" 2>/dev/null || { cat "$work/viewer.log" >&2; exit 1; }
    sleep 0.1
done
[ -e "$work/ready" ] || { echo "screenshot: the viewer did not show a picture" >&2; exit 1; }
sleep 0.3 # let the X server finish the last exposure

# The viewer's window by its title; the whole screen if that fails.
import -window "cartaris viewer" "$out" 2>"$work/import.log" ||
    import -window root "$out"
echo "screenshot: $out"
