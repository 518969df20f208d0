// The .map reader on hand-written files (tests/fixtures/interchange, made by
// make_maps.py there), its errors, and round trips of every model through
// the writer.
#include "Cartaris_ozimap.h"

#include "Nrv_geodatum.h"
#include "Nrv_geotm.h"
#include "Nrv_gmcontrol.h"
#include "Plt_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace cartaris {
namespace {

std::string Fixture(const std::string& Name) {
    return std::string(CARTARIS_FIXTURES) + "/interchange/" + Name;
}

std::string Slurp(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// --- reading -----------------------------------------------------------------

struct TFixtureCase {
    const char* File;
    TCalibModel Model;
    const char* Choice; // part of the reason given
    int32_t Zone;
    TGeoEllipsoid Ellipsoid;
};

const TFixtureCase kFixtures[] = {
    {"latlong.map", cmEquiRect, "projection's own model", -1, gelWGS84},
    {"latlong_ed50.map", cmEquiRect, "projection's own model", -1, gelWGS84},
    {"mercator_small.map", cmMillerCylindrical, "Miller follows Mercator within 0.0", -1, gelWGS84},
    {"mercator_large.map", cmBiquadraticPn, "; ranked by leave-one-out error", -1, gelWGS84},
    {"lambert.map", cmBiquadraticPn, "without a model of its own; ranked", -1, gelWGS84},
    {"utm_grid.map", cmUTM, "projection's own model", 32, gelWGS84},
    {"utm_ed50.map", cmUTM, "projection's own model", 32, gelInt24},
};

TEST(OziMapRead, FixturesChooseTheirModel) {
    for (const TFixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.File);
        const TOziMapImport r = ReadOziMapFile(Fixture(c.File));
        EXPECT_EQ(r.Model, c.Model);
        EXPECT_NE(r.Choice.find(c.Choice), std::string::npos) << r.Choice;
        EXPECT_EQ(r.Cal.UTMZone, c.Zone);
        EXPECT_FALSE(r.Cal.UTMSouth);
        EXPECT_EQ(r.Cal.Ellipsoid, c.Ellipsoid);
        // The folder of the machine that made the file is dropped.
        EXPECT_EQ(r.Cal.MapFName,
                  std::string(c.File).replace(std::string(c.File).size() - 3, 3, "jpg"));
        ASSERT_EQ(r.Points.size(), 9u);
        EXPECT_EQ(r.Cal.NumCalQuads, 9);
        EXPECT_EQ(r.PointLines.front(), 10);
        EXPECT_EQ(r.PointLines.back(), 18);
        EXPECT_EQ(r.ImgWidth, 1000);
        EXPECT_EQ(r.ImgHeight, 1000);
        ASSERT_EQ(r.Residuals.size(), 9u);
        // Every fixture is an exact projection: the chosen model, fitted to
        // all points, passes within half a pixel.
        for (const TPointResidual& res : r.Residuals) {
            EXPECT_TRUE(res.Valid);
            EXPECT_LT(res.Pixels, 0.5);
        }
        EXPECT_GT(r.Cal.Resolution, 0);
    }
}

TEST(OziMapRead, PositionsInDegreesAndMinutes) {
    const TOziMapImport r = ReadOziMapFile(Fixture("latlong.map"));
    // Point02: pixel (500, 0) at 48° 30.3' N, 11° 24' E.
    EXPECT_EQ(r.Cal.CalQuads[2].MapX, 500);
    EXPECT_EQ(r.Cal.CalQuads[2].MapY, 0);
    EXPECT_NEAR(r.Cal.CalQuads[2].Latitude, 48.505, 1e-12);
    EXPECT_NEAR(r.Cal.CalQuads[2].Longitude, 11.4, 1e-12);
    // Corners from MMPLL, placed by their pixels.
    EXPECT_NEAR(r.Cal.Corners[gcoTopLeft].Latit, 48.5, 1e-9);
    EXPECT_NEAR(r.Cal.Corners[gcoBottomRight].Latit, 48.01, 1e-9);
    EXPECT_NEAR(r.Cal.Corners[gcoBottomRight].Longit, 11.812, 1e-9);
    EXPECT_NEAR(r.Cal.Corners[gcoTopRight].Longit, 11.8, 1e-9);
    EXPECT_EQ(r.Cal.Caption, "Lat/long sheet");
}

TEST(OziMapRead, OtherDatumShiftedToWGS84) {
    // References from PROJ: echo "11 48.5" | cs2cs -f %.9f +proj=longlat
    //   +ellps=intl +towgs84=-87,-98,-121 +to +proj=longlat +datum=WGS84
    // (the table's parameters of "European 1950"); likewise "11.8 48.51".
    const TOziMapImport r = ReadOziMapFile(Fixture("latlong_ed50.map"));
    EXPECT_EQ(r.DatumName, "European 1950");
    EXPECT_NEAR(r.Cal.CalQuads[1].Latitude, 48.499164264, 1e-7);
    EXPECT_NEAR(r.Cal.CalQuads[1].Longitude, 10.998922926, 1e-7);
    EXPECT_NEAR(r.Cal.Corners[gcoTopRight].Latit, 48.509171969, 1e-7);
    EXPECT_NEAR(r.Cal.Corners[gcoTopRight].Longit, 11.798942490, 1e-7);
}

TEST(OziMapRead, UTMGridKeepsTheMapsDatum) {
    // The grid is the map's own: the quads hold it as written, on the
    // ellipsoid of the map's datum.
    for (const char* file : {"utm_grid.map", "utm_ed50.map"}) {
        SCOPED_TRACE(file);
        const TOziMapImport r = ReadOziMapFile(Fixture(file));
        EXPECT_EQ(r.Cal.CalQuads[2].Latitude, 5340000.0);
        EXPECT_EQ(r.Cal.CalQuads[2].Longitude, 695000.0);
        EXPECT_EQ(r.Cal.CalQuads[9].Latitude, 5330000.0);
        EXPECT_EQ(r.Cal.CalQuads[9].Longitude, 700000.0);
        // Degrees of the points are those of the datum's ellipsoid.
        double lat = 0, lon = 0;
        UTMToLatLong(695000.0, 5340000.0, 32, false, r.Cal.Ellipsoid, lat, lon);
        EXPECT_NEAR(r.Points[1].Lat, lat, 1e-12);
        EXPECT_NEAR(r.Points[1].Long, lon, 1e-12);
    }
}

// A Latitude/Longitude sheet whose points use either notation; Point lines
// replaced by the caller.
std::string SheetWith(const std::string& Points,
                      const std::string& Projection = "Latitude/Longitude") {
    return "OziExplorer Map Data File Version 2.2\r\nSheet\r\nsheet.jpg\r\n1 ,Map Code,\r\n"
           "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\nReserved 1\r\nReserved 2\r\n"
           "Magnetic Variation,,,E\r\nMap Projection," +
           Projection + ",PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n" + Points +
           "Projection Setup,,,,,,,,,,\r\n";
}

const std::string kThreePoints =
    "Point01,xy,    0,    0,in, deg,  48, 30.0,N,  11, 0.0,E, grid,   ,  ,  ,N\r\n"
    "Point02,xy, 1000,    0,in, deg,  48, 30.0,N,  12, 0.0,E, grid,   ,  ,  ,N\r\n"
    "Point03,xy,    0, 1000,in, deg,  47, 30.0,N,  11, 0.0,E, grid,   ,  ,  ,N\r\n";

TEST(OziMapRead, BothNotations) {
    // A grid point on a Latitude/Longitude sheet gives its position through
    // the UTM grid; on a UTM sheet a point in both notations gives its grid.
    const std::string grid =
        "Point04,xy, 1000, 1000,in, deg,    ,    ,N,    ,    ,E, grid,  32, 700000.5, "
        "5300000.25,N\r\n";
    const TOziMapImport r = ReadOziMap(SheetWith(kThreePoints + grid), "sheet.map");
    double lat = 0, lon = 0;
    UTMToLatLong(700000.5, 5300000.25, 32, false, gelWGS84, lat, lon);
    ASSERT_EQ(r.Points.size(), 4u);
    EXPECT_NEAR(r.Points[3].Lat, lat, 1e-12);
    EXPECT_NEAR(r.Points[3].Long, lon, 1e-12);

    const std::string both =
        "Point01,xy,  10,  20,in, deg,  47, 51.4,N,  11, 40.2,E, grid,  32, 700000.5, "
        "5300000.25,N\r\n"
        "Point02,xy, 900,  20,in, deg,  47, 51.4,N,  11, 52.2,E, grid,  32, 715000, 5300000,N\r\n"
        "Point03,xy,  10, 800,in, deg,  47, 45.0,N,  11, 40.2,E, grid,  32, 700000, 5288000,N\r\n";
    const TOziMapImport u =
        ReadOziMap(SheetWith(both, "(UTM) Universal Transverse Mercator"), "utm.map");
    EXPECT_EQ(u.Model, cmUTM);
    EXPECT_EQ(u.Cal.CalQuads[1].Latitude, 5300000.25);
    EXPECT_EQ(u.Cal.CalQuads[1].Longitude, 700000.5);
}

TEST(OziMapRead, SouthAndWestHemispheres) {
    const std::string points =
        "Point01,xy,    0,    0,in, deg,  33, 52.5,S, 151, 12.0,E, grid, , , ,N\r\n"
        "Point02,xy, 1000,    0,in, deg,  33, 52.5,S,  70, 40.0,W, grid, , , ,N\r\n"
        "Point03,xy,    0, 1000,in, deg,   0, 30.0,N, 151, 12.0,E, grid, , , ,N\r\n";
    const TOziMapImport r = ReadOziMap(SheetWith(points), "s.map");
    EXPECT_DOUBLE_EQ(r.Points[0].Lat, -33.875);
    EXPECT_DOUBLE_EQ(r.Points[1].Long, -(70 + 40.0 / 60));
    EXPECT_DOUBLE_EQ(r.Points[2].Lat, 0.5);
}

// Each bad input gives its line and what is wrong with it.
TEST(OziMapRead, BadLinesNamed) {
    const std::string ok = SheetWith(kThreePoints);
    const auto with = [&](const std::string& From, const std::string& To) {
        std::string t = ok;
        const std::size_t at = t.find(From);
        EXPECT_NE(at, std::string::npos) << From;
        return t.replace(at, From.size(), To);
    };
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"Map of somewhere\r\n", "bad.map: line 1: not a .map file"},
        {"OziExplorer Map Data File Version 2.2\r\nT\r\nimage.jpg\r\n",
         "bad.map: line 3: the file ends before its datum line (line 5)"},
        {with("WGS 84,WGS 84", "Mars 2000,WGS 84"), "bad.map: line 5: unknown datum 'Mars 2000'"},
        {with("Point02,xy, 1000", "Point02,xy, 10.5"),
         "bad.map: line 11: pixel x '10.5' is not a whole number"},
        {with("48, 30.0,N,  12", "48, 60.0,N,  12"),
         "bad.map: line 11: latitude '48,60.0' is not degrees and minutes within 0..90"},
        {with("48, 30.0,N,  12", "91, 0.0,N,  12"), "bad.map: line 11: latitude '91,0.0'"},
        {with("12, 0.0,E", "181, 0.0,E"), "bad.map: line 11: longitude '181,0.0'"},
        {with("12, 0.0,E", "12, 0.0,Q"), "bad.map: line 11: longitude hemisphere 'Q'"},
        {with("47, 30.0,N,  11, 0.0,E, grid,   ,  ,", "  , ,N,  , ,E, grid,  0, 500000, 5300000,"),
         "bad.map: line 12: grid zone '0' is not a UTM zone 1..60"},
        {with("47, 30.0,N,  11, 0.0,E, grid,   ,  ,",
              "  , ,N,  , ,E, grid,  32, 5000000, 5300000,"),
         "bad.map: line 12: grid position 5000000 5300000 lies outside"},
        {with("47, 30.0,N,  11, 0.0,E, grid,   ,  ,", "  , ,N,  , ,E, grid,   ,  ,"),
         "bad.map: line 12: the point has a pixel but no position"},
        {with("47, 30.0,N,  11, 0.0,E, grid,   ,  ,  ,N", "47, 30.0,N"),
         "bad.map: line 12: a point in degrees needs 12 fields"},
        {SheetWith("Point01,xy, 0, 0,in, deg, , ,N, , ,E, grid, 36, 300000, 6200000,S\r\n"
                   "Point02,xy, 9, 0,in, deg, , ,N, , ,E, grid, 33, 310000, 6200000,S\r\n",
                   "(UTM) Universal Transverse Mercator"),
         "bad.map: line 11: the point lies outside the grid of the map's zone 36s"},
        {with("Map Projection,", "Map Projektion,"),
         "bad.map: line 13: the file has no \"Map Projection\" line"},
        {with("Map Projection,Latitude/Longitude,", "Map Projection,,"),
         "bad.map: line 9: the projection line names no projection"},
        {SheetWith(""), "bad.map: the file has no calibration points"},
        {SheetWith(kThreePoints.substr(0, kThreePoints.find("Point03"))),
         "bad.map: the equirect model cannot be fitted: "},
        {ok + "MMPXY,5,0,0\r\n", "bad.map: line 14: a corner line needs its number 1..4"},
        {ok + "MMPLL,1,200.0,48.0\r\n", "bad.map: line 14: corner position '200.0,48.0'"},
        {ok + "MM1B,fine\r\n", "bad.map: line 14: the resolution (MM1B) is not a number"},
        {ok + "IWH,Map Image Width/Height,800\r\n", "bad.map: line 14: the image size line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            ReadOziMap(c.Text, "bad.map");
            ADD_FAILURE() << "no error";
        } catch (const EOziMapError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message) << e.what();
        }
    }
}

TEST(OziMapRead, DatumsOfTheFormatAreRowsOfTheTable) {
    // The rows the names stand for carry the datum's name.
    const struct {
        std::string_view Ozi, Row;
    } spot[] = {{"WGS 84", "WORLD GEODETIC SYSTEM 1984"},
                {"European 1950", "EUROPEAN DATUM 1950"},
                {"NAD27 CONUS", "NORTH AMERICAN 1927"},
                {"Ord Srvy Grt Britn", "ORDNANCE GB 1936"},
                {"Tokyo", "TOKYO"},
                {"Potsdam Rauenberg DHDN", "DHDN (RAUENBERG),"}};
    for (const auto& s : spot) {
        const auto d = std::find_if(OziDatums().begin(), OziDatums().end(),
                                    [&](const TOziDatum& d) { return d.Name == s.Ozi; });
        ASSERT_NE(d, OziDatums().end()) << s.Ozi;
        EXPECT_EQ(DatumDataRow(d->Datum)->Name.str(), s.Row);
    }
    for (const TOziDatum& d : OziDatums())
        EXPECT_NE(DatumDataRow(d.Datum), nullptr) << d.Name;
    // A name of the table itself reads as well.
    const std::string table = SheetWith(kThreePoints);
    std::string t = table;
    t.replace(t.find("WGS 84,WGS 84"), 13, "Tokyo,x");
    EXPECT_EQ(ReadOziMap(t, "t.map").Datum, 262);
    t = table;
    t.replace(t.find("WGS 84,WGS 84"), 13, "KKJ,x");
    EXPECT_EQ(ReadOziMap(t, "t.map").Datum, 127);
}

// --- writing and round trips ------------------------------------------------

TCalibData QuadsFrom(const std::vector<TCalQuad>& Quads) {
    TCalibData c;
    c.Caption = "Carte de l'Isère";
    for (const TCalQuad& q : Quads)
        c.CalQuads[++c.NumCalQuads] = q;
    return c;
}

// Positions on a 4 x 4 grid of pixels from a function of the pixel.
template <class F> std::vector<TCalQuad> Grid(F&& f) {
    std::vector<TCalQuad> q;
    for (int32_t y = 0; y <= 900; y += 300)
        for (int32_t x = 0; x <= 900; x += 300) {
            double a = 0, b = 0;
            f(x, y, a, b);
            q.push_back(TCalQuad{a, b, x, y});
        }
    return q;
}

struct TRoundTrip {
    const char* Name;
    TCalibData Cal;
    TCalibModel Model;
    bool ModelComesBack;
};

std::vector<TRoundTrip> RoundTrips() {
    const double deg = std::numbers::pi / 180;
    std::vector<TRoundTrip> r;
    r.push_back({"equirect", QuadsFrom(Grid([](int32_t x, int32_t y, double& a, double& b) {
                     a = 48.5 - 0.0005 * y + 0.00001 * x;
                     b = 11.0 + 0.0008 * x + 0.000012 * y;
                 })),
                 cmEquiRect, true});
    TCalibData utm = QuadsFrom(Grid([](int32_t x, int32_t y, double& a, double& b) {
        a = 6250000.0 - 10 * y + 0.5 * x;
        b = 330000.25 + 10 * x;
    }));
    utm.UTMZone = 56;
    utm.UTMSouth = true;
    r.push_back({"utm", utm, cmUTM, true});
    utm.Ellipsoid = gelInt24;
    r.push_back({"utm intl", utm, cmUTM, true});
    // Miller with ky = -4000, dy = 2000, kx = 20000, dx = -3000 (pixels per radian).
    r.push_back({"miller", QuadsFrom(Grid([deg](int32_t x, int32_t y, double& a, double& b) {
                     a = (std::atan(std::exp((y - 2000.0) / -4000.0)) - std::numbers::pi / 4) *
                         2.5 / deg;
                     b = (x + 3000.0) / 20000.0 / deg;
                 })),
                 cmMillerCylindrical, true});
    r.push_back({"biquadratic", QuadsFrom(Grid([](int32_t x, int32_t y, double& a, double& b) {
                     a = 45 - 1e-3 * y + 2e-7 * x * x + 1e-7 * x * y;
                     b = 7 + 1.2e-3 * x - 3e-7 * y * y + 2e-8 * x * y;
                 })),
                 cmBiquadraticPn, true});
    // A cone with its apex 4000 pixels above the map.
    r.push_back({"conic", QuadsFrom(Grid([](int32_t x, int32_t y, double& a, double& b) {
                     const double dx = x - 450.0, dy = y + 4000.0;
                     a = 60 - 0.0025 * std::hypot(dx, dy);
                     b = 10 + 40 * std::atan(dx / dy);
                 })),
                 cmConicConformal, false});
    TCalibData para;
    para.Caption = "Carte de l'Isère";
    const auto line = [&para](TGratLineKind k, double v, std::vector<TPoint> pts) {
        TCalibLine& l = para.CalLines[++para.NumCalLines];
        l.LineType = k;
        l.LineValue = v;
        for (const TPoint& p : pts)
            l.CalPoints[++l.NumPoints] = p;
    };
    line(gtlParallel, 49, {{100, 100}, {500, 104}, {900, 110}});
    line(gtlParallel, 48, {{100, 900}, {500, 903}, {900, 908}});
    line(gtlMeridian, 10, {{100, 100}, {101, 500}, {103, 900}});
    line(gtlMeridian, 11, {{900, 110}, {898, 500}, {897, 908}});
    r.push_back({"parabolic", para, cmParabolicIp, false});
    return r;
}

TEST(OziMapWrite, RoundTripEveryModel) {
    for (const TRoundTrip& t : RoundTrips()) {
        SCOPED_TRACE(t.Name);
        TGeoMap original(nullptr);
        original.SetSuppressPaint(true);
        original.SetCalibData(t.Cal);
        original.SetCalibModel(t.Model);
        const std::string text = OziMapText(t.Cal, t.Model, "isère.jpg", 0, 0);
        EXPECT_NE(text.find("Carte de l'Is\xE8re\r\n"), std::string::npos); // Windows-1252
        const TOziMapImport back = ReadOziMap(text, "rt.map");
        EXPECT_EQ(back.Cal.Caption, "Carte de l'Isère");
        EXPECT_EQ(back.Cal.MapFName, "isère.jpg");
        if (t.ModelComesBack) {
            EXPECT_EQ(back.Model, t.Model) << back.Choice;
        }
        ASSERT_FALSE(back.Points.empty());
        for (const TControlPoint& p : back.Points) {
            // Our calibration's own position at the point's pixel, and under
            // the UTM model the grid coordinates the quads hold.
            bool v1 = false, v2 = false;
            double lat = original.CalcLatitude(p.X, p.Y, v1);
            double lon = original.CalcLongitude(p.X, p.Y, v2);
            ASSERT_TRUE(v1 && v2);
            for (int32_t i = 1; i <= t.Cal.NumCalQuads; ++i) {
                const TCalQuad& q = t.Cal.CalQuads[i];
                if (q.MapX != p.X || q.MapY != p.Y)
                    continue;
                if (t.Model == cmUTM) {
                    EXPECT_NEAR(p.Northing, q.Latitude, 1e-3);
                    EXPECT_NEAR(p.Easting, q.Longitude, 1e-3);
                    UTMToLatLong(q.Longitude, q.Latitude, t.Cal.UTMZone, t.Cal.UTMSouth,
                                 t.Cal.Ellipsoid, lat, lon);
                } else {
                    lat = q.Latitude;
                    lon = q.Longitude;
                }
            }
            EXPECT_NEAR(p.Lat, lat, 1e-6) << p.X << " " << p.Y;
            EXPECT_NEAR(p.Long, lon, 1e-6) << p.X << " " << p.Y;
        }
        if (t.Model == cmUTM) {
            EXPECT_EQ(back.Cal.UTMZone, 56);
            EXPECT_TRUE(back.Cal.UTMSouth);
            EXPECT_EQ(back.Cal.Ellipsoid, t.Cal.Ellipsoid);
        }
    }
}

TEST(OziMapWrite, ParabolicWritesThePointsOfItsLines) {
    const TRoundTrip para = RoundTrips().back();
    const TOziMapImport back = ReadOziMap(OziMapText(para.Cal, cmParabolicIp, "p.jpg", 0, 0), "p");
    EXPECT_EQ(back.Points.size(), 12u); // 4 lines of 3 points; the corners twice
    EXPECT_NEAR(back.Points[0].Lat, 49, 1e-9);
    EXPECT_NEAR(back.Points[0].Long, 10, 1e-9);
}

TEST(OziMapWrite, CornersAndResolution) {
    TCalibData c = RoundTrips()[0].Cal;
    c.Corners = {TCoords{48.5, 11.0}, TCoords{48.0, 11.012}, TCoords{48.01, 11.812},
                 TCoords{48.51, 11.8}};
    c.Resolution = 59.304;
    const std::string text = OziMapText(c, cmEquiRect, "a.jpg", 1000, 1000);
    EXPECT_NE(text.find("MMPXY,3,1000,1000\r\n"), std::string::npos);
    EXPECT_NE(text.find("MMPLL,3,11.81200000,48.01000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("MM1B,59.304000\r\n"), std::string::npos);
    const TOziMapImport back = ReadOziMap(text, "a.map");
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(back.Cal.Corners[k].Latit, c.Corners[k].Latit, 1e-9);
        EXPECT_NEAR(back.Cal.Corners[k].Longit, c.Corners[k].Longit, 1e-9);
    }
    // Without the image's size there are no corner lines.
    EXPECT_EQ(OziMapText(c, cmEquiRect, "a.jpg", 0, 0).find("MMP"), std::string::npos);
}

TEST(OziMapWrite, AtMostThirtyPointsSpreadOverTheImage) {
    std::vector<TCalQuad> quads;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            quads.push_back(TCalQuad{50 - 0.01 * y, 10 + 0.01 * x, 100 * x, 100 * y});
    const TOziMapImport back =
        ReadOziMap(OziMapText(QuadsFrom(quads), cmEquiRect, "a.jpg", 0, 0), "a.map");
    ASSERT_EQ(back.Points.size(), 30u);
    int corners = 0;
    for (const TControlPoint& p : back.Points)
        corners += (p.X == 0 || p.X == 900) && (p.Y == 0 || p.Y == 900);
    EXPECT_EQ(corners, 4);
}

TEST(OziMapWrite, Refusals) {
    const TCalibData quads = RoundTrips()[0].Cal;
    TCalibData noZone = quads;
    TCalibData sphere = RoundTrips()[1].Cal;
    sphere.Ellipsoid = gelSphere;
    TCalibData far = RoundTrips()[1].Cal;
    far.CalQuads[2].Longitude = -2e6;
    const struct {
        TCalibData Cal;
        TCalibModel Model;
        std::string Message;
    } cases[] = {
        {quads, cmUndefined, "cannot write a calibration without a model"},
        {TCalibData{}, cmEquiRect, "the calibration has no points"},
        {noZone, cmUTM, "cannot write a UTM calibration without its zone"},
        {sphere, cmUTM, "no datum of the .map format is on the ellipsoid gelSphere"},
        {far, cmUTM, "the UTM point at pixel 300 0 lies outside its zone's grid"},
    };
    for (const auto& c : cases) {
        try {
            (void)OziMapText(c.Cal, c.Model, "a.jpg", 0, 0);
            ADD_FAILURE() << c.Message;
        } catch (const EOziMapError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

TEST(OziMapWrite, WholeOrNotAtAll) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ozimap-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.map").string();
    { std::ofstream(path) << "old"; }
    // A refusal leaves the old file as it was, and no other file beside it.
    EXPECT_THROW(WriteOziMapFile(path, TCalibData{}, cmEquiRect, "a.jpg", 0, 0), EOziMapError);
    EXPECT_EQ(Slurp(path), "old");
    const TCalibData quads = RoundTrips()[0].Cal;
    EXPECT_THROW(WriteOziMapFile((dir / "no/such/a.map").string(), quads, cmEquiRect, "a", 0, 0),
                 EInOutError);
    WriteOziMapFile(path, quads, cmEquiRect, "a.jpg", 0, 0);
    EXPECT_EQ(Slurp(path), OziMapText(quads, cmEquiRect, "a.jpg", 0, 0));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace cartaris
