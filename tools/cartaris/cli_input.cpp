#include "cli_input.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace cartaris::cli {

namespace {

// One component of an angle: a non-negative decimal number at the front of s
// (digits with at most one point, no exponent); advances s.
struct Component {
    double Value = 0;
    bool HasPoint = false;
};

std::optional<Component> LeadingNumber(std::string_view& s) {
    std::size_t n = 0, digits = 0, points = 0;
    for (; n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.'); ++n)
        (s[n] == '.' ? points : digits) += 1;
    if (digits == 0 || points > 1)
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + n, v);
    if (ec != std::errc() || end != s.data() + n)
        return std::nullopt;
    s.remove_prefix(n);
    return Component{v, points == 1};
}

bool Consume(std::string_view& s, std::initializer_list<std::string_view> marks) {
    for (const auto m : marks) {
        if (s.substr(0, m.size()) == m) {
            s.remove_prefix(m.size());
            return true;
        }
    }
    return false;
}

// A hemisphere letter at the front of s (either case): its kind and sign.
bool ConsumeHemisphere(std::string_view& s, std::optional<AngleKind>& Kind, double& Sign) {
    if (s.empty())
        return false;
    const char c = static_cast<char>(s.front() & ~0x20); // upper case
    if (c != 'N' && c != 'S' && c != 'E' && c != 'W')
        return false;
    Kind = c == 'N' || c == 'S' ? AngleKind::Latitude : AngleKind::Longitude;
    Sign = c == 'S' || c == 'W' ? -1 : 1;
    s.remove_prefix(1);
    return true;
}

// Degrees, minutes, seconds: "48", "48.5", "48°07'30.5\"", "48d07.5", "48:07:30".
std::optional<double> ParseDms(std::string_view& s) {
    const auto deg = LeadingNumber(s);
    if (!deg)
        return std::nullopt;
    const bool colons = !s.empty() && s.front() == ':';
    if (!colons && !Consume(s, {"°", "º", "d", "D"}))
        return deg->Value;
    Component last = *deg;
    double value = deg->Value;
    double unit = 1;
    // Minutes, then seconds; each below 60, its mark optional when it is the
    // last component (colons need no marks at all).
    for (int part = 0; part < 2; ++part) {
        if (colons && !Consume(s, {":"}))
            break;
        std::string_view save = s;
        const auto c = LeadingNumber(s);
        if (!c) {
            if (colons)
                return std::nullopt; // "48:" has nothing after its colon
            s = save;
            break;
        }
        if (last.HasPoint || c->Value >= 60)
            return std::nullopt;
        unit /= 60;
        value += c->Value * unit;
        last = *c;
        if (!colons) {
            const bool marked =
                part == 0 ? Consume(s, {"'", "′", "m"}) : Consume(s, {"\"", "″", "''", "s"});
            if (!marked)
                break; // the last component, unmarked
        }
    }
    return value;
}

} // namespace

std::optional<double> ParseNumber(std::string_view Text) {
    if (!Text.empty() && Text.front() == '+')
        Text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Angle> ParseAngle(std::string_view Text) {
    std::string_view s = Text;
    Angle a;
    double hemisphere = 1;
    const bool leading = ConsumeHemisphere(s, a.Kind, hemisphere);
    double sign = 1;
    const bool hasSign = !s.empty() && (s.front() == '-' || s.front() == '+');
    if (hasSign) {
        sign = s.front() == '-' ? -1 : 1;
        s.remove_prefix(1);
    }
    const auto value = ParseDms(s);
    if (!value)
        return std::nullopt;
    if (!leading && ConsumeHemisphere(s, a.Kind, hemisphere) && hasSign)
        return std::nullopt; // "-48N" is contradictory
    if (!s.empty() || (leading && hasSign))
        return std::nullopt;
    a.Degrees = sign * hemisphere * *value;
    return a;
}

std::optional<double> ParseAngle(std::string_view Text, AngleKind Kind) {
    const auto a = ParseAngle(Text);
    if (!a || (a->Kind && *a->Kind != Kind))
        return std::nullopt;
    return a->Degrees;
}

double ReduceLongitude(double Degrees) {
    return std::fabs(Degrees) <= 180 ? Degrees : std::remainder(Degrees, 360.0);
}

InputLine SplitLine(int64_t Number, std::string_view Text) {
    InputLine line{Number, {}, {}};
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (Text.substr(0, bom.size()) == bom)
        Text.remove_prefix(bom.size());
    if (!Text.empty() && Text.back() == '\r')
        Text.remove_suffix(1);
    if (const auto hash = Text.find('#'); hash != std::string_view::npos) {
        line.Comment = Text.substr(hash);
        Text = Text.substr(0, hash);
    }
    auto separator = [](char c) {
        return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
               c == '\f';
    };
    for (std::size_t i = 0; i < Text.size();) {
        while (i < Text.size() && separator(Text[i]))
            ++i;
        std::size_t j = i;
        while (j < Text.size() && !separator(Text[j]))
            ++j;
        if (j > i)
            line.Fields.emplace_back(Text.substr(i, j - i));
        i = j;
    }
    return line;
}

int ForEachLine(const std::string& Command, const std::vector<std::string>& Args,
                const std::function<std::string(const InputLine&, std::string& Out)>& Work) {
    int64_t lines = 0, failures = 0;
    std::string out;
    auto run = [&](const InputLine& line) {
        out.clear();
        const std::string error = Work(line, out);
        ++lines;
        if (!error.empty()) {
            ++failures;
            out = "ERROR: " + error;
        }
        if (!line.Comment.empty())
            out += ' ' + line.Comment;
        std::cout << out << '\n';
        if (!error.empty()) {
            std::cout.flush(); // keep results and messages in input order
            std::cerr << "cartaris " << Command << ": line " << line.Number << ": " << error
                      << '\n';
        }
    };
    if (!Args.empty()) {
        std::string text;
        for (const std::string& a : Args)
            text += (text.empty() ? "" : " ") + a;
        run(SplitLine(1, text));
    } else {
        std::string text;
        for (int64_t n = 1; std::getline(std::cin, text); ++n) {
            const InputLine line = SplitLine(n, text);
            if (line.Fields.empty())
                std::cout << line.Comment << '\n'; // blank or comment only: kept in place
            else
                run(line);
        }
        std::cout.flush();
        if (failures > 0)
            std::cerr << "cartaris " << Command << ": " << failures << " of " << lines
                      << " lines failed\n";
    }
    std::cout.flush();
    return failures == 0 ? 0 : 1;
}

std::string Fixed(double Value, int Decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", Decimals, Value);
    std::string s = buf;
    // A negative value that rounds to zero (or -0.0 itself) prints without its sign.
    if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

bool LineFields::Count(std::size_t N, const char* Shape) {
    if (Line.Fields.size() != N)
        Error = "expected " + std::string(Shape);
    return Error.empty();
}

double LineFields::Number(std::size_t I, const char* What) {
    const auto v = ParseNumber(Line.Fields[I]);
    if (!v && Error.empty())
        Error = "cannot read " + std::string(What) + " '" + Line.Fields[I] + "'";
    return v.value_or(0);
}

bool LineFields::LatLong(std::size_t I, double& Lat, double& Long) {
    if (!Error.empty())
        return false;
    const std::string& first = Line.Fields[I];
    const std::string& second = Line.Fields[I + 1];
    const auto a = ParseAngle(first);
    if (!a) {
        Error = "cannot read latitude '" + first + "'";
        return false;
    }
    const auto b = ParseAngle(second);
    if (!b) {
        Error = "cannot read longitude '" + second + "'";
        return false;
    }
    // The letters decide the order; without them, latitude comes first.
    const bool swap = a->Kind == AngleKind::Longitude || b->Kind == AngleKind::Latitude;
    const Angle& lat = swap ? *b : *a;
    const Angle& lon = swap ? *a : *b;
    const std::string& latText = swap ? second : first;
    if (lat.Kind == AngleKind::Longitude || lon.Kind == AngleKind::Latitude) {
        Error = "two " +
                std::string(lat.Kind == AngleKind::Longitude ? "longitudes" : "latitudes") + " '" +
                first + "' '" + second + "'";
        return false;
    }
    if (std::fabs(lat.Degrees) > 90) {
        Error = "latitude out of range: " + latText;
        return false;
    }
    Lat = lat.Degrees;
    Long = ReduceLongitude(lon.Degrees);
    return true;
}

bool LineFields::Position(double& Lat, double& Long) {
    return Count(2, "LATITUDE LONGITUDE") && LatLong(0, Lat, Long);
}

std::optional<UtmZone> ParseUtmZone(std::string_view Text) {
    UtmZone z;
    if (!DecodeUTMZone(Text, z.Zone, z.South, z.Band) || z.Zone == 0)
        return std::nullopt;
    return z;
}

std::string UtmToGeo(const UtmZone& Z, double Easting, double Northing, TGeoEllipsoid Ellipsoid,
                     double& Lat, double& Long) {
    const std::string zone = EncodeUTMZone(Z.Zone, Z.South);
    const TGridLimits l = UTMLimits(Z.South);
    auto metres = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        return std::string(buf);
    };
    if (!(Easting >= l.MinEasting && Easting <= l.MaxEasting))
        return "easting " + metres(Easting) + " outside the UTM range " + metres(l.MinEasting) +
               " to " + metres(l.MaxEasting) + " m";
    if (!(Northing >= l.MinNorthing && Northing <= l.MaxNorthing))
        return "northing " + metres(Northing) + " outside the UTM range " + metres(l.MinNorthing) +
               " to " + metres(l.MaxNorthing) + " m of " + zone;
    if (!UTMInDomain(Easting, Northing, Z.South, Ellipsoid))
        return zone + " " + metres(Easting) + " " + metres(Northing) +
               " lies more than 6° from the zone's central meridian (beyond the 1 mm accuracy "
               "of the Transverse Mercator series)";
    UTMToLatLong(Easting, Northing, Z.Zone, Z.South, Ellipsoid, Lat, Long);
    Long = ReduceLongitude(Long);
    if (Z.Band != ' ' && !UTMBandContains(Z.Band, Lat))
        return "latitude " + Fixed(Lat, 5) + " is not in band " + Z.Band + " of zone " +
               std::to_string(Z.Zone) + Z.Band;
    return {};
}

} // namespace cartaris::cli
