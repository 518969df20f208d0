#!/usr/bin/env python3
"""Writes the reference tables for the Cartesian and datum-shift tests.

Runs at development time; needs GeographicLib's CartConvert (Debian
geographiclib-tools) and PROJ's cct (Debian proj-bin). The datum parameters
are read from the generated geodesy/Nrv_datumtable.cpp, so the PROJ pipelines
use exactly the numbers of the rows they check.

Outputs, in tests/fixtures/geodesy/:
  cart_geographiclib.txt  ellipsoid lat lon h X Y Z    (CartConvert -p 9)
  helmert_proj.txt        src dst lat lon h lat' lon' h'  (cct -d 12)
"""

import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
OUT = os.path.join(ROOT, 'tests', 'fixtures', 'geodesy')

# Axes (a, b) of the ellipsoids used below, as in the unit's ellipsoid table.
AXES = {
    'gelWGS84': (6378137.0, 6356752.314245),
    'gelWGS72': (6378135.0, 6356750.519915),
    'gelBess41': (6377397.155, 6356078.96284),
    'gelInt24': (6378388.0, 6356911.94613),
    'gelAiry30': (6377563.396, 6356256.91),
    'gelClrk66': (6378206.4, 6356583.8),
    'gelClrk80IGN': (6378249.2, 6356515.0),
    'gelKrass40': (6378245.0, 6356863.0188),
    'gelGRS67': (6378160.0, 6356774.516091),
    'gelAuNat65': (6378160.0, 6356774.719),
    'gelSGS85': (6378136.0, 6356751.301569),
    'gelPZ90': (6378136.0, 6356751.361746),
    'gelHongKong63': (6378235.6, 6356560.13971),
    'gelWarOffice': (6378300.0, 6356751.689189),
    'gelNahrwan29': (6378300.782, 6356566.42744),
    'gelSphere': (6370997.0, 6370997.0),
}
ORDINAL = {'gelWGS84': 0, 'gelWGS72': 1, 'gelBess41': 6, 'gelInt24': 10, 'gelAiry30': 18,
           'gelClrk66': 5, 'gelClrk80IGN': 40, 'gelKrass40': 24, 'gelGRS67': 47,
           'gelAuNat65': 23, 'gelSGS85': 29, 'gelPZ90': 56, 'gelHongKong63': 59,
           'gelWarOffice': 58, 'gelNahrwan29': 60, 'gelSphere': 26}


def fmt(v):
    # Plain decimals: the tools read "1e-06" as a hemisphere letter.
    return ('%.12f' % v).rstrip('0').rstrip('.')


def run(cmd, text):
    return subprocess.run(cmd, input=text, capture_output=True, text=True,
                          check=True).stdout.split('\n')


def cart():
    lats = [-90, -89.9999, -75, -45.5, -10, 0, 1e-6, 10, 33.3, 45, 60, 89.9999, 90]
    lons = [-180, -150, -90, -45, 0, 30, 120, 179.99, 180]
    heights = [-1000, 0, 3000, 10000]
    pts = []
    i = 0
    for lat in lats:
        for lon in lons:
            pts.append((lat, lon, heights[i % 4]))
            i += 1
    lines = ['# Geodetic to Cartesian, reference values from GeographicLib:',
             '#   echo "lat lon h" | CartConvert -p 9 -e a f   (f = (a - b) / a)',
             '# Columns: ellipsoid ordinal, lat, lon (deg), h, X, Y, Z (m).']
    cases = [('gelWGS84', pts)]
    for ell in ('gelBess41', 'gelClrk80IGN', 'gelAiry30', 'gelKrass40'):
        cases.append((ell, pts[::9]))
    for ell, ps in cases:
        a, b = AXES[ell]
        # Always -e: the WGS 84 default derives b from the flattening, which
        # differs from the tabled b by 0.18 micrometres.
        cmd = ['CartConvert', '-p', '9', '-e', repr(a), repr((a - b) / a)]
        lines.append('# ' + ' '.join(cmd))
        res = run(cmd, ''.join(f'{fmt(p[0])} {fmt(p[1])} {fmt(p[2])}\n' for p in ps))
        for p, r in zip(ps, res):
            lines.append(f'{ORDINAL[ell]} {fmt(p[0])} {fmt(p[1])} {fmt(p[2])} {r}')
    with open(os.path.join(OUT, 'cart_geographiclib.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def rows():
    text = open(os.path.join(ROOT, 'geodesy', 'Nrv_datumtable.cpp')).read()
    out = {}
    for m in re.finditer(r'// (\d+):.*\n\s*\{"[^\n]*"sv, "[^\n]*"sv, (gel\w+), ([^}]*)\}', text):
        out[int(m.group(1))] = (m.group(2), [float(v) for v in m.group(3).split(',')])
    assert len(out) == 271
    return out


def helmert():
    table = rows()
    pairs = [(59, 269), (269, 59), (269, 269), (13, 183), (183, 13), (52, 52), (52, 238),
             (37, 219), (101, 44), (268, 239), (92, 31), (158, 167), (108, 250),
             (181, 134), (1, 189), (106, 194)]
    pts = [(50, 10, 0), (52.1, 5.3, 120.5), (-33.9, 151.2, 500), (35.1, 33.4, -40),
           (21.3, -157.8, 2500), (-89.5, -120, 10)]
    lines = ['# Datum shifts, reference values from PROJ with the rows\' own parameters.',
             '# Two cct runs joined by a pipe, because a single PROJ pipeline drops a',
             '# Helmert step followed by one with all signs reversed, which is not what the',
             '# sign-reversed second step computes:',
             '#   echo "lon lat h 0" | cct -d 9 +proj=pipeline',
             '#       +step +proj=cart +a=<a> +b=<b>                      (source ellipsoid)',
             '#       +step +proj=helmert +x=dX +y=dY +z=dZ +s=S +rx=RX +ry=RY +rz=RZ',
             '#             +convention=position_vector                    (source row)',
             '#   | cct -d 12 +proj=pipeline',
             '#       +step +proj=helmert +x=-dX +y=-dY +z=-dZ +s=-S +rx=-RX +ry=-RY +rz=-RZ',
             '#             +convention=position_vector                    (target row)',
             '#       +step +inv +proj=cart +a=<a> +b=<b>                 (target ellipsoid)',
             '# Columns: source, target, lat, lon, h, lat\', lon\', h\'.']

    def hp(p, sign):
        dx, dy, dz, s, rx, ry, rz = (sign * v + 0.0 for v in p)
        return (f'+step +proj=helmert +x={dx!r} +y={dy!r} +z={dz!r} +s={s!r} '
                f'+rx={rx!r} +ry={ry!r} +rz={rz!r} +convention=position_vector')

    for src, dst in pairs:
        es, ps = table[src]
        ed, pd = table[dst]
        cmd1 = f'+proj=pipeline +step +proj=cart +a={AXES[es][0]!r} +b={AXES[es][1]!r} {hp(ps, 1)}'
        cmd2 = (f'+proj=pipeline {hp(pd, -1)} '
                f'+step +inv +proj=cart +a={AXES[ed][0]!r} +b={AXES[ed][1]!r}')
        lines.append(f'# {src} -> {dst}: cct -d 9 {cmd1}')
        lines.append(f'#   | cct -d 12 {cmd2}')
        mid = run(['cct', '-d', '9'] + cmd1.split(),
                  ''.join(f'{fmt(p[1])} {fmt(p[0])} {fmt(p[2])} 0\n' for p in pts))
        res = run(['cct', '-d', '12'] + cmd2.split(), '\n'.join(mid))
        for p, r in zip(pts, res):
            lon, lat, h = r.split()[:3]
            lines.append(f'{src} {dst} {fmt(p[0])} {fmt(p[1])} {fmt(p[2])} {lat} {lon} {h}')
    with open(os.path.join(OUT, 'helmert_proj.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    cart()
    helmert()
