#include "Measure.h"

#include "Nrv_math1.h"

#include <cstdio>

namespace cartaris::viewer {

namespace {

double Distance(TLatLong A, TLatLong B) {
    return SphereGreatCircleDist(EarthRadius, A.Lat, A.Long, B.Lat, B.Long);
}

} // namespace

void TMeasure::Begin(TLatLong P) {
    FPoints.assign(1, P);
    FOpen = true;
    FHasCursor = false;
}

void TMeasure::Add(TLatLong P, bool Last) {
    if (FPoints.empty())
        return;
    FPoints.push_back(P);
    FHasCursor = false;
    FOpen = !Last;
}

void TMeasure::Hover(TLatLong P) {
    if (!FOpen)
        return;
    FCursor = P;
    FHasCursor = true;
}

void TMeasure::Clear() {
    FPoints.clear();
    FOpen = false;
    FHasCursor = false;
}

std::vector<TLatLong> TMeasure::Path() const {
    std::vector<TLatLong> path = FPoints;
    if (FOpen && FHasCursor)
        path.push_back(FCursor);
    return path;
}

double TMeasure::Total() const {
    const std::vector<TLatLong> path = Path();
    double total = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        total += Distance(path[i - 1], path[i]);
    return total;
}

double TMeasure::LastSegment() const {
    const std::vector<TLatLong> path = Path();
    return path.size() < 2 ? 0 : Distance(path[path.size() - 2], path.back());
}

std::string TMeasure::Text() const {
    const std::vector<TLatLong> path = Path();
    if (path.size() < 2)
        return {};
    const TLatLong a = path[path.size() - 2];
    const TLatLong b = path.back();
    char bearing[32];
    std::snprintf(bearing, sizeof bearing, "%.1f\xC2\xB0",
                  InitialBearing(a.Lat, a.Long, b.Lat, b.Long));
    return "segment " + DistanceText(LastSegment()) + ", total " + DistanceText(Total()) +
           ", bearing " + bearing;
}

} // namespace cartaris::viewer
