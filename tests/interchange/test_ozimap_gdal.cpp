// The .map files the writer makes, read by GDAL (its MAP driver opens the
// image the file names and takes the georeferencing from the file) as an
// independent check: the same positions at the same pixels, in the datum
// and projection the file names.
#include "Cartaris_ozimap.h"

#include "Nrv_geotm.h"

#include <gdal.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace cartaris {
namespace {

class GdalEnvironment : public ::testing::Environment {
public:
    void SetUp() override { GDALAllRegister(); }
    void TearDown() override { GDALDestroy(); }
};

const auto* const kGdal = ::testing::AddGlobalTestEnvironment(new GdalEnvironment);

// A folder with the map's image (a blank GeoTIFF without georeferencing) for the MAP driver to
// open.
class OziMapGdal : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("ozimap-gdal-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
        GDALDriverH tiff = GDALGetDriverByName("GTiff");
        ASSERT_NE(tiff, nullptr);
        GDALDatasetH img =
            GDALCreate(tiff, (FDir / "sheet.tif").c_str(), 1000, 1000, 1, GDT_Byte, nullptr);
        ASSERT_NE(img, nullptr);
        GDALClose(img);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // GDAL's position of each point of the .map of Cal (its projected or
    // geographic coordinates, X then Y), compared with Expected(x, y, X, Y).
    template <class F> void Check(const TCalibData& Cal, TCalibModel Model, F&& Expected) {
        const std::string path = (FDir / "sheet.map").string();
        WriteOziMapFile(path, Cal, Model, "sheet.tif", 1000, 1000);
        GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
        EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(ds)), "MAP");
        double gt[6] = {};
        const bool affine = GDALGetGeoTransform(ds, gt) == CE_None;
        FSrs = OSRNewSpatialReference(affine ? GDALGetProjectionRef(ds) : GDALGetGCPProjection(ds));
        ASSERT_NE(FSrs, nullptr);
        if (affine) {
            for (int32_t i = 1; i <= Cal.NumCalQuads; ++i) {
                const TCalQuad& q = Cal.CalQuads[i];
                Expected(q.MapX, q.MapY, gt[0] + q.MapX * gt[1] + q.MapY * gt[2],
                         gt[3] + q.MapX * gt[4] + q.MapY * gt[5]);
            }
        } else {
            const int n = GDALGetGCPCount(ds);
            EXPECT_EQ(n, Cal.NumCalQuads);
            const GDAL_GCP* gcps = GDALGetGCPs(ds);
            for (int i = 0; i < n; ++i)
                Expected(gcps[i].dfGCPPixel, gcps[i].dfGCPLine, gcps[i].dfGCPX, gcps[i].dfGCPY);
        }
        GDALClose(ds);
    }
    // Check with the expectation that GDAL gives every point of Cal its own
    // position (longitude or easting first) to within Tol.
    void ExpectQuads(const TCalibData& Cal, TCalibModel Model, double Tol) {
        int checked = 0;
        Check(Cal, Model, [&](double x, double y, double X, double Y) {
            const TCalQuad* q = nullptr;
            for (int32_t i = 1; i <= Cal.NumCalQuads && !q; ++i)
                if (Cal.CalQuads[i].MapX == x && Cal.CalQuads[i].MapY == y)
                    q = &Cal.CalQuads[i];
            ASSERT_NE(q, nullptr) << x << ',' << y;
            EXPECT_NEAR(X, q->Longitude, Tol);
            EXPECT_NEAR(Y, q->Latitude, Tol);
            ++checked;
        });
        EXPECT_EQ(checked, Cal.NumCalQuads);
    }
    void TearDownSrs() { OSRDestroySpatialReference(FSrs); }

    std::filesystem::path FDir;
    OGRSpatialReferenceH FSrs = nullptr;
};

TCalibData Sheet(double (*F)(int32_t, int32_t, bool)) {
    TCalibData c;
    for (int32_t y = 0; y <= 1000; y += 500)
        for (int32_t x = 0; x <= 1000; x += 500)
            c.CalQuads[++c.NumCalQuads] = TCalQuad{F(x, y, true), F(x, y, false), x, y};
    return c;
}

TEST_F(OziMapGdal, EquirectIsAnAffineSheetInWGS84) {
    const TCalibData cal = Sheet([](int32_t x, int32_t y, bool lat) {
        return lat ? 48.5 - 0.0005 * y + 0.00001 * x : 11.0 + 0.0008 * x + 0.000012 * y;
    });
    ExpectQuads(cal, cmEquiRect, 1e-6);
    EXPECT_TRUE(OSRIsGeographic(FSrs));
    EXPECT_DOUBLE_EQ(OSRGetSemiMajor(FSrs, nullptr), 6378137.0);
    EXPECT_NEAR(OSRGetInvFlattening(FSrs, nullptr), 298.257223563, 1e-9);
    TearDownSrs();
}

TEST_F(OziMapGdal, PolynomialCalibrationGivesTheSamePointsAsGCPs) {
    const TCalibData cal = Sheet([](int32_t x, int32_t y, bool lat) {
        return lat ? 45 - 1e-3 * y + 2e-7 * x * x : 7 + 1.2e-3 * x - 3e-7 * y * y;
    });
    ExpectQuads(cal, cmBiquadraticPn, 1e-6);
    TearDownSrs();
}

TEST_F(OziMapGdal, UTMInTheZoneAndDatumOfTheCalibration) {
    // GDAL projects the written degrees itself (through PROJ): its grid
    // coordinates must be the quads' to a millimetre.
    for (const TGeoEllipsoid e : {gelWGS84, gelInt24}) {
        SCOPED_TRACE(GeoEllipsoidId[e]);
        TCalibData cal = Sheet([](int32_t x, int32_t y, bool north) {
            return north ? 6250000.0 - 10 * y + 0.5 * x : 330000.25 + 10 * x;
        });
        cal.UTMZone = 56;
        cal.UTMSouth = true;
        cal.Ellipsoid = e;
        ExpectQuads(cal, cmUTM, 1e-3);
        int north = 1;
        EXPECT_EQ(OSRGetUTMZone(FSrs, &north), 56);
        EXPECT_EQ(north, 0);
        EXPECT_DOUBLE_EQ(OSRGetSemiMajor(FSrs, nullptr), e == gelWGS84 ? 6378137.0 : 6378388.0);
        TearDownSrs();
    }
}

} // namespace
} // namespace cartaris
