// Rings and lines at the 180th meridian, and the orientation of rings.
// Points are written {latitude, longitude}.
#include "Nrv_gdbrings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cartaris {
namespace {

using Parts = std::vector<TgdbPolygon>;

double TotalArea(const Parts& P) {
    double a = 0;
    for (const TgdbPolygon& r : P)
        a += std::fabs(RingArea(r));
    return a;
}

TEST(GeoDBRings, RingArea) {
    const TgdbPolygon ccw{{0, 0}, {0, 2}, {1, 2}, {1, 0}};
    EXPECT_EQ(RingArea(ccw), 2);
    EXPECT_EQ(RingArea({ccw.rbegin(), ccw.rend()}), -2);
    EXPECT_EQ(RingArea({{0, 0}, {1, 1}}), 0);
}

// Rings and lines that do not cross, or that were cut at the meridian
// already (edges along ±180, a pole edge from 180 to -180), come back as
// they are.
TEST(GeoDBRings, WhatDoesNotCrossStays) {
    const Parts cases[] = {
        {{{46, 7}, {47, 8}, {46, 9}}},
        {{{-16.1f, 180}, {-16.2f, 180}, {-16.3f, 179.9f}}},
        {{{-70, -180}, {-70, 0}, {-70, 180}, {-90, 180}, {-90, -180}}},
        {{{-90, -180}, {-90, 180}, {90, 180}, {90, -180}}},
    };
    for (const Parts& c : cases) {
        EXPECT_EQ(SplitAtAntimeridian(c[0], true), c);
        EXPECT_EQ(SplitAtAntimeridian(c[0], false), c);
    }
    EXPECT_EQ(SplitAtAntimeridian({}, true), Parts{{}});
}

// An island across the meridian becomes two rings, one on each side, cut
// where its edges meet ±180; the points run as they did, the part with the
// first point first, each part beginning where it meets the meridian.
TEST(GeoDBRings, RingAcrossTheMeridian) {
    const TgdbPolygon fiji{{-16, 179}, {-16, -179}, {-17, -179}, {-17, 179}};
    EXPECT_EQ(SplitAtAntimeridian(fiji, true),
              (Parts{{{-17, 180}, {-17, 179}, {-16, 179}, {-16, 180}},
                     {{-16, -180}, {-16, -179}, {-17, -179}, {-17, -180}}}));
    // Points of the meridian named from the wrong side are renamed.
    EXPECT_EQ(SplitAtAntimeridian({{65, 179.5f}, {68, -180}, {66, -180}}, true),
              (Parts{{{65, 179.5f}, {68, 180}, {66, 180}}}));
    // A ring without area is cut as the line it is, back to its start.
    EXPECT_EQ(SplitAtAntimeridian({{0, 179}, {1, -179}}, true),
              (Parts{{{0, 179}, {0.5f, 180}},
                     {{0.5f, -180}, {1, -179}, {0.5f, -180}},
                     {{0.5f, 180}, {0, 179}}}));
    // A ring that returns to the cut at one point only keeps no sliver.
    EXPECT_EQ(SplitAtAntimeridian({{0, 179}, {1, -180}, {2, 179}}, true),
              (Parts{{{0, 179}, {1, 180}, {2, 179}}}));
}

// A ring crossing four times: a C open to the west, its arms reaching past
// the meridian. The east side is one piece, the west side two; the area is
// the same.
TEST(GeoDBRings, RingCrossingFourTimes) {
    // x 170..190 and y 0..30 without the notch x < 185, 10 < y < 20.
    const TgdbPolygon c{{0, 170},  {0, -170},  {30, -170}, {30, 170},
                        {20, 170}, {20, -175}, {10, -175}, {10, 170}};
    const Parts parts = SplitAtAntimeridian(c, true);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_DOUBLE_EQ(TotalArea(parts), std::fabs(20.0 * 30 - 15.0 * 10));
    int east = 0;
    for (const TgdbPolygon& r : parts) {
        const bool inEast = r[0].Longit < 0 || r[1].Longit < 0;
        east += inEast;
        for (const TSCoords& p : r)
            EXPECT_EQ(p.Longit < 0, inEast) << p.Latit << " " << p.Longit;
        EXPECT_GT(RingArea(r), 0); // as the C ran: counter-clockwise
    }
    EXPECT_EQ(east, 1);
}

// A ring round the south pole (a coast that goes all the way round) is
// closed along the meridian and the pole: one ring from -180 to 180.
TEST(GeoDBRings, RingRoundAPole) {
    const TgdbPolygon coast{{-70, -120}, {-70, 0}, {-70, 120}};
    EXPECT_EQ(SplitAtAntimeridian(coast, true), (Parts{{{-70, -180},
                                                        {-70, -120},
                                                        {-70, 0},
                                                        {-70, 120},
                                                        {-70, 180},
                                                        {-90, 180},
                                                        {-90, -180}}}));
    // Round the north pole, the other way, begun elsewhere.
    const Parts north = SplitAtAntimeridian({{80, 60}, {81, -60}, {82, 170}, {80, 100}}, true);
    ASSERT_EQ(north.size(), 1u);
    float lo = 180, hi = -180;
    for (const TSCoords& p : north[0]) {
        lo = std::min(lo, p.Longit);
        hi = std::max(hi, p.Longit);
        EXPECT_GE(p.Latit, 80);
    }
    EXPECT_EQ(lo, -180);
    EXPECT_EQ(hi, 180);
}

TEST(GeoDBRings, LineAcrossTheMeridian) {
    EXPECT_EQ(SplitAtAntimeridian({{10, -179}, {10, 179}}, false),
              (Parts{{{10, -179}, {10, -180}}, {{10, 180}, {10, 179}}}));
    EXPECT_EQ(SplitAtAntimeridian({{10, 170}, {20, -170}, {30, -160}}, false),
              (Parts{{{10, 170}, {15, 180}}, {{15, -180}, {20, -170}, {30, -160}}}));
    // Through a point of the meridian, and back.
    EXPECT_EQ(SplitAtAntimeridian({{0, 179}, {1, 180}, {2, -179}, {3, 179}}, false),
              (Parts{{{0, 179}, {1, 180}},
                     {{1, -180}, {2, -179}, {2.5f, -180}},
                     {{2.5f, 180}, {3, 179}}}));
}

} // namespace
} // namespace cartaris
