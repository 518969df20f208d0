// One run of the calibration-file fuzz harness, shared by the libFuzzer
// target (fuzz_calfile.cpp) and the corpus replay test (tests/map).
//
// The input is read as a calibration section three ways: by the free reader
// into a record filled beforehand, by a headless map control (which also
// fits the model), and, when the free reader succeeded, once more from what
// the stream writer makes of the record. ENRVGeoMapError is the expected
// answer to bad input; any other exception, a crash, a sanitizer report or a
// broken invariant (abort) is a finding.
#pragma once

#include "Nrv_geoellipsoid.h"
#include "Nrv_gmcalfile.h"
#include "Nrv_gmcontrol.h"
#include "Nrv_gmtypes.h"
#include "Plt_rtl.h"
#include "Plt_streams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace cartaris::fuzz {

inline void CalFuzzCheck(bool Condition) {
    if (!Condition)
        std::abort();
}

// Values no section is likely to hold, so that a field the reader should
// have left alone is seen to have changed.
inline TCalibData CalFuzzPrefilled() {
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

inline void CalFuzzCheckRecord(const TCalibData& Cal, TCalibModel Model) {
    CalFuzzCheck(Model <= cmUndefined);
    CalFuzzCheck(Cal.Ellipsoid < GeoEllipsoidCount);
    CalFuzzCheck(Cal.NumCalLines >= 0 && Cal.NumCalLines <= gmMaxCalLines);
    CalFuzzCheck(Cal.NumCalQuads >= 0 && Cal.NumCalQuads <= gmMaxCalQuads);
    for (const TCalibLine& line : Cal.CalLines) {
        CalFuzzCheck(line.NumPoints >= 0 && line.NumPoints <= gmMaxLinePoints);
        CalFuzzCheck(line.LineType == gtlMeridian || line.LineType == gtlParallel);
    }
}

// Every conversion at a few pixels and positions, some of them taken from
// the section itself: a result reported valid must be finite, an invalid one
// 0. Pixel results are integers; the sanitizers watch how they are made.
inline void CalFuzzProbeConversions(const TGeoMap& Map) {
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
        CalFuzzCheck(valid ? std::isfinite(lat) : lat == 0.0);
        valid = true;
        const double lon = Map.CalcLongitude(p, valid);
        CalFuzzCheck(valid ? std::isfinite(lon) : lon == 0.0);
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
        Map.CalcPixelCoords(c.Latit, c.Longit, x, y);
        // Under cmUTM the quads hold northing and easting.
        Map.CalcPixelCoordsUTM(c.Latit, c.Longit, x, y);
        Map.CalcPixelCoordsUTM(5000000.0 + c.Latit, 500000.0 + c.Longit, x, y);
    }
}

// Does Lower (lower-cased input) hold Word at all? A field whose tag name
// does not occur cannot have been read.
inline bool CalFuzzMentions(std::string_view Lower, std::string_view Word) {
    return Lower.find(Word) != std::string_view::npos;
}

// Writes Cal with the stream writer and reads it back: the section must
// come back with the same lines, points, quad pixels, model, ellipsoid and
// zone (positions carry five decimals, so only their count is compared).
inline void CalFuzzRoundTrip(const TCalibData& Cal, TCalibModel Model) {
    TMemoryStream out;
    WriteRawCalDataToStream(out, "fuzz", Cal, Model);
    out.SetPosition(0);
    TCalibData back = CalFuzzPrefilled();
    TCalibModel backModel = cmUndefined;
    bool found = false;
    try {
        found = ParseCalibData(&out, "fuzz", back, backModel);
    } catch (const ENRVGeoMapError&) {
        CalFuzzCheck(false); // the writer made a section its reader refuses
    }
    CalFuzzCheck(found);
    CalFuzzCheck(backModel == Model && back.Ellipsoid == Cal.Ellipsoid);
    CalFuzzCheck(back.NumCalLines == Cal.NumCalLines && back.NumCalQuads == Cal.NumCalQuads);
    for (int32_t i = 1; i <= Cal.NumCalLines; ++i) {
        const TCalibLine& a = Cal.CalLines[i];
        const TCalibLine& b = back.CalLines[i];
        CalFuzzCheck(a.LineType == b.LineType && a.NumPoints == b.NumPoints);
        CalFuzzCheck(!std::isfinite(a.LineValue) || a.LineValue == b.LineValue);
        for (int32_t k = 1; k <= a.NumPoints; ++k)
            CalFuzzCheck(a.CalPoints[k] == b.CalPoints[k]);
    }
    for (int32_t k = 1; k <= Cal.NumCalQuads; ++k)
        CalFuzzCheck(Cal.CalQuads[k].MapX == back.CalQuads[k].MapX &&
                     Cal.CalQuads[k].MapY == back.CalQuads[k].MapY);
    if (Cal.UTMZone >= 1 && Cal.UTMZone <= 60)
        CalFuzzCheck(back.UTMZone == Cal.UTMZone && back.UTMSouth == Cal.UTMSouth);
}

inline int FuzzCalFileOne(const uint8_t* Data, std::size_t Size) {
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
    CalFuzzCheckRecord(cal, model);
    CalFuzzCheck(in.Position() >= 0 && in.Position() <= in.Size());
    if (!found && !failed) // no header met: nothing may have changed
        CalFuzzCheck(cal == before && model == cmMillerCylindrical);
    if (!CalFuzzMentions(lower, "calquads"))
        CalFuzzCheck(cal.NumCalQuads == before.NumCalQuads && cal.CalQuads == before.CalQuads);
    if (!CalFuzzMentions(lower, "corners"))
        CalFuzzCheck(cal.Corners == before.Corners);
    if (!CalFuzzMentions(lower, "resolution"))
        CalFuzzCheck(cal.Resolution == before.Resolution);
    if (!CalFuzzMentions(lower, "utmzone"))
        CalFuzzCheck(cal.UTMZone == before.UTMZone);
    if (!CalFuzzMentions(lower, "ellipsoid"))
        CalFuzzCheck(cal.Ellipsoid == before.Ellipsoid);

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
        CalFuzzCheckRecord(map.CalibData(), map.CalibModel());
        if (loaded) // short lines are dropped by the control's reader
            for (int32_t i = 1; i <= map.CalibData().NumCalLines; ++i)
                CalFuzzCheck(map.CalibData().CalLines[i].NumPoints >= 3);
        CalFuzzCheck(map.MapImgWidth() == 0 && map.MapImgHeight() == 0);
        CalFuzzProbeConversions(map);
    }

    // 3. What the writer makes of a record the reader accepted.
    if (found && !failed)
        CalFuzzRoundTrip(cal, model);
    return 0;
}

} // namespace cartaris::fuzz
