// View geometry of the map control: magnification, top left, conversions
// between control and map-image pixels, fitting, centring and the zoom ring.
#include "Nrv_geomap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace cartaris {
namespace {

// Counts Paint calls so tests can tell which operations repaint. Construction does not paint,
// since Paints starts at 0 and the first setter brings it to 1.
class CountingMap : public TGeoMap {
public:
    using TGeoMap::TGeoMap;
    int Paints = 0;

protected:
    void Paint() override { ++Paints; }
};

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(GmView, ConversionsBetweenControlAndImagePixels) {
    struct Case {
        double Mag;
        TPoint TopLeft, Control, Image;
    };
    // Image = (Rnd(Control / Mag) + TopLeft); 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
    const Case cases[] = {
        {4.0, {100, 50}, {10, 10}, {102, 52}},
        {4.0, {100, 50}, {14, -10}, {104, 48}},
        {0.5, {-7, 3}, {3, 0}, {-1, 3}},
        {1.0, {0, 0}, {kMax, kMin}, {kMax, kMin}},
    };
    for (const Case& c : cases) {
        CountingMap map(nullptr);
        map.SetMagnification(c.Mag);
        map.SetTopLeft(c.TopLeft);
        // Case 2: 14/4 = 3.5 rounds to 4, giving 104; -10/4 = -2.5 rounds to -2, giving 48.
        EXPECT_EQ(map.ControlToMapImage(c.Control), c.Image) << c.Mag;
    }
    CountingMap map(nullptr);
    map.SetMagnification(4.0);
    map.SetTopLeft(TPoint{100, 50});
    // The reverse multiplies by the magnification: (102-100)*4 = 8, and (99-100)*4 = -4.
    EXPECT_EQ(map.MapImageToControl(TPoint{102, 52}), (TPoint{8, 8}));
    EXPECT_EQ(map.MapImageToControl(TPoint{99, 49}), (TPoint{-4, -4}));
    map.SetMagnification(0.25);
    EXPECT_EQ(map.MapImageToControl(TPoint{110, 56}), (TPoint{2, 2})); // 2.5 -> 2, 1.5 -> 2
}

TEST(GmView, ConversionsSaturateInsteadOfOverflowing) {
    CountingMap map(nullptr);
    map.SetTopLeft(TPoint{kMax - 10, kMin + 10});
    map.SetMagnification(1e-3);
    // 1000/0.001 = 1e6 added to kMax-10 would overflow, so it clamps to kMax. -5/0.001 = -5000
    // still fits, giving kMax-5010.
    EXPECT_EQ(map.ControlToMapImage(TPoint{1000, -1000}), (TPoint{kMax, kMin}));
    EXPECT_EQ(map.ControlToMapImage(TPoint{-5, 5}), (TPoint{kMax - 5010, kMin + 5010}));
    map.SetTopLeft(TPoint{kMin, kMax});
    map.SetMagnification(1e6);
    // (kMax-kMin)*1e6 clamps to kMax, while (kMin-kMin)*1e6 is exactly 0.
    EXPECT_EQ(map.MapImageToControl(TPoint{kMax, kMin}), (TPoint{kMax, kMin}));
    EXPECT_EQ(map.MapImageToControl(TPoint{kMin, kMax}), (TPoint{0, 0}));
}

// Each accepted setter repaints once. Zero, negative, infinite and NaN magnifications are dropped
// without a repaint, and the top left is stored without being held to any image.
TEST(GmView, MagnificationAndTopLeftStoreAndRepaint) {
    CountingMap map(nullptr);
    map.SetTopLeft(TPoint{-40, 90000}); // not confined
    EXPECT_EQ(map.Paints, 1);
    map.SetMagnification(2.5);
    EXPECT_EQ(map.Magnification(), 2.5);
    EXPECT_EQ(map.TopLeft(), (TPoint{-40, 90000}));
    EXPECT_EQ(map.Paints, 2);
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {0.0, -1.0, -0.0, inf, -inf, std::nan("")})
        map.SetMagnification(bad);
    EXPECT_EQ(map.Magnification(), 2.5);
    EXPECT_EQ(map.Paints, 2);
}

// The control is 500 by 400. For a 1000 by 500 image, the ratios are 1000/500 = 2 and 500/400 =
// 1.25; the larger one decides, so the magnification is 0.5. The top left resets and one repaint
// follows.
TEST(GmView, ZoomFitPageFitsTheLongerRatio) {
    CountingMap map(nullptr);
    map.SetMapBitMap(TBitmap(1000, 500));
    map.SetTopLeft(TPoint{30, 40});
    const int paints = map.Paints;
    map.ZoomFitPage();
    EXPECT_EQ(map.Magnification(), 0.5);
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
    EXPECT_EQ(map.Paints, paints + 1);

    map.SetMapBitMap(TBitmap(100, 400)); // taller than wide: height decides
    map.ZoomFitPage();
    // 100 by 400: 100/500 = 0.2 and 400/400 = 1, so the magnification is 1.
    EXPECT_EQ(map.Magnification(), 1.0);
}

TEST(GmView, ZoomFitPageWithoutImageOrAreaChangesNothing) {
    CountingMap map(nullptr);
    map.SetMagnification(3.0);
    map.SetTopLeft(TPoint{7, 8});
    int paints = map.Paints;
    map.ZoomFitPage();
    EXPECT_EQ(map.Magnification(), 3.0);
    EXPECT_EQ(map.TopLeft(), (TPoint{7, 8}));
    EXPECT_EQ(map.Paints, paints);

    map.SetMapBitMap(TBitmap(100, 100));
    map.SetTopLeft(TPoint{7, 8});
    // A zero-width control gives no area to fit, so nothing changes and nothing repaints.
    map.SetWidth(0);
    paints = map.Paints;
    map.ZoomFitPage();
    EXPECT_EQ(map.Magnification(), 3.0);
    EXPECT_EQ(map.TopLeft(), (TPoint{7, 8}));
    EXPECT_EQ(map.Paints, paints);
}

TEST(GmView, PanMapToFillWindowKeepsTheViewInsideTheImage) {
    struct Case {
        int32_t ImgW, ImgH;
        double Mag;
        TPoint Start, Expected;
    };
    // Each coordinate is clamped to the range 0 to size minus control/magnification, or to 0 when
    // the image is smaller than the view. No repaint follows.
    const Case cases[] = {
        // Image smaller than the control: always its top left.
        {300, 200, 1.0, {0, 0}, {0, 0}},
        {300, 200, 1.0, {250, 150}, {0, 0}},
        {300, 200, 1.0, {-50, -60}, {0, 0}},
        // Large image: limit = size - control / magnification.
        {1000, 800, 1.0, {900, 700}, {500, 400}},
        {1000, 800, 2.0, {900, 700}, {750, 600}},
        {1000, 800, 3.0, {900, 700}, {833, 667}}, // 833.33 and 666.67 rounded
        {1000, 800, 1.0, {100, 100}, {100, 100}},
        {1000, 800, 1.0, {kMax, kMin}, {500, 0}},
    };
    for (const Case& c : cases) {
        CountingMap map(nullptr);
        map.SetMapBitMap(TBitmap(c.ImgW, c.ImgH));
        map.SetMagnification(c.Mag);
        map.SetTopLeft(c.Start);
        const int paints = map.Paints;
        map.PanMapToFillWindow();
        EXPECT_EQ(map.TopLeft(), c.Expected) << c.ImgW << " " << c.Mag << " " << c.Start.X;
        EXPECT_EQ(map.Paints, paints);
    }
}

TEST(GmView, ConfinePanConfinesAtOnceWithoutRepainting) {
    CountingMap map(nullptr);
    map.SetMapBitMap(TBitmap(300, 200));
    map.SetTopLeft(TPoint{120, 130});
    const int paints = map.Paints;
    map.SetConfinePan(false);
    EXPECT_FALSE(map.ConfinePanToMapImage());
    EXPECT_EQ(map.TopLeft(), (TPoint{120, 130}));
    // Switching confinement on clamps at once: a 300 by 200 image is smaller than the 500 by 400
    // view, so the top left becomes 0,0.
    map.SetConfinePan(true);
    EXPECT_TRUE(map.ConfinePanToMapImage());
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
    EXPECT_EQ(map.Paints, paints);
}

TEST(GmView, BringMapPixelToCenterConfinesEvenWhenPanIsFree) {
    CountingMap map(nullptr); // 500 x 400
    map.SetMapBitMap(TBitmap(2000, 1500));
    map.SetConfinePan(false);
    int paints = map.Paints;
    // The top left is the pixel minus half the visible area, then confined: 1000-250 = 750 and
    // 1000-200 = 800. Pixel 1990,10 gives 1740,-190, which is clamped to 2000-500 = 1500 and 0.
    map.BringMapPixelToCenter(TPoint{1000, 1000});
    EXPECT_EQ(map.TopLeft(), (TPoint{750, 800}));
    EXPECT_EQ(map.Paints, paints + 1);
    map.BringMapPixelToCenter(TPoint{1990, 10});
    EXPECT_EQ(map.TopLeft(), (TPoint{1500, 0}));
    map.SetMagnification(2.0); // 250 x 200 image pixels visible
    map.BringMapPixelToCenter(TPoint{1000, 1000});
    EXPECT_EQ(map.TopLeft(), (TPoint{875, 900}));
    paints = map.Paints;
    // The extreme pixel clamps to 0 on the left and to 1500-200 = 1300 at the bottom.
    map.BringMapPixelToCenter(TPoint{kMin, kMax});
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 1300}));
    EXPECT_EQ(map.Paints, paints + 1);
}

TEST(GmView, BringLocationToCenterUsesTheCalibrationAndTheBitmapSize) {
    CountingMap map(nullptr); // 500 x 400
    map.SetMapBitMap(TBitmap(1000, 1000));
    map.SetCalibModel(cmEquiRect); // 1/1000 degree per pixel from 50°N 10°E
    // Three points fix an equirectangular mapping: longitude 10 to 11 across x 0 to 1000, and
    // latitude 50 to 49 down y 0 to 1000.
    map.AddCalibPoint(50.0, 10.0, 0, 0);
    map.AddCalibPoint(50.0, 11.0, 1000, 0);
    map.AddCalibPoint(49.0, 10.0, 0, 1000);

    int paints = map.Paints;
    map.BringLocationToCenter(49.5, 10.5); // pixel (500, 500)
    EXPECT_EQ(map.TopLeft(), (TPoint{250, 300}));
    EXPECT_EQ(map.Paints, paints + 1);
    // 990,990 minus 250,200 is 740,790; that exceeds 1000-500 and 1000-400, so it clamps to
    // 500,600.
    map.BringLocationToCenter(49.01, 10.99); // pixel (990, 990): right and bottom edge
    EXPECT_EQ(map.TopLeft(), (TPoint{500, 600}));
    map.BringLocationToCenter(50.0, 10.0);
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));

    map.SetTopLeft(TPoint{11, 12});
    map.SetCalibModel(cmUndefined); // cannot convert: nothing happens
    paints = map.Paints;
    map.BringLocationToCenter(49.5, 10.5);
    EXPECT_EQ(map.TopLeft(), (TPoint{11, 12}));
    EXPECT_EQ(map.Paints, paints);
}

// --- Zoom ring ---------------------------------------------------------------

TEST(GmView, NewControlHoldsOneRecordedView) {
    // Ring indices are relative: 0 is the latest view and -1 to -15 are older ones. Recalling an
    // empty or out-of-range entry changes nothing and does not repaint, while recalling entry 0
    // restores it and repaints once.
    CountingMap map(nullptr);
    EXPECT_EQ(map.GetZoomStackEntry(0), (TgmZoomStackEntry{0, 0, 1.0}));
    map.SetMagnification(3.0);
    map.SetTopLeft(TPoint{5, 6});
    int paints = map.Paints;
    map.ZoomHistory(-1); // empty entry
    map.ZoomHistory(1);
    map.ZoomHistory(-16);
    EXPECT_EQ(map.Magnification(), 3.0);
    EXPECT_EQ(map.Paints, paints);
    map.ZoomHistory(0);
    EXPECT_EQ(map.Magnification(), 1.0);
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
    EXPECT_EQ(map.Paints, paints + 1);
    for (int32_t i : {1, -16, kMin, kMax})
        EXPECT_TRUE(map.GetZoomStackEntry(i).IsEmpty()) << i;
}

// 16 slots hold the last 16 recordings, so after 17 the entry at i is view 16+i, and view 0 has
// dropped out.
TEST(GmView, TheRingKeepsTheLastSixteenViews) {
    CountingMap map(nullptr);
    map.ClearZoomHistory(); // view 0: (0, 0, 1)
    for (int k = 1; k <= 16; ++k) {
        map.SetTopLeft(TPoint{k, 10 * k});
        map.SetMagnification(1.0 + k);
        map.ZoomStateOnStack();
    }
    // 17 recordings: view 0 is gone, view 1 is the oldest.
    for (int32_t i = 0; i >= -15; --i)
        EXPECT_EQ(map.GetZoomStackEntry(i), (TgmZoomStackEntry{16 + i, 10 * (16 + i), 17.0 + i}))
            << i;
    bool fired = false;
    map.OnZoomPan = [&](TObject*) { fired = true; };
    map.ZoomHistory(-15);
    EXPECT_EQ(map.TopLeft(), (TPoint{1, 10}));
    EXPECT_EQ(map.Magnification(), 2.0);
    // Recalling records nothing and leaves the ring where it was.
    EXPECT_EQ(map.GetZoomStackEntry(0), (TgmZoomStackEntry{16, 160, 17.0}));
    EXPECT_FALSE(fired);
}

// Clearing drops every older entry and records the current view as entry 0.
TEST(GmView, ClearZoomHistoryRecordsTheCurrentView) {
    CountingMap map(nullptr);
    map.SetTopLeft(TPoint{4, 5});
    map.SetMagnification(0.75);
    map.ZoomStateOnStack();
    map.ClearZoomHistory();
    EXPECT_EQ(map.GetZoomStackEntry(0), (TgmZoomStackEntry{4, 5, 0.75}));
    for (int32_t i = -1; i >= -15; --i)
        EXPECT_TRUE(map.GetZoomStackEntry(i).IsEmpty());
}

// While loading, ZoomStateOnStack records nothing; the constructor's 0,0,1 view remains entry 0.
TEST(GmView, NothingIsRecordedWhileLoading) {
    CountingMap map(nullptr);
    map.BeginLoading();
    map.SetTopLeft(TPoint{9, 9});
    map.ZoomStateOnStack();
    map.EndLoading();
    EXPECT_EQ(map.GetZoomStackEntry(0), (TgmZoomStackEntry{0, 0, 1.0}));
    EXPECT_TRUE(map.GetZoomStackEntry(-1).IsEmpty());
}

// Neither the setters, fitting, centring, confinement nor the ring fire OnZoomPan; only
// DoZoomPanEvent calls it, passing the map as sender. With no handler assigned, the call does
// nothing.
TEST(GmView, OnlyDoZoomPanEventFiresOnZoomPan) {
    CountingMap map(nullptr);
    map.DoZoomPanEvent(); // unassigned: nothing
    TObject* sender = nullptr;
    int calls = 0;
    map.OnZoomPan = [&](TObject* s) {
        sender = s;
        ++calls;
    };
    map.SetMapBitMap(TBitmap(800, 800));
    map.SetMagnification(2.0);
    map.SetTopLeft(TPoint{10, 10});
    map.ZoomFitPage();
    map.BringMapPixelToCenter(TPoint{400, 400});
    map.SetConfinePan(true);
    map.ZoomStateOnStack();
    map.ZoomHistory(0);
    EXPECT_EQ(calls, 0);
    map.DoZoomPanEvent();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &map);
}

} // namespace
} // namespace cartaris
