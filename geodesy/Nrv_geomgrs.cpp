// MGRS references: the lettering of the 100 km squares over the UTM and UPS
// grids of Nrv_geotm.
#include "Nrv_geomgrs.h"

#include "Nrv_geotm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace cartaris {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kSquare = 100e3;
constexpr int32_t kSquareMetres = 100000;
// Side of the square of each precision, metres.
constexpr int32_t kUnit[MGRSMaxPrecision + 1] = {100000, 10000, 1000, 100, 10, 1};

// A to Z without I and O: UTM columns (three sets of eight), UTM rows (the
// first twenty) and UPS rows.
constexpr std::string_view kLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
// UPS columns, also without D, E, M, N, V, W; they run west to east across
// both bands of a cap, starting again at A on the meridians 0 and 180.
constexpr std::string_view kUPSColumns = "ABCFGHJKLPQRSTUXYZ";
constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWX";
// The UPS grids in squares of 100 km: the column where the letters start
// again at A (the pole's), and each cap's first and past-the-end row and
// column (800 to 3200 km about the south pole, 1300 to 2700 km about the
// north pole).
constexpr int32_t kUPSCentre = 20;
constexpr int32_t kUPSFirst[2] = {8, 13}, kUPSEnd[2] = {32, 27}; // [south, north]
// The UTM grid's rows beyond the bands' latitudes, as far as GeographicLib
// takes them.
constexpr int32_t kUTMFirstRowSouth = 10, kUTMEndRowNorth = 95;

// a mod m in 0 to m - 1, also for negative a.
constexpr int32_t Mod(int32_t a, int32_t m) noexcept {
    return (a % m + m) % m;
}

char Upper(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int32_t IndexOf(std::string_view set, char c) noexcept {
    const std::size_t i = set.find(Upper(c));
    return i == std::string_view::npos ? -1 : static_cast<int32_t>(i);
}

// A latitude band in the widest zone of the band (3° either side of the
// central meridian, 6° in V and X): its latitudes, and the rows of 100 km
// (false northing included in the south) whose squares may meet it.
// Parallels bend poleward away from the central meridian, so the band's
// equatorward edge is nearest the equator there and its poleward edge
// farthest at the zone's edge.
struct TBand {
    double South, North;
    int32_t First, Last;
    double EdgeX; // easting from the central meridian of the poleward corners (m)
};

const std::array<TBand, 20>& Bands() noexcept {
    static const std::array<TBand, 20> table = [] {
        std::array<TBand, 20> t{};
        for (int32_t i = 0; i < 20; ++i) {
            TBand& b = t[static_cast<std::size_t>(i)];
            b.South = -80.0 + 8.0 * i;
            b.North = i == 19 ? 84.0 : b.South + 8.0;
            const double halfWidth = (kBands[i] == 'V' || kBands[i] == 'X' ? 6.0 : 3.0) * kRad;
            const bool inSouth = i < 10;
            double x, nearest, farthest;
            LatLongToTM((inSouth ? b.North : b.South) * kRad, 0.0, 0.0, gelWGS84, x, nearest);
            LatLongToTM((inSouth ? b.South : b.North) * kRad, halfWidth, 0.0, gelWGS84, x,
                        farthest);
            b.EdgeX = UTMScaleFactor * x;
            const double offset = inSouth ? UTMFalseNorthingSouth : 0.0;
            const double lo = offset + UTMScaleFactor * (inSouth ? farthest : nearest);
            const double hi = offset + UTMScaleFactor * (inSouth ? nearest : farthest);
            // Row r meets [lo, hi] when r + 1 > lo and r < hi (in squares).
            b.First = static_cast<int32_t>(std::floor(lo / kSquare));
            b.Last = static_cast<int32_t>(std::ceil(hi / kSquare)) - 1;
        }
        // The outermost bands reach into the caps, as far as the UTM grid's
        // overlap with UPS: northings from 1000 km in the south, up to 9500
        // km in the north.
        t.front().South = -90.0;
        t.front().First = kUTMFirstRowSouth;
        t.back().North = 90.0;
        t.back().Last = kUTMEndRowNorth - 1;
        return t;
    }();
    return table;
}

// Whether the square of a row at an end of the band's range (the rows
// between always do) meets the band within the zone: at a fixed northing the
// latitude lies farthest from the equator on the central meridian, so the
// square reaches farthest poleward at its easting nearest the meridian and
// farthest equatorward at its easting farthest from it (up to the zone's
// edge).
bool EndSquareMeetsBand(const TBand& b, bool south, double west, int32_t row) noexcept {
    const double x0 = west - UTMFalseEasting, x1 = x0 + kSquare;
    double lat, lon;
    if (row == (south ? b.Last : b.First)) {
        const double poleward = (south ? row : row + 1) * kSquare;
        UTMToLatLong(UTMFalseEasting + std::clamp(0.0, x0, x1), poleward, 0, south, gelWGS84, lat,
                     lon);
        if (south ? !(lat < b.North) : !(lat > b.South))
            return false;
    }
    if (row == (south ? b.First : b.Last)) {
        const double equatorward = (south ? row + 1 : row) * kSquare;
        UTMToLatLong(UTMFalseEasting + std::min(std::max(-x0, x1), b.EdgeX), equatorward, 0, south,
                     gelWGS84, lat, lon);
        if (south ? !(lat > b.South) : !(lat < b.North))
            return false;
    }
    return true;
}

// Appends the digits of a coordinate (whole metres) within its 100 km square.
char* PutDigits(char* out, int32_t metres, int32_t precision) noexcept {
    int32_t v = metres % kSquareMetres / kUnit[precision];
    for (int32_t i = precision; i-- > 0; v /= 10)
        out[i] = static_cast<char>('0' + v % 10);
    return out + precision;
}

// The value of a run of decimal digits; -1 when one is not a digit.
int32_t ReadDigits(std::string_view text) noexcept {
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

std::string LatLongToMGRS(double Latitude, double Longitude, int32_t Precision) {
    if (!(Latitude >= -90.0 && Latitude <= 90.0) || !std::isfinite(Longitude) || Precision < 0 ||
        Precision > MGRSMaxPrecision)
        return {};
    if (!(Longitude >= -180.0 && Longitude < 180.0)) {
        Longitude = std::remainder(Longitude, 360.0);
        if (Longitude == 180.0)
            Longitude = -180.0;
    }
    char buf[2 + 3 + 2 * MGRSMaxPrecision];
    char* p = buf;
    double e, n;
    // Whole metres first, so that the square and the digits truncate alike
    // (a quotient e / 100 km may round up to the next square). Grid
    // coordinates are positive here.
    int32_t em, nm;
    if (Latitude >= -80.0 && Latitude < 84.0) {
        int32_t zone;
        char band;
        GeoToUTMZone(Latitude, Longitude, zone, band);
        const bool south = Latitude < 0.0;
        LatLongToUTMInZone(Latitude, Longitude, zone, south, gelWGS84, e, n);
        // A latitude a hair south of the equator rounds onto it; it stays in
        // band M, in its topmost square.
        if (south && n >= UTMFalseNorthingSouth)
            n = std::nextafter(UTMFalseNorthingSouth, 0.0);
        em = static_cast<int32_t>(e);
        nm = static_cast<int32_t>(n);
        if (zone >= 10)
            *p++ = static_cast<char>('0' + zone / 10);
        *p++ = static_cast<char>('0' + zone % 10);
        *p++ = band;
        // Every zone lies within eastings 100 to 900 km (its widest, 32V,
        // reaches 126 km) and northings 0 to 10000 km: the indexes hold.
        const int32_t column = em / kSquareMetres - 1, row = nm / kSquareMetres;
        *p++ = kLetters[static_cast<std::size_t>(8 * ((zone - 1) % 3) + column)];
        *p++ = kLetters[static_cast<std::size_t>((row + (zone % 2 == 0 ? 5 : 0)) % 20)];
    } else {
        LatLongToUPS(Latitude, Longitude, gelWGS84, e, n);
        em = static_cast<int32_t>(e);
        nm = static_cast<int32_t>(n);
        const bool north = Latitude > 0.0;
        const int32_t column = em / kSquareMetres, row = nm / kSquareMetres;
        // The caps (from 84° and -80°) lie well within the grids' ranges.
        *p++ = north ? (column < kUPSCentre ? 'Y' : 'Z') : (column < kUPSCentre ? 'A' : 'B');
        *p++ = kUPSColumns[static_cast<std::size_t>(Mod(column - kUPSCentre, 18))];
        *p++ = kLetters[static_cast<std::size_t>(row - kUPSFirst[north])];
    }
    p = PutDigits(p, em, Precision);
    p = PutDigits(p, nm, Precision);
    return std::string(buf, p);
}

bool MGRSToLatLong(std::string_view Reference, bool Centre, double& Latitude, double& Longitude,
                   int32_t& Precision) noexcept {
    std::string_view s = Reference;
    auto skipSpaces = [&s] {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
    };
    skipSpaces();
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);

    std::size_t zoneDigits = 0;
    while (zoneDigits < s.size() && zoneDigits < 3 && s[zoneDigits] >= '0' && s[zoneDigits] <= '9')
        ++zoneDigits;
    const int32_t zone = ReadDigits(s.substr(0, zoneDigits));
    if (zoneDigits > 2 || (zoneDigits > 0 && (zone < 1 || zone > 60)) || s.size() < zoneDigits + 1)
        return false;
    const char band = Upper(s[zoneDigits]);
    s.remove_prefix(zoneDigits + 1);
    skipSpaces();
    if (s.size() < 2)
        return false;
    const char columnLetter = s[0], rowLetter = s[1];
    s.remove_prefix(2);
    skipSpaces();

    // The digits: one run of even length, or two runs of equal length
    // parted by spaces.
    const std::size_t gap = s.find(' ');
    std::string_view eastText, northText;
    if (gap == std::string_view::npos) {
        if (s.size() % 2 != 0)
            return false;
        eastText = s.substr(0, s.size() / 2);
        northText = s.substr(s.size() / 2);
    } else {
        eastText = s.substr(0, gap);
        northText = s.substr(s.find_first_not_of(' ', gap));
        if (eastText.size() != northText.size() || eastText.empty())
            return false;
    }
    if (eastText.size() > static_cast<std::size_t>(MGRSMaxPrecision))
        return false;
    const int32_t eastDigits = ReadDigits(eastText), northDigits = ReadDigits(northText);
    if (eastDigits < 0 || northDigits < 0)
        return false;
    Precision = static_cast<int32_t>(eastText.size());
    const double unit = kUnit[Precision];
    const double within = Centre ? unit / 2.0 : 0.0;

    if (zoneDigits > 0) {
        const int32_t bandIndex = IndexOf(kBands, band);
        const int32_t set = 8 * ((zone - 1) % 3);
        const int32_t column = IndexOf(kLetters, columnLetter) - set;
        int32_t row = IndexOf(kLetters, rowLetter);
        if (bandIndex < 0 || column < 0 || column >= 8 || row < 0 || row >= 20)
            return false;
        if (zone % 2 == 0)
            row = (row + 15) % 20;
        // The one row of the band's range that repeats the letter's (the
        // range is less than the 2000 km of the letters' cycle).
        const TBand& b = Bands()[static_cast<std::size_t>(bandIndex)];
        row = b.First + Mod(row - b.First, 20);
        const bool south = bandIndex < 10;
        if (row > b.Last || !EndSquareMeetsBand(b, south, (column + 1) * kSquare, row))
            return false;
        const double west = (column + 1) * kSquare + eastDigits * unit;
        const double e = west + within, n = row * kSquare + northDigits * unit + within;
        UTMToLatLong(e, n, zone, south, gelWGS84, Latitude, Longitude);
        // Squares that straddle a zone's edge reach beyond the 6° of the
        // series; only those that lie wholly beyond are refused. A square
        // whose point lies within 6° does not (its point nearest the meridian
        // at the same northing is nearer still), which spares most squares
        // the full test.
        if (std::fabs(Longitude - (6.0 * zone - 183.0)) > 6.0 &&
            !UTMInDomain(std::clamp(UTMFalseEasting, west, west + unit), n, south, gelWGS84))
            return false;
        if (std::fabs(Longitude) > 180.0)
            Longitude = std::remainder(Longitude, 360.0);
        return true;
    }

    const bool north = band == 'Y' || band == 'Z';
    if (!north && band != 'A' && band != 'B')
        return false;
    const bool east = band == 'B' || band == 'Z';
    const int32_t first = east ? kUPSCentre : kUPSFirst[north];
    const int32_t end = east ? kUPSEnd[north] : kUPSCentre;
    const int32_t columnIndex = IndexOf(kUPSColumns, columnLetter);
    const int32_t rowIndex = IndexOf(kLetters, rowLetter);
    if (columnIndex < 0 || rowIndex < 0)
        return false;
    const int32_t column = first + Mod(columnIndex - (first - kUPSCentre), 18);
    const int32_t row = kUPSFirst[north] + rowIndex;
    if (column >= end || row >= kUPSEnd[north])
        return false;
    UPSToLatLong(column * kSquare + eastDigits * unit + within,
                 row * kSquare + northDigits * unit + within, !north, gelWGS84, Latitude,
                 Longitude);
    return true;
}

} // namespace cartaris
