#include "geodb_drawing.h"

#include <algorithm>
#include <vector>

namespace cartaris::tools {

TPixelD GeneratedMapPixel(const TGeoBox& B, int32_t Wid, int32_t Hgt, double Lat, double Long) {
    constexpr int32_t frame = kGeneratedMapFrame;
    return {frame + (Long - B.LongLow) / (B.LongHigh - B.LongLow) * (Wid - 2 * frame),
            Hgt - frame - (Lat - B.LatLow) / (B.LatHigh - B.LatLow) * (Hgt - 2 * frame)};
}

void PolylineRuns(TCanvas& C, std::span<const std::optional<TPoint>> Points) {
    std::vector<TPoint> run;
    const auto flush = [&] {
        if (run.size() > 1)
            C.Polyline(run);
        run.clear();
    };
    for (const std::optional<TPoint>& p : Points) {
        if (p)
            run.push_back(*p);
        else
            flush();
    }
    flush();
}

void DrawDatabaseLines(TGeoDB& DB, TCanvas& C, const TGeoBox& Box, const TPixelOf& Pixel,
                       TColor Water, const std::function<void(const TgdbData&)>& Place) {
    TgdbPolygon polygon;
    std::vector<std::optional<TPoint>> pixels;
    std::vector<int32_t> entries;
    DB.FindInBox(Box.LatLow, Box.LatHigh, Box.LongLow, Box.LongHigh, entries);
    // The search answers in no defined order; later items go over earlier ones.
    std::sort(entries.begin(), entries.end());
    for (const int32_t e : entries) {
        const TgdbData d = DB.Data(e);
        if (d.ItemKind == gitTown || d.ItemKind == gitCity) {
            Place(d);
            continue;
        }
        if (d.ItemKind != gitBorder && d.ItemKind != gitLake && d.ItemKind != gitRiver)
            continue;
        if (!DB.RetrievePolygon(e, polygon) || polygon.empty())
            continue;
        if (d.Closed)
            polygon.push_back(polygon.front());
        C.Pen().SetColor(d.ItemKind == gitBorder ? 0x800080 : Water);
        pixels.clear();
        for (const TSCoords& p : polygon)
            pixels.push_back(Pixel(p.Latit, p.Longit));
        PolylineRuns(C, pixels);
    }
}

std::string ItemName(const TgdbData& D) {
    std::string name = D.Name.str();
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

} // namespace cartaris::tools
