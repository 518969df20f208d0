// Calibration data of the map control: lines, quads, removal and restoring,
// the recalculation sequence, corners and resolution, quality, PositionInMap.
#include "Nrv_geomap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace cartaris {
namespace {

// Counts the pictures the control draws; the picture itself is not looked at.
class CountingMap : public TGeoMap {
public:
    // Names the component "Map1", the name that each expected error message below quotes, so the
    // strings compare equal only with this name set.
    explicit CountingMap(TComponent* AOwner) : TGeoMap(AOwner) { SetName("Map1"); }
    // Counts calls to Paint; tests compare it before and after a call to tell whether the control
    // recalculated and repainted exactly once, or not at all.
    int Paints = 0;

protected:
    // Overrides Paint so that each repaint only raises the count and nothing is drawn.
    void Paint() override { ++Paints; }
};

// Compared whole against e.what(), so the wording, quotes and component name must match exactly.
const std::string kAddMsg =
    "Component \"Map1\": current calibration model does not support this version of "
    "AddCalibPoint";
const std::string kRemoveMsg =
    "Component \"Map1\": current calibration model does not support this version of "
    "RemoveCalibPoint";
// Raised when a UTM quad's zone or hemisphere differs from the one the calibration holds.
const std::string kZoneMsg = "Component \"Map1\": UTM zone parameter changed";

// Runs Fn and returns the message of the ENRVGeoMapError it throws ("" if none).
std::string MapErrorOf(const std::function<void()>& Fn) {
    // Only ENRVGeoMapError is caught; any other exception escapes and fails the test that called
    // this.
    try {
        Fn();
    } catch (const ENRVGeoMapError& e) {
        return e.what();
    }
    return "";
}

std::vector<double> LineValues(const TGeoMap& Map) {
    std::vector<double> v;
    for (int32_t i = 1; i <= Map.CalibData().NumCalLines; ++i)
        v.push_back(Map.CalibData().CalLines[i].LineValue);
    return v;
}

// Equirectangular calibration of a 1000 x 1000 image: 1/1000 degree per
// pixel, 50°N 10°E at the top left.
void MakeEquiRect(TGeoMap& Map) {
    Map.SetMapBitMap(TBitmap(1000, 1000));
    Map.SetCalibModel(cmEquiRect);
    // Pixels (0, 0), (1000, 0) and (0, 1000) fix the affine mapping; pixel (1000, 1000) then falls
    // at 49°N 11°E, which later tests rely on.
    Map.AddCalibPoint(50.0, 10.0, 0, 0);
    Map.AddCalibPoint(50.0, 11.0, 1000, 0);
    Map.AddCalibPoint(49.0, 10.0, 0, 1000);
}

// --- Calibration lines -------------------------------------------------------

TEST(GmCalib, LinesAreIdentifiedByKindAndExactValue) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmParabolicIp);
    EXPECT_TRUE(map.AddCalibPoint(gtlMeridian, 10.0, 100, 200));
    EXPECT_TRUE(map.AddCalibPoint(gtlMeridian, 10.0, 100, 200));
    EXPECT_TRUE(map.AddCalibPoint(gtlParallel, 10.0, 100, 200));
    EXPECT_TRUE(map.AddCalibPoint(gtlMeridian, 10.0000001, 100, 200));
    const TCalibData& c = map.CalibData();
    ASSERT_EQ(c.NumCalLines, 3);
    EXPECT_EQ(c.CalLines[1].LineType, gtlMeridian);
    EXPECT_EQ(c.CalLines[1].NumPoints, 2); // duplicates are kept
    EXPECT_EQ(c.CalLines[1].CalPoints[2], (TPoint{100, 200}));
    EXPECT_EQ(c.CalLines[2].LineType, gtlParallel);
    EXPECT_EQ(c.CalLines[3].LineValue, 10.0000001);
}

TEST(GmCalib, FullLinesAndFullLineTableDropThePointButStillRecalculate) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmParabolicIp);
    // Parallels valued 1 to 25 fill the whole line table, one point each.
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(map.AddCalibPoint(gtlParallel, i, 0, i));
    for (int k = 2; k <= 10; ++k)
        ASSERT_TRUE(map.AddCalibPoint(gtlParallel, 1.0, k, 1));
    // A full copy of the record, so the check after the refusals covers every field.
    const TCalibData before = map.CalibData();

    int paints = map.Paints;
    // The refused add returns false, yet Paints still rises by one, so the recalculation runs
    // anyway.
    EXPECT_FALSE(map.AddCalibPoint(gtlMeridian, 26.0, 5, 5)); // 26th line
    EXPECT_EQ(map.Paints, paints + 1);
    paints = map.Paints;
    EXPECT_FALSE(map.AddCalibPoint(gtlParallel, 1.0, 11, 1)); // 11th point
    EXPECT_EQ(map.Paints, paints + 1);
    // The recalculations after both refusals must leave the record equal to the copy.
    EXPECT_EQ(map.CalibData(), before);
}

// Each case pairs a model with an overload it refuses: line adds need the line model, plain quad
// adds a quad model, the UTM add cmUTM, and line removal is refused under cmConicConformal.
TEST(GmCalib, WrongModelForAnOverloadRaisesAndChangesNothing) {
    struct Case {
        TCalibModel Model;
        const char* What;
        std::function<void(TGeoMap&)> Call;
        // Points at one of the shared expected messages declared above.
        const std::string* Msg;
    };
    const std::vector<Case> cases = {
        {cmBiquadraticPn, "line add", [](TGeoMap& m) { m.AddCalibPoint(gtlMeridian, 1, 1, 1); },
         &kAddMsg},
        {cmUndefined, "line add", [](TGeoMap& m) { m.AddCalibPoint(gtlMeridian, 1, 1, 1); },
         &kAddMsg},
        {cmParabolicIp, "quad add", [](TGeoMap& m) { m.AddCalibPoint(1.0, 2.0, 1, 1); }, &kAddMsg},
        {cmUTM, "quad add", [](TGeoMap& m) { m.AddCalibPoint(1.0, 2.0, 1, 1); }, &kAddMsg},
        {cmUndefined, "quad add", [](TGeoMap& m) { m.AddCalibPoint(1.0, 2.0, 1, 1); }, &kAddMsg},
        {cmEquiRect, "utm add", [](TGeoMap& m) { m.AddCalibPoint(1.0, 2.0, 32, hemiNorth, 1, 1); },
         &kAddMsg},
        {cmConicConformal, "line remove",
         [](TGeoMap& m) { m.RemoveCalibPoint(gtlMeridian, 1, 1, 1); }, &kRemoveMsg},
    };
    for (const Case& c : cases) {
        CountingMap map(nullptr);
        map.SetCalibModel(c.Model);
        const TCalibData before = map.CalibData();
        const int paints = map.Paints;
        // The error, the unchanged record and the unchanged paint count together show the model
        // check comes before any change or repaint.
        EXPECT_EQ(MapErrorOf([&] { c.Call(map); }), *c.Msg) << c.What << " under " << c.Model;
        EXPECT_EQ(map.CalibData(), before) << c.What;
        EXPECT_EQ(map.Paints, paints) << c.What;
    }
}

TEST(GmCalib, RemovingTheOnlyPointOfALineMovesTheLastLineIntoItsSlot) {
    for (bool nearest : {false, true}) {
        CountingMap map(nullptr);
        map.SetCalibModel(cmParabolicIp);
        for (int i = 1; i <= 5; ++i) {
            map.AddCalibPoint(gtlMeridian, i, 100 * i, 0);
            if (i != 2)
                map.AddCalibPoint(gtlMeridian, i, 100 * i, 50);
        }
        const int paints = map.Paints;
        // Pixel (201, 1) is nearest to (200, 0), squared distance 2, so both branches remove the
        // same point.
        if (nearest)
            EXPECT_TRUE(map.RemoveCalibPoint(201, 1));
        else
            EXPECT_TRUE(map.RemoveCalibPoint(gtlMeridian, 2.0, 200, 0));
        EXPECT_EQ(map.Paints, paints + 1);
        EXPECT_EQ(LineValues(map), (std::vector<double>{1, 5, 3, 4})) << nearest;
    }
}

TEST(GmCalib, ExactRemovalMovesTheLastPointAndNeedsTheExactPixel) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmParabolicIp);
    // Four points on one parallel: (10, 5), (20, 5), (30, 5), (40, 5).
    for (int k = 1; k <= 4; ++k)
        map.AddCalibPoint(gtlParallel, 20.0, 10 * k, 5);
    // Exact removal needs kind, value and pixel all to match; any one mismatch returns false.
    EXPECT_FALSE(map.RemoveCalibPoint(gtlParallel, 20.0, 10, 6));   // no such pixel
    EXPECT_FALSE(map.RemoveCalibPoint(gtlMeridian, 20.0, 10, 5));   // no such line
    EXPECT_FALSE(map.RemoveCalibPoint(gtlParallel, 20.001, 10, 5)); // no such value
    // Removing (20, 5) puts the last point, (40, 5), into slot 2, hence the order 10, 40, 30
    // below.
    EXPECT_TRUE(map.RemoveCalibPoint(gtlParallel, 20.0, 20, 5));
    const TCalibLine& l = map.CalibData().CalLines[1];
    ASSERT_EQ(l.NumPoints, 3);
    EXPECT_EQ(l.CalPoints[1], (TPoint{10, 5}));
    EXPECT_EQ(l.CalPoints[2], (TPoint{40, 5}));
    EXPECT_EQ(l.CalPoints[3], (TPoint{30, 5}));
}

TEST(GmCalib, NearestRemovalTakesTheFirstOfEqualDistances) {
    // Lines: the tie between line 1 point 2 and line 2 point 1 goes to line 1;
    // within line 1 the tie between points 1 and 2 goes to point 1.
    CountingMap map(nullptr);
    map.SetCalibModel(cmParabolicIp);
    map.AddCalibPoint(gtlMeridian, 1.0, 90, 100);
    map.AddCalibPoint(gtlMeridian, 1.0, 110, 100);
    map.AddCalibPoint(gtlParallel, 2.0, 100, 110);
    EXPECT_TRUE(map.RemoveCalibPoint(100, 100));
    EXPECT_EQ(map.CalibData().CalLines[1].NumPoints, 1);
    EXPECT_EQ(map.CalibData().CalLines[1].CalPoints[1], (TPoint{110, 100}));
    EXPECT_TRUE(map.RemoveCalibPoint(100, 100));
    EXPECT_EQ(LineValues(map), (std::vector<double>{2.0}));

    // Quads: the lower index wins; the last quad fills the gap.
    CountingMap q(nullptr);
    q.SetCalibModel(cmEquiRect);
    // From (0, 0) quad 1 is at distance 0 and the other three all at 5.
    q.AddCalibPoint(1.0, 1.0, 0, 0);
    q.AddCalibPoint(2.0, 2.0, 3, 4);
    q.AddCalibPoint(3.0, 3.0, -3, -4);
    q.AddCalibPoint(4.0, 4.0, 4, 3);
    // Quad 1 goes and the last quad, (4, 3), fills slot 1.
    EXPECT_TRUE(q.RemoveCalibPoint(0, 0));
    // All three left tie at 5; slot 1 goes and the last quad, latitude 3, fills it, leaving
    // latitudes 3 and 2.
    EXPECT_TRUE(q.RemoveCalibPoint(0, 0));
    ASSERT_EQ(q.CalibData().NumCalQuads, 2);
    EXPECT_EQ(q.CalibData().CalQuads[1].Latitude, 3.0);
    EXPECT_EQ(q.CalibData().CalQuads[2].Latitude, 2.0);
}

TEST(GmCalib, NearestDistanceIsExactAtTheEndsOfThePixelRange) {
    // The far quad's squared distance exceeds 2^64; a wrapped or truncated sum
    // would make it the nearest.
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    CountingMap map(nullptr);
    map.SetCalibModel(cmBiquadraticPn);
    // From (hi, hi) this quad is about 2^32 away on each axis, squared sum near 2^65; the other is
    // 2^32 - 1 away on x only, squared sum just under 2^64.
    map.AddCalibPoint(1.0, 1.0, lo, lo);
    map.AddCalibPoint(2.0, 2.0, lo, hi);
    // So quad 2 must be the one removed, leaving latitude 1.
    EXPECT_TRUE(map.RemoveCalibPoint(hi, hi));
    ASSERT_EQ(map.CalibData().NumCalQuads, 1);
    EXPECT_EQ(map.CalibData().CalQuads[1].Latitude, 1.0);
}

TEST(GmCalib, NearestRemovalWithNothingToRemoveStillRecalculates) {
    // One line model, one quad model and the undefined model: each has nothing to remove, returns
    // false and still repaints once.
    for (TCalibModel m : {cmParabolicIp, cmEquiRect, cmUndefined}) {
        CountingMap map(nullptr);
        map.SetCalibModel(m);
        const int paints = map.Paints;
        EXPECT_FALSE(map.RemoveCalibPoint(5, 5));
        EXPECT_EQ(map.Paints, paints + 1);
    }
}

// --- Restoring --------------------------------------------------------------

TEST(GmCalib, RestoreBringsBackTheRemovedPointOnce) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmParabolicIp);
    map.AddCalibPoint(gtlMeridian, 7.5, 10, 20);
    map.AddCalibPoint(gtlParallel, 3.0, 500, 500);
    // Pixel (11, 21) is nearest the meridian's only point, so the meridian line empties and the
    // parallel moves into slot 1.
    ASSERT_TRUE(map.RemoveCalibPoint(11, 21));
    ASSERT_EQ(map.CalibData().NumCalLines, 1);
    map.RestoreLastDeletedCalPoint();
    map.RestoreLastDeletedCalPoint();
    const TCalibData& c = map.CalibData();
    ASSERT_EQ(c.NumCalLines, 2);
    EXPECT_EQ(c.CalLines[2].LineType, gtlMeridian);
    EXPECT_EQ(c.CalLines[2].LineValue, 7.5);
    ASSERT_EQ(c.CalLines[2].NumPoints, 1);
    EXPECT_EQ(c.CalLines[2].CalPoints[1], (TPoint{10, 20}));

    CountingMap q(nullptr);
    q.SetCalibModel(cmMillerCylindrical);
    q.AddCalibPoint(1.5, 2.5, 30, 40);
    // With a single quad, nearest removal from any pixel takes it.
    ASSERT_TRUE(q.RemoveCalibPoint(0, 0));
    q.RestoreLastDeletedCalPoint();
    q.RestoreLastDeletedCalPoint();
    ASSERT_EQ(q.CalibData().NumCalQuads, 1);
    EXPECT_EQ(q.CalibData().CalQuads[1], (TCalQuad{1.5, 2.5, 30, 40}));
}

TEST(GmCalib, RestoreUnderUTMUsesTheCalibrationsOwnZone) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmUTM);
    map.SetUTMZone(33);
    map.SetUTMHemisphere(hemiSouth);
    // Both quads carry the zone and hemisphere set above, so the adds raise no zone error.
    map.AddCalibPoint(6100000.0, 400000.0, 33, hemiSouth, 10, 10);
    map.AddCalibPoint(6000000.0, 500000.0, 33, hemiSouth, 900, 800);
    ASSERT_TRUE(map.RemoveCalibPoint(12, 12));
    // The quad comes back at the end of the table, slot 2, not at its old slot 1.
    map.RestoreLastDeletedCalPoint();
    ASSERT_EQ(map.CalibData().NumCalQuads, 2);
    EXPECT_EQ(map.CalibData().CalQuads[2], (TCalQuad{6100000.0, 400000.0, 10, 10}));
    map.RestoreLastDeletedCalPoint(); // flag cleared: nothing more
    EXPECT_EQ(map.CalibData().NumCalQuads, 2);
}

TEST(GmCalib, RestoreUnderUndefinedDoesNothing) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmEquiRect);
    map.AddCalibPoint(1.0, 1.0, 0, 0);
    ASSERT_TRUE(map.RemoveCalibPoint(0, 0));
    map.SetCalibModel(cmUndefined);
    // Under cmUndefined the restore adds nothing but leaves the pending restore in place for the
    // model set next.
    map.RestoreLastDeletedCalPoint();
    EXPECT_EQ(map.CalibData().NumCalQuads, 0);
    map.SetCalibModel(cmEquiRect); // the flag survived
    map.RestoreLastDeletedCalPoint();
    EXPECT_EQ(map.CalibData().NumCalQuads, 1);
}

// --- Quads ------------------------------------------------------------------

TEST(GmCalib, TheTwoHundredFirstQuadIsDroppedWithoutRecalculation) {
    CountingMap map(nullptr);
    map.SetMapBitMap(TBitmap(100, 100));
    map.SetCalibModel(cmEquiRect);
    TCalibData c;
    // The record is filled to the quad capacity of 200 directly, not through AddCalibPoint.
    c.NumCalQuads = 200;
    for (int i = 1; i <= 200; ++i)
        c.CalQuads[i] = TCalQuad{50.0 - i / 1000.0, 10.0 + i / 1000.0, i, i};
    map.SetCalibData(c); // no recalculation: corners stay 0
    const int paints = map.Paints;
    // The 201st quad returns false yet repaints once, and the record keeps all 200 quads
    // unchanged.
    EXPECT_FALSE(map.AddCalibPoint(1.0, 1.0, 1, 1));
    EXPECT_EQ(map.Paints, paints + 1);
    EXPECT_EQ(map.CalibData(), c);

    map.SetCalibModel(cmUTM);
    map.SetUTMZone(32);
    // With zone and hemisphere matching, the UTM overload also returns false at capacity instead
    // of raising.
    EXPECT_FALSE(map.AddCalibPoint(1.0, 1.0, 32, hemiNorth, 1, 1));
    EXPECT_EQ(map.CalibData().NumCalQuads, 200);
}

TEST(GmCalib, UTMQuadsNeedTheCalibrationsZoneAndHemisphere) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmUTM);
    map.ClearCalibData();
    // After clearing, a quad in zone 32 or -1 does not match the calibration's zone and raises.
    EXPECT_EQ(MapErrorOf([&] { map.AddCalibPoint(5e6, 5e5, 32, hemiNorth, 1, 1); }), kZoneMsg);
    EXPECT_EQ(MapErrorOf([&] { map.AddCalibPoint(5e6, 5e5, -1, hemiNorth, 1, 1); }), kZoneMsg);
    map.ClearCalibData();
    // After these four values the zone reads -1; 60 is then accepted as a zone.
    for (int32_t z : {0, 61, -1, -100})
        map.SetUTMZone(z);
    EXPECT_EQ(map.GetUTMZone(), -1);
    map.SetUTMZone(60);
    EXPECT_EQ(map.GetUTMZone(), 60);
    map.SetUTMZone(32);
    EXPECT_TRUE(map.AddCalibPoint(5e6, 5e5, 32, hemiNorth, 1, 1));
    // Once a quad is stored, a different hemisphere or zone raises and the quad is not added.
    EXPECT_EQ(MapErrorOf([&] { map.AddCalibPoint(5e6, 5e5, 32, hemiSouth, 1, 1); }), kZoneMsg);
    EXPECT_EQ(MapErrorOf([&] { map.AddCalibPoint(5e6, 5e5, 33, hemiNorth, 1, 1); }), kZoneMsg);
    EXPECT_EQ(map.CalibData().NumCalQuads, 1);
    EXPECT_EQ(map.CalibData().CalQuads[1], (TCalQuad{5e6, 5e5, 1, 1}));
}

TEST(GmCalib, AddingAQuadRefitsAndRepaintsOnce) {
    CountingMap map(nullptr);
    MakeEquiRect(map);
    const int paints = map.Paints;
    // The fourth corner at pixel (1000, 1000) agrees with the affine mapping, so the refit keeps
    // 49.5°N 10.5°E at the image centre.
    EXPECT_TRUE(map.AddCalibPoint(49.0, 11.0, 1000, 1000));
    EXPECT_EQ(map.Paints, paints + 1);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(map.CalcPixelCoords(49.5, 10.5, x, y));
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 500);
}

// --- Model, clearing, record ------------------------------------------------

TEST(GmCalib, SettingTheModelRecalculatesButConvertsNoData) {
    CountingMap map(nullptr);
    map.SetMapBitMap(TBitmap(1000, 1000));
    TCalibData c;
    c.NumCalQuads = 3;
    c.CalQuads[1] = TCalQuad{50.0, 10.0, 0, 0};
    c.CalQuads[2] = TCalQuad{50.0, 11.0, 1000, 0};
    c.CalQuads[3] = TCalQuad{49.0, 10.0, 0, 1000};
    c.NumCalLines = 1;
    c.CalLines[1].NumPoints = 1;
    map.SetCalibData(c);
    const int paints = map.Paints;
    // Setting the model refits the quads already in the record, giving the bottom-right corner
    // 49°N 11°E, but the line entry stays as it was.
    map.SetCalibModel(cmEquiRect);
    EXPECT_EQ(map.Paints, paints + 1);
    EXPECT_NEAR(map.CalibData().Corners[gcoBottomRight].Latit, 49.0, 1e-12);
    EXPECT_NEAR(map.CalibData().Corners[gcoBottomRight].Longit, 11.0, 1e-12);
    EXPECT_EQ(map.CalibData().NumCalLines, 1);
    // 42 is no model, so the control falls back to cmUndefined and the three quads stay.
    map.SetCalibModel(static_cast<TCalibModel>(42));
    EXPECT_EQ(map.CalibModel(), cmUndefined);
    EXPECT_EQ(map.CalibData().NumCalQuads, 3);
}

TEST(GmCalib, ClearCalibDataEmptiesTheRecordButKeepsNamesAndModel) {
    CountingMap map(nullptr);
    MakeEquiRect(map);
    TCalibData c = map.CalibData();
    c.MapFName = "map.jpg";
    c.Caption = "Caption";
    c.UTMZone = 12;
    c.UTMSouth = true;
    c.Ellipsoid = gelWGS72;
    c.NumCalLines = 2;
    c.CalLines[1].NumPoints = 3;
    c.CalLines[2].NumPoints = 10;
    c.CalLines[7].NumPoints = 4; // beyond the count: cleared too
    map.SetCalibData(c);
    const int paints = map.Paints;
    // Clearing empties the record and repaints once; file name and caption survive, while zone,
    // hemisphere and ellipsoid go back to their defaults.
    map.ClearCalibData();
    EXPECT_EQ(map.Paints, paints + 1);

    TCalibData expected;
    expected.MapFName = "map.jpg";
    expected.Caption = "Caption";
    for (int i = 1; i <= 25; ++i) { // kinds, values and point slots stay; counts go
        expected.CalLines[i] = c.CalLines[i];
        expected.CalLines[i].NumPoints = 0;
    }
    EXPECT_EQ(map.CalibData(), expected);
    EXPECT_EQ(map.CalibModel(), cmEquiRect);
    // The affine parameters are gone: every pixel maps to 0°, 0°.
    bool valid = false;
    // Only the returned values are checked here, not the valid flag.
    EXPECT_EQ(map.CalcLatitude(500, 500, valid), 0.0);
    EXPECT_EQ(map.CalcLongitude(500, 500, valid), 0.0);
}

TEST(GmCalib, WritingTheRecordClampsCountsToTheCapacities) {
    CountingMap map(nullptr);
    TCalibData c;
    c.NumCalLines = 1000;
    c.NumCalQuads = 201;
    c.CalLines[3].NumPoints = 11;
    c.CalLines[4].NumPoints = -7;
    // Each count is clamped on its own: lines to 25, quads to 200, points per line into 0 to 10.
    c.CalLines[25].NumPoints = std::numeric_limits<int32_t>::max();
    map.SetCalibData(c);
    EXPECT_EQ(map.CalibData().NumCalLines, 25);
    EXPECT_EQ(map.CalibData().NumCalQuads, 200);
    EXPECT_EQ(map.CalibData().CalLines[3].NumPoints, 10);
    EXPECT_EQ(map.CalibData().CalLines[4].NumPoints, 0);
    EXPECT_EQ(map.CalibData().CalLines[25].NumPoints, 10);
    // Negative counts, down to the int32 minimum, become 0.
    c.NumCalLines = -3;
    c.NumCalQuads = std::numeric_limits<int32_t>::min();
    map.SetCalibData(c);
    EXPECT_EQ(map.CalibData().NumCalLines, 0);
    EXPECT_EQ(map.CalibData().NumCalQuads, 0);

    // Everything that walks the record stays inside it (checked under ASan).
    c.NumCalLines = 25;
    c.NumCalQuads = 200;
    map.SetCalibData(c);
    // Both a line model and a quad model walk full tables through removal, restore and quality.
    for (TCalibModel m : {cmParabolicIp, cmEquiRect}) {
        map.SetCalibModel(m);
        map.RemoveCalibPoint(0, 0);
        map.RestoreLastDeletedCalPoint();
        double qx = -1, qy = -1;
        map.CalibQuality(qx, qy);
    }
}

// --- Corners, resolution, quality -------------------------------------------

TEST(GmCalib, CornersComeFromTheImagesOuterPixelEdges) {
    CountingMap map(nullptr);
    MakeEquiRect(map);
    // Corners are the images outer pixel edges, pixels (0, 0) to (1000, 1000), so they equal the
    // calibration's 50/49°N and 10/11°E exactly.
    const TCornerArray& k = map.CalibData().Corners;
    EXPECT_NEAR(k[gcoTopLeft].Latit, 50.0, 1e-12);
    EXPECT_NEAR(k[gcoTopLeft].Longit, 10.0, 1e-12);
    EXPECT_NEAR(k[gcoBottomLeft].Latit, 49.0, 1e-12);
    EXPECT_NEAR(k[gcoBottomLeft].Longit, 10.0, 1e-12);
    EXPECT_NEAR(k[gcoBottomRight].Latit, 49.0, 1e-12);
    EXPECT_NEAR(k[gcoBottomRight].Longit, 11.0, 1e-12);
    EXPECT_NEAR(k[gcoTopRight].Latit, 50.0, 1e-12);
    EXPECT_NEAR(k[gcoTopRight].Longit, 11.0, 1e-12);
}

TEST(GmCalib, ResolutionAlongTheMiddleRow) {
    // Equator-centred maps of 1000 pixels whose middle row spans S degrees of
    // longitude from -100°. The short great-circle arc is min(S, 360 - S) mod
    // 360; beyond 180° half a circumference is added, beyond 360° a whole one.
    constexpr double R = 6378000.0;
    constexpr double deg = std::numbers::pi / 180.0;
    struct Case {
        double Span;
        double ExpectedMetres;
    };
    const Case cases[] = {
        {10.0, 10.0 * deg * R},
        {179.0, 179.0 * deg * R},
        {250.0, 110.0 * deg * R + std::numbers::pi * R},
        {400.0, 40.0 * deg * R + 2 * std::numbers::pi * R},
    };
    for (const Case& c : cases) {
        CountingMap map(nullptr);
        // 500 pixels high with latitude 1 at the top and -1 at the bottom puts the equator on the
        // middle row, y = 250.
        map.SetMapBitMap(TBitmap(1000, 500));
        map.SetCalibModel(cmEquiRect);
        map.AddCalibPoint(1.0, -100.0, 0, 0);
        map.AddCalibPoint(1.0, -100.0 + c.Span, 1000, 0);
        map.AddCalibPoint(-1.0, -100.0, 0, 500);
        // Resolution is metres per pixel across 1000 pixels; for a span of 250° it is (110° in
        // radians × R + πR) / 1000, about 32,282 m.
        EXPECT_NEAR(map.CalibData().Resolution, c.ExpectedMetres / 1000.0, 1e-6) << c.Span;
    }
}

TEST(GmCalib, ResolutionIsZeroWithoutAnImageButCornersAreComputed) {
    CountingMap map(nullptr);
    map.SetCalibModel(cmEquiRect);
    map.AddCalibPoint(50.0, 10.0, 0, 0);
    map.AddCalibPoint(50.0, 11.0, 1000, 0);
    map.AddCalibPoint(49.0, 10.0, 0, 1000);
    // Without an image there is no width to measure across, so resolution stays 0 while corners
    // are still computed.
    EXPECT_EQ(map.CalibData().Resolution, 0.0);
    for (const TCoords& k : map.CalibData().Corners) { // pixel (0, 0) for every corner
        EXPECT_NEAR(k.Latit, 50.0, 1e-12);
        EXPECT_NEAR(k.Longit, 10.0, 1e-12);
    }
}

TEST(GmCalib, QualityIsTheResidualSpreadOfTheQuadPixels) {
    CountingMap map(nullptr);
    MakeEquiRect(map);
    map.AddCalibPoint(49.0, 11.0, 1000, 1000);
    double qx = -1, qy = -1;
    map.CalibQuality(qx, qy);
    // Four quads lying exactly on an affine mapping leave no residual in either axis.
    EXPECT_NEAR(qx, 0.0, 1e-9);
    EXPECT_NEAR(qy, 0.0, 1e-9);

    // A quad 40 pixels off the affine picture leaves residuals the fit
    // cannot absorb.
    map.AddCalibPoint(49.5, 10.5, 540, 460);
    map.CalibQuality(qx, qy);
    EXPECT_GT(qx, 1.0);
    EXPECT_GT(qy, 1.0);

    // UTM quads go through the grid conversion.
    CountingMap utm(nullptr);
    utm.SetCalibModel(cmUTM);
    utm.SetUTMZone(32);
    // Four quads 10 km apart on a 1000-pixel square fit exactly, so the UTM residual is 0 as well.
    utm.AddCalibPoint(5500000.0, 400000.0, 32, hemiNorth, 0, 0);
    utm.AddCalibPoint(5500000.0, 410000.0, 32, hemiNorth, 1000, 0);
    utm.AddCalibPoint(5490000.0, 400000.0, 32, hemiNorth, 0, 1000);
    utm.AddCalibPoint(5490000.0, 410000.0, 32, hemiNorth, 1000, 1000);
    utm.CalibQuality(qx, qy);
    EXPECT_NEAR(qx, 0.0, 1e-9);
    EXPECT_NEAR(qy, 0.0, 1e-9);

    // No quads are looked at under the line model.
    CountingMap para(nullptr);
    para.SetCalibModel(cmParabolicIp);
    // The line model has no quads to measure, and both outputs are set to 0 rather than left at
    // -1.
    para.CalibQuality(qx, qy);
    EXPECT_EQ(qx, 0.0);
    EXPECT_EQ(qy, 0.0);
}

// --- PositionInMap ----------------------------------------------------------

TEST(GmCalib, PositionInMapIsStrictlyInside) {
    // A skewed map: top left (50, 10), bottom left (49, 10.2), bottom right
    // (49.1, 11.3), top right (50.2, 11).
    TCornerArray k;
    k[gcoTopLeft] = {50.0, 10.0};
    k[gcoBottomLeft] = {49.0, 10.2};
    k[gcoBottomRight] = {49.1, 11.3};
    k[gcoTopRight] = {50.2, 11.0};
    struct Case {
        double Lat, Long;
        bool Inside;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {49.5, 10.5, true},  {49.95, 10.1, true}, {50.0, 10.0, false}, // corner
        {49.1, 11.3, false},                                           // corner
        {50.1, 10.5, false},                                           // on the top edge
        {49.5, 10.1, false},                                           // on the left edge
        {50.3, 10.5, false}, {48.0, 10.5, false}, {49.5, 9.0, false},  {49.5, 12.0, false},
        {nan, 10.5, false},  {49.5, nan, false},  {50.4, 12.0, false}, // on the line through the
                                                                       // top edge, beyond the
                                                                       // corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionInMap(c.Lat, c.Long, k), c.Inside) << c.Lat << ", " << c.Long;

    // Corner order does not matter for the sign: the mirrored quadrilateral too.
    TCornerArray m = {k[gcoTopRight], k[gcoBottomRight], k[gcoBottomLeft], k[gcoTopLeft]};
    EXPECT_TRUE(PositionInMap(49.5, 10.5, m));

    // With all corners at the origin the area is empty, so no point is inside, the origin
    // included.
    const TCornerArray zero{};
    for (const Case& c : cases)
        EXPECT_FALSE(PositionInMap(c.Lat, c.Long, zero));
    EXPECT_FALSE(PositionInMap(0.0, 0.0, zero));

    CountingMap map(nullptr);
    MakeEquiRect(map);
    EXPECT_TRUE(map.IsPositionWithinMap(49.5, 10.5));
    EXPECT_FALSE(map.IsPositionWithinMap(51.0, 10.5));
    // Clearing resets the corners, so even the centre of the former map is outside.
    map.ClearCalibData();
    EXPECT_FALSE(map.IsPositionWithinMap(49.5, 10.5));
}

} // namespace
} // namespace cartaris
