#!/usr/bin/env python3
"""Writes geodesy/Nrv_countrytable.cpp, the country reference table.

Development-time tool; the build never runs it. Deterministic: the same input
files give the same output byte for byte. Sources, licences and credits are in
DATA-SOURCES.md at the top of the repository.

Inputs (files of Debian packages, unpacked with dpkg-deb -x):
  libtimezonemap-data  usr/share/libtimezonemap/ui/cities15000.txt    (GeoNames)
                       usr/share/libtimezonemap/ui/countryInfo.txt    (GeoNames)
  qgis-common          usr/share/qgis/resources/data/world_map.gpkg   (Natural Earth)

Usage, from the top of the repository:
  pkgs=$(mktemp -d) && (cd "$pkgs" && apt-get download libtimezonemap-data qgis-common &&
      for deb in *.deb; do dpkg-deb -x "$deb" .; done)
  tools/geodata/gen_countries.py --geonames "$pkgs/usr/share/libtimezonemap/ui" \
      --gpkg "$pkgs/usr/share/qgis/resources/data/world_map.gpkg" \
      --out geodesy/Nrv_countrytable.cpp

Every row that did not come straight from its source (a capital found under
another name, a missing altitude, a centre taken from the capital) is printed
on standard output with the reason.
"""

import argparse
import math
import sqlite3
import struct
import sys
import unicodedata

# Name, FIPS 10, ISO 3166-1 alpha-2, alpha-3, capital; alphabetical by name
# without regard to case. These texts are fixed: hosts search them.
ROWS = [
    ('Afghanistan', 'af', 'af', 'afg', 'Kabul'),
    ('Albania', 'al', 'al', 'alb', 'Tirana'),
    ('Algeria', 'ag', 'dz', 'dza', 'Algiers'),
    ('American Samoa', 'aq', 'as', 'asm', 'Pago Pago'),
    ('Andorra', 'an', 'ad', 'and', 'Andorra la Vella'),
    ('Angola', 'ao', 'ao', 'ago', 'Luanda'),
    ('Anguilla', 'av', 'ai', 'aia', 'The Valley'),
    ('Antarctica', 'ay', 'aq', 'ata', ''),
    ('Antigua and Barbuda', 'ac', 'ag', 'atg', "Saint John's"),
    ('Argentina', 'ar', 'ar', 'arg', 'Buenos Aires'),
    ('Armenia', 'am', 'am', 'arm', 'Yerevan'),
    ('Aruba', 'aa', 'aw', 'abw', 'Oranjestad'),
    ('Australia', 'as', 'au', 'aus', 'Canberra'),
    ('Austria', 'au', 'at', 'aut', 'Vienna'),
    ('Azerbaijan', 'aj', 'az', 'aze', 'Baku'),
    ('Bahamas', 'bf', 'bs', 'bhs', 'Nassau'),
    ('Bahrain', 'ba', 'bh', 'bhr', 'Manama'),
    ('Bangladesh', 'bg', 'bd', 'bgd', 'Dhaka'),
    ('Barbados', 'bb', 'bb', 'brb', 'Bridgetown'),
    ('Belarus', 'bo', 'by', 'blr', 'Minsk'),
    ('Belgium', 'be', 'be', 'bel', 'Brussels'),
    ('Belize', 'bh', 'bz', 'blz', 'Belmopan'),
    ('Benin', 'bn', 'bj', 'ben', 'Porto-Novo'),
    ('Bermuda', 'bd', 'bm', 'bmu', 'Hamilton'),
    ('Bhutan', 'bt', 'bt', 'btn', 'Thimphu'),
    ('Bolivia', 'bl', 'bo', 'bol', 'Sucre'),
    ('Bosnia and Herzegovina', 'bk', 'ba', 'bih', 'Sarajevo'),
    ('Botswana', 'bc', 'bw', 'bwa', 'Gaborone'),
    ('Brazil', 'br', 'br', 'bra', 'Brasilia'),
    ('British Virgin Islands', 'vi', 'vg', 'vgb', 'Road Town'),
    ('Brunei', 'bx', 'bn', 'brn', 'Bandar Seri Begawan'),
    ('Bulgaria', 'bu', 'bg', 'bgr', 'Sofia'),
    ('Burkina Faso', 'uv', 'bf', 'bfa', 'Ouagadougou'),
    ('Burma;Myanmar', 'bm', 'mm', 'mmr', 'Rangoon'),
    ('Burundi', 'by', 'bi', 'bdi', 'Bujumbura'),
    ('Cambodia', 'cb', 'kh', 'khm', 'Phnom Penh'),
    ('Cameroon', 'cm', 'cm', 'cmr', 'Yaounde'),
    ('Canada', 'ca', 'ca', 'can', 'Ottawa'),
    ('Cape Verde', 'cv', 'cv', 'cpv', 'Praia'),
    ('Cayman Islands', 'cj', 'ky', 'cym', 'George Town'),
    ('Central African Republic', 'ct', 'cf', 'caf', 'Bangui'),
    ('Chad', 'cd', 'td', 'tcd', "N'Djamena"),
    ('Chile', 'ci', 'cl', 'chl', 'Santiago'),
    ('China', 'ch', 'cn', 'chn', 'Beijing'),
    ('Christmas Island', 'kt', 'cx', 'cxr', 'The Settlement'),
    ('Cocos Islands', 'ck', 'cc', 'cck', 'West Island'),
    ('Colombia', 'co', 'co', 'col', 'Bogota'),
    ('Comoros', 'cn', 'km', 'com', 'Moroni'),
    ('Congo, Democratic Republic of the', 'cg', 'cd', 'cod', 'Kinshasa'),
    ('Congo, Republic of the', 'cf', 'cg', 'cog', 'Brazzaville'),
    ('Cook Islands', 'cw', 'ck', 'cok', 'Avarua'),
    ('Costa Rica', 'cs', 'cr', 'cri', 'San Jose'),
    ("Cote d'Ivoire", 'iv', 'ci', 'civ', 'Yamoussoukro'),
    ('Croatia', 'hr', 'hr', 'hrv', 'Zagreb'),
    ('Cuba', 'cu', 'cu', 'cub', 'Havana'),
    ('Cyprus', 'cy', 'cy', 'cyp', 'Nicosia'),
    ('Czech Republic', 'ez', 'cz', 'cze', 'Prague'),
    ('Denmark', 'da', 'dk', 'dnk', 'Copenhagen'),
    ('Djibouti', 'dj', 'dj', 'dji', 'Djibouti'),
    ('Dominica', 'do', 'dm', 'dma', 'Roseau'),
    ('Dominican Republic', 'dr', 'do', 'dom', 'Santo Domingo'),
    ('East Timor;Timor Lestre', 'tt', 'tl', 'tls', 'Dili'),
    ('Ecuador', 'ec', 'ec', 'ecu', 'Quito'),
    ('Egypt', 'eg', 'eg', 'egy', 'Cairo'),
    ('El Salvador', 'es', 'sv', 'slv', 'San Salvador'),
    ('Equatorial Guinea', 'ek', 'gq', 'gnq', 'Malabo'),
    ('Eritrea', 'er', 'er', 'eri', 'Asmara'),
    ('Estonia', 'en', 'ee', 'est', 'Tallinn'),
    ('Ethiopia', 'et', 'et', 'eth', 'Addis Ababa'),
    ('Falkland Islands; Malvinas', 'fk', 'fk', 'flk', 'Stanley'),
    ('Faroe Islands', 'fo', 'fo', 'fro', 'Torshavn'),
    ('Fiji', 'fj', 'fj', 'fji', 'Suva'),
    ('Finland', 'fi', 'fi', 'fin', 'Helsinki'),
    ('France', 'fr', 'fr', 'fra', 'Paris'),
    ('French Guiana', 'fg', 'gf', 'guf', 'Cayenne'),
    ('French Polynesia', 'fp', 'pf', 'pyf', 'Papeete'),
    ('Gabon', 'gb', 'ga', 'gab', 'Libreville'),
    ('Gambia', 'ga', 'gm', 'gmb', 'Banjul'),
    ('Georgia', 'gg', 'ge', 'geo', "T'bilisi"),
    ('Germany', 'gm', 'de', 'deu', 'Berlin'),
    ('Ghana', 'gh', 'gh', 'gha', 'Accra'),
    ('Gibraltar', 'gi', 'gi', 'gib', 'Gibraltar'),
    ('Greece', 'gr', 'gr', 'grc', 'Athens'),
    ('Greenland', 'gl', 'gl', 'grl', 'Nuuk'),
    ('Grenada', 'gj', 'gd', 'grd', "Saint George's"),
    ('Guadeloupe', 'gp', 'gp', 'glp', 'Basse-Terre'),
    ('Guam', 'gq', 'gu', 'gum', 'Hagatna'),
    ('Guatemala', 'gt', 'gt', 'gtm', 'Guatemala'),
    ('Guernsey', 'gk', 'gg', 'ggy', 'Saint Peter Port'),
    ('Guinea', 'gv', 'gn', 'gin', 'Conakry'),
    ('Guinea-Bissau', 'pu', 'gw', 'gnb', 'Bissau'),
    ('Guyana', 'gy', 'gy', 'guy', 'Georgetown'),
    ('Haiti', 'ha', 'ht', 'hti', 'Port-au-Prince'),
    ('Honduras', 'ho', 'hn', 'hnd', 'Tegucigalpa'),
    ('Hungary', 'hu', 'hu', 'hun', 'Budapest'),
    ('Iceland', 'ic', 'is', 'isl', 'Reykjavik'),
    ('India', 'in', 'in', 'ind', 'New Delhi'),
    ('Indonesia', 'id', 'id', 'idn', 'Jakarta'),
    ('Iran', 'ir', 'ir', 'irn', 'Tehran'),
    ('Iraq', 'iz', 'iq', 'irq', 'Baghdad'),
    ('Ireland', 'ei', 'ie', 'irl', 'Dublin'),
    ('Israel', 'is', 'il', 'isr', 'Jerusalem'),
    ('Italy', 'it', 'it', 'ita', 'Rome'),
    ('Jamaica', 'jm', 'jm', 'jam', 'Kingston'),
    ('Japan', 'ja', 'jp', 'jpn', 'Tokyo'),
    ('Jersey', 'je', 'je', 'jey', 'Saint Helier'),
    ('Jordan', 'jo', 'jo', 'jor', 'Amman'),
    ('Kazakhstan', 'kz', 'kz', 'kaz', 'Astana'),
    ('Kenya', 'ke', 'ke', 'ken', 'Nairobi'),
    ('Kiribati', 'kr', 'ki', 'kir', 'Tarawa'),
    ('Korea, North', 'kn', 'kp', 'prk', 'Pyongyang'),
    ('Korea, South', 'ks', 'kr', 'kor', 'Seoul'),
    ('Kuwait', 'ku', 'kw', 'kwt', 'Kuwait'),
    ('Kyrgyzstan', 'kg', 'kg', 'kgz', 'Bishkek'),
    ('Laos', 'la', 'la', 'lao', 'Vientiane'),
    ('Latvia', 'lg', 'lv', 'lva', 'Riga'),
    ('Lebanon', 'le', 'lb', 'lbn', 'Beirut'),
    ('Lesotho', 'lt', 'ls', 'lso', 'Maseru'),
    ('Liberia', 'li', 'lr', 'lbr', 'Monrovia'),
    ('Libya', 'ly', 'ly', 'lby', 'Tripoli'),
    ('Liechtenstein', 'ls', 'li', 'lie', 'Vaduz'),
    ('Lithuania', 'lh', 'lt', 'ltu', 'Vilnius'),
    ('Luxembourg', 'lu', 'lu', 'lux', 'Luxembourg'),
    ('Macedonia', 'mk', 'mk', 'mkd', 'Skopje'),
    ('Madagascar', 'ma', 'mg', 'mdg', 'Antananarivo'),
    ('Malawi', 'mi', 'mw', 'mwi', 'Lilongwe'),
    ('Malaysia', 'my', 'my', 'mys', 'Kuala Lumpur'),
    ('Maldives', 'mv', 'mv', 'mdv', 'Male'),
    ('Mali', 'ml', 'ml', 'mli', 'Bamako'),
    ('Malta', 'mt', 'mt', 'mlt', 'Valletta'),
    ('Marshall Islands', 'rm', 'mh', 'mhl', 'Majuro'),
    ('Martinique', 'mb', 'mq', 'mtq', 'Fort-de-France'),
    ('Mauritania', 'mr', 'mr', 'mrt', 'Nouakchott'),
    ('Mauritius', 'mp', 'mu', 'mus', 'Port Louis'),
    ('Mayotte', 'mf', 'yt', 'myt', 'Mamoutzou'),
    ('Mexico', 'mx', 'mx', 'mex', 'Mexico'),
    ('Micronesia', 'fm', 'fm', 'fsm', 'Palikir'),
    ('Moldova', 'md', 'md', 'mda', 'Chisinau'),
    ('Monaco', 'mn', 'mc', 'mco', 'Monaco'),
    ('Mongolia', 'mg', 'mn', 'mng', 'Ulaanbaatar'),
    ('Montenegro', 'mj', 'me', 'mne', 'Podgorica'),
    ('Montserrat', 'mh', 'ms', 'msr', 'Plymouth'),
    ('Morocco', 'mo', 'ma', 'mar', 'Rabat'),
    ('Mozambique', 'mz', 'mz', 'moz', 'Maputo'),
    ('Namibia', 'wa', 'na', 'nam', 'Windhoek'),
    ('Nauru', 'nr', 'nr', 'nru', 'Yaren'),
    ('Nepal', 'np', 'np', 'npl', 'Kathmandu'),
    ('Netherlands', 'nl', 'nl', 'nld', 'Amsterdam'),
    ('Netherlands Antilles', 'nt', 'an', 'ant', 'Willemstad'),
    ('New Caledonia', 'nc', 'nc', 'ncl', 'Noumea'),
    ('New Zealand', 'nz', 'nz', 'nzl', 'Wellington'),
    ('Nicaragua', 'nu', 'ni', 'nic', 'Managua'),
    ('Niger', 'ng', 'ne', 'ner', 'Niamey'),
    ('Nigeria', 'ni', 'ng', 'nga', 'Abuja'),
    ('Niue', 'ne', 'nu', 'niu', 'Alofi'),
    ('Norfolk Island', 'nf', 'nf', 'nfk', 'Kingston'),
    ('Northern Mariana Islands', 'cq', 'mp', 'mnp', 'Saipan'),
    ('Norway', 'no', 'no', 'nor', 'Oslo'),
    ('Oman', 'mu', 'om', 'omn', 'Muscat'),
    ('Pakistan', 'pk', 'pk', 'pak', 'Islamabad'),
    ('Palau', 'ps', 'pw', 'plw', 'Melekeok'),
    ('Panama', 'pm', 'pa', 'pan', 'Panama'),
    ('Papua New Guinea', 'pp', 'pg', 'png', 'Port Moresby'),
    ('Paraguay', 'pa', 'py', 'pry', 'Adamstown'),
    ('Peru', 'pe', 'pe', 'per', 'Lima'),
    ('Philippines', 'rp', 'ph', 'phl', 'Manila'),
    ('Poland', 'pl', 'pl', 'pol', 'Warsaw'),
    ('Portugal', 'po', 'pt', 'prt', 'Lisbon'),
    ('Puerto Rico', 'rq', 'pr', 'pri', 'San Juan'),
    ('Qatar', 'qa', 'qa', 'qat', 'Doha'),
    ('Reunion', 're', 're', 'reu', 'Saint-Denis'),
    ('Romania', 'ro', 'ro', 'rou', 'Bucharest'),
    ('Russia', 'rs', 'ru', 'rus', 'Moscow'),
    ('Rwanda', 'rw', 'rw', 'rwa', 'Kigali'),
    ('Saint Helena', 'sh', 'sh', 'shn', 'Jamestown'),
    ('Saint Kitts and Nevis', 'sc', 'kn', 'kna', 'Basseterre'),
    ('Saint Lucia', 'st', 'lc', 'lca', 'Castries'),
    ('Saint Pierre and Miquelon', 'sb', 'pm', 'spm', 'Saint-Pierre'),
    ('Saint Vincent and the Grenadines', 'vc', 'vc', 'vct', 'Kingstown'),
    ('Samoa', 'ws', 'ws', 'wsm', 'Apia'),
    ('San Marino', 'sm', 'sm', 'smr', 'San Marino'),
    ('Sao Tome and Principe', 'tp', 'st', 'stp', 'Sao Tome'),
    ('Saudi Arabia', 'sa', 'sa', 'sau', 'Riyadh'),
    ('Senegal', 'sg', 'sn', 'sen', 'Dakar'),
    ('Serbia and Montenegro', 'yi', 'rs', 'srb', 'Belgrade'),
    ('Seychelles', 'se', 'sc', 'syc', 'Victoria'),
    ('Sierra Leone', 'sl', 'sl', 'sle', 'Freetown'),
    ('Singapore', 'sn', 'sg', 'sgp', 'Singapore'),
    ('Slovakia', 'lo', 'sk', 'svk', 'Bratislava'),
    ('Slovenia', 'si', 'si', 'svn', 'Ljubljana'),
    ('Solomon Islands', 'bp', 'sb', 'slb', 'Honiara'),
    ('Somalia', 'so', 'so', 'som', 'Mogadishu'),
    ('South Africa', 'sf', 'za', 'zaf', 'Pretoria'),
    ('Spain', 'sp', 'es', 'esp', 'Madrid'),
    ('Sri Lanka', 'ce', 'lk', 'lka', 'Colombo'),
    ('Sudan', 'su', 'sd', 'sdn', 'Khartoum'),
    ('Suriname', 'ns', 'sr', 'sur', 'Paramaribo'),
    ('Svalbard', 'sv', 'sj', 'sjm', 'Longyearbyen'),
    ('Swaziland', 'wz', 'sz', 'swz', 'Mbabane'),
    ('Sweden', 'sw', 'se', 'swe', 'Stockholm'),
    ('Switzerland', 'sz', 'ch', 'che', 'Bern'),
    ('Syria', 'sy', 'sy', 'syr', 'Damascus'),
    ('Taiwan', 'tw', 'tw', 'twn', 'Taipei'),
    ('Tajikistan', 'ti', 'tj', 'tjk', 'Dushanbe'),
    ('Tanzania', 'tz', 'tz', 'tza', 'Dodoma'),
    ('Thailand', 'th', 'th', 'tha', 'Bangkok'),
    ('Togo', 'to', 'tg', 'tgo', 'Lome'),
    ('Tonga', 'tn', 'to', 'ton', "Nuku'alofa"),
    ('Trinidad and Tobago', 'td', 'tt', 'tto', 'Port-of-Spain'),
    ('Tunisia', 'ts', 'tn', 'tun', 'Tunis'),
    ('Turkey', 'tu', 'tr', 'tur', 'Ankara'),
    ('Turkmenistan', 'tx', 'tm', 'tkm', 'Ashgabat'),
    ('Turks and Caicos Islands', 'tk', 'tc', 'tca', 'Cockburn Town'),
    ('Tuvalu', 'tv', 'tv', 'tuv', 'Vaiaku'),
    ('Uganda', 'ug', 'ug', 'uga', 'Kampala'),
    ('Ukraine', 'up', 'ua', 'ukr', 'Kiev'),
    ('United Arab Emirates', 'ae', 'ae', 'are', 'Abu Dhabi'),
    ('United Kingdom', 'uk', 'gb', 'gbr', 'London'),
    ('United States', 'us', 'us', 'usa', 'Washington, DC'),
    ('Uruguay', 'uy', 'uy', 'ury', 'Montevideo'),
    ('Uzbekistan', 'uz', 'uz', 'uzb', 'Tashkent'),
    ('Vanuatu', 'nh', 'vu', 'vut', 'Port-Vila'),
    ('Vatican', 'vt', 'va', 'vat', 'Vatican City'),
    ('Venezuela', 've', 've', 'ven', 'Caracas'),
    ('Vietnam', 'vm', 'vn', 'vnm', 'Hanoi'),
    ('Virgin Islands', 'vq', 'vi', 'vir', 'Charlotte Amalie'),
    ('Wallis and Futuna', 'wf', 'wf', 'wlf', 'Mata-Utu'),
    ('Western Sahara', 'wi', 'eh', 'esh', 'Laayoune'),
    ('Yemen', 'ym', 'ye', 'yem', 'Sanaa'),
    ('Zambia', 'za', 'zm', 'zmb', 'Lusaka'),
    ('Zimbabwe', 'zi', 'zw', 'zwe', 'Harare'),
]

# A capital that is plainly wrong is corrected here, by name of the row, with
# the reason; the generator prints each correction it applies.
CAPITAL_CORRECTIONS = {
    # Adamstown is the seat of the Pitcairn Islands, not of Paraguay.
    "Paraguay": "Asuncion",
}

# Rows whose values are fixed by hand: CLat, CLong, CapLat, CapLong, CapAlt.
# Published values that hosts may already compare against; never regenerated.
FIXED = {
    "Afghanistan": (33, 65, 34.5309, 69.1368, 1807),
    "Antarctica": (-90, 0, -90, 0, 0),
    "Burma;Myanmar": (22, 98, 19.7361, 96.2089, 77),
    "Japan": (36, 138, 35.6831, 139.809, 17),
    "Montenegro": (42.5, 19.3, 42.4459, 19.2641, 61),
    "Serbia and Montenegro": (44, 21, 44.8024, 20.4656, 116),
    "Svalbard": (78, 20, 78.2186, 15.6488, 199),
    "United Kingdom": (54, -2, 51.5275, -0.119, 14),
    "United States": (38, -97, 38.9051, -77.0162, 2),
    "Zimbabwe": (-20, 30, -17.8292, 31.054, 1480),
}

# Where a row's territory is not one feature of the polygon layer, its centre
# comes from the listed features (by ISO alpha-2), keeping only the polygon
# parts whose bounding-box centre lies in the given box (west, south, east,
# north; None keeps all). Overseas parts of a state that are rows of their own
# would otherwise pull the state's centre into an ocean.
CENTRE_PARTS = {
    "fr": [("FR", (-6.0, 41.0, 10.0, 52.0))],
    "gf": [("FR", (-55.0, 2.0, -51.0, 6.5))],
    "gp": [("FR", (-62.0, 15.8, -60.9, 16.6))],
    "mq": [("FR", (-61.3, 14.3, -60.7, 15.0))],
    "re": [("FR", (55.0, -21.5, 56.0, -20.8))],
    "yt": [("FR", (44.9, -13.1, 45.4, -12.5))],
    "nl": [("NL", (3.0, 50.0, 8.0, 54.0))],
    "an": [("CW", None), ("SX", None), ("NL", (-70.0, 11.0, -62.0, 19.0))],
    "no": [("NO", (4.0, 57.0, 32.0, 72.0))],
    "au": [("AU", (110.0, -56.0, 170.0, -8.0))],
    "cx": [("AU", (105.4, -10.7, 105.9, -10.3))],
    "cc": [("AU", (96.7, -12.3, 97.0, -11.7))],
}

# GeoNames country codes to search for a row's capital besides its own code:
# the Netherlands Antilles were dissolved and Willemstad is filed under Curacao.
CAPITAL_COUNTRIES = {"an": ["CW", "SX", "BQ"]}


def fold(text):
    """Lower case ASCII letters and digits only, for comparing place names."""
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text.lower() if c.isascii() and c.isalnum())


def read_cities(folder):
    """cities15000.txt rows: name, ascii name, alternate names, lat, lon,
    feature code, country, population, elevation, dem (GeoNames column order)."""
    cities = []
    with open(f"{folder}/cities15000.txt", encoding="utf-8") as f:
        for line in f:
            c = line.rstrip("\n").split("\t")
            if len(c) < 19:
                continue
            names = {fold(c[1]), fold(c[2])}
            names.update(fold(a) for a in c[3].split(",") if a)
            cities.append({
                "name": c[1], "names": names, "lat": c[4], "lon": c[5],
                "fcode": c[7], "cc": c[8], "pop": int(c[14] or 0),
                "elev": c[15], "dem": c[16], "id": int(c[0]),
            })
    return cities


def read_country_info(folder):
    info = {}
    with open(f"{folder}/countryInfo.txt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            c = line.rstrip("\n").split("\t")
            info[c[0]] = {"iso3": c[1], "fips": c[3], "name": c[4], "capital": c[5]}
    return info


def find_capital(iso2, capital, cities, notes, row):
    codes = [iso2.upper()] + CAPITAL_COUNTRIES.get(iso2, [])
    key = fold(capital)
    rank = {"PPLC": 0}
    found = [c for c in cities if c["cc"] in codes and key in c["names"]]
    if found:
        found.sort(key=lambda c: (rank.get(c["fcode"], 1), -c["pop"], c["id"]))
        best = found[0]
        if best["fcode"] != "PPLC":
            notes.append(f"{row}: capital '{capital}' matched {best['name']} "
                         f"({best['cc']}, {best['fcode']}), not a PPLC")
        elif fold(best["name"]) != key:
            notes.append(f"{row}: capital '{capital}' is GeoNames '{best['name']}' "
                         f"(alternate name)")
        return best
    pplc = [c for c in cities if c["cc"] in codes and c["fcode"] == "PPLC"]
    if pplc:
        pplc.sort(key=lambda c: (-c["pop"], c["id"]))
        notes.append(f"{row}: capital '{capital}' not in GeoNames under that name; "
                     f"took the country's PPLC {pplc[0]['name']}")
        return pplc[0]
    return None


def parse_gpkg_geometry(blob):
    """Polygon parts of a GeoPackage (Multi)Polygon as lists of rings of (lon, lat)."""
    if blob[:2] != b"GP":
        raise ValueError("not a GeoPackage geometry")
    flags = blob[3]
    env = (flags >> 1) & 7
    pos = 8 + {0: 0, 1: 32, 2: 48, 3: 48, 4: 64}[env]
    parts = []

    def geom(pos):
        order = "<" if blob[pos] == 1 else ">"
        gtype = struct.unpack_from(order + "I", blob, pos + 1)[0] % 1000
        pos += 5
        if gtype == 3:
            nrings = struct.unpack_from(order + "I", blob, pos)[0]
            pos += 4
            rings = []
            for _ in range(nrings):
                n = struct.unpack_from(order + "I", blob, pos)[0]
                pos += 4
                pts = struct.unpack_from(order + "%dd" % (2 * n), blob, pos)
                pos += 16 * n
                rings.append(list(zip(pts[0::2], pts[1::2])))
            parts.append(rings)
        elif gtype == 6:
            n = struct.unpack_from(order + "I", blob, pos)[0]
            pos += 4
            for _ in range(n):
                pos = geom(pos)
        else:
            raise ValueError(f"unexpected geometry type {gtype}")
        return pos

    geom(pos)
    return parts


def read_polygons(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    features = {}
    for iso2, blob in db.execute("SELECT iso_a2, geom FROM countries ORDER BY fid"):
        if iso2 and blob:
            features.setdefault(iso2, []).extend(parse_gpkg_geometry(blob))
    db.close()
    return features


def ring_moments(ring):
    """Integrals over the ring's interior on the unit sphere of (1, x, y, z),
    by Green's theorem in (lon, lat); positive for a counter-clockwise ring.
    The midpoint rule per edge is ample for vertex spacings of a few km."""
    a = x = y = z = 0.0
    for (lon1, lat1), (lon2, lat2) in zip(ring, ring[1:] + ring[:1]):
        dlon = math.radians(lon2 - lon1)
        lon = math.radians((lon1 + lon2) / 2)
        lat = math.radians((lat1 + lat2) / 2)
        g = lat / 2 + math.sin(2 * lat) / 4
        a -= math.sin(lat) * dlon
        x -= math.cos(lon) * g * dlon
        y -= math.sin(lon) * g * dlon
        z -= math.sin(lat) ** 2 / 2 * dlon
    return a, x, y, z


def centre_of(parts):
    """Area-weighted mean position on the sphere, so that territories across
    the 180th meridian (Fiji, Kiribati, Russia) get a sensible centre."""
    vx = vy = vz = 0.0
    for rings in parts:
        for i, ring in enumerate(rings):
            a, x, y, z = ring_moments(ring)
            s = 1.0 if a >= 0 else -1.0
            if i > 0:
                s = -s  # holes
            vx += s * x
            vy += s * y
            vz += s * z
    if vx == vy == vz == 0.0:
        return None
    lat = math.degrees(math.atan2(vz, math.hypot(vx, vy)))
    lon = math.degrees(math.atan2(vy, vx))
    return lat, lon


def select_parts(features, iso2):
    sources = CENTRE_PARTS.get(iso2, [(iso2.upper(), None)])
    chosen = []
    for code, box in sources:
        for rings in features.get(code, []):
            lons = [p[0] for p in rings[0]]
            lats = [p[1] for p in rings[0]]
            cx = (min(lons) + max(lons)) / 2
            cy = (min(lats) + max(lats)) / 2
            if box is None or (box[0] <= cx <= box[2] and box[1] <= cy <= box[3]):
                chosen.append(rings)
    return chosen


def num(v):
    """Shortest round-trip text of a double, always with a decimal point."""
    r = repr(float(v))
    return "0.0" if r == "-0.0" else r


def cstr(s):
    if not s.isascii() or '"' in s or "\\" in s:
        raise ValueError(f"text needs escaping: {s!r}")
    return f'"{s}"sv'


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--geonames", required=True, help="folder of cities15000.txt")
    ap.add_argument("--gpkg", required=True, help="world_map.gpkg")
    ap.add_argument("--out", required=True, help="C++ file to write")
    args = ap.parse_args()

    cities = read_cities(args.geonames)
    info = read_country_info(args.geonames)
    features = read_polygons(args.gpkg)
    notes = []
    out_rows = []

    if len(ROWS) != 231 or [r[0].lower() for r in ROWS] != sorted(r[0].lower() for r in ROWS):
        sys.exit("ROWS must hold 231 rows in case-insensitive name order")

    for name, fips, iso2, iso3, capital in ROWS:
        if name in CAPITAL_CORRECTIONS:
            notes.append(f"{name}: capital '{capital}' corrected to "
                         f"'{CAPITAL_CORRECTIONS[name]}'")
            capital = CAPITAL_CORRECTIONS[name]
        gn = info.get(iso2.upper())
        if gn is None:
            notes.append(f"{name}: ISO code {iso2} not in countryInfo.txt")
        else:
            if gn["fips"].lower() != fips:
                notes.append(f"{name}: FIPS '{fips}' kept; GeoNames has '{gn['fips']}'")
            if gn["iso3"].lower() != iso3:
                notes.append(f"{name}: ISO3 '{iso3}' kept; GeoNames has '{gn['iso3']}'")
        if name in FIXED:
            clat, clon, caplat, caplon, capalt = FIXED[name]
            out_rows.append((name, fips, iso2, iso3, clat, clon, capital,
                             caplat, caplon, capalt))
            continue

        c = centre_of(select_parts(features, iso2))
        if c is not None:
            c = (round(c[0], 2), round(c[1], 2))

        city = find_capital(iso2, capital, cities, notes, name)
        if city is not None:
            caplat, caplon = float(city["lat"]), float(city["lon"])
            alt = city["dem"]
            if alt in ("", "-9999"):
                alt = city["elev"] or "0"
                notes.append(f"{name}: no terrain altitude for {city['name']}; "
                             f"took the elevation field ({alt})")
            capalt = int(alt)
        elif c is not None:
            # Only for a capital on a small island, where the island's centre
            # is within a few km of it; the altitude is then sea level.
            notes.append(f"{name}: capital '{capital}' not in GeoNames cities15000; "
                         f"position = centre of the country polygon, altitude 0")
            caplat, caplon, capalt = c[0], c[1], 0
        else:
            sys.exit(f"{name}: no position for capital '{capital}'")

        if c is None:
            notes.append(f"{name}: no polygon in the country layer; centre = capital")
            clat, clon = caplat, caplon
        else:
            clat, clon = c
        out_rows.append((name, fips, iso2, iso3, clat, clon, capital,
                         caplat, caplon, capalt))

    with open(args.out, "w", encoding="ascii", newline="\n") as f:
        f.write("// Generated by tools/geodata/gen_countries.py; do not edit by hand.\n")
        f.write("// Sources and credits: DATA-SOURCES.md\n")
        f.write("// Capital positions and altitudes: GeoNames (CC BY 4.0), "
                "www.geonames.org.\n")
        f.write("// Centres: area-weighted mean of the Natural Earth country "
                "polygons (public domain).\n\n")
        f.write('#include "Nrv_geocountry.h"\n\n')
        f.write("namespace cartaris {\n\nusing namespace std::string_view_literals;\n\n")
        f.write("// clang-format off\n")
        f.write("constinit const TArray1<TCountryData, CountryCount> CountryData = {{{\n")
        for r in out_rows:
            name, fips, iso2, iso3, clat, clon, cap, caplat, caplon, capalt = r
            f.write(f"    {{{cstr(name)}, {cstr(fips)}, {cstr(iso2)}, {cstr(iso3)}, "
                    f"{num(clat)}, {num(clon)},\n     {cstr(cap)}, {num(caplat)}, "
                    f"{num(caplon)}, {int(capalt)}}},\n")
        f.write("}}};\n// clang-format on\n\n} // namespace cartaris\n")

    for n in notes:
        print(n)
    print(f"wrote {len(out_rows)} rows to {args.out}; {len(notes)} notes")


if __name__ == "__main__":
    main()
