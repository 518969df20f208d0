#!/usr/bin/env bash
# Regenerates the calibration-model reference tables in tests/fixtures/map/
# from GDAL's, PROJ's and GeographicLib's command-line tools (Debian packages
# gdal-bin, proj-bin and geographiclib-tools). Development time only; the
# tests read the committed tables and need none of the tools.
#
# Every table starts with comment lines naming the tool, its version and the
# exact command; the rows are tagged by their first word:
#   gcp/quad  control points as the calibration gets them
#   fwd       pixel -> geographic reference
#   inv       geographic -> pixel reference (unrounded)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../tests/fixtures/map}
mkdir -p "$out"

python3 - "$out" <<'PY'
import math, random, shlex, subprocess, sys

out = sys.argv[1]
r = random.Random(2024)


def run(cmd, lines):
    res = subprocess.run(cmd, input="".join(l + "\n" for l in lines), capture_output=True,
                         text=True, check=True)
    return [l.split() for l in res.stdout.splitlines() if l.strip() and not l.startswith("#")]


def tool_version(cmd):
    return subprocess.run(cmd, capture_output=True, text=True).stdout.strip() or \
        subprocess.run(cmd, capture_output=True, text=True).stderr.strip()


# --- GDAL polynomial transformer: biquadratic (order 2) and affine (order 1) ---
# Control points on a 2000 x 1500 image of a region around 47..51 N, 8..14 E,
# mapped by a slightly curved function plus noise, so that the least-squares
# fit is not exact and both implementations must find the same optimum.
def curved(px, ln):
    u, v = px / 2000.0, ln / 1500.0
    lon = 8.0 + 6.0 * u + 0.15 * (v - 0.5) * (u - 0.5) + 0.05 * v * v
    lat = 51.0 - 4.0 * v - 0.12 * (u - 0.5) ** 2 + 0.03 * u * v
    return lon, lat


def gdal_table(name, order, ngcp, noise, title):
    gcps = []
    for i in range(ngcp):
        px = r.randint(0, 2000)
        ln = r.randint(0, 1500)
        lon, lat = curved(px, ln)
        gcps.append((px, ln, round(lon + r.gauss(0, noise), 10), round(lat + r.gauss(0, noise), 10)))
    gcp_args = []
    for px, ln, lon, lat in gcps:
        gcp_args += ["-gcp", str(px), str(ln), f"{lon:.10f}", f"{lat:.10f}"]
    base = ["gdaltransform", "-order", str(order)] + gcp_args + ["-output_xy"]
    fwd_in = [f"{r.randint(-200, 2200)} {r.randint(-200, 1700)}" for i in range(24)]
    fwd = run(base, fwd_in)
    inv_in = []
    for i in range(24):
        lon, lat = curved(r.uniform(-100, 2100), r.uniform(-100, 1600))
        inv_in.append(f"{lon:.9f} {lat:.9f}")
    inv = run(base[:1] + ["-i"] + base[1:], inv_in)
    with open(f"{out}/{name}", "w") as f:
        f.write(f"# {title}, {tool_version(['gdaltransform', '--version'])}.\n")
        f.write(f"# Produced by: {shlex.join(base)} (fwd rows; input: pixel line)\n")
        f.write("#   and the same command with -i (inv rows; input: longitude latitude).\n")
        f.write("# Rows: gcp pixel line longitude latitude | fwd pixel line longitude latitude |"
                " inv longitude latitude pixel line\n")
        for px, ln, lon, lat in gcps:
            f.write(f"gcp {px} {ln} {lon:.10f} {lat:.10f}\n")
        for a, b in zip(fwd_in, fwd):
            f.write(f"fwd {a} {b[0]} {b[1]}\n")
        for a, b in zip(inv_in, inv):
            f.write(f"inv {a} {b[0]} {b[1]}\n")


gdal_table("biquad_gdal.txt", 2, 12, 0.002,
           "Second-order polynomial GCP transformer (x = longitude, y = latitude)")
gdal_table("equirect_gdal.txt", 1, 10, 0.004,
           "First-order polynomial GCP transformer (x = longitude, y = latitude)")

# --- PROJ Miller cylindrical ---
# Pixel (px, ln) <-> projected (X, Y) = (X0 + Res*px, Y0 - Res*ln); control
# points are integer pixels whose position comes from PROJ's inverse.
R = 6378137
mill = ["cct", "-d", "12", "+proj=mill", f"+R={R}"]
X0, Y0, Res = -1500000.0, 9000000.0, 4000.0
quads = [(r.randint(0, 2000), r.randint(0, 1500)) for i in range(10)]
pos = [(r.randint(0, 2000), r.randint(0, 1500)) for i in range(20)]
xy = lambda p: f"{X0 + Res * p[0]:.3f} {Y0 - Res * p[1]:.3f} 0 0"
q_geo = run(mill[:1] + ["-I"] + mill[1:], [xy(p) for p in quads])
p_geo = run(mill[:1] + ["-I"] + mill[1:], [xy(p) for p in pos])
geo_in = [f"{r.uniform(-10, 55):.9f} {r.uniform(28, 66):.9f} 0 0" for i in range(20)]
geo_xy = run(mill, geo_in)
with open(f"{out}/miller_proj.txt", "w") as f:
    f.write(f"# Miller cylindrical on a sphere of radius {R} m, {tool_version(['cct', '--version']).splitlines()[0]}.\n")
    f.write(f"# Produced by: {shlex.join(mill[:1] + ['-I'] + mill[1:])} (quad and fwd rows; input X Y 0 0)\n")
    f.write(f"#   and {shlex.join(mill)} (inv rows; input longitude latitude 0 0).\n")
    f.write(f"# Pixel mapping: X = {X0} + {Res}*pixel, Y = {Y0} - {Res}*line; inv rows give\n")
    f.write("#   the unrounded pixel (X - X0)/Res, (Y0 - Y)/Res of PROJ's X, Y.\n")
    f.write("# Rows: quad pixel line longitude latitude | fwd pixel line longitude latitude |"
            " inv longitude latitude pixel line\n")
    for p, g in zip(quads, q_geo):
        f.write(f"quad {p[0]} {p[1]} {g[0]} {g[1]}\n")
    for p, g in zip(pos, p_geo):
        f.write(f"fwd {p[0]} {p[1]} {g[0]} {g[1]}\n")
    for a, g in zip(geo_in, geo_xy):
        lon, lat = a.split()[:2]
        X, Y = float(g[0]), float(g[1])
        f.write(f"inv {lon} {lat} {(X - X0) / Res:.9f} {(Y0 - Y) / Res:.9f}\n")

# --- GeographicLib UTM ---
# A map of UTM zone 32 north (WGS 84) reaching past 12 E into zone 33, with a
# slightly rotated grid: N = 5600000 - 80*line + 4*pixel,
# E = 560000 + 80*pixel + 4*line (exact in binary).
N = lambda px, ln: 5600000 - 80 * ln + 4 * px
E = lambda px, ln: 560000 + 80 * px + 4 * ln
det = 80 * 80 + 4 * 4  # inverse of the grid mapping, for the inv rows


def pixel_of(n, e):
    dn, de = n - 5600000, e - 560000
    # dn = -80 ln + 4 px, de = 80 px + 4 ln
    px = (80 * de + 4 * dn) / det
    ln = (4 * de - 80 * dn) / det
    return px, ln


quads = [(0, 0), (2000, 0), (0, 1500), (2000, 1500), (1000, 750), (500, 1200)]
pix = [(r.randint(0, 1700), r.randint(0, 1500)) for i in range(16)]  # west of 12 E
geo_cmd = ["GeoConvert", "-g", "-p", "9"]
utm_cmd = ["GeoConvert", "-u", "-z", "32n", "-p", "9"]  # the map's zone, also east of 12 E
pix_geo = run(geo_cmd, [f"32n {E(*p)} {N(*p)}" for p in pix])
pos_in = [f"{r.uniform(49.6, 50.45):.9f} {r.uniform(9.9, 11.9):.9f}" for i in range(12)]
pos_in += [f"{r.uniform(49.6, 50.45):.9f} {r.uniform(12.02, 12.2):.9f}" for i in range(4)]
pos_utm = run(utm_cmd, pos_in)
with open(f"{out}/utm_geoconvert.txt", "w") as f:
    f.write(f"# UTM zone 32 north on WGS 84, {tool_version(['GeoConvert', '--version'])}.\n")
    f.write(f"# Produced by: {shlex.join(geo_cmd)} (fwd rows; input: 32n easting northing)\n")
    f.write(f"#   and {shlex.join(utm_cmd)} (inv rows; input: latitude longitude; the\n")
    f.write("#   map's zone, also for the positions of zone 33 east of 12 E).\n")
    f.write("# Grid: northing = 5600000 - 80*line + 4*pixel, easting = 560000 + 80*pixel"
            " + 4*line;\n#   inv rows give the unrounded pixel of GeoConvert's easting/northing.\n")
    f.write("# Rows: quad pixel line northing easting | fwd pixel line latitude longitude |"
            " inv latitude longitude zone easting northing pixel line\n")
    for p in quads:
        f.write(f"quad {p[0]} {p[1]} {N(*p)} {E(*p)}\n")
    for p, g in zip(pix, pix_geo):
        f.write(f"fwd {p[0]} {p[1]} {g[0]} {g[1]}\n")
    for a, u in zip(pos_in, pos_utm):
        px, ln = pixel_of(float(u[2]), float(u[1]))
        f.write(f"inv {a} {u[0]} {u[1]} {u[2]} {px:.9f} {ln:.9f}\n")
PY
echo "fixtures written to $out"
