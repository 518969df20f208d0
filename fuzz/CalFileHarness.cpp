// The calibration-file harness: the input is read as a calibration section
// three ways, by the free reader into a record filled beforehand, by a
// headless map control (which also fits the model), and, when the free
// reader succeeded, once more from what the stream writer makes of the
// record. ENRVGeoMapError is the documented answer to bad input.
#include "FuzzHarness.h"

#include "Nrv_geoellipsoid.h"
#include "Nrv_gmcalfile.h"
#include "Nrv_gmcontrol.h"
#include "Nrv_gmtypes.h"
#include "Plt_rtl.h"
#include "Plt_streams.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace cartaris::fuzz {

namespace {

// Values no section is likely to hold, so that a field the reader should
// have left alone is seen to have changed.
TCalibData CalFuzzPrefilled() {
    TCalibData c;
    c.MapFName = "prefilled.jpg";
    c.Caption = "prefilled";
    c.Corners = {TCoords{11.125, 22.25}, TCoords{-33.5, 44.75}, TCoords{55.0, -66.125},
                 TCoords{-77.25, 88.5}};
    c.Resolution = 777.125;
    c.NumCalLines = 2; // the reader starts the lines afresh
    for (int32_t i = 1; i <= c.NumCalLines; ++i) {
        c.CalLines[i].LineType = gtlParallel;
        c.CalLines[i].LineValue = 12.5 * i;
        c.CalLines[i].NumPoints = 1;
        c.CalLines[i].CalPoints[1] = TPoint{i, -i};
    }
    c.NumCalQuads = 3;
    for (int32_t k = 1; k <= c.NumCalQuads; ++k)
        c.CalQuads[k] = TCalQuad{40.0 + k, 8.0 - k, 100 * k, 7 * k};
    c.UTMZone = 17;
    c.UTMSouth = true;
    c.Ellipsoid = static_cast<TGeoEllipsoid>(GeoEllipsoidCount - 1);
    return c;
}

void CalFuzzCheckRecord(const TCalibData& Cal, TCalibModel Model, Checker& C) {
    C.Expect(Model <= cmUndefined, "model out of range");
    C.Expect(Cal.Ellipsoid < GeoEllipsoidCount, "ellipsoid out of range");
    C.Expect(Cal.NumCalLines >= 0 && Cal.NumCalLines <= gmMaxCalLines, "NumCalLines out of range");
    C.Expect(Cal.NumCalQuads >= 0 && Cal.NumCalQuads <= gmMaxCalQuads, "NumCalQuads out of range");
    for (const TCalibLine& line : Cal.CalLines) {
        C.Expect(line.NumPoints >= 0 && line.NumPoints <= gmMaxLinePoints,
                 "NumPoints of a line out of range");
        C.Expect(line.LineType == gtlMeridian || line.LineType == gtlParallel,
                 "line type out of range");
    }
}

// Every conversion at a few pixels and positions, some of them taken from
// the section itself: a result reported valid must be finite, an invalid one
// 0. Pixel results are integers; the sanitizers watch how they are made.
void CalFuzzProbeConversions(const TGeoMap& Map, Checker& C) {
    const TCalibData& cal = Map.CalibData();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    TPoint pixels[] = {{0, 0}, {250, 200}, {-1, -1}, {4000, 3000}, {kMax, kMin}, {0, 0}, {0, 0}};
    if (cal.NumCalQuads > 0)
        pixels[5] = TPoint{cal.CalQuads[1].MapX, cal.CalQuads[1].MapY};
    if (cal.NumCalLines > 0 && cal.CalLines[1].NumPoints > 0)
        pixels[6] = cal.CalLines[1].CalPoints[1];
    for (const TPoint& p : pixels) {
        bool valid = true;
        const double lat = Map.CalcLatitude(p, valid);
        C.Expect(valid ? std::isfinite(lat) : lat == 0.0,
                 "CalcLatitude: a valid result not finite, or an invalid one not 0");
        valid = true;
        const double lon = Map.CalcLongitude(p, valid);
        C.Expect(valid ? std::isfinite(lon) : lon == 0.0,
                 "CalcLongitude: a valid result not finite, or an invalid one not 0");
        Map.CalcUTMyFromNorthingX(5000000.0, p.X);
        Map.CalcUTMxFromEastingY(500000.0, p.Y);
    }

    TCoords positions[] = {{0.0, 0.0},
                           {47.5, 9.25},
                           {-89.9, 179.9},
                           {90.0, -180.0},
                           cal.Corners[gcoTopLeft],
                           cal.Corners[gcoBottomRight],
                           {0.0, 0.0}};
    if (cal.NumCalQuads > 0)
        positions[6] = TCoords{cal.CalQuads[1].Latitude, cal.CalQuads[1].Longitude};
    for (const TCoords& c : positions) {
        int32_t x = 0;
        int32_t y = 0;
        // Any answer is valid; what counts is that none crashes or traps.
        (void)Map.CalcPixelCoords(c.Latit, c.Longit, x, y);
        // Under cmUTM the quads hold northing and easting.
        (void)Map.CalcPixelCoordsUTM(c.Latit, c.Longit, x, y);
        (void)Map.CalcPixelCoordsUTM(5000000.0 + c.Latit, 500000.0 + c.Longit, x, y);
    }
}

// Does Lower (lower-cased input) hold Word at all? A field whose tag name
// does not occur cannot have been read.
bool CalFuzzMentions(std::string_view Lower, std::string_view Word) {
    return Lower.find(Word) != std::string_view::npos;
}

// Writes Cal with the stream writer and reads it back: the section must
// come back with the same lines, points, quad pixels, model, ellipsoid and
// zone (positions carry five decimals, so only their count is compared).
void CalFuzzRoundTrip(const TCalibData& Cal, TCalibModel Model, Checker& C) {
    TMemoryStream out;
    WriteRawCalDataToStream(out, "fuzz", Cal, Model);
    out.SetPosition(0);
    TCalibData back = CalFuzzPrefilled();
    TCalibModel backModel = cmUndefined;
    bool found = false;
    try {
        found = ParseCalibData(&out, "fuzz", back, backModel);
    } catch (const ENRVGeoMapError&) {
        C.Expect(false, "the reader refuses a section the writer made");
    }
    C.Expect(found, "the reader does not find a section the writer made");
    C.Expect(backModel == Model && back.Ellipsoid == Cal.Ellipsoid,
             "model or ellipsoid differs after writing and reading");
    C.Expect(back.NumCalLines == Cal.NumCalLines && back.NumCalQuads == Cal.NumCalQuads,
             "line or quad count differs after writing and reading");
    for (int32_t i = 1; i <= Cal.NumCalLines; ++i) {
        const TCalibLine& a = Cal.CalLines[i];
        const TCalibLine& b = back.CalLines[i];
        C.Expect(a.LineType == b.LineType && a.NumPoints == b.NumPoints,
                 "a line differs after writing and reading");
        C.Expect(!std::isfinite(a.LineValue) || a.LineValue == b.LineValue,
                 "a line value differs after writing and reading");
        for (int32_t k = 1; k <= a.NumPoints; ++k)
            C.Expect(a.CalPoints[k] == b.CalPoints[k],
                     "a line point differs after writing and reading");
    }
    for (int32_t k = 1; k <= Cal.NumCalQuads; ++k)
        C.Expect(Cal.CalQuads[k].MapX == back.CalQuads[k].MapX &&
                     Cal.CalQuads[k].MapY == back.CalQuads[k].MapY,
                 "a quad's pixel differs after writing and reading");
    if (Cal.UTMZone >= 1 && Cal.UTMZone <= 60)
        C.Expect(back.UTMZone == Cal.UTMZone && back.UTMSouth == Cal.UTMSouth,
                 "UTM zone differs after writing and reading");
}

} // namespace

int FuzzCalFileOne(const uint8_t* Data, std::size_t Size) {
    Checker c;
    TMemoryStream in;
    if (Size > 0)
        in.WriteBuffer(Data, static_cast<int64_t>(Size));
    const std::string lower =
        LowerCase(std::string_view(reinterpret_cast<const char*>(Data), Size));

    // 1. The free reader.
    const TCalibData before = CalFuzzPrefilled();
    TCalibData cal = before;
    TCalibModel model = cmMillerCylindrical;
    bool found = false;
    bool failed = false;
    in.SetPosition(0);
    try {
        found = ParseCalibData(&in, "", cal, model);
    } catch (const ENRVGeoMapError&) {
        failed = true;
    }
    CalFuzzCheckRecord(cal, model, c);
    if (!c.Ok()) // the checks below index the record by its counts
        return c.Result("calfile");
    c.Expect(in.Position() >= 0 && in.Position() <= in.Size(), "stream position out of range");
    if (!found && !failed) // no header met: nothing may have changed
        c.Expect(cal == before && model == cmMillerCylindrical,
                 "no section found, but the record changed");
    if (!CalFuzzMentions(lower, "calquads"))
        c.Expect(cal.NumCalQuads == before.NumCalQuads && cal.CalQuads == before.CalQuads,
                 "quads changed without a CalQuads tag");
    if (!CalFuzzMentions(lower, "corners"))
        c.Expect(cal.Corners == before.Corners, "corners changed without a Corners tag");
    if (!CalFuzzMentions(lower, "resolution"))
        c.Expect(cal.Resolution == before.Resolution, "resolution changed without its tag");
    if (!CalFuzzMentions(lower, "utmzone"))
        c.Expect(cal.UTMZone == before.UTMZone, "UTM zone changed without its tag");
    if (!CalFuzzMentions(lower, "ellipsoid"))
        c.Expect(cal.Ellipsoid == before.Ellipsoid, "ellipsoid changed without its tag");

    // 2. The control's reader, headless; a fuzzed map name must never open a
    // real file.
    {
        TGeoMap map(nullptr);
        map.SetSuppressPaint(true);
        // Repaints still size the control's surface; a small one keeps runs fast.
        map.SetBounds(0, 0, 8, 8);
        map.OnMapImageRequest = [](TObject*, std::string& FileName) { FileName.clear(); };
        in.SetPosition(0);
        bool loaded = false;
        try {
            map.LoadCalDataFromXML(&in, "");
            loaded = true;
        } catch (const ENRVGeoMapError&) {
        }
        CalFuzzCheckRecord(map.CalibData(), map.CalibModel(), c);
        if (!c.Ok())
            return c.Result("calfile");
        if (loaded) // short lines are dropped by the control's reader
            for (int32_t i = 1; i <= map.CalibData().NumCalLines; ++i)
                c.Expect(map.CalibData().CalLines[i].NumPoints >= 3,
                         "the control kept a line of fewer than 3 points");
        c.Expect(map.MapImgWidth() == 0 && map.MapImgHeight() == 0,
                 "the control opened a map image");
        CalFuzzProbeConversions(map, c);
    }

    // 3. What the writer makes of a record the reader accepted.
    if (found && !failed)
        CalFuzzRoundTrip(cal, model, c);
    return c.Result("calfile");
}

} // namespace cartaris::fuzz
