#include "Nrv_math1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>

namespace cartaris {

namespace {

// Positions are int32_t; capping the text keeps every position we hand back
// representable even for absurdly long inputs.
std::string_view CapText(std::string_view Text) noexcept {
    constexpr std::size_t kMax = std::numeric_limits<int32_t>::max() - 1;
    return Text.size() > kMax ? Text.substr(0, kMax) : Text;
}

bool IsDigit(char C) noexcept {
    return C >= '0' && C <= '9';
}

int HexValue(char C) noexcept {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) noexcept {
    Y -= M <= 2 ? 1 : 0;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const auto Yoe = static_cast<unsigned>(Y - Era * 400);
    const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
    const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

bool IsLeapYear(int Y) noexcept {
    return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
}

int DaysInMonth(int Y, int M) noexcept {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return M == 2 && IsLeapYear(Y) ? 29 : kDays[M - 1];
}

// Sine and cosine of an angle in degrees. Whole quadrants are taken off
// exactly first, so sin 180 is 0 and cos 90 is 0 without rounding noise.
void SinCosDeg(double X, double& S, double& C) noexcept {
    if (!std::isfinite(X)) {
        S = C = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    double R = std::remainder(X, 360.0);
    const int Q = static_cast<int>(std::nearbyint(R / 90.0));
    R = (R - 90.0 * Q) * (std::numbers::pi / 180.0);
    const double SR = std::sin(R);
    const double CR = std::cos(R);
    switch (Q & 3) {
    case 0:
        S = SR;
        C = CR;
        break;
    case 1:
        S = CR;
        C = -SR;
        break;
    case 2:
        S = -SR;
        C = -CR;
        break;
    default:
        S = -CR;
        C = SR;
        break;
    }
}

std::mt19937_64& Engine() noexcept {
    thread_local std::mt19937_64 E{0x6361727461726973ULL};
    return E;
}

} // namespace

std::string DegreeToStr(double Angle, TDegreeFormat Fmt, int32_t Decimals) {
    if (!std::isfinite(Angle))
        return {};
    const int Dec = std::clamp(Decimals, 0, 9);
    double Scale = 1.0;
    for (int I = 0; I < Dec; ++I)
        Scale *= 10.0;
    const int Parts = Fmt == dfDegMinSec ? 2 : Fmt == dfDegMin ? 1 : 0;
    const double PerDeg = Parts == 2 ? 3600.0 : Parts == 1 ? 60.0 : 1.0;

    // One rounding, in units of the last part's last decimal: every carry
    // then follows from integer arithmetic (fmod on integral doubles is exact).
    const double N = std::nearbyint(std::fabs(Angle) * PerDeg * Scale);
    if (!std::isfinite(N))
        return {};
    const double Frac = std::fmod(N, Scale);
    double Whole = (N - Frac) / Scale;
    double Sec = 0;
    double Min = 0;
    if (Parts == 2) {
        Sec = std::fmod(Whole, 60.0);
        Whole = (Whole - Sec) / 60.0;
    }
    if (Parts >= 1) {
        Min = std::fmod(Whole, 60.0);
        Whole = (Whole - Min) / 60.0;
    }

    char Buf[400];
    std::string Out;
    if (Angle < 0 && N != 0)
        Out += '-';
    std::snprintf(Buf, sizeof Buf, "%.0f", Whole);
    Out += Buf;
    const auto AppendDecimals = [&] {
        if (Dec > 0) {
            std::snprintf(Buf, sizeof Buf, ".%0*d", Dec, static_cast<int>(Frac));
            Out += Buf;
        }
    };
    static constexpr const char* kDegSign = "\xC2\xB0";
    if (Parts == 0) {
        AppendDecimals();
        Out += kDegSign;
        return Out;
    }
    Out += kDegSign;
    std::snprintf(Buf, sizeof Buf, "%02d", static_cast<int>(Min));
    Out += Buf;
    if (Parts == 1) {
        AppendDecimals();
        Out += '\'';
        return Out;
    }
    Out += '\'';
    std::snprintf(Buf, sizeof Buf, "%02d", static_cast<int>(Sec));
    Out += Buf;
    AppendDecimals();
    Out += '"';
    return Out;
}

TDateTime ScanDateTime(std::string_view Text, std::string_view Format,
                       [[maybe_unused]] TLanguage Language, int32_t& Pos) noexcept {
    Text = CapText(Text);
    if (Format.empty() || Pos < 1 || static_cast<std::size_t>(Pos) > Text.size() + 1)
        return 0;
    std::size_t P = static_cast<std::size_t>(Pos) - 1;
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0;

    const auto ReadField = [&](int Width, int& Out) {
        int V = 0;
        for (int K = 0; K < Width; ++K) {
            if (P >= Text.size() || !IsDigit(Text[P]))
                return false;
            V = V * 10 + (Text[P] - '0');
            ++P;
        }
        Out = V;
        return true;
    };

    std::size_t F = 0;
    while (F < Format.size()) {
        const std::string_view Rest = Format.substr(F);
        bool Ok = true;
        if (Rest.starts_with("yyyy")) {
            Ok = ReadField(4, Year);
            F += 4;
        } else if (Rest.starts_with("mm")) {
            Ok = ReadField(2, Month);
            F += 2;
        } else if (Rest.starts_with("dd")) {
            Ok = ReadField(2, Day);
            F += 2;
        } else if (Rest.starts_with("HH")) {
            Ok = ReadField(2, Hour);
            F += 2;
        } else if (Rest.starts_with("MM")) {
            Ok = ReadField(2, Minute);
            F += 2;
        } else if (Rest.starts_with("SS")) {
            Ok = ReadField(2, Second);
            F += 2;
        } else {
            Ok = P < Text.size() && Text[P] == Format[F];
            if (Ok)
                ++P;
            ++F;
        }
        if (!Ok) {
            Pos = static_cast<int32_t>(P + 1);
            return 0;
        }
    }
    Pos = static_cast<int32_t>(P + 1);

    if (Year < 1 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month) ||
        Hour > 23 || Minute > 59 || Second > 59)
        return 0;
    const auto Days = static_cast<double>(
        DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) + 25569);
    const double Time = (Hour * 3600 + Minute * 60 + Second) / 86400.0;
    return Days >= 0 ? Days + Time : Days - Time;
}

uint32_t ScanHex(std::string_view Text, int32_t& Pos) noexcept {
    Text = CapText(Text);
    if (Pos < 1 || static_cast<std::size_t>(Pos) > Text.size() + 1)
        return 0;
    std::size_t P = static_cast<std::size_t>(Pos) - 1;
    while (P < Text.size() && (Text[P] == ' ' || Text[P] == '\t'))
        ++P;
    if (P < Text.size() && Text[P] == '$')
        ++P;
    else if (P + 2 < Text.size() && Text[P] == '0' && (Text[P + 1] == 'x' || Text[P + 1] == 'X') &&
             HexValue(Text[P + 2]) >= 0)
        P += 2;
    uint32_t V = 0;
    bool Any = false;
    for (; P < Text.size(); ++P) {
        const int H = HexValue(Text[P]);
        if (H < 0)
            break;
        V = (V << 4) | static_cast<uint32_t>(H); // unsigned: wraps, keeps the low digits
        Any = true;
    }
    if (!Any)
        return 0;
    Pos = static_cast<int32_t>(P + 1);
    return V;
}

std::string Hex(uint64_t Value, int32_t Digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string Out(static_cast<std::size_t>(std::clamp(Digits, 0, 16)), '0');
    for (auto I = Out.size(); I-- > 0; Value >>= 4)
        Out[I] = kDigits[Value & 15];
    return Out;
}

void ExChange(int32_t& A, int32_t& B) noexcept {
    std::swap(A, B);
}
void ExChange(double& A, double& B) noexcept {
    std::swap(A, B);
}

double Round125(double V) noexcept {
    if (!(V > 0) || !std::isfinite(V))
        return 0;
    int E = static_cast<int>(std::floor(std::log10(V)));
    const auto Pow10 = [](int K) { return std::pow(10.0, K); };
    double M = V / Pow10(E);
    // log10 may be off by one ulp next to a power of ten.
    if (M >= 10) {
        M /= 10;
        ++E;
    } else if (M < 1) {
        M *= 10;
        --E;
    }
    double D;
    if (M < std::numbers::sqrt2)
        D = 1;
    else if (M < 3.1622776601683795) // sqrt(10)
        D = 2;
    else if (M < 7.0710678118654755) // sqrt(50)
        D = 5;
    else {
        D = 1;
        ++E;
    }
    // Within 10^22 the powers of ten are exact, so dividing gives correctly
    // rounded results such as 0.002 instead of 2 * 0.001.
    double R = E >= 0 ? D * Pow10(E) : (E >= -22 ? D / Pow10(-E) : D * Pow10(E));
    return std::isfinite(R) ? R : 1e308;
}

bool BRandom(double P) noexcept {
    if (P >= 1)
        return true;
    if (!(P > 0))
        return false;
    const double U = static_cast<double>(Engine()() >> 11) * 0x1.0p-53;
    return U < P;
}

void RandomizeSeed(uint64_t Seed) noexcept {
    Engine().seed(Seed);
}

double SphereGreatCircleDist(double R, double Lat1, double Long1, double Lat2,
                             double Long2) noexcept {
    double S1, C1, S2, C2, SD, CD;
    SinCosDeg(Lat1, S1, C1);
    SinCosDeg(Lat2, S2, C2);
    SinCosDeg(Long2 - Long1, SD, CD);
    const double A = C2 * SD;
    const double B = C1 * S2 - S1 * C2 * CD;
    const double Num = std::hypot(A, B);
    const double Den = S1 * S2 + C1 * C2 * CD;
    return R * std::atan2(Num, Den);
}

} // namespace cartaris
