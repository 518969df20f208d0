#include "cli_input.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

namespace cartaris::cli {

namespace {

// Parses a non-negative decimal number at the front of s; advances s.
std::optional<double> LeadingNumber(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.'))
        ++n;
    if (n == 0)
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + n, v);
    if (ec != std::errc() || end != s.data() + n)
        return std::nullopt;
    s.remove_prefix(n);
    return v;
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

std::optional<double> ParseAngle(std::string_view Text, AngleKind Kind) {
    std::string_view s = Text;
    double sign = 1;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        sign = s.front() == '-' ? -1 : 1;
        s.remove_prefix(1);
    }
    const auto deg = LeadingNumber(s);
    if (!deg)
        return std::nullopt;
    double value = *deg;
    if (Consume(s, {"°", "º", "d", "D"})) {
        if (const auto min = LeadingNumber(s)) {
            if (*min >= 60 || !Consume(s, {"'", "′", "m"}))
                return std::nullopt;
            value += *min / 60;
            if (const auto sec = LeadingNumber(s)) {
                if (*sec >= 60 || !Consume(s, {"\"", "″", "''", "s"}))
                    return std::nullopt;
                value += *sec / 3600;
            }
        }
    }
    if (s.size() == 1) {
        const char h = static_cast<char>(s.front() & ~0x20); // upper case
        const bool lat = Kind == AngleKind::Latitude;
        if ((lat && (h == 'N' || h == 'S')) || (!lat && (h == 'E' || h == 'W'))) {
            if (sign < 0)
                return std::nullopt; // "-48N" is contradictory
            sign = h == 'S' || h == 'W' ? -1 : 1;
            s.remove_prefix(1);
        }
    }
    if (!s.empty())
        return std::nullopt;
    return sign * value;
}

int ForEachLine(const std::string& Command, const std::vector<std::string>& Args,
                const std::function<std::string(const InputLine&)>& Work) {
    int failures = 0;
    auto run = [&](const InputLine& line) {
        const std::string error = Work(line);
        if (!error.empty()) {
            ++failures;
            std::cout.flush(); // keep results and messages in input order
            std::cerr << "cartaris " << Command << ": line " << line.Number << ": " << error
                      << '\n';
        }
    };
    if (!Args.empty()) {
        run(InputLine{1, Args});
    } else {
        std::string text;
        for (int64_t n = 1; std::getline(std::cin, text); ++n) {
            std::istringstream fields(text);
            InputLine line{n, {}};
            for (std::string f; fields >> f;)
                line.Fields.push_back(f);
            if (!line.Fields.empty())
                run(line);
        }
    }
    std::cout.flush();
    return failures == 0 ? 0 : 1;
}

std::string Fixed(double Value, int Decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", Decimals, Value);
    return buf;
}

bool LineFields::Count(std::size_t N, const char* Shape) {
    if (Line.Fields.size() != N)
        Error = "expected " + std::string(Shape);
    return Error.empty();
}

double LineFields::Angle(std::size_t I, AngleKind Kind) {
    const auto v = ParseAngle(Line.Fields[I], Kind);
    if (!v && Error.empty())
        Error = "cannot read " +
                std::string(Kind == AngleKind::Latitude ? "latitude" : "longitude") + " '" +
                Line.Fields[I] + "'";
    return v.value_or(0);
}

double LineFields::Number(std::size_t I, const char* What) {
    const auto v = ParseNumber(Line.Fields[I]);
    if (!v && Error.empty())
        Error = "cannot read " + std::string(What) + " '" + Line.Fields[I] + "'";
    return v.value_or(0);
}

bool LineFields::LatitudeInRange(std::size_t I, double Lat) {
    if (Error.empty() && std::fabs(Lat) > 90)
        Error = "latitude out of range: " + Line.Fields[I];
    return Error.empty();
}

bool LineFields::Position(double& Lat, double& Long) {
    if (!Count(2, "LATITUDE LONGITUDE"))
        return false;
    Lat = Angle(0, AngleKind::Latitude);
    Long = Angle(1, AngleKind::Longitude);
    return LatitudeInRange(0, Lat);
}

} // namespace cartaris::cli
