// Rings and lines at the 180th meridian. The points are unwrapped first:
// each gets a count of turns so that x = longitude + 360·turns runs on
// without a jump from point to point (every edge the shorter way round).
// In that plane the meridian is the family of lines x = 180 + 360·m; the
// parts are the pieces between them, each moved back by 360·m.
#include "Nrv_gdbrings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace cartaris {

double RingArea(const TgdbPolygon& Ring) noexcept {
    if (Ring.size() < 3)
        return 0;
    double twice = 0;
    for (std::size_t i = 0, j = Ring.size() - 1; i < Ring.size(); j = i++)
        twice +=
            (double{Ring[j].Longit} - Ring[i].Longit) * (double{Ring[j].Latit} + Ring[i].Latit);
    return twice / 2;
}

namespace {

// A point of the unwrapped plane, kept as its stored values and a turn
// count, so that points that are not cut come back exactly.
struct UPoint {
    float Lat = 0;
    float Lon = 0;
    int32_t Turn = 0;
    double X() const noexcept { return Lon + 360.0 * Turn; }
    bool SameAs(const UPoint& o) const noexcept { return Lat == o.Lat && X() == o.X(); }
};
using UPath = std::vector<UPoint>;

// The line x = 180 + 360·m.
double LineX(int32_t M) noexcept {
    return 180.0 + 360.0 * M;
}

// The strip m holds 180 + 360·(m - 1) < x <= 180 + 360·m: a point on a line
// belongs to the strip west of it.
int32_t StripOf(double X) noexcept {
    return static_cast<int32_t>(std::ceil((X - 180.0) / 360.0));
}

bool OnMeridian(const TSCoords& P) noexcept {
    return std::fabs(P.Longit) == 180;
}

// More than 180° apart, and not an edge along the cut of a ring that was
// cut there already.
bool CrossesMeridian(const TSCoords& A, const TSCoords& B) noexcept {
    return std::fabs(double{B.Longit} - A.Longit) > 180 && !(OnMeridian(A) && OnMeridian(B));
}

// The change of turns from A to B: the shorter way round. Two points of the
// meridian, -180 and 180, are one place.
int32_t TurnStep(const TSCoords& A, const TSCoords& B) noexcept {
    const double d = double{B.Longit} - A.Longit;
    return d > 180 ? -1 : d < -180 ? 1 : 0;
}

// Where the edge A-B meets the line x = LineX(M).
UPoint CrossingOf(const UPoint& A, const UPoint& B, int32_t M, double* Y = nullptr) {
    const double t = (LineX(M) - A.X()) / (B.X() - A.X());
    const double y = A.Lat + t * (double{B.Lat} - A.Lat);
    if (Y != nullptr)
        *Y = y;
    return UPoint{static_cast<float>(y), 180.0f, M};
}

// The line an edge crosses, when it crosses one (an edge spans less than
// 360° of x, so at most one).
bool EdgeCrossing(const UPoint& A, const UPoint& B, int32_t& M) noexcept {
    const int32_t a = StripOf(A.X()), b = StripOf(B.X());
    if (a == b)
        return false;
    M = std::min(a, b);
    return true;
}

void DropRepeats(UPath& P, bool Closed) {
    P.erase(std::unique(P.begin(), P.end(),
                        [](const UPoint& a, const UPoint& b) { return a.SameAs(b); }),
            P.end());
    while (Closed && P.size() > 1 && P.front().SameAs(P.back()))
        P.pop_back();
}

double UArea(const UPath& P) {
    double twice = 0;
    for (std::size_t i = 0, j = P.size() - 1; i < P.size(); j = i++)
        twice += (P[j].X() - P[i].X()) * (double{P[j].Lat} + P[i].Lat);
    return twice / 2;
}

void KeepRing(UPath R, std::vector<UPath>& Out) {
    DropRepeats(R, true);
    if (R.size() >= 3 && UArea(R) != 0)
        Out.push_back(std::move(R));
}

// Splits a ring at the line x = LineX(M) into the rings of the pieces on
// either side. The crossing points, sorted along the line, bound the
// stretches of the line that lie inside the ring: the first and second, the
// third and fourth, and so on. A piece follows the ring on its side from one
// crossing to the next, then the line to the other end of that stretch,
// where the ring comes back to the same side, until it is closed.
void SplitRing(const UPath& R, int32_t M, std::vector<UPath>& Out) {
    const double c = LineX(M);
    auto east = [c](const UPoint& p) { return p.X() > c; };
    struct Crossing {
        std::size_t Edge; ///< from point Edge to the next
        double Y;
        UPoint At;
    };
    std::vector<Crossing> xs;
    const std::size_t n = R.size();
    for (std::size_t i = 0; i < n; ++i) {
        const UPoint& a = R[i];
        const UPoint& b = R[(i + 1) % n];
        if (east(a) != east(b)) {
            double y = 0;
            const UPoint at = CrossingOf(a, b, M, &y);
            xs.push_back({i, y, at});
        }
    }
    if (xs.empty()) {
        Out.push_back(R);
        return;
    }
    const std::size_t q = xs.size(); // even: the ring returns to where it started
    std::vector<std::size_t> order(q);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&xs](std::size_t a, std::size_t b) { return xs[a].Y < xs[b].Y; });
    std::vector<std::size_t> partner(q);
    for (std::size_t k = 0; k + 1 < q; k += 2) {
        partner[order[k]] = order[k + 1];
        partner[order[k + 1]] = order[k];
    }
    // Chain s runs from crossing s along the ring to crossing s + 1; the
    // last one holds the ring's first point, and its piece comes first.
    std::vector<bool> used(q, false);
    for (std::size_t k = 0; k < q; ++k) {
        const std::size_t s = (k + q - 1) % q;
        if (used[s])
            continue;
        UPath piece;
        for (std::size_t cur = s; !used[cur];) {
            used[cur] = true;
            const std::size_t next = (cur + 1) % q;
            piece.push_back(xs[cur].At);
            for (std::size_t i = (xs[cur].Edge + 1) % n;; i = (i + 1) % n) {
                piece.push_back(R[i]);
                if (i == xs[next].Edge)
                    break;
            }
            piece.push_back(xs[next].At);
            cur = partner[next];
        }
        KeepRing(std::move(piece), Out);
    }
}

// A ring that goes round a pole does not come back to its own x: it is
// closed along the pole's latitude. The ring is begun where it crosses the
// meridian, so that the closing runs along the meridian and adds no cut of
// its own.
UPath CloseRoundPole(const UPath& U, int32_t Turns) {
    const std::size_t n = U.size();
    UPath ext = U;
    ext.push_back(UPoint{U[0].Lat, U[0].Lon, U[0].Turn + Turns});
    double meanLat = 0;
    for (const UPoint& p : U)
        meanLat += p.Lat;
    const float pole = meanLat < 0 ? -90.0f : 90.0f;
    std::size_t first = 0;
    UPoint start = U[0];
    for (std::size_t i = 0; i < n; ++i) {
        int32_t m = 0;
        if (EdgeCrossing(ext[i], ext[i + 1], m)) {
            first = i;
            start = CrossingOf(ext[i], ext[i + 1], m);
            break;
        }
    }
    UPath out{start};
    out.insert(out.end(), ext.begin() + static_cast<std::ptrdiff_t>(first) + 1, ext.end());
    for (std::size_t i = 1; i <= first; ++i)
        out.push_back(UPoint{U[i].Lat, U[i].Lon, U[i].Turn + Turns});
    UPoint end = start;
    end.Turn += Turns;
    out.push_back(end);
    out.push_back(UPoint{pole, end.Lon, end.Turn});
    out.push_back(UPoint{pole, start.Lon, start.Turn});
    return out;
}

TgdbPolygon Rewrap(const UPath& P) {
    int32_t m = StripOf(P.front().X());
    for (const UPoint& p : P)
        m = std::max(m, StripOf(p.X()));
    TgdbPolygon out;
    out.reserve(P.size());
    for (const UPoint& p : P)
        out.push_back(TSCoords{
            p.Lat, p.Turn == m ? p.Lon : static_cast<float>(p.Lon + 360.0 * (p.Turn - m))});
    return out;
}

// Cuts a line where its edges cross the meridian; the crossing point ends
// one part and begins the next.
std::vector<UPath> CutLine(const UPath& U) {
    std::vector<UPath> parts;
    UPath part{U[0]};
    for (std::size_t i = 1; i < U.size(); ++i) {
        int32_t m = 0;
        if (EdgeCrossing(U[i - 1], U[i], m)) {
            const UPoint at = CrossingOf(U[i - 1], U[i], m);
            part.push_back(at);
            parts.push_back(std::move(part));
            part = UPath{at};
        }
        part.push_back(U[i]);
    }
    parts.push_back(std::move(part));
    std::vector<UPath> out;
    for (UPath& p : parts) {
        DropRepeats(p, false);
        if (p.size() >= 2)
            out.push_back(std::move(p));
    }
    return out;
}

// Cuts a ring into the rings of its pieces between the lines it spans.
std::vector<UPath> CutRing(UPath U) {
    double lo = U[0].X(), hi = lo;
    for (const UPoint& p : U) {
        lo = std::min(lo, p.X());
        hi = std::max(hi, p.X());
    }
    std::vector<UPath> parts{std::move(U)};
    for (int32_t m = StripOf(lo); LineX(m) < hi; ++m) {
        if (LineX(m) <= lo)
            continue;
        std::vector<UPath> next;
        for (const UPath& p : parts)
            SplitRing(p, m, next);
        parts = std::move(next);
    }
    return parts;
}

} // namespace

std::vector<TgdbPolygon> SplitAtAntimeridian(const TgdbPolygon& Points, bool Closed) {
    const std::size_t n = Points.size();
    bool crosses = false;
    for (std::size_t i = 0; i + 1 < n + (Closed ? 1 : 0) && !crosses; ++i)
        crosses = CrossesMeridian(Points[i], Points[(i + 1) % n]);
    if (!crosses)
        return {Points};

    UPath u;
    u.reserve(n + 4);
    int32_t turn = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            turn += TurnStep(Points[i - 1], Points[i]);
        u.push_back(UPoint{Points[i].Latit, Points[i].Longit, turn});
    }
    std::vector<UPath> parts;
    if (Closed) {
        const int32_t turns = turn + TurnStep(Points[n - 1], Points[0]);
        if (turns != 0)
            u = CloseRoundPole(u, turns);
        DropRepeats(u, true);
        if (UArea(u) != 0) {
            parts = CutRing(std::move(u));
        } else {
            // No area to share out: cut as the line it is, back to its start.
            u.push_back(u.front());
            parts = CutLine(u);
        }
    } else {
        parts = CutLine(u);
    }
    std::vector<TgdbPolygon> out;
    for (const UPath& p : parts)
        out.push_back(Rewrap(p));
    return out;
}

} // namespace cartaris
