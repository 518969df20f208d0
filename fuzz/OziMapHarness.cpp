// The .map harness: the input is read as a .map file; what the reader
// accepts must be a sound calibration, and what the writer makes of it must
// read back to the same points. EOziMapError is the documented answer to bad
// input, from the reader and (for a calibration the format cannot carry)
// from the writer.
#include "FuzzHarness.h"

#include "Cartaris_ozimap.h"
#include "Nrv_geoellipsoid.h"

#include <cmath>
#include <string_view>

namespace cartaris::fuzz {

int FuzzOziMapOne(const uint8_t* Data, std::size_t Size) {
    Checker c;
    TOziMapImport r;
    try {
        r = ReadOziMap(std::string_view(reinterpret_cast<const char*>(Data), Size), "fuzz.map");
    } catch (const EOziMapError&) {
        return 0;
    }
    const TCalibData& cal = r.Cal;
    c.Expect(r.Model < cmUndefined, "accepted without a model");
    c.Expect(cal.Ellipsoid < GeoEllipsoidCount, "ellipsoid out of range");
    c.Expect(!r.Points.empty() && r.Points.size() <= static_cast<std::size_t>(gmMaxCalQuads),
             "point count out of range");
    c.Expect(r.Residuals.size() == r.Points.size() && r.PointLines.size() == r.Points.size(),
             "a point without its residual or line");
    c.Expect(!r.Scores.empty() && r.Scores.front().Model == r.Model &&
                 r.Scores.front().LeftOut == "",
             "the chosen model is not the first of the scores, or cannot be fitted");
    c.Expect(cal.NumCalQuads >= 0 && cal.NumCalQuads <= gmMaxCalQuads && cal.NumCalLines >= 0 &&
                 cal.NumCalLines <= gmMaxCalLines,
             "counts of the record out of range");
    c.Expect(r.Model != cmUTM || (cal.UTMZone >= 1 && cal.UTMZone <= 60), "UTM without a zone");
    for (const TControlPoint& p : r.Points)
        c.Expect(std::fabs(p.Lat) <= 90 && std::fabs(p.Long) <= 180,
                 "a point's position is not a latitude and longitude");
    if (!c.Ok() || r.Points.size() > 30 || r.Model == cmParabolicIp)
        return c.Result("ozimap");

    // Written and read again: the same pixels, positions to 1e-6°.
    std::string text;
    try {
        text = OziMapText(cal, r.Model, cal.MapFName, r.ImgWidth, r.ImgHeight);
    } catch (const EOziMapError&) {
        return c.Result("ozimap");
    }
    try {
        const TOziMapImport back = ReadOziMap(text, "back.map");
        c.Expect(back.Points.size() == r.Points.size(), "point count differs after writing");
        for (std::size_t i = 0; i < back.Points.size() && i < r.Points.size(); ++i) {
            const TControlPoint& a = r.Points[i];
            const TControlPoint& b = back.Points[i];
            c.Expect(a.X == b.X && a.Y == b.Y, "a point's pixel differs after writing");
            c.Expect(std::fabs(a.Lat - b.Lat) <= 1e-6 && std::fabs(a.Long - b.Long) <= 1e-6,
                     "a point's position differs after writing");
        }
    } catch (const EOziMapError& e) {
        c.Expect(false, std::string("the reader refuses what the writer made: ") + e.what());
    }
    return c.Result("ozimap");
}

} // namespace cartaris::fuzz
