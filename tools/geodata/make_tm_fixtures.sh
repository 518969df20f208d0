#!/usr/bin/env bash
# Regenerates the Transverse Mercator, UTM and UPS reference tables in
# tests/fixtures/geodesy/ from GeographicLib's and PROJ's command-line tools
# (Debian packages geographiclib-tools and proj-bin). Development time only;
# the tests read the committed tables and need neither tool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../tests/fixtures/geodesy}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Deterministic input points.
python3 - "$tmp" <<'PY'
import random, sys
d = sys.argv[1]
r = random.Random(1984)
# UTM: latitudes -80..84 (GeographicLib hands 84 itself to UPS), within 3 deg
# of the central meridian of the standard zone.
pts = []
for i in range(160):
    lat = r.uniform(-80, 83.999)
    zone = r.randint(1, 60)
    lon = (6 * zone - 183) + r.uniform(-3, 3)
    if lon >= 180: lon -= 360
    if lon < -180: lon += 360
    pts.append((lat, lon))
# The Norway and Svalbard zones, inside and on their borders.
for lat, lon in [(56, 3), (56, 2.999999), (63.999999, 3), (64, 3), (60, 11.999999), (60, 12),
                 (55.999999, 5), (72, 0), (72, 8.999999), (72, 9), (83.9, 20.999999), (80, 21),
                 (78, 32.999999), (78, 33), (75, 41.999999), (75, 42), (72, -0.000001),
                 (71.999999, 10), (61, 6), (62, 10.5), (78.5, 15.5), (79, 27), (80, 38),
                 (-80, 0), (-79.999999, -177), (0, -180), (0, 179.999999), (-0.000001, 3),
                 (0, 3), (83.999999, 0)]:
    pts.append((lat, lon))
open(f"{d}/utm.in", "w").write("".join(f"{a:.9f} {b:.9f}\n" for a, b in pts))
# TM (scale 1, central meridian 0): out to 6 deg, then 7, 12, 20 deg to show
# where the fixed series stop being good.
tm = []
for i in range(60):
    tm.append((r.uniform(-85, 85), r.uniform(-6, 6)))
for dl in (7, 12, 20):
    for lat in (0, 30, 60):
        tm.append((lat, dl))
open(f"{d}/tm.in", "w").write("".join(f"{a:.9f} {b:.9f}\n" for a, b in tm))
# UPS: both caps, including the pole, the axes and the antimeridian.
ups = [(90, 0), (-90, 0), (84, 0), (84, 90), (84, -90), (84, 180), (84, -180),
       (-80, 90), (-80, -180), (-80, 45), (89.999999, 12), (-89.999999, -12)]
for i in range(30):
    lat = r.uniform(84, 90) if i % 2 == 0 else r.uniform(-90, -80)
    ups.append((lat, r.uniform(-180, 180)))
open(f"{d}/ups.in", "w").write("".join(f"{a:.9f} {b:.9f}\n" for a, b in ups))
# PROJ UTM, zone 33 south on the International 1924 axes (lon lat order).
cct = [(15 + r.uniform(-3, 3), r.uniform(-80, 0)) for i in range(40)]
open(f"{d}/cct.in", "w").write("".join(f"{a:.9f} {b:.9f} 0 0\n" for a, b in cct))
PY

header() { printf '# %s\n' "$@"; }

{
    header "UTM/UPS of WGS 1984, GeographicLib $(GeoConvert --version | awk '{print $NF}')." \
        "Produced by: GeoConvert -u -p 9 (zone, easting, northing) and GeoConvert -m -p 0 (band)" \
        "Columns: latitude longitude zone+hemisphere easting northing mgrs-prefix"
    paste -d' ' "$tmp/utm.in" <(GeoConvert -u -p 9 <"$tmp/utm.in") \
        <(GeoConvert -m -p 0 <"$tmp/utm.in" | cut -c1-3)
} >"$out/utm_wgs84.txt"

tm_table() { # file ellipsoid-args description
    local f=$1 e=$2 what=$3
    {
        header "Transverse Mercator, scale 1, central meridian 0, $what." \
            "Produced by: TransverseMercatorProj -k 1 -l 0 $e -p 9 (GeographicLib)" \
            "Columns: latitude longitude x y"
        paste -d' ' "$tmp/tm.in" <(TransverseMercatorProj -k 1 -l 0 $e -p 9 <"$tmp/tm.in" |
                                   awk '{print $1, $2}')
    } >"$out/$f"
}
tm_table tm_wgs84.txt "" "WGS 1984"
# Clarke 1866 with the flattening 1 - b/a of the table's axes.
tm_table tm_clrk66.txt "-e 6378206.4 $(python3 -c 'print(repr(1 - 6356583.8 / 6378206.4))')" \
    "Clarke 1866 (a 6378206.4, b 6356583.8)"
# GeographicLib wants a positive flattening: 1e-15 moves nothing by more than
# 1e-8 m. (PROJ's spherical formula loses 0.1 m near the equator beyond 6°.)
tm_table tm_sphere.txt "-e 6370997 1e-15" "sphere of radius 6370997 (flattening 1e-15)"

# UPS from PROJ with the table's own axes: GeographicLib's fixed WGS 1984 has a
# semi-minor axis 0.18 µm longer, which moves UPS coordinates by up to 25 nm.
ups_axes="+a=6378137 +b=6356752.314245"
{
    header "UPS of WGS 1984 (a 6378137, b 6356752.314245), PROJ." \
        "Produced by: cct -d 9 +proj=ups [+south] $ups_axes (input lon lat; +south for latitudes below 0)" \
        "Columns: latitude longitude hemisphere easting northing"
    while read -r lat lon; do
        case $lat in -*) hemi=s; south=+south ;; *) hemi=n; south= ;; esac
        printf '%s %s %s %s\n' "$lat" "$lon" "$hemi" \
            "$(echo "$lon $lat 0 0" | cct -d 9 +proj=ups $south $ups_axes | awk '{print $1, $2}')"
    done <"$tmp/ups.in"
} >"$out/ups_wgs84.txt"

{
    header "UTM zone 33 south on the International 1924 axes, PROJ $(cct --version 2>&1 | head -1 | awk '{print $3}' | tr -d ,)." \
        "Produced by: cct -d 9 +proj=utm +zone=33 +south +a=6378388 +b=6356911.94613" \
        "Columns: longitude latitude easting northing"
    paste -d' ' <(awk '{print $1, $2}' "$tmp/cct.in") \
        <(cct -d 9 +proj=utm +zone=33 +south +a=6378388 +b=6356911.94613 <"$tmp/cct.in" |
          awk '{print $1, $2}')
} >"$out/utm_intl_south_cct.txt"

# The domains. UTM and UPS inputs on both sides of each limit GeographicLib
# enforces, and UTM ones near the poles, which it accepts far beyond the 6°
# from the central meridian that our series are good for.
cat >"$tmp/limits.in" <<'IN'
32n 0 0
32n -1 0
32n 1000000 0
32n 1000001 0
32n 500000 9600000
32n 500000 9600001
32n 500000 -9100000
32n 500000 -9100001
32s 500000 900000
32s 500000 899999
32s 500000 19600000
32s 500000 19600001
32n 500000 20000000
32n 1000000 9600000
32n 0 9300000
32n 310000 8000000
32n 300000 8000000
32n 290000 8000000
32n 270000 8000000
32s 730000 1000000
32s 690000 1000000
60n 800000 100
01n 200000 100
n 2000000 2000000
n 1200000 1200000
n 1199999 2000000
n 2800000 2800000
n 2000000 2800001
n 9000000000 9000000000
s 700000 700000
s 699999 2000000
s 3300000 3300000
s 2000000 3300001
IN
{
    header "UTM/UPS reverse conversions at and beyond the limits, GeographicLib $(GeoConvert --version | awk '{print $NF}')." \
        "Produced by: GeoConvert -p 9 (a line it answers with ERROR is written as refused)" \
        "Columns: zone+hemisphere easting northing latitude longitude, or ... refused"
    while read -r z e n; do
        r=$(echo "$z $e $n" | GeoConvert -p 9 || true) # exits 1 after an ERROR line
        case $r in ERROR*) r=refused ;; esac
        echo "$z $e $n $r"
    done <"$tmp/limits.in"
} >"$out/utmups_limits.txt"

# Transverse Mercator on both sides of 6° from the central meridian and far
# beyond, from the exact mapping.
{
    header "Transverse Mercator, scale 1, central meridian 0, WGS 1984, exact." \
        "Produced by: TransverseMercatorProj -t -k 1 -l 0 -p 9 (GeographicLib)" \
        "Columns: latitude longitude x y"
    for lat in 0 -30 45 -60 80 -89; do
        for lon in 5.999 -5.999 6.001 -6.01 7 10 -30 60 89; do
            echo "$lat $lon $(echo "$lat $lon" | TransverseMercatorProj -t -k 1 -l 0 -p 9 |
                              awk '{print $1, $2}')"
        done
    done
} >"$out/tm_domain_wgs84.txt"

echo "fixtures written to $out"
