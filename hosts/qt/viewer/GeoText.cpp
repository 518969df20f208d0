#include "GeoText.h"

#include "Nrv_geomgrs.h"
#include "Nrv_geotm.h"
#include "Nrv_math1.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace cartaris::viewer {

namespace {

std::string Format(const char* Fmt, double A, double B) {
    char s[64];
    std::snprintf(s, sizeof s, Fmt, A, B);
    return s;
}

std::string Dms(double Angle, char Positive, char Negative) {
    return DegreeToStr(std::fabs(Angle), dfDegMinSec, 1) + (Angle < 0 ? Negative : Positive);
}

// One angle of a typed position: the number part and its hemisphere letter.
struct TAngle {
    double Degrees = 0;
    char Letter = 0; // 'N', 'S', 'E', 'W' or 0
};

// Reads "[+-]D[.d][°|d|:][M[.m]['|m|:][S[.s]["|s]]]": only the last part may
// have decimals, minutes and seconds must be below 60.
std::optional<double> ParseDms(std::string_view T) {
    bool negative = false;
    if (!T.empty() && (T[0] == '-' || T[0] == '+')) {
        negative = T[0] == '-';
        T.remove_prefix(1);
    }
    double parts[3] = {0, 0, 0};
    int n = 0;
    bool lastHadDecimals = false;
    while (!T.empty()) {
        if (n == 3 || lastHadDecimals)
            return std::nullopt;
        std::size_t i = 0;
        while (i < T.size() && (std::isdigit(static_cast<unsigned char>(T[i])) || T[i] == '.'))
            ++i;
        const std::string number(T.substr(0, i));
        if (number.empty() || number.front() == '.' || number.back() == '.' ||
            number.find('.') != number.rfind('.'))
            return std::nullopt;
        lastHadDecimals = number.find('.') != std::string::npos;
        parts[n++] = std::strtod(number.c_str(), nullptr);
        T.remove_prefix(i);
        // The part's mark; the last part may go without.
        static constexpr std::string_view marks[3][4] = {{"\xC2\xB0", "d", ":", ""},
                                                         {"'", "m", ":", "\xE2\x80\xB2"},
                                                         {"\"", "\xE2\x80\xB3", "", ""}};
        for (std::string_view m : marks[n - 1])
            if (!m.empty() && T.starts_with(m)) {
                T.remove_prefix(m.size());
                break;
            }
    }
    if (n == 0 || parts[1] >= 60 || parts[2] >= 60)
        return std::nullopt;
    const double deg = parts[0] + parts[1] / 60 + parts[2] / 3600;
    return negative ? -deg : deg;
}

std::optional<TAngle> ParseAngle(std::string_view T) {
    TAngle a;
    auto letterOf = [](char c) -> char {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u == 'N' || u == 'S' || u == 'E' || u == 'W' ? u : 0;
    };
    if (!T.empty() && letterOf(T.front()) != 0) {
        a.Letter = letterOf(T.front());
        T.remove_prefix(1);
    } else if (!T.empty() && letterOf(T.back()) != 0) {
        a.Letter = letterOf(T.back());
        T.remove_suffix(1);
    }
    if (a.Letter != 0 && !T.empty() && (T[0] == '-' || T[0] == '+'))
        return std::nullopt; // a letter and a sign contradict or repeat each other
    const std::optional<double> d = ParseDms(T);
    if (!d)
        return std::nullopt;
    a.Degrees = (a.Letter == 'S' || a.Letter == 'W') ? -*d : *d;
    return a;
}

bool IsLatitude(char Letter) {
    return Letter == 'N' || Letter == 'S';
}

} // namespace

std::string DecimalText(double Lat, double Long) {
    return Format("%.5f, %.5f", Lat, Long);
}

std::string DmsText(double Lat, double Long) {
    return Dms(Lat, 'N', 'S') + ' ' + Dms(Long, 'E', 'W');
}

std::string GridText(double Lat, double Long) {
    if (!(std::fabs(Lat) <= 90) || !std::isfinite(Long))
        return {};
    int32_t zone = 0;
    char band = ' ';
    GeoToUTMZone(Lat, Long, zone, band);
    double easting = 0;
    double northing = 0;
    if (zone != 0) {
        LatLongToUTM(Lat, Long, gelWGS84, zone, easting, northing);
        return "UTM " + std::to_string(zone) + band + Format(" %.0f %.0f", easting, northing);
    }
    LatLongToUPS(Lat, Long, gelWGS84, easting, northing);
    return std::string("UPS ") + (Lat < 0 ? 'S' : 'N') + Format(" %.0f %.0f", easting, northing);
}

std::string MgrsText(double Lat, double Long) {
    const std::string ref = LatLongToMGRS(Lat, Long, MGRSMaxPrecision);
    // Grid zone (digits and a band, or a polar letter), square, digits.
    std::size_t zoneEnd = 0;
    while (zoneEnd < ref.size() && std::isdigit(static_cast<unsigned char>(ref[zoneEnd])))
        ++zoneEnd;
    ++zoneEnd;
    if (ref.size() < zoneEnd + 2)
        return ref;
    const std::string digits = ref.substr(zoneEnd + 2);
    const std::size_t half = digits.size() / 2;
    return ref.substr(0, zoneEnd) + ' ' + ref.substr(zoneEnd, 2) + ' ' + digits.substr(0, half) +
           ' ' + digits.substr(half);
}

std::optional<TLatLong> ParsePosition(std::string_view Text) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < Text.size()) {
        while (i < Text.size() &&
               (std::isspace(static_cast<unsigned char>(Text[i])) || Text[i] == ','))
            ++i;
        const std::size_t start = i;
        while (i < Text.size() && !std::isspace(static_cast<unsigned char>(Text[i])) &&
               Text[i] != ',')
            ++i;
        if (i > start)
            fields.push_back(Text.substr(start, i - start));
    }
    if (fields.size() != 2)
        return std::nullopt;
    std::optional<TAngle> a = ParseAngle(fields[0]);
    std::optional<TAngle> b = ParseAngle(fields[1]);
    if (!a || !b)
        return std::nullopt;
    // Letters may swap the order; they must not give two of one kind.
    if ((a->Letter != 0 && !IsLatitude(a->Letter)) || (b->Letter != 0 && IsLatitude(b->Letter)))
        std::swap(a, b);
    if ((a->Letter != 0 && !IsLatitude(a->Letter)) || (b->Letter != 0 && IsLatitude(b->Letter)))
        return std::nullopt;
    if (std::fabs(a->Degrees) > 90 || std::fabs(b->Degrees) > 180)
        return std::nullopt;
    return TLatLong{a->Degrees, b->Degrees};
}

double InitialBearing(double Lat1, double Long1, double Lat2, double Long2) {
    constexpr double rad = std::numbers::pi / 180;
    const double p1 = Lat1 * rad;
    const double p2 = Lat2 * rad;
    const double dl = (Long2 - Long1) * rad;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    const double deg = std::atan2(y, x) / rad;
    return deg < 0 ? deg + 360 : deg;
}

std::string DistanceText(double Metres) {
    char s[64];
    if (Metres < 10000)
        std::snprintf(s, sizeof s, "%.0f m", Metres);
    else
        std::snprintf(s, sizeof s, "%.2f km", Metres / 1000);
    return s;
}

} // namespace cartaris::viewer
