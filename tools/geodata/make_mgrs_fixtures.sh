#!/usr/bin/env bash
# Regenerates the MGRS reference table tests/fixtures/geodesy/mgrs_geoconvert.txt
# from GeographicLib's GeoConvert (Debian package geographiclib-tools).
# Development time only; the tests read the committed table.
#
# Rows, tagged by their first word:
#   fwd latitude longitude ref0 ref1 ref2 ref3 ref4 ref5
#       the references at precisions 0 to 5 (GeoConvert -m -p -5 ... -p 0)
#   rev reference centre-latitude centre-longitude corner-latitude corner-longitude
#       the centre (GeoConvert -p 9) and the south-west corner (GeoConvert -n -p 9)
#   rev reference refused
#       a reference GeoConvert answers with ERROR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../tests/fixtures/geodesy}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" <<'PY'
import random, sys
d = sys.argv[1]
r = random.Random(4711)
pts = []
# Ordinary positions over the whole UTM area, both hemispheres.
for i in range(24):
    pts.append((r.uniform(-80, 84), r.uniform(-180, 180)))
# Zone edges (multiples of 6°) on both sides, north and south: the column
# letter sets cycle by zone and the row letters shift in even zones.
for k, lon in enumerate(range(-180, 180, 30)):
    lat = (-1) ** k * r.uniform(5, 70)
    pts += [(lat, lon), (lat, lon - 1e-7), (lat + 0.01, lon + 1e-7)]
for zone in range(1, 7):
    pts.append((45.5, 6 * zone - 183 + 1.5))
    pts.append((-45.5, 6 * zone - 183 - 1.5))
# The equator, a hair south of it, and the antimeridian.
pts += [(0, 3), (-1e-10, 3), (0, -180), (0.5, 179.9999999), (-0.5, 180)]
# Norway (32V) and Svalbard (31X, 33X, 35X, 37X), inside and on their borders.
pts += [(56, 3), (56, 2.9999999), (63.9999999, 3), (64, 3), (60, 11.9999999), (60, 12),
        (55.9999999, 5), (61, 6), (62, 10.5), (58, 4.5), (72, 0), (72, 8.9999999), (72, 9),
        (80, 20.9999999), (80, 21), (78, 32.9999999), (78, 33), (75, 41.9999999), (75, 42),
        (72, -0.0000001), (71.9999999, 10), (78.5, 15.5), (79, 27), (80, 38)]
# Band X (72 to 84) and band C (-80 to -72), up to the caps.
pts += [(72, 100), (76.5, -60.3), (83.9999999, -100), (83.5, 170), (-80, 0), (-79.9999999, -177),
        (-76, 60.5), (-72.0000001, -33)]
# UPS: both caps, all four polar zones, the pole, the axes and the antimeridian.
pts += [(84, 0), (84, 90), (84, -90), (84, 180), (84, -45), (90, 0), (-90, 0), (-80.0000001, 0),
        (-80.5, -90), (-85, 135), (-88, -135), (87, 30), (86, -150), (89.9999, 179)]
for i in range(8):
    lat = r.uniform(84, 90) if i % 2 == 0 else r.uniform(-90, -80)
    pts.append((lat, r.uniform(-180, 180)))
# Plain decimals: GeoConvert does not read exponents.
num = lambda x: f"{x:.10f}".rstrip("0").rstrip(".")
open(f"{d}/fwd.in", "w").write("".join(f"{num(a)} {num(b)}\n" for a, b in pts))
PY

# References to read back: some of the forward results, the forms and letters
# at the edges of the sets, squares at the edges of bands (which meet the band
# or not depending on the column: parallels bend poleward away from the
# central meridian; bands C and X reach into the caps), and letters GeoConvert
# refuses.
cat >"$tmp/rev.in" <<'IN'
32UPU9123456789
32UPU
32upu91235679
04QFJ12345678
4QFJ1234
31UDQ0000000000
31NAA6602100000
31MEV0000099999
32VKP4321012345
31XEA1234567890
33XVG5432109876
35XMK1111122222
37XDD9876512345
38XMF2345678901
1CDM1234567890
1NAA6000000000
60NZF4000000000
60XVQ9999999999
ZAH00000000
ZAH
BAN
BAN0000000000
YZG1234512345
ZGC9876598765
AJN
ASK5432154321
BRV0000099999
YRP
ZJA
32XMF
34XDR
31DDK
31DBK
31EDJ
32VLS
32VMS
31WCL
31WBL
31CDL
31CDK
31XDQ
31XDR
33UPU
32UPU123
ZAQ
YAH
AHN
BAJ
AZZ
61UPU
32IPU
32UPO
CPU
XQA
IN

python3 - "$tmp" <<'PY'
import subprocess, sys
d = sys.argv[1]
lines = open(f"{d}/fwd.in").read().splitlines()
cols = []
for p in range(-5, 1):
    res = subprocess.run(["GeoConvert", "-m", "-p", str(p)], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True)
    cols.append(res.stdout.split())
with open(f"{d}/fwd.out", "w") as f:
    for i, line in enumerate(lines):
        f.write("fwd " + line + " " + " ".join(c[i] for c in cols) + "\n")

def each(args, ref):
    res = subprocess.run(["GeoConvert"] + args, input=ref + "\n", capture_output=True, text=True)
    return None if res.stdout.startswith("ERROR") else res.stdout.split()

with open(f"{d}/rev.out", "w") as f:
    for ref in open(f"{d}/rev.in").read().split():
        centre, corner = each(["-p", "9"], ref), each(["-n", "-p", "9"], ref)
        f.write(f"rev {ref} " + (" ".join(centre + corner) if centre else "refused") + "\n")
PY

{
    printf '# %s\n' \
        "MGRS on WGS 1984, GeographicLib $(GeoConvert --version | awk '{print $NF}')." \
        "Produced by tools/geodata/make_mgrs_fixtures.sh:" \
        "  fwd rows: GeoConvert -m -p P for P = -5 to 0 (precisions 0 to 5); input: latitude longitude" \
        "  rev rows: GeoConvert -p 9 (centre) and GeoConvert -n -p 9 (south-west corner); input: the reference" \
        "Rows: fwd latitude longitude ref0 ref1 ref2 ref3 ref4 ref5 |" \
        "  rev reference centre-lat centre-lon corner-lat corner-lon | rev reference refused"
    cat "$tmp/fwd.out" "$tmp/rev.out"
} >"$out/mgrs_geoconvert.txt"
echo "fixtures written to $out"
