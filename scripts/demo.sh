#!/usr/bin/env bash
# The demonstration `make demo` runs: the command-line host on the bundled
# sample data. It grows with every subsystem.
set -euo pipefail
build=${1:-build/default}
cli="$build/tools/cartaris/cartaris"

run() {
    echo "\$ cartaris $*"
    "$cli" "$@"
    echo
}

run info

# Geodesy: Munich's Marienplatz in UTM and back, a batch from standard input,
# a datum shift from the Dutch RD datum to WGS 84, and two table lookups.
run geo utm "48°08'14\"N" "11°34'31\"E"
run geo utm --reverse 32n 691587.163 5334759.720
echo "\$ printf '...' | cartaris geo utm"
printf '%s\n' "-33.8568 151.2153" "78.2232 15.6267" "60 5" "north pole" "-77.85 166.67" |
    "$cli" geo utm 2>&1 || true
echo
run geo ups -85 166.67
run geo datum --from 13 --to 269 52.1552 5.3872 43
run geo zone 71.5 25.8
echo "\$ cartaris geo countries | grep -i -E 'germany|japan'"
"$cli" geo countries | grep -i -E 'germany|japan'
echo

# Geographic database: the Natural Earth sample in data/database (country
# borders, rivers, capitals as towns, large places as cities): its header
# and counts, the capitals in a box around Europe, the capitals whose names
# begin with "Ber", and one item in full.
db=data/database/world
run db info "$db"
echo "\$ cartaris db bbox $db 35 72 -25 45 --kind town | sed -n 1,10p"
"$cli" db bbox "$db" 35 72 -25 45 --kind town | sed -n 1,10p
echo
run db list "$db" --kind town --name 'Ber*'
run db show "$db" --id 3092

# Map calibration: which model suits a map, known by ten control points
# (a Miller map made with PROJ); the best fit written, shown and used.
points=tests/fixtures/map/points_miller.txt
cal=$(mktemp --suffix=.xml)
trap 'rm -f "$cal"' EXIT
run calib fit --model all "$points"
echo "\$ cartaris calib fit --model millercylindrical $points --out $cal --id europe | tail -3"
"$cli" calib fit --model millercylindrical "$points" --out "$cal" --id europe | tail -3
echo
run calib show "$cal"
echo "\$ echo '48.8566 2.3522' | cartaris calib convert $cal --to-pixel     # Paris"
echo '48.8566 2.3522' | "$cli" calib convert "$cal" --to-pixel
echo

# The sample maps of data/maps, one per calibration model, rendered as the
# map control composes them: image, graticule or UTM grid, capitals.
pictures="$build/demo"
mkdir -p "$pictures"
render() {
    local name=$1
    shift
    echo "\$ cartaris render data/maps/$name.xml --out $pictures/$name.png $*"
    "$cli" render "data/maps/$name.xml" --out "$pictures/$name.png" \
        --landmarks "data/maps/$name-capitals.xml" "$@"
}
render europe --size 800x500 --center 49,9 --mag 1.5 --graticule lines
render alps --size 640x766 --graticule utm
render northamerica-lines --size 800x560 --center 38,-95 --mag 0.8 --graticule lines --antialias
render world --size 800x500 --center -10,-60 --mag 1.5
echo "The pictures are in $pictures/."
echo

# The Qt host: the viewer in a window. Without a display it is shown on a
# virtual one and photographed.
viewer="$build/hosts/qt/cartaris_viewer"
if [ -x "$viewer" ]; then
    if [ -n "${DISPLAY:-}" ]; then
        echo "\$ cartaris_viewer --demo   (close the window to end the demo)"
        "$viewer" --demo
    else
        echo "\$ scripts/screenshot.sh $build/viewer.png $build"
        "$(dirname "$0")/screenshot.sh" "$build/viewer.png" "$build"
    fi
fi
