/*
 * Compile-time checks pin the one-byte width and the numeric values of the map enumerations, and
 * the sizes of the fixed calibration arrays and landmark texts. Runtime tests check that the name
 * tables line up with their enumerations. They also check that a default calibration is the
 * cleared state, that fixed arrays take 1-based indices up to their size, when a zoom-stack entry
 * counts as empty, and that landmark texts are cut to their capacity.
 */
#include "Nrv_geomap.h"

#include <gtest/gtest.h>

#include <string>

using namespace cartaris;

// The files and the atlas depend on these widths, values and capacities.
static_assert(sizeof(TCalibModel) == 1 && sizeof(TGratLineKind) == 1 && sizeof(TCorners) == 1 &&
              sizeof(TLandMarkElement) == 1 && sizeof(TLandMarkAction) == 1 &&
              sizeof(TShowGrat) == 1 && sizeof(TAlignment) == 1);
static_assert(cmParabolicIp == 0 && cmBiquadraticPn == 1 && cmConicConformal == 2 &&
              cmMillerCylindrical == 3 && cmEquiRect == 4 && cmUTM == 5 && cmUndefined == 6);
static_assert(gtlMeridian == 0 && gtlParallel == 1);
static_assert(gcoTopLeft == 0 && gcoBottomLeft == 1 && gcoBottomRight == 2 && gcoTopRight == 3);
static_assert(lmPlus == 0 && lmCircle == 3 && lmArrowTo == 5 && lmCross == 8 && lmUserDef == 9);
static_assert(lmaAdd == 0 && lmaRemove == 1);
static_assert(sgNone == 0 && sgPointsAndLines == 3 && sgUTMGrid == 4 && sgPointsAndUTMGrid == 5);
// 25 calibration lines of 10 points each, plus 200 quads; the default test below indexes them from
// 1.
static_assert(decltype(TCalibData::CalLines)::size() == 25);
static_assert(decltype(TCalibLine::CalPoints)::size() == 10);
static_assert(decltype(TCalibData::CalQuads)::size() == 200);
static_assert(std::tuple_size_v<TCornerArray> == 4);
// Capacities in characters: assigning a longer text keeps only the first 15 or 80.
static_assert(TLMIdentifier::Capacity() == 15 && TLMText::Capacity() == 80);

TEST(GmTypes, NameTablesMatchTheirEnumerations) {
    // One name per landmark element, with lmUserDef last, so an element's value indexes its name.
    ASSERT_EQ(LMTypeNames.size(), std::size_t{lmUserDef} + 1);
    EXPECT_EQ(LMTypeNames[lmPlus], "Plus");
    EXPECT_EQ(LMTypeNames[lmArrowFrom], "ArrowFrom");
    EXPECT_EQ(LMTypeNames[lmUserDef], "User-Defined");

    ASSERT_EQ(CalibModelNames.size(), std::size_t{cmUndefined} + 1);
    EXPECT_EQ(CalibModelNames[cmParabolicIp], "parabolicip");
    EXPECT_EQ(CalibModelNames[cmMillerCylindrical], "millercylindrical");
    EXPECT_EQ(CalibModelNames[cmUTM], "utm");
    EXPECT_EQ(CalibModelNames[cmUndefined], "undefined");

    // The tag reader reports these indices; the readers switch on them.
    ASSERT_EQ(TagNames.size(), 16u);
    EXPECT_EQ(TagNames[0], "geomap");
    EXPECT_EQ(TagNames[1], "/geomap");
    EXPECT_EQ(TagNames[2], "calline");
    EXPECT_EQ(TagNames[7], "landmark");
    EXPECT_EQ(TagNames[8], "calquads");
    EXPECT_EQ(TagNames[11], "symbol");
    EXPECT_EQ(TagNames[14], "ellipsoid");
    EXPECT_EQ(TagNames[15], "invalidtag");
    for (auto name : TagNames) // lower case, as the readers compare them
        EXPECT_EQ(LowerCase(name), name);
}

// UTMZone -1 stands for no zone chosen; the rest is zero, northern hemisphere and WGS84.
TEST(GmTypes, DefaultCalibrationIsTheClearedState) {
    TCalibData cd;
    EXPECT_EQ(cd.NumCalLines, 0);
    EXPECT_EQ(cd.NumCalQuads, 0);
    EXPECT_EQ(cd.UTMZone, -1);
    EXPECT_FALSE(cd.UTMSouth);
    EXPECT_EQ(cd.Ellipsoid, gelWGS84);
    EXPECT_EQ(cd.Resolution, 0.0);
    EXPECT_EQ(cd.Corners[gcoTopRight], (TCoords{0.0, 0.0}));

    // The last slot of every fixed array is reachable by its 1-based index.
    cd.CalLines[25].CalPoints[10] = TPoint{7, 8};
    cd.CalQuads[200].MapY = 9;
    // Copying and comparing cover the whole structure, including the last slots just written.
    TCalibData copy = cd;
    EXPECT_EQ(copy, cd);
    EXPECT_EQ(copy.CalLines[25].CalPoints[10], (TPoint{7, 8}));
    EXPECT_EQ(copy.CalQuads[200].MapY, 9);
}

TEST(GmTypes, ZoomStackEntryIsEmptyOnlyWhenAllZero) {
    EXPECT_TRUE((TgmZoomStackEntry{0, 0, 0.0}).IsEmpty());
    EXPECT_TRUE(TgmZoomStackEntry{}.IsEmpty());
    EXPECT_FALSE((TgmZoomStackEntry{0, 0, 1.0}).IsEmpty());
    EXPECT_FALSE((TgmZoomStackEntry{1, 0, 0.0}).IsEmpty());
    EXPECT_FALSE((TgmZoomStackEntry{0, -1, 0.0}).IsEmpty());
}

TEST(GmTypes, LandmarkTextsAreCutToTheirCapacity) {
    TLandMark lm;
    // 20 characters in; only the first 15 remain.
    lm.Identifier = "ABCDEFGHIJKLMNOPQRST";
    lm.Caption.Text = std::string(100, 'x');
    EXPECT_EQ(lm.Identifier.str(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(lm.Caption.Text.Length(), 80);
}
