#!/usr/bin/env bash
# Shows the atlas widget with the sample maps on a virtual X display, clicks
# its zoom button and then a place on the map with the X pointer (xdotool),
# so the atlas switches to a finer map, saves a screenshot of the screen and
# checks it where tests/qt/atlas_shot.cpp says: the map's own pixels, and
# the blue outlines of the other registered maps.
#
#   scripts/atlas-shot.sh [BUILD_DIR] [OUTPUT.png]
#
# BUILD_DIR defaults to build/default; the screenshot is kept only when
# OUTPUT is given. Exits 77 (skipped) when Xvfb, xauth, xdotool or
# ImageMagick is missing (Debian: xvfb xauth xdotool imagemagick).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/default}
out=${2:-}
program="$build/tests/qt/qt_atlas_shot"
if [ ! -x "$program" ]; then
    echo "atlas-shot: $program not built" >&2
    exit 1
fi
for tool in Xvfb xauth xdotool import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "atlas-shot: $tool missing (Debian: xvfb xauth xdotool imagemagick)" >&2
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    # Only the processes this script started.
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

. "$here/xvfb.sh"
start_xvfb "$work" 800x560x24

QT_QPA_PLATFORM=xcb "$program" "$here/../data/maps" "$work/ready" "$work/places" \
    >"$work/program.log" 2>&1 &
program_pid=$!

# wait_for FILE WHAT: until the program has written FILE (15 s at most).
wait_for() {
    for _ in $(seq 150); do
        [ -e "$1" ] && return 0
        kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; exit 1; }
        sleep 0.1
    done
    echo "atlas-shot: $2" >&2
    cat "$work/program.log" >&2
    exit 1
}

wait_for "$work/ready" "the atlas did not show"
read -r _ zoom_x zoom_y < <(grep '^zoom ' "$work/ready")
read -r _ map_x map_y < <(grep '^map ' "$work/ready")
sleep 0.3 # the first exposure
xdotool mousemove "$zoom_x" "$zoom_y" click 1
sleep 0.3
xdotool mousemove "$map_x" "$map_y" click 1
wait_for "$work/places" "the click did not switch maps"
sleep 0.3 # the last exposure
import -window root "$work/shot.png"
[ -z "$out" ] || cp "$work/shot.png" "$out"

# Each place: a colour within a radius of a screen pixel.
fails=0
outlines=0
while read -r x y rgb radius; do
    size=$((2 * radius + 1))
    if convert "$work/shot.png" -crop "${size}x${size}+$((x - radius))+$((y - radius))" txt:- |
        grep -qi "#$rgb"; then
        echo "ok   #$rgb within $radius of ($x, $y)"
    else
        echo "FAIL #$rgb not within $radius of ($x, $y)"
        fails=$((fails + 1))
    fi
    [ "$rgb" != 0000FF ] || outlines=$((outlines + 1))
done <"$work/places"
if [ "$outlines" -eq 0 ]; then
    echo "FAIL no outline of another map lies in the view"
    fails=$((fails + 1))
fi
[ "$fails" -eq 0 ] || exit 1
echo "atlas-shot: all places as expected"
