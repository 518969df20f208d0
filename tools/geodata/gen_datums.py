#!/usr/bin/env python3
"""Writes geodesy/Nrv_datumtable.cpp, the 271-row datum table, from published data.

Runs at development time only; the generated file is committed. The output
depends only on the two input files, so a rerun over the same inputs gives the
same bytes.

Sources (see DATA-SOURCES.md for versions, licences and credit):
  * 3_param.dat of the Debian package geotranz: the NIMA per-region
    three-parameter shifts (rows marked "G:<code>").
  * proj.db of the Debian package proj-data, table helmert_transformation_table:
    EPSG seven-parameter (and a few three-parameter) transformations to
    WGS 84 (rows marked "E:<EPSG code>").

Row sources:
  FIXED    values that belong to the table's published definition
  ZERO     a WGS 84-based datum with all parameters 0
  G:code   3_param.dat entry for the row's region
  E:code   EPSG transformation; methods 9607 and 1032 are coordinate-frame, so
           their rotations are negated to get the position-vector convention
  D:code   a three-parameter row whose only regional source is an EPSG
           seven-parameter set: the translation that set gives at the centre of
           its area of use (height 0) on the row's ellipsoid
  M:code   no source has the region: the datum's mean value from 3_param.dat;
           such rows are marked "regional value unavailable" in the output

Seven-parameter rows take the non-deprecated EPSG transformation to WGS 84 for
their region with the smallest stated accuracy (ties: the lowest code); where
EPSG has none, the 3_param.dat regional value (scale and rotations then 0).

Usage: gen_datums.py --geotranz PATH/3_param.dat [--projdb PATH/proj.db]
                     [--out geodesy/Nrv_datumtable.cpp]
"""

import argparse
import math
import os
import sqlite3
import sys

# No., name, region, ellipsoid, source. Names and regions are stored exactly,
# trailing blanks and punctuation included.
ROWS = [
    (1, 'ACCRA', 'Ghana', 'gelWarOffice', 'FIXED'),
    (2, 'ADINDAN', 'Burkina Faso', 'gelClrk80', 'G:ADI-E'),
    (3, 'ADINDAN', 'Cameroon', 'gelClrk80', 'G:ADI-F'),
    (4, 'ADINDAN', 'Ethiopa', 'gelClrk80', 'G:ADI-A'),
    (5, 'ADINDAN', 'Mali', 'gelClrk80', 'G:ADI-C'),
    (6, 'ADINDAN', 'Mean', 'gelClrk80', 'G:ADI-M'),
    (7, 'ADINDAN', 'Senegal', 'gelClrk80', 'G:ADI-D'),
    (8, 'ADINDAN', 'Sudan', 'gelClrk80', 'G:ADI-B'),
    (9, 'ANTIGUA ISLAND ASTRO 1943', 'Antigua', 'gelClrk80', 'G:AIA'),
    (10, 'AIN EL ABD 1970', 'Bahrain', 'gelInt24', 'G:AIN-A'),
    (11, 'AIN EL ABD 1970', 'Saudi Arabia', 'gelInt24', 'G:AIN-B'),
    (12, 'AMERICAN SAMOA 1962', 'Samoa Islands', 'gelClrk66', 'G:AMA'),
    (13, 'RD, AMERSFOORT', 'Netherlands', 'gelBess41', 'FIXED'),
    (14, 'ANNA 1 ASTRO 1965', 'Cocos Islands', 'gelAuNat65', 'G:ANO'),
    (15, 'ARC 1950', 'Southern Africa', 'gelClrk80', 'G:ARF-M'),
    (16, 'ARC 1950', 'Botswana', 'gelClrk80', 'G:ARF-A'),
    (17, 'ARC 1950', 'Burundi', 'gelClrk80', 'G:ARF-H'),
    (18, 'ARC 1950', 'Lesotho', 'gelClrk80', 'G:ARF-B'),
    (19, 'ARC 1950', 'Malawi', 'gelClrk80', 'G:ARF-C'),
    (20, 'ARC 1950', 'Swaziland', 'gelClrk80', 'G:ARF-D'),
    (21, 'ARC 1950', 'Zaire', 'gelClrk80', 'G:ARF-E'),
    (22, 'ARC 1950', 'Zambia', 'gelClrk80', 'G:ARF-F'),
    (23, 'ARC 1950', 'Zimbabwe', 'gelClrk80', 'G:ARF-G'),
    (24, 'ARC 1960', 'Kenya', 'gelClrk80', 'G:ARS-A'),
    (25, 'ARC 1960', 'Tanzania', 'gelClrk80', 'G:ARS-B'),
    (26, 'ASCENSION ISLAND 1958', 'Ascension', 'gelInt24', 'G:ASC'),
    (27, 'MONTSERRAT IS. ASTRO 1958', 'Montserrat', 'gelClrk80', 'G:ASM'),
    (28, 'ASTRO STATION 1952', 'Marcus Islands', 'gelInt24', 'G:ASQ'),
    (29, 'ASTRO BACON E 1845', 'Iwo Jima', 'gelInt24', 'G:ATF'),
    (30, 'AUSTRALIAN GEODETIC 1966', 'Australia', 'gelAuNat65', 'G:AUA'),
    (31, 'AUSTRALIAN GEODETIC 1984', 'Australia', 'gelAuNat65', 'E:1669'),
    (32, 'DJAKARTA', 'Indonesia', 'gelBess41', 'G:BAT'),
    (33, 'BEKAA BASE SOUTH END', 'Lebanon', 'gelClrk80IGN', 'G:BVD'),
    (34, 'BERMUDA 1957', 'Bermuda', 'gelClrk66', 'G:BER'),
    (35, 'BISSAU', 'Guinea Bissau', 'gelInt24', 'G:BID'),
    (36, 'BOGOTA OBSERVATORY', 'Colombia', 'gelInt24', 'G:BOO'),
    (37, 'BERNE (1898),', 'Switzerland', 'gelBess41', 'E:1753'),
    (38, 'BUKIT RIMPAH', 'Indonesia', 'gelBess41', 'G:BUR'),
    (39, 'CAPE CANAVERAL', 'Florida & Bahamas', 'gelClrk66', 'G:CAC'),
    (40, 'CAMPO INCHAUSPE 1969', 'Argentina', 'gelInt24', 'G:CAI'),
    (41, 'CANTON ASTRO 1966', 'Phoenix Islands', 'gelInt24', 'G:CAO'),
    (42, 'CAPE', 'South Africa', 'gelClrk80', 'G:CAP'),
    (43, 'CAMP AREA ASTRO', 'Antarctica', 'gelInt24', 'G:CAZ'),
    (44, 'S-JTSK', 'Czech Republic', 'gelBess41', 'E:1623'),
    (45, 'S-JTSK', 'Slovakia', 'gelBess41', 'E:4836'),
    (46, 'CARTHAGE', 'Tunisia', 'gelClrk80IGN', 'G:CGE'),
    (47, 'CHATHAM ISLAND ASTRO 1971', 'New Zealand', 'gelInt24', 'G:CHI'),
    (48, 'CHUA ASTRO', 'Paraguay', 'gelInt24', 'G:CHU'),
    (49, 'CH1903+', 'Switzerland', 'gelBess41', 'E:1676'),
    (50, 'CORREGO ALEGRE', 'Brazil', 'gelInt24', 'G:COA'),
    (51, 'OBSERVATOROI', 'Mozambique South', 'gelClrk66', 'G:CPR'),
    (52, 'CYPRUS 1935', 'Cyprus', 'gelHongKong63', 'FIXED'),
    (53, 'ESTONIA 1937', 'Estonia', 'gelBess41', 'G:EST'),
    (54, 'DABOLA', 'Guinea', 'gelClrk80', 'G:DAL'),
    (55, 'DECEPTION ISLAND', 'Antarctica', 'gelClrk80', 'G:DID'),
    (56, 'GUX 1 ASTRO', 'Guadalcanal Island', 'gelInt24', 'G:DOB'),
    (57, 'EASTER ISLAND 1967', 'Easter Island', 'gelInt24', 'G:EAS'),
    (58, 'WAKE-ENIWETOK 1960', 'Marshall Islands', 'gelHough60', 'G:ENW'),
    (59, 'EUROPEAN DATUM 1950', 'Europe', 'gelInt24', 'FIXED'),
    (60, 'EUROPEAN DATUM 1950', 'Western Europe', 'gelInt24', 'G:EUR-A'),
    (61, 'EUROPEAN DATUM 1950', 'Norway & Finland', 'gelInt24', 'G:EUR-C'),
    (62, 'EUROPEAN DATUM 1950', 'Denmark', 'gelInt24', 'E:1627'),
    (63, 'EUROPEAN DATUM 1950', 'Channel Islands', 'gelInt24', 'G:EUR-G'),
    (64, 'EUROPEAN DATUM 1950', 'Portugal and Spain', 'gelInt24', 'G:EUR-D'),
    (65, 'EUROPEAN DATUM 1950', 'Portugal', 'gelInt24', 'E:1985'),
    (66, 'EUROPEAN DATUM 1950', 'Balearic Islands', 'gelInt24', 'E:1631'),
    (67, 'EUROPEAN DATUM 1950', 'Spain (except NW),', 'gelInt24', 'E:1633'),
    (68, 'EUROPEAN DATUM 1950', 'Spain NW', 'gelInt24', 'E:1635'),
    (69, 'EUROPEAN DATUM 1950', 'Gibraltar', 'gelInt24', 'E:1629'),
    (70, 'EUROPEAN DATUM 1950', 'Italy - Sardinia', 'gelInt24', 'G:EUR-I'),
    (71, 'EUROPEAN DATUM 1950', 'Italy - Sicily', 'gelInt24', 'G:EUR-J'),
    (72, 'EUROPEAN DATUM 1950', 'Malta', 'gelInt24', 'G:EUR-L'),
    (73, 'EUROPEAN DATUM 1950', 'Former Yugoslavia N', 'gelInt24', 'M:EUR-M'),
    (74, 'EUROPEAN DATUM 1950', 'Greece', 'gelInt24', 'G:EUR-B'),
    (75, 'EUROPEAN DATUM 1950', 'Cyprus', 'gelInt24', 'G:EUR-E'),
    (76, 'EUROPEAN DATUM 1950', 'Turkey', 'gelInt24', 'E:1784'),
    (77, 'EUROPEAN DATUM 1950', 'Algeria', 'gelInt24', 'M:EUR-M'),
    (78, 'EUROPEAN DATUM 1950', 'Tunisia', 'gelInt24', 'G:EUR-T'),
    (79, 'EUROPEAN DATUM 1950', 'Egypt', 'gelInt24', 'G:EUR-F'),
    (80, 'EUROPEAN DATUM 1950', 'Lebanon', 'gelInt24', 'G:EUR-S'),
    (81, 'EUROPEAN DATUM 1950', 'Iran', 'gelInt24', 'G:EUR-H'),
    (82, 'EUROPEAN DATUM 1950', 'Middle East', 'gelInt24', 'G:EUR-S'),
    (83, 'EUROPEAN DATUM 1950', 'Oman', 'gelInt24', 'M:EUR-M'),
    (84, 'EUROPEAN 1979', 'Europe', 'gelInt24', 'G:EUS'),
    (85, 'EUROPEAN 1979', 'Portugal', 'gelInt24', 'M:EUS'),
    (86, 'ETRF89', 'Europe', 'gelWGS84', 'ZERO'),
    (87, 'FAHUD', 'Oman', 'gelClrk80', 'E:1438'),
    (88, 'OBSERVATORIO MET. 1939', 'Flores', 'gelInt24', 'G:FLO'),
    (89, 'FORT THOMAS 1955', 'St Kitts-Nevis', 'gelClrk80', 'G:FOT'),
    (90, 'GAN 1970', 'Rep. of Maldives', 'gelInt24', 'G:GAA'),
    (91, 'GEOCENTRIC DATUM AUSTRALIA', 'Australia', 'gelWGS84', 'ZERO'),
    (92, 'GEODETIC DATUM 1949', 'New Zealand', 'gelInt24', 'E:1564'),
    (93, 'DOS 1968', 'Gizo Islands', 'gelInt24', 'G:GIZ'),
    (94, 'GRACIOSA BASE SW 1948', 'Azores', 'gelInt24', 'G:GRA'),
    (95, 'GGRS87', 'Greece', 'gelWGS84', 'E:1272'),
    (96, 'GUNUNG SEGARA', 'Indonesia', 'gelBess41', 'G:GSE'),
    (97, 'GUAM 1963', 'Guam', 'gelClrk66', 'G:GUA'),
    (98, 'HARTEBEESTHOCK 1994', 'South Africa', 'gelWGS84', 'ZERO'),
    (99, 'HELSINKI, KALLIO CHURCH', 'Finland', 'gelInt24', 'E:10099'),
    (100, 'HERAT NORTH', 'Afghanistan', 'gelInt24', 'G:HEN'),
    (101, 'MGI DATUM/HERMANNSKOGEL', 'Austria', 'gelBess41', 'E:1618'),
    (102, 'HERMANNSKOGEL', 'Former Yugoslavia', 'gelBess41', 'G:HER'),
    (103, 'HITO XVIII 1963', 'Chile', 'gelInt24', 'G:HIT'),
    (104, 'HJORSEY 1955', 'Iceland', 'gelInt24', 'G:HJO'),
    (105, 'HONG KONG 1963', 'Hong Kong', 'gelInt24', 'G:HKD'),
    (106, 'HONG KONG 1980', 'Hong Kong', 'gelInt24', 'D:1825'),
    (107, 'HU-TZU-SHAN', 'Taiwan', 'gelInt24', 'G:HTN'),
    (108, 'HUNGARIAN DATUM 1972', 'Hungary', 'gelGRS67', 'E:1448'),
    (109, 'BELLEVUE (IGN),', 'Efate Island', 'gelInt24', 'G:IBE'),
    (110, 'INDONESIAN 1974', 'Indonesia', 'gelIndo74', 'G:IDN'),
    (111, 'IRAQ-KUWAIT BOUNDARY 1992', 'Iraq/ Kuwait', 'gelWGS84', 'ZERO'),
    (112, 'INDIAN', 'Bangladesh', 'gelEver30', 'G:IND-B'),
    (113, 'INDIAN', 'India & Nepal', 'gelEver56', 'G:IND-I'),
    (114, 'INDIAN', 'Pakistan', 'gelEverPak', 'G:IND-P'),
    (115, 'INDIAN 1954', 'Thailand', 'gelEver30', 'G:INF-A'),
    (116, 'INDIAN 1960', 'Con Son Island', 'gelEver30', 'G:ING-B'),
    (117, 'INDIAN 1960', 'Vietnam', 'gelEver30', 'G:ING-A'),
    (118, '1 INDIAN 1975', 'Thailand', 'gelEver30', 'G:INH-A1'),
    (119, 'IRELAND 1965', 'Ireland', 'gelModifAiry', 'E:1641'),
    (120, 'ISTS 061 ASTRO 1968', 'South Georgia', 'gelInt24', 'G:ISG'),
    (121, 'ISTS 073 ASTRO 1969', 'Diego Garcia', 'gelInt24', 'G:IST'),
    (122, 'JOHNSTON ISLAND 1961', 'Johnston Island', 'gelInt24', 'G:JOH'),
    (123, 'KANDAWALA JACKSON?', 'Sri Lanka', 'gelEver30', 'G:KAN'),
    (124, 'KERTAU 1948', 'Malaysia W & Sing.', 'gelEver48', 'G:KEA'),
    (125, 'KERGUELEN ISLAND 1949', 'Kerguelen Island', 'gelInt24', 'G:KEG'),
    (126, 'KOREAN GEODETIC SYSTEM 1995', 'South Korea', 'gelWGS84', 'ZERO'),
    (127, 'KKJ', 'Finland', 'gelInt24', 'E:10099'),
    (128, 'KUSAIE ASTRO 1951', 'Caroline Island', 'gelInt24', 'G:KUS'),
    (129, 'LC5 ASTRO 1961', 'Cayman Brac', 'gelClrk66', 'G:LCF'),
    (130, 'LEIGON', 'Ghana', 'gelClrk80', 'G:LEH'),
    (131, 'LIBERIA 1964', 'Liberia', 'gelClrk80', 'G:LIB'),
    (132, 'LISBON (Castelo di Sao Jorge), D7', 'Portugal', 'gelInt24', 'E:1988'),
    (133, 'LKS94', 'Lithuania', 'gelWGS84', 'ZERO'),
    (134, 'LUXEMBOURG NT', 'Luxembourg', 'gelInt24', 'E:1643'),
    (135, 'LUZON', 'Philipines - Mindanao', 'gelClrk66', 'G:LUZ-B'),
    (136, 'LUZON', 'Philipines', 'gelClrk66', 'G:LUZ-A'),
    (137, 'MASSAWA', 'Eritrea', 'gelBess41', 'G:MAS'),
    (138, 'MERCHICH', 'Morroco', 'gelClrk80', 'G:MER'),
    (139, 'MIDWAY ASTRO 1961', 'Midway Islands', 'gelInt24', 'G:MID'),
    (140, 'MAHE 1971', 'Seychelles - Mahe Is.', 'gelClrk80', 'G:MIK'),
    (141, 'MINNA', 'Cameroon', 'gelClrk80', 'G:MIN-A'),
    (142, 'MINNA', 'Nigeria', 'gelClrk80', 'G:MIN-B'),
    (143, 'ROME 1940', 'Italy mainland', 'gelInt24', 'E:1660'),
    (144, 'ROME 1940', 'Italy - Sardinia', 'gelInt24', 'E:1662'),
    (145, 'ROME 1940', 'Italy - Sicily', 'gelInt24', 'E:1664'),
    (146, "M'PORALOKO", 'Gabon', 'gelClrk80', 'G:MPO'),
    (147, 'VITI LEVU 1916', 'Fiji - Viti Levu', 'gelClrk80', 'G:MVS'),
    (148, 'NAHRWAN', 'Oman - Masirah Island', 'gelClrk80', 'G:NAH-A'),
    (149, 'NAHRWAN', 'Saudi Arabia', 'gelClrk80', 'G:NAH-C'),
    (150, 'NAHRWAN', 'United Arab Emirates', 'gelClrk80', 'G:NAH-B'),
    (151, 'NAPARIMA', 'Trinidad & Tobago', 'gelInt24', 'G:NAP'),
    (152, 'NORTH AMERICAN 1983', 'US - Alaska', 'gelWGS84', 'ZERO'),
    (153, 'NORTH AMERICAN 1983', 'US - Aleutian', 'gelWGS84', 'G:NAR-E'),
    (154, 'NORTH AMERICAN 1983', 'Canada', 'gelWGS84', 'ZERO'),
    (155, 'NORTH AMERICAN 1983', 'US - CONUS', 'gelWGS84', 'ZERO'),
    (156, 'NORTH AMERICAN 1983', 'US - Hawaii', 'gelWGS84', 'G:NAR-H'),
    (157, 'NORTH AMERICAN 1983', 'Mexico', 'gelWGS84', 'ZERO'),
    (158, 'NORTH AMERICAN 1927', 'US - Alaska', 'gelClrk66', 'FIXED'),
    (159, 'NORTH AMERICAN 1927', 'Canada', 'gelClrk66', 'G:NAS-E'),
    (160, 'NORTH AMERICAN 1927', 'Canada-Alberta/British Columbia', 'gelClrk66', 'G:NAS-F'),
    (161, 'NORTH AMERICAN 1927', 'US - Aleutian East', 'gelClrk66', 'G:NAS-V'),
    (162, 'NORTH AMERICAN 1927', 'US - Aleutian West', 'gelClrk66', 'G:NAS-W'),
    (163, 'NORTH AMERICAN 1927', 'Bahamas', 'gelClrk66', 'G:NAS-Q'),
    (164, 'NORTH AMERICAN 1927', 'Canal Zone', 'gelClrk66', 'G:NAS-O'),
    (165, 'NORTH AMERICAN 1927', 'Caribbean', 'gelClrk66', 'G:NAS-P'),
    (166, 'NORTH AMERICAN 1927', 'Central America', 'gelClrk66', 'G:NAS-N'),
    (167, 'NORTH AMERICAN 1927', 'US - CONUS', 'gelClrk66', 'FIXED'),
    (168, 'NORTH AMERICAN 1927', 'Cuba', 'gelClrk66', 'G:NAS-T'),
    (169, 'NORTH AMERICAN 1927', 'CanadaEast', 'gelClrk66', 'G:NAS-G'),
    (170, 'NORTH AMERICAN 1927', 'US - Eastern', 'gelClrk66', 'G:NAS-A'),
    (171, 'NORTH AMERICAN 1927', 'Greenland', 'gelClrk66', 'G:NAS-U'),
    (172, 'NORTH AMERICAN 1927', 'Canada - Manitoba/Ontario', 'gelClrk66', 'G:NAS-H'),
    (173, 'NORTH AMERICAN 1927', 'Mexico', 'gelClrk66', 'G:NAS-L'),
    (174, 'NORTH AMERICAN 1927', 'Canada - NW Territory', 'gelClrk66', 'G:NAS-I'),
    (175, 'NORTH AMERICAN 1927', 'San Salvador', 'gelClrk66', 'G:NAS-R'),
    (176, 'NORTH AMERICAN 1927', 'US - Western', 'gelClrk66', 'G:NAS-B'),
    (177, 'NORTH AMERICAN 1927', 'Canada - Yukon', 'gelClrk66', 'G:NAS-J'),
    (178, 'NTF', 'France', 'gelClrk80IGN', 'G:NTF'),
    (179, 'NGO 1948', 'Norway', 'gelBesselMod', 'E:1654'),
    (180, 'NORTH SAHARA 1959', 'Algeria', 'gelClrk80', 'G:NSD'),
    (181, 'BELGIUM DATUM 1972', 'Belgium', 'gelInt24', 'E:1609'),
    (182, 'OLD EGYPTIAN 1907', 'Egypt', 'gelHelm06', 'G:OEG'),
    (183, 'ORDNANCE GB 1936', 'GB - Great Britain', 'gelAiry30', 'FIXED'),
    (184, "OLD HAWAI'IAN", 'US - Hawaii Mean', 'gelClrk66', 'G:OHA-M'),
    (185, "OLD HAWAI'IAN", 'US - Hawaii', 'gelClrk66', 'G:OHA-A'),
    (186, "OLD HAWAI'IAN", 'US - Kauai', 'gelClrk66', 'G:OHA-B'),
    (187, "OLD HAWAI'IAN", 'US - Maui', 'gelClrk66', 'G:OHA-C'),
    (188, "OLD HAWAI'IAN", 'US - Oahu', 'gelClrk66', 'G:OHA-D'),
    (189, "OLD HAWAI'IAN", 'US - Hawaii', 'gelInt24', 'FIXED'),
    (190, "OLD HAWAI'IAN", 'US - Hawaii', 'gelInt24', 'G:OHI-A'),
    (191, "OLD HAWAI'IAN", 'US - Kauai', 'gelInt24', 'G:OHI-B'),
    (192, "OLD HAWAI'IAN", 'US - Maui', 'gelInt24', 'G:OHI-C'),
    (193, "OLD HAWAI'IAN", 'US - Oahu', 'gelInt24', 'G:OHI-D'),
    (194, 'PALESTINE 1928', 'Israel', 'gelNahrwan29', 'D:1074'),
    (195, 'AYABELLA LIGHTHOUSE', 'Djibouti', 'gelClrk80', 'G:PHA'),
    (196, 'PITCAIRN ASTRO 1967', 'Pitcairn Island', 'gelInt24', 'G:PIT'),
    (197, 'PICO DE LAS NIEVES.', 'Spain - Canary Islands', 'gelInt24', 'G:PLN'),
    (198, 'PORTO SANTO 1936.', 'Portugal - Maderia', 'gelInt24', 'G:POS'),
    (199, 'PROV. S AMERICAN 1956', 'Bolivia', 'gelInt24', 'G:PRP-A'),
    (200, 'PROV. S AMERICAN 1956', 'Colombia', 'gelInt24', 'G:PRP-D'),
    (201, 'PROV. S AMERICAN 1956', 'Ecuador', 'gelInt24', 'G:PRP-E'),
    (202, 'PROV. S AMERICAN 1956', 'Guyana', 'gelInt24', 'G:PRP-F'),
    (203, 'PROV. S AMERICAN 1956', 'Chile North', 'gelInt24', 'G:PRP-B'),
    (204, 'PROV. S AMERICAN 1956', 'Peru', 'gelInt24', 'G:PRP-G'),
    (205, 'PROV. S AMERICAN 1956', 'South America', 'gelInt24', 'G:PRP-M'),
    (206, 'PROV. S AMERICAN 1956', 'Chile South', 'gelInt24', 'G:PRP-C'),
    (207, 'PROV. S AMERICAN 1956', 'Venezuela', 'gelInt24', 'G:PRP-H'),
    (208, 'POINT 58', 'Burkina Faso & Niger', 'gelClrk80', 'G:PTB'),
    (209, 'POINT NOIRE 1948', 'Congo', 'gelClrk80', 'G:PTN'),
    (210, 'PULKOVO 1942', 'Russia', 'gelKrass40', 'G:PUK'),
    (211, 'PULKOVO 1942', 'Germany', 'gelKrass40', 'E:1675'),
    (212, 'PULKOVO 1942', 'Estonia', 'gelKrass40', 'E:1334'),
    (213, 'PUERTO RICO & Virgin Is.', 'Puerto Rico & Virgin Islands', 'gelClrk66', 'G:PUR'),
    (214, 'QATAR NATIONAL 1974', 'Qatar', 'gelInt24', 'G:QAT'),
    (215, 'QATAR NATIONAL 1995', 'Qatar', 'gelInt24', 'E:1840'),
    (216, 'QORNOQ ', 'Greenland South', 'gelInt24', 'G:QUO'),
    (217, 'DHDN (RAUENBERG),', 'Germany', 'gelBess41', 'E:1777'),
    (218, 'REUNION ', 'Mascarene Is', 'gelInt24', 'G:REU'),
    (219, 'RT90', 'Sweden', 'gelBess41', 'E:1680'),
    (220, 'SANTO(DOS), 1965', 'Vanuatu - Espirito Santo', 'gelInt24', 'G:SAE'),
    (221, 'SOUTH AMERICAN 1969', 'Argentina', 'gelSAm69', 'G:SAN-A'),
    (222, 'SOUTH AMERICAN 1969', 'Galapagos', 'gelSAm69', 'G:SAN-J'),
    (223, 'SOUTH AMERICAN 1969', 'Bolivia', 'gelSAm69', 'G:SAN-B'),
    (224, 'SOUTH AMERICAN 1969', 'Brazil', 'gelSAm69', 'G:SAN-C'),
    (225, 'SOUTH AMERICAN 1969', 'Chile', 'gelSAm69', 'G:SAN-D'),
    (226, 'SOUTH AMERICAN 1969', 'Colombia', 'gelSAm69', 'G:SAN-E'),
    (227, 'SOUTH AMERICAN 1969', 'Ecuador', 'gelSAm69', 'G:SAN-F'),
    (228, 'SOUTH AMERICAN 1969', 'Guyana', 'gelSAm69', 'G:SAN-G'),
    (229, 'SOUTH AMERICAN 1969', 'Paraguay', 'gelSAm69', 'G:SAN-H'),
    (230, 'SOUTH AMERICAN 1969', 'Peru', 'gelSAm69', 'G:SAN-I'),
    (231, 'SOUTH AMERICAN 1969', 'South America', 'gelSAm69', 'G:SAN-M'),
    (232, 'SOUTH AMERICAN 1969', 'Trinidad', 'gelSAm69', 'G:SAN-K'),
    (233, 'SOUTH AMERICAN 1969', 'Venezuela', 'gelSAm69', 'G:SAN-L'),
    (234, 'SAO BRAZ', 'Santa Maria Islands', 'gelInt24', 'G:SAO'),
    (235, 'SAPPER HILL 1943 (2000 adj),', 'Falkland Islands', 'gelInt24', 'G:SAP'),
    (236, 'SCHWARZECK', 'Namibia', 'gelBess41Nam', 'G:SCK'),
    (237, 'SOUTH EAST ISLAND', 'Seychelles', 'gelClrk80', 'E:6926'),
    (238, 'SOVIET GEODETIC SYSTEM 85', 'Russia', 'gelSGS85', 'FIXED'),
    (239, 'PZ90 (GLONASS),', 'Russia', 'gelPZ90', 'FIXED'),
    (240, 'SELVAGEM GRANDE 1938', 'Salvage Island', 'gelInt24', 'G:SGM'),
    (241, 'DOS 71/4', 'St Helena', 'gelInt24', 'G:SHB'),
    (242, 'SIERRA LEONE DATUM 1960', 'Sierra Leone', 'gelClrk80', 'G:SRL'),
    (243, 'SIRGAS', 'South America', 'gelWGS84', 'ZERO'),
    (244, 'SOUTH ASIA', 'Singapore', 'gelModifFish60', 'G:SOA'),
    (245, 'S-42 (PULKOVO 1942),', 'Albania', 'gelKrass40', 'G:SPK-F'),
    (246, 'S-42 (PK42),', 'Czechoslavakia', 'gelKrass40', 'G:SPK-C'),
    (247, 'S-42 (PULKOVO 1942),', 'Hungary', 'gelKrass40', 'G:SPK-A'),
    (248, 'S-42 (PULKOVO 1942),', 'Latvia', 'gelKrass40', 'G:SPK-D'),
    (249, 'S-42 (PK 1942),', 'Kazakhstan', 'gelKrass40', 'G:SPK-E'),
    (250, 'SYSTEM 1942/58 (PULKOVO 1942),', 'Poland', 'gelKrass40', 'E:1645'),
    (251, 'S-42 (PULKOVO 1942),', 'Poland', 'gelKrass40', 'G:SPK-B'),
    (252, 'S-42 (PULKOVO 1942),', 'Romania', 'gelKrass40', 'G:SPK-G'),
    (253, 'S-42 (PULKOVO 1942),', 'Romania', 'gelKrass40', 'G:SPK-G'),
    (254, 'S-42 (PULKOVO 1942),', 'Afghanistan', 'gelKrass40', 'M:PUK'),
    (255, 'TANANARIVE OBSERVATORY', 'Madagascar', 'gelInt24', 'G:TAN'),
    (256, 'TRISTAN ASTRO 1968', 'Tristan da Cunha', 'gelInt24', 'G:TDC'),
    (257, 'TETE', 'Mozambique', 'gelClrk66', 'E:1683'),
    (258, 'TIMBALAI 1948 (Everest),', 'Malaysia E & Brunei', 'gelEverest', 'E:5249'),
    (259, 'TIMBALAI 1968,Adj of 1948', 'Malaysia E & Brunei', 'gelBess41', 'G:TIN'),
    (260, 'TIMBALAI 1968, Adj of 1948', 'Malaysia E & Brunei', 'gelEverest', 'G:TIN'),
    (261, 'TIMBALAI 1948 (Bessel),', 'Malaysia E & Brunei', 'gelBess41', 'E:5249'),
    (262, 'TOKYO', 'Japan', 'gelBess41', 'G:TOY-A'),
    (263, 'TOKYO', 'South Korea', 'gelBess41', 'G:TOY-B1'),
    (264, 'TOKYO', 'Japan - Okinawa', 'gelBess41', 'G:TOY-C'),
    (265, 'TERN ISLAND (FRIG), 1961', 'Antarctica', 'gelInt24', 'G:TRN'),
    (266, 'VOIROL 1875', 'Algeria', 'gelClrk80IGN', 'G:VOI'),
    (267, 'WAKE ISLAND ASTRO 1952', 'Wake Island', 'gelInt24', 'G:WAK'),
    (268, 'WORLD GEODETIC SYSTEM 1972', 'World', 'gelWGS72', 'FIXED'),
    (269, 'WORLD GEODETIC SYSTEM 1984', 'World', 'gelWGS84', 'FIXED'),
    (270, 'YACARE ', 'Uruguay', 'gelInt24', 'G:YAC'),
    (271, 'ZANDERIJ', 'Suriname', 'gelInt24', 'G:ZAN'),
]

# Rows whose parameters are part of the table's published definition:
# dX, dY, dZ (m), scale (ppm), rX, rY, rZ (arc seconds), position vector.
FIXED = {
    1: (-199, 32, 322, 0, 0, 0, 0),
    13: (565, 49.9, 465.8, 4.08, -0.409, 0.36, -1.869),
    52: (-104.24, -16.713, 843.593, -60.095, 0.90497, 0.64131, 3.01174),
    59: (-87, -98, -121, 0, 0, 0, 0),
    158: (-5, 135, 172, 0, 0, 0, 0),
    167: (-8, 160, 176, 0, 0, 0, 0),
    183: (446.448, -125.157, 542.06, -20.49, 0.15, 0.247, 0.8421),
    189: (201, -228, -346, 0, 0, 0, 0),
    238: (0, 0, 4, 0, 0, 0, 0.6),
    239: (-1.1, -0.3, -0.9, 0, 0, 0, 0.169),
    268: (0, 0, 4.5, 0.219, 0, 0, 0.554),
    269: (0, 0, 0, 0, 0, 0, 0),
}

# The rows that may carry a scale or a rotation; all others are translations.
SEVEN = {13, 23, 24, 31, 33, 37, 44, 45, 51, 52, 62, 66, 67, 68, 75, 76, 77, 80, 83, 87,
         92, 99, 101, 102, 108, 112, 119, 123, 124, 127, 130, 132, 134, 143, 144, 145,
         179, 181, 183, 207, 211, 212, 214, 215, 217, 219, 235, 237, 238, 239, 250, 255,
         257, 258, 259, 260, 261, 268}

# Centre (latitude, longitude) of the area of use for the "D:" rows.
DERIVE_AT = {
    1825: (22.35, 114.15),  # Hong Kong
    1074: (31.5, 35.0),     # Israel and Palestine Territory
}

# Axes (a, b) of the ellipsoids the "D:" rows need.
AXES = {
    'gelInt24': (6378388.0, 6356911.94613),
    'gelNahrwan29': (6378300.782, 6356566.42744),
}

# Rows whose source parameters were determined for another ellipsoid than the
# row's own (the source publishes no set for this combination).
ELLIPSOID_NOTE = {
    259: 'source set is for Timbalai 1968 on Everest',
    261: 'source set is for Timbalai 1948 on Everest',
}

COORDINATE_FRAME = {'9607', '1032'}
POSITION_VECTOR = {'9606', '1033', '9603', '1031'}


def read_geotranz(path):
    table = {}
    with open(path, encoding='latin-1') as f:
        for line in f:
            if not line.strip():
                continue
            code = line.split()[0]
            q2 = line.index('"', line.index('"') + 1)
            fields = line[q2 + 1:].split()
            if len(fields) < 11:  # the seven-parameter appendix
                continue
            dx, dy, dz = (float(fields[i]) for i in (1, 3, 5))
            table[code] = (dx, dy, dz, line[:q2 + 1].split('"', 1)[1].rstrip('"'))
    return table


def read_epsg(db, code):
    cur = db.execute(
        "SELECT h.name, h.method_code, h.tx, h.ty, h.tz, h.translation_uom_code, "
        "h.rx, h.ry, h.rz, h.rotation_uom_code, h.scale_difference, "
        "h.scale_difference_uom_code, h.deprecated, h.target_crs_code "
        "FROM helmert_transformation_table h "
        "WHERE h.auth_name = 'EPSG' AND h.code = ?", (str(code),))
    row = cur.fetchone()
    if row is None:
        sys.exit(f'EPSG:{code} not in proj.db')
    (name, method, tx, ty, tz, tuom, rx, ry, rz, ruom, ds, suom, deprecated, target) = row
    if deprecated or str(target) != '4326':
        sys.exit(f'EPSG:{code} is deprecated or not a transformation to WGS 84')

    def conv(uom):
        return db.execute("SELECT conv_factor FROM unit_of_measure "
                          "WHERE auth_name = 'EPSG' AND code = ?", (str(uom),)).fetchone()[0]

    tf = conv(tuom)
    t = (tx * tf, ty * tf, tz * tf)
    if rx is None:
        r, s = (0.0, 0.0, 0.0), 0.0
    else:
        # Relative to the target units, so that values already in arc seconds
        # and parts per million pass unchanged.
        rf = conv(ruom) / conv('9104')
        sf = conv(suom) / conv('9202')
        # Rounded where a unit changed, so that conversion noise in the last
        # bits does not show up as digits.
        r = tuple(v * rf if rf == 1 else round(v * rf, 10) for v in (rx, ry, rz))
        s = ds * sf if sf == 1 else round(ds * sf, 10)
        if str(method) in COORDINATE_FRAME:
            r = tuple(-v for v in r)
        elif str(method) not in POSITION_VECTOR:
            sys.exit(f'EPSG:{code}: unexpected method {method}')
    r = tuple(0.0 if v == 0 else v for v in r)
    return (t[0], t[1], t[2], s, r[0], r[1], r[2]), name


def derive_translation(params, ellipsoid, lat, lon):
    """Translation that a seven-parameter set gives at one point, height 0."""
    a, b = AXES[ellipsoid]
    e2 = 1 - (b / a) ** 2
    phi, lam = math.radians(lat), math.radians(lon)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    x = n * math.cos(phi) * math.cos(lam)
    y = n * math.cos(phi) * math.sin(lam)
    z = (1 - e2) * n * math.sin(phi)
    dx, dy, dz, s, rx, ry, rz = params
    rx, ry, rz = (math.radians(v / 3600) for v in (rx, ry, rz))
    k = 1 + s * 1e-6
    x1 = k * (x - rz * y + ry * z) + dx
    y1 = k * (rz * x + y - rx * z) + dy
    z1 = k * (-ry * x + rx * y + z) + dz
    return (round(x1 - x, 3), round(y1 - y, 3), round(z1 - z, 3), 0, 0, 0, 0)


def num(v):
    v = float(v)
    if v == 0:
        return '0'
    text = repr(v)
    return text[:-2] if text.endswith('.0') else text


def cstr(s):
    assert all(32 <= ord(c) < 127 for c in s), s
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"sv'


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument('--geotranz', required=True,
                    help='usr/share/geotranz/data/3_param.dat from the geotranz package')
    ap.add_argument('--projdb', default='/usr/share/proj/proj.db')
    ap.add_argument('--out', default=os.path.join(here, '..', '..', 'geodesy',
                                                  'Nrv_datumtable.cpp'))
    args = ap.parse_args()

    gt = read_geotranz(args.geotranz)
    db = sqlite3.connect(f'file:{args.projdb}?mode=ro', uri=True)
    epsg_version = db.execute(
        "SELECT value FROM metadata WHERE key = 'EPSG.VERSION'").fetchone()[0]

    assert [r[0] for r in ROWS] == list(range(1, 272))
    out = []
    report = []
    for no, name, region, ell, src in ROWS:
        assert len(name) <= 33 and len(region) <= 35, no
        kind, _, code = src.partition(':')
        if kind == 'FIXED':
            p, note = FIXED[no], 'fixed values'
        elif kind == 'ZERO':
            p, note = (0, 0, 0, 0, 0, 0, 0), 'WGS 84 based'
        elif kind in ('G', 'M'):
            dx, dy, dz, label = gt[code]
            p = (dx, dy, dz, 0, 0, 0, 0)
            note = f'3_param.dat {code} "{label}"'
            if kind == 'M':
                note = f'regional value unavailable: datum mean, {note}'
                report.append(f'row {no} ({name.strip()}, {region}): mean value {code}')
        elif kind == 'E':
            p, label = read_epsg(db, code)
            note = f'EPSG:{code} "{label}"'
        elif kind == 'D':
            seven, label = read_epsg(db, code)
            lat, lon = DERIVE_AT[int(code)]
            p = derive_translation(seven, ell, lat, lon)
            note = f'translation of EPSG:{code} "{label}" at {lat}, {lon}'
            report.append(f'row {no} ({name.strip()}, {region}): derived from EPSG:{code}')
        else:
            sys.exit(f'row {no}: unknown source {src}')
        if no in ELLIPSOID_NOTE:
            note += '; ' + ELLIPSOID_NOTE[no]
            report.append(f'row {no} ({name.strip()}, {region}): {ELLIPSOID_NOTE[no]}')
        if no not in SEVEN and any(v != 0 for v in p[3:]):
            sys.exit(f'row {no}: only the seven-parameter rows may rotate or scale')
        if no in SEVEN and all(v == 0 for v in p[3:]):
            report.append(f'row {no} ({name.strip()}, {region}): seven-parameter row '
                          f'without a seven-parameter source, translation only ({src})')
        vals = ', '.join(num(v) for v in p)
        out.append(f'    // {no}: {note}\n'
                   f'    {{{cstr(name)}, {cstr(region)}, {ell}, {vals}}},\n')

    text = (
        '// Generated by tools/geodata/gen_datums.py; do not edit. Sources and their\n'
        '// credit: DATA-SOURCES.md.\n'
        f'// EPSG parameters from proj.db, EPSG dataset {epsg_version}.\n'
        '// Fields: name, region, ellipsoid, dX, dY, dZ (m), scale (ppm),\n'
        '// rX, rY, rZ (arc seconds); position-vector shifts into WGS 84.\n'
        '#include "Nrv_geodatum.h"\n'
        '\n'
        '#include <string_view>\n'
        '\n'
        'namespace cartaris {\n'
        '\n'
        'using namespace std::string_view_literals;\n'
        '\n'
        '// Internal to the unit; hosts read rows through DatumDataRow.\n'
        'extern const std::array<TDatumData, DatumCount> DatumData;\n'
        '// clang-format off\n'
        'constinit const std::array<TDatumData, DatumCount> DatumData = {{\n'
        + ''.join(out) +
        '}};\n'
        '// clang-format on\n'
        '\n'
        '} // namespace cartaris\n')
    with open(args.out, 'w', encoding='ascii', newline='\n') as f:
        f.write(text)
    for line in report:
        print(line, file=sys.stderr)


if __name__ == '__main__':
    main()
