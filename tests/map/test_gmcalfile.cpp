#include "Nrv_gmcalfile.h"
#include "Nrv_gmcontrol.h"

#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_streams.h"
#include "Plt_textfile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace cartaris;
using cartaris::testing::TempDir;

namespace {

const std::string kFixtures = std::string(CARTARIS_FIXTURES) + "/map/calfiles/";

// A record that uses every field, with values that survive the file's number
// forms exactly: five decimals for positions, three for the resolution.
TCalibData SampleRecord(TCalibModel Model) {
    TCalibData c;
    c.MapFName = "maps/sheet 7.jpg";
    c.Caption = "Küste \"Nord\" <1:50000>"; // the quote ends the caption on reading
    c.Corners = {TCoords{48.5, 11.25}, TCoords{47.75, 11.25}, TCoords{47.75, 12.5},
                 TCoords{48.5, 12.5}};
    c.Resolution = 12.345;
    c.Ellipsoid = gelGRS80;
    // Line values the general text form alone would not bring back exactly.
    const double values[] = {10.0, 0.1 + 0.2, -7.5, 1.5e-7, 47.123456789012345};
    for (double v : values) {
        TCalibLine& l = c.CalLines[++c.NumCalLines];
        l.LineType = c.NumCalLines % 2 != 0 ? gtlMeridian : gtlParallel;
        l.LineValue = v;
        for (int32_t k = 1; k <= (c.NumCalLines == 2 ? 2 : 10); ++k)
            l.CalPoints[++l.NumPoints] = TPoint{k * 100 - c.NumCalLines, -k};
    }
    const bool utm = Model == cmUTM;
    for (int32_t k = 1; k <= 4; ++k) {
        TCalQuad& q = c.CalQuads[++c.NumCalQuads];
        q.Latitude = utm ? 5000000.125 + k * 1000 : 48.5 - k * 0.125;
        q.Longitude = utm ? 499999.5 + k * 1000 : -11.25 + k * 0.5;
        q.MapX = k * 250;
        q.MapY = 2000 - k * 333;
    }
    c.UTMZone = 60;
    c.UTMSouth = true;
    return c;
}

std::string StreamText(TMemoryStream& s) {
    return std::string(reinterpret_cast<const char*>(s.Memory()),
                       static_cast<std::size_t>(s.Size()));
}

void LoadStream(TMemoryStream& s, std::string_view Bytes) {
    s.Clear();
    s.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    s.SetPosition(0);
}

// One section around a body given as text (LF ends).
std::string Section(std::string_view Id, std::string_view Body) {
    return "<geomap sig=\"Korvellum\" vers=\"1.0\" id=\"" + std::string(Id) +
           "\" model=\"biquadraticpn\">\n" + std::string(Body) + "</geomap>\n";
}

std::string ParseError(std::string_view Text) {
    TMemoryStream s;
    LoadStream(s, Text);
    TCalibData c;
    TCalibModel m = cmUndefined;
    try {
        ParseCalibData(&s, "", c, m);
    } catch (const ENRVGeoMapError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// ---------------------------------------------------------------------------
// The writers' layouts, byte for byte.

TEST(GmCalFile, TextWriterLayout) {
    TCalibData c;
    c.MapFName = "maps/x.jpg";
    c.Caption = "Küste";
    c.Corners = {TCoords{48, 11.5}, TCoords{47, 11.5}, TCoords{47, 12.75}, TCoords{48, 12.75}};
    c.Resolution = 12.3456;
    c.UTMZone = 60;
    c.UTMSouth = true;
    c.Ellipsoid = gelClrk66;
    c.NumCalLines = 1;
    c.CalLines[1] = TCalibLine{gtlParallel, -7.5, 2, {}};
    c.CalLines[1].CalPoints[1] = TPoint{1, 2};
    c.CalLines[1].CalPoints[2] = TPoint{3, 4};
    c.NumCalQuads = 1;
    c.CalQuads[1] = TCalQuad{5000000.123456, 500000, 10, 20};

    TempDir dir;
    TTextFile f;
    f.Assign(dir / "out.xml");
    f.Rewrite();
    WriteRawCalDataToOpenXMLFile(f, true, "Sheet 7", c, cmUTM);
    WriteRawCalDataToOpenXMLFile(f, false, "empty", TCalibData{}, cmParabolicIp);
    f.Close();
    EXPECT_EQ(TempDir::read(dir / "out.xml"),
              "<?xml version=\"1.0\"?>\r\n"
              "\r\n"
              "<!-- TGeoMap Calibration / Korvellum -->\r\n"
              "<geomap sig=\"Korvellum\" vers=\"1.0\" id=\"Sheet 7\" model=\"utm\" "
              "map=\"maps/x.jpg\" caption=\"K\xFCste\">\r\n"
              "<corners>\r\n"
              "[48.00000,11.50000] [47.00000,11.50000] [47.00000,12.75000] [48.00000,12.75000] \r\n"
              "</corners>\r\n"
              "<resolution>12.346</resolution>\r\n"
              "<utmzone>60</utmzone>\r\n"
              "<utmsouth>TRUE</utmsouth>\r\n"
              "<ellipsoid>gelClrk66</ellipsoid>\r\n"
              "<calline type=\"parallel\" value=\"-7.5\" npoints=\"2\">\r\n"
              "[1,2] [3,4] \r\n"
              "</calline>\r\n"
              "<calquads npoints=\"1\">\r\n"
              "[5000000.12346,500000.00000,10,20] \r\n"
              "</calquads>\r\n"
              "</geomap>\r\n"
              // A cleared record: no resolution, zone or quads elements.
              "\r\n"
              "<!-- TGeoMap Calibration / Korvellum -->\r\n"
              "<geomap sig=\"Korvellum\" vers=\"1.0\" id=\"empty\" model=\"parabolicip\" map=\"\" "
              "caption=\"\">\r\n"
              "<corners>\r\n"
              "[0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] \r\n"
              "</corners>\r\n"
              "<ellipsoid>gelWGS84</ellipsoid>\r\n"
              "</geomap>\r\n");
}

TEST(GmCalFile, StreamWriterLayout) {
    TCalibData c;
    c.UTMZone = 61; // outside 1..60: no zone elements
    TMemoryStream s;
    WriteRawCalDataToStream(s, "id", c, cmEquiRect);
    EXPECT_EQ(StreamText(s),
              "<?xml version=\"1.0\"?>\r\n"
              "\r\n"
              "<!-- TGeoMap Calibration / Korvellum -->\r\n"
              "<geomap sig=\"Korvellum\" vers=\"1.0\" id=\"id\" model=\"equirect\" map=\"\" "
              "caption=\"\">\r\n"
              "<corners>\r\n"
              "[0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] [0.00000,0.00000] \r\n"
              "</corners>\r\n"
              "<resolution>0.000</resolution>\r\n"
              "<ellipsoid>gelWGS84</ellipsoid>\r\n"
              "<calquads npoints=\"0\">\r\n"
              "\r\n"
              "</calquads>\r\n"
              "</geomap>\r\n");
}

// Counts beyond the capacities (only a damaged record has them) are written
// as the capacities, so the file stays readable.
TEST(GmCalFile, WritersClampCounts) {
    TCalibData c;
    c.NumCalLines = 1;
    c.CalLines[1].NumPoints = 99;
    c.NumCalQuads = 1000;
    TMemoryStream s;
    WriteRawCalDataToStream(s, "x", c, static_cast<TCalibModel>(42));
    const std::string text = StreamText(s);
    EXPECT_NE(text.find("model=\"undefined\""), std::string::npos);
    EXPECT_NE(text.find("npoints=\"10\""), std::string::npos);
    EXPECT_NE(text.find("<calquads npoints=\"200\">"), std::string::npos);
    s.SetPosition(0);
    TCalibData back;
    TCalibModel m = cmUTM;
    ASSERT_TRUE(ParseCalibData(&s, "x", back, m));
    EXPECT_EQ(m, cmUndefined);
    EXPECT_EQ(back.CalLines[1].NumPoints, 10);
    EXPECT_EQ(back.NumCalQuads, 200);
}

// ---------------------------------------------------------------------------
// Round trips through both writers and both forms of ParseCalibData.

TEST(GmCalFile, RoundTripEveryModel) {
    TempDir dir;
    for (int m = cmParabolicIp; m <= cmUndefined; ++m) {
        const auto model = static_cast<TCalibModel>(m);
        SCOPED_TRACE(CalibModelNames[model]);
        const TCalibData c = SampleRecord(model);
        TCalibData expected = c;
        expected.Caption = "Küste"; // read up to the first quote, then trimmed

        const std::string path = dir / "cal.xml";
        TTextFile f;
        f.Assign(path);
        f.Rewrite();
        WriteRawCalDataToOpenXMLFile(f, true, "Other", SampleRecord(cmBiquadraticPn), cmEquiRect);
        WriteRawCalDataToOpenXMLFile(f, false, "Sheet 7", c, model);
        f.Close();
        TCalibData fromFile;
        TCalibModel fileModel = cmUndefined;
        ASSERT_TRUE(ParseCalibData(path, "SHEET 7", fromFile, fileModel));
        EXPECT_EQ(fileModel, model);
        EXPECT_EQ(fromFile, expected);

        TMemoryStream s;
        WriteRawCalDataToStream(s, "Sheet 7", c, model);
        s.SetPosition(0);
        TCalibData fromStream;
        TCalibModel streamModel = cmUndefined;
        ASSERT_TRUE(ParseCalibData(&s, "sheet 7", fromStream, streamModel));
        EXPECT_EQ(streamModel, model);
        EXPECT_EQ(fromStream, expected);
        EXPECT_EQ(s.Position(), s.Size()); // stopped after </geomap>
    }
}

// ---------------------------------------------------------------------------
// Hand-written sections.

TEST(GmCalFile, TwoSectionsSelectedById) {
    const std::string path = kFixtures + "two_sections_crlf.xml";
    TCalibData c;
    TCalibModel m = cmUndefined;
    ASSERT_TRUE(ParseCalibData(path, "", c, m)); // '' takes the first section
    EXPECT_EQ(m, cmBiquadraticPn);
    EXPECT_EQ(c.MapFName, "maps/north.jpg"); // lower-cased
    EXPECT_EQ(c.Caption, "Küste Nord");      // Windows-1252 in the file, case kept
    EXPECT_EQ(c.Corners[gcoBottomRight], (TCoords{47.9, 11.6}));
    EXPECT_EQ(c.Resolution, 15.25);
    EXPECT_EQ(c.Ellipsoid, gelBess41);
    ASSERT_EQ(c.NumCalQuads, 3);
    EXPECT_EQ(c.CalQuads[2], (TCalQuad{47.9, 11.2, 0, 800}));

    for (const char* id : {"b", "B", " B"}) { // the DataID is lower-cased, not trimmed
        TCalibData d;
        d.Resolution = 3;
        m = cmUndefined;
        const bool found = ParseCalibData(path, id, d, m);
        if (std::string_view(id) == " B") {
            EXPECT_FALSE(found);
            // Every header met on the way set model, map and caption.
            EXPECT_EQ(m, cmEquiRect);
            EXPECT_EQ(d.Caption, "Sheet B");
            EXPECT_EQ(d.NumCalQuads, 0);
            continue;
        }
        ASSERT_TRUE(found) << id;
        EXPECT_EQ(m, cmEquiRect); // "EquiRect" in the file
        EXPECT_EQ(d.MapFName, "south.jpg");
        EXPECT_EQ(d.Resolution, 3); // no resolution element: the caller's value stays
        EXPECT_EQ(d.Ellipsoid, gelGRS80);
        ASSERT_EQ(d.NumCalQuads, 4);
        EXPECT_EQ(d.CalQuads[4], (TCalQuad{-33, 19.5, 1500, 0}));
    }
}

TEST(GmCalFile, ListsSectionsAsTheReadersFindThem) {
    const std::vector<TCalSectionInfo> two = ListCalSections(kFixtures + "two_sections_crlf.xml");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].Id, "a");
    EXPECT_EQ(two[0].Caption, "Küste Nord"); // Windows-1252 in the file
    EXPECT_EQ(two[0].MapFName, "maps/north.jpg");
    EXPECT_EQ(two[0].Model, cmBiquadraticPn); // no model attribute
    EXPECT_EQ(two[1].Id, "b");
    EXPECT_EQ(two[1].Model, cmEquiRect);

    // Landmark sections are none; an unknown model, a header without id and
    // one on the last line without a line end are.
    const TempDir dir;
    const std::string path = dir.write(
        "mixed.xml", "<gmlandmarks sig=\"Korvellum\" id=\"lm\">\n</gmlandmarks>\n"
                     "<geomap sig=\"Korvellum\" id=\"Sheet 1\" model=\"Mercator\">\n</geomap>\n"
                     "<geomap sig=\"Korvellum\" model=\"utm\">\n</geomap>\n"
                     "<geomap sig=\"other\" id=\"x\">\n"
                     "<geomap sig=\"Korvellum\" id=\"last\" caption=\"End\">");
    const std::vector<TCalSectionInfo> mixed = ListCalSections(path);
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].Id, "sheet 1");
    EXPECT_EQ(mixed[0].Model, cmUndefined);
    EXPECT_EQ(mixed[1].Id, "");
    EXPECT_EQ(mixed[1].Model, cmUTM);
    EXPECT_EQ(mixed[2].Id, "last");
    EXPECT_EQ(mixed[2].Caption, "End");

    EXPECT_TRUE(ListCalSections(dir / "missing.xml").empty());
    EXPECT_TRUE(ListCalSections(dir.write("empty.xml", "")).empty());
}

TEST(GmCalFile, StreamLayoutWithLfEndsAndDecimalComma) {
    TMemoryStream s;
    s.LoadFromFile(kFixtures + "parabolic_lf.xml");
    TCalibData c;
    c.NumCalQuads = 5;
    TCalibModel m = cmUndefined;
    ASSERT_TRUE(ParseCalibData(&s, "PARA", c, m));
    EXPECT_EQ(m, cmParabolicIp);
    EXPECT_EQ(c.Caption, "Alps");
    EXPECT_EQ(c.NumCalQuads, 0);
    ASSERT_EQ(c.NumCalLines, 5); // the line of two points is kept here
    const double values[] = {10, 12.5, 47.5, 46.5, 47};
    const TGratLineKind kinds[] = {gtlMeridian, gtlMeridian, gtlParallel, gtlParallel, gtlParallel};
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(c.CalLines[i].LineValue, values[i - 1]) << i;
        EXPECT_EQ(c.CalLines[i].LineType, kinds[i - 1]) << i;
    }
    EXPECT_EQ(c.CalLines[5].NumPoints, 2);
    EXPECT_EQ(c.CalLines[2].CalPoints[3], (TPoint{907, 985}));

    // The same file through the text-file reader.
    TCalibData d;
    ASSERT_TRUE(ParseCalibData(kFixtures + "parabolic_lf.xml", "para", d, m));
    EXPECT_EQ(d, c);
}

TEST(GmCalFile, MissingAttributesAndElements) {
    TCalibData c;
    c.Corners[gcoTopRight] = TCoords{1, 2};
    c.Resolution = 7;
    c.Ellipsoid = gelGRS80;
    c.NumCalQuads = 1;
    c.CalQuads[1] = TCalQuad{1, 2, 3, 4};
    c.MapFName = "old.jpg";
    c.Caption = "old";
    TCalibModel m = cmUndefined;
    ASSERT_TRUE(ParseCalibData(kFixtures + "missing_parts.xml", "bare", c, m));
    EXPECT_EQ(m, cmBiquadraticPn); // no model attribute
    EXPECT_EQ(c.MapFName, "");
    EXPECT_EQ(c.Caption, "");
    EXPECT_EQ(c.Corners[gcoTopRight], (TCoords{1, 2}));
    EXPECT_EQ(c.Resolution, 7);
    EXPECT_EQ(c.NumCalQuads, 1);
    EXPECT_EQ(c.UTMZone, 33);
    EXPECT_TRUE(c.UTMSouth);          // "True"
    EXPECT_EQ(c.Ellipsoid, gelGRS80); // "gelMars" is no ellipsoid: kept
    ASSERT_EQ(c.NumCalLines, 1);
    EXPECT_EQ(c.CalLines[1].LineValue, 0); // value scanned from where it would start
    EXPECT_EQ(c.CalLines[1].NumPoints, 3);

    // Unknown model names give cmUndefined, in either reader.
    TMemoryStream s;
    LoadStream(s, "<geomap sig=\"Korvellum\" id=\"x\" model=\"mercator\">\n</geomap>\n");
    m = cmUTM;
    ASSERT_TRUE(ParseCalibData(&s, "x", c, m));
    EXPECT_EQ(m, cmUndefined);

    EXPECT_FALSE(ParseCalibData(kFixtures + "no such file.xml", "", c, m));
    EXPECT_FALSE(ParseCalibData(nullptr, "", c, m));
}

// ---------------------------------------------------------------------------
// Errors: message, and what the record holds afterwards.

TEST(GmCalFile, Errors) {
    const std::string count =
        "ParseCalibData: specified number of calibration points and actual number does not match";
    struct Case {
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {"<calline type=\"meridian\" value=\"1\" npoints=\"3\">\n[10,20] [30,40]\n</calline>\n",
         count},
        {"<calline type=\"meridian\" value=\"1\" npoints=\"1\">\n[10,20] [30,40\n</calline>\n",
         ""}, // an unclosed group ends the scan: one group, as announced
        {"<calline type=\"Diagonal\" value=\"1\" npoints=\"0\">\n</calline>\n",
         "ParseCalibData: invalid type of graticule line: type=\"diagonal\""},
        // Without a type attribute the value is taken from character 6 on.
        {"<calline value=\"1\" npoints=\"0\">\n</calline>\n",
         "ParseCalibData: invalid type of graticule line: type=\"e=\""},
        {"<calquads npoints=\"2\">\n[1.0,2.0,3,4]\n</calquads>\n", count},
        {"<calquads npoints=\"-1\">\n</calquads>\n", count},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseError(Section("", c.body)), c.message.empty() ? "no error" : c.message)
            << c.body;

    // The failing line is already counted.
    TMemoryStream s;
    LoadStream(s, Section("", "<calline type=\"meridian\" value=\"1\" npoints=\"3\">\n[1,2] "
                              "[3,4] [5,6]\n</calline>\n<calline type=\"other\">\n</calline>\n"));
    TCalibData c;
    TCalibModel m = cmUndefined;
    EXPECT_THROW(ParseCalibData(&s, "", c, m), ENRVGeoMapError);
    EXPECT_EQ(c.NumCalLines, 2);
    EXPECT_EQ(c.CalLines[1].NumPoints, 3);
    EXPECT_EQ(c.CalLines[2].NumPoints, 0);
}

// Sections larger than the record: the excess is ignored, nothing is written
// past the arrays (run under AddressSanitizer), and the point counts are
// still checked against what the file announces.
TEST(GmCalFile, OversizeSections) {
    std::string body = "<corners>\n";
    for (int k = 1; k <= 6; ++k)
        body += "[" + std::to_string(k) + ".5," + std::to_string(-k) + ".25] ";
    body += "\n</corners>\n";
    for (int i = 1; i <= 30; ++i) {
        body += "<calline type=\"parallel\" value=\"" + std::to_string(i) + "\" npoints=\"12\">\n";
        for (int k = 1; k <= 12; ++k)
            body += "[" + std::to_string(i * 100 + k) + "," + std::to_string(k) + "] ";
        body += "\n</calline>\n";
    }
    body += "<calquads npoints=\"250\">\n";
    for (int k = 1; k <= 250; ++k)
        body += "[1.5,2.5," + std::to_string(k) + ",7] ";
    body += "\n</calquads>\n";

    TMemoryStream s;
    LoadStream(s, Section("big", body));
    TCalibData c;
    TCalibModel m = cmUndefined;
    ASSERT_TRUE(ParseCalibData(&s, "big", c, m));
    EXPECT_EQ(c.Corners[gcoTopLeft], (TCoords{1.5, -1.25}));
    EXPECT_EQ(c.Corners[gcoTopRight], (TCoords{4.5, -4.25}));
    ASSERT_EQ(c.NumCalLines, gmMaxCalLines);
    for (const TCalibLine& l : c.CalLines)
        ASSERT_EQ(l.NumPoints, gmMaxLinePoints);
    EXPECT_EQ(c.CalLines[25].LineValue, 25);
    EXPECT_EQ(c.CalLines[25].CalPoints[10], (TPoint{2510, 10}));
    ASSERT_EQ(c.NumCalQuads, gmMaxCalQuads);
    EXPECT_EQ(c.CalQuads[200].MapX, 200);

    // An oversized count that does not match is still the count error, with
    // the stored count within the record.
    LoadStream(s, Section("", "<calquads npoints=\"99999999999\">\n[1,2,3,4]\n</calquads>\n"));
    TCalibData d;
    EXPECT_THROW(ParseCalibData(&s, "", d, m), ENRVGeoMapError);
    EXPECT_EQ(d.NumCalQuads, gmMaxCalQuads);
}

// ---------------------------------------------------------------------------
// Header lines.

TEST(GmCalFile, HeaderLines) {
    struct Case {
        std::string line;
        bool header;
        std::string id, model, map, caption;
        bool hasModel;
    };
    const Case cases[] = {
        {R"(<GeoMap sig="KORVELLUM" vers="1.0" id=" Ab " model=" EquiRect " map="C:\Maps\A.JPG" caption=" Big Map ">)",
         true, "ab", "equirect", "c:\\maps\\a.jpg", "Big Map", true},
        // Blanks around '=', a '>' inside a value, a name that only ends in "id".
        {R"(x <geomap vid="no" sig="korvellum" id = "s1" caption="a > b" map=m.jpg>)", true, "s1",
         "", "m.jpg", "a > b", false},
        {R"(<geomap sig="korvellum" id="open caption="x)", true, "open caption=", "", "", "",
         false},
        {R"(<geomap sig="other" id="a">)", false, "", "", "", "", false},
        {R"(<gmlandmarks sig="Korvellum" id="a">)", false, "", "", "", "", false},
        {"<geomap sig=\"Korvellum\" id=\"z\" caption=\"Z\"\r", true, "z", "", "", "Z", false},
    };
    for (const auto& c : cases) {
        detail::TCalHeader h;
        h.Id = "stale";
        ASSERT_EQ(detail::ParseCalHeaderLine(c.line, h), c.header) << c.line;
        if (!c.header)
            continue;
        EXPECT_EQ(h.Id, c.id) << c.line;
        EXPECT_EQ(h.HasModel, c.hasModel) << c.line;
        EXPECT_EQ(h.Model, c.model) << c.line;
        EXPECT_EQ(h.MapFName, c.map) << c.line;
        EXPECT_EQ(h.Caption, c.caption) << c.line;
    }
}

TEST(GmCalFile, StreamHeaderSearchWithCrLf) {
    // Windows-1252 caption, CR LF ends: the caption comes back as UTF-8
    // without the CR.
    TMemoryStream s;
    LoadStream(s, "\r\n<geomap sig=\"Korvellum\" id=\"q\" caption=\"Gr\xFCn\">\r\n"
                  "<utmzone>7</utmzone>\r\n</geomap>\r\n<calline>\r\n");
    std::string caption;
    int headers = 0;
    ASSERT_TRUE(detail::FindCalHeader(s, "Q", [&](const detail::TCalHeader& h) {
        caption = h.Caption;
        ++headers;
    }));
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(caption, "Grün");
    TCalibData c;
    detail::ReadCalBody(s, c, "", true);
    EXPECT_EQ(c.UTMZone, 7);
    // The body reader stopped at </geomap>; the rest is for other readers.
    EXPECT_EQ(StreamText(s).substr(static_cast<std::size_t>(s.Position())), "<calline>\r\n");
}

// ---------------------------------------------------------------------------
// The control's readers and writers.

namespace {

std::unique_ptr<TGeoMap> MakeMap() {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetName("Map1");
    return map;
}

TCalibData ParabolicRecord() {
    TCalibData c;
    auto add = [&c](TGratLineKind kind, double value, int32_t n, int32_t x0, int32_t y0) {
        TCalibLine& l = c.CalLines[++c.NumCalLines];
        l.LineType = kind;
        l.LineValue = value;
        for (int32_t k = 0; k < n; ++k)
            l.CalPoints[++l.NumPoints] =
                kind == gtlMeridian ? TPoint{x0 + k, y0 + k * 400} : TPoint{x0 + k * 400, y0 + k};
    };
    add(gtlMeridian, 10, 3, 100, 10);
    add(gtlMeridian, 11, 3, 900, 12);
    add(gtlParallel, 47, 2, 5, 500); // too short: dropped by the control's reader
    add(gtlParallel, 48, 3, 5, 100);
    add(gtlParallel, 46, 4, 3, 900);
    return c;
}

} // namespace

// ---------------------------------------------------------------------------
// Writing one section into an existing file.

// Files in a folder, for checking that no temporary file is left behind.
std::size_t FilesIn(const TempDir& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++n;
    return n;
}

TEST(GmCalFileInto, ReplacesOrAppendsOneSectionAndKeepsEveryOtherByte) {
    TempDir dir;
    const TCalibData rec = SampleRecord(cmMillerCylindrical);
    TCalibData expected = rec;
    expected.Caption = "Küste"; // read up to the first quote, then trimmed
    const struct {
        const char* fixture;
        const char* id;       // as written
        const char* idInFile; // the section it replaces ('' appends)
        std::string_view eol;
    } cases[] = {
        {"two_sections_crlf.xml", "a", "a", "\r\n"}, // text writer, after a landmark section
        {"two_sections_crlf.xml", "b", "B", "\r\n"}, // the last section; ids compare in lower case
        {"two_sections_crlf.xml", "c", "", "\r\n"},
        {"two_sections_crlf.xml", "", "", "\r\n"},  // '' names no section but one without an id
        {"parabolic_lf.xml", "PARA", "para", "\n"}, // stream writer, LF
        {"parabolic_lf.xml", "new", "", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.id);
        const std::string old = TempDir::read(kFixtures + c.fixture);
        const std::string path = dir.write("cal.xml", old);
        WriteRawCalDataIntoXMLFile(path, c.id, rec, cmMillerCylindrical);
        const std::string now = TempDir::read(path);

        // Bytes before the replaced section's "<geomap" and after its
        // "</geomap>" are the old ones; an appended section follows them all.
        std::size_t from = old.size(), to = old.size();
        if (*c.idInFile != 0) {
            from = old.rfind("<geomap", old.find(std::string("id=\"") + c.idInFile + "\" model"));
            to = old.find("</geomap>", from) + 9;
        }
        const std::size_t kept = old.size() - to;
        ASSERT_GT(now.size(), from + kept);
        EXPECT_EQ(now.substr(0, from), old.substr(0, from));
        EXPECT_EQ(now.substr(now.size() - kept), old.substr(to));
        const std::string added = now.substr(from, now.size() - from - kept);
        EXPECT_TRUE(added.starts_with(*c.idInFile != 0 ? "<geomap" : std::string(c.eol) + "<!--"))
            << added;
        EXPECT_EQ(added.find("<?xml"), std::string::npos);
        // The file's own line ends.
        for (std::size_t k = added.find('\n'); k != std::string::npos; k = added.find('\n', k + 1))
            EXPECT_EQ(k > 0 && added[k - 1] == '\r', c.eol == "\r\n");

        TCalibData back;
        TCalibModel model = cmUndefined;
        ASSERT_TRUE(ParseCalibData(path, c.id, back, model));
        if (*c.id != 0) { // '' reads the first section, whichever it is
            EXPECT_EQ(model, cmMillerCylindrical);
            EXPECT_EQ(back, expected);
        }
        // Writing it again changes nothing.
        WriteRawCalDataIntoXMLFile(path, c.id, rec, cmMillerCylindrical);
        EXPECT_EQ(TempDir::read(path), now);
        EXPECT_EQ(FilesIn(dir), 1u);
    }
}

TEST(GmCalFileInto, NewFilesEncodingAndLinks) {
    TempDir dir;
    const TCalibData rec = SampleRecord(cmEquiRect);

    // A missing or empty file gets what the text writer writes with a header.
    const std::string written = dir / "written.xml";
    TTextFile f;
    f.Assign(written);
    f.Rewrite();
    WriteRawCalDataToOpenXMLFile(f, true, "s", rec, cmEquiRect);
    f.Close();
    WriteRawCalDataIntoXMLFile(dir / "new.xml", "s", rec, cmEquiRect);
    EXPECT_EQ(TempDir::read(dir / "new.xml"), TempDir::read(written));
    WriteRawCalDataIntoXMLFile(dir.write("empty.xml", ""), "s", rec, cmEquiRect);
    EXPECT_EQ(TempDir::read(dir / "empty.xml"), TempDir::read(written));

    // After a UTF-8 byte-order mark the new section is UTF-8 as well; a last
    // line without its line end gets one first.
    const std::string bom =
        "\xEF\xBB\xBF" + Section("u", "<calquads npoints=\"0\">\n\n</calquads>\n");
    const std::string utf8 = dir.write("utf8.xml", bom.substr(0, bom.size() - 1));
    WriteRawCalDataIntoXMLFile(utf8, "v", rec, cmEquiRect);
    const std::string text = TempDir::read(utf8);
    EXPECT_TRUE(text.starts_with(bom)) << text;
    EXPECT_NE(text.find("caption=\"Küste"), std::string::npos);
    TCalibData back;
    TCalibModel model = cmUndefined;
    ASSERT_TRUE(ParseCalibData(utf8, "v", back, model));
    EXPECT_EQ(back.Caption, "Küste");

    // Through a symbolic link the file it points to changes; its
    // permissions stay.
    const std::string target =
        dir.write("target.xml", TempDir::read(kFixtures + "parabolic_lf.xml"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, dir / "link.xml");
    WriteRawCalDataIntoXMLFile(dir / "link.xml", "s", rec, cmEquiRect);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xml"));
    EXPECT_TRUE(ParseCalibData(target, "s", back, model));
    EXPECT_TRUE(ParseCalibData(target, "para", back, model));
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(FilesIn(dir), 6u);
}

TEST(GmCalFileInto, RefusalsLeaveTheFileAsItWas) {
    TempDir dir;
    const TCalibData rec = SampleRecord(cmEquiRect);
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"binary", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "it is not a text file"},
        {"open section", "<geomap sig=\"Korvellum\" id=\"s\">\r\n<corners>\r\n</corners>\r\n",
         "its section \"S\" has no </geomap>"},
        // The end of the next section is not this one's.
        {"open section before others",
         "<geomap sig=\"Korvellum\" id=\"s\">\r\n<corners>\r\n</corners>\r\n"
         "<gmlandmarks sig=\"Korvellum\" id=\"s\">\r\n</gmlandmarks>\r\n"
         "<geomap sig=\"Korvellum\" id=\"t\">\r\n</geomap>\r\n",
         "its section \"S\" has no </geomap>"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("cal.xml", c.bytes);
        try {
            WriteRawCalDataIntoXMLFile(path, "S", rec, cmEquiRect);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Reason(), c.reason) << c.what;
            EXPECT_EQ(e.Path(), path);
        }
        EXPECT_EQ(TempDir::read(path), c.bytes) << c.what;
        EXPECT_EQ(FilesIn(dir), 1u);
    }
    // A folder that cannot take the new file: EInOutError, nothing written.
    EXPECT_THROW(WriteRawCalDataIntoXMLFile(dir / "no/such/folder.xml", "s", rec, cmEquiRect),
                 EInOutError);
}

TEST(GmCalFileControl, SaveAndLoadRestoreTheCalibration) {
    TempDir dir;
    const std::string path = dir / "cal.xml";
    for (int m = cmParabolicIp; m <= cmUTM; ++m) {
        const auto model = static_cast<TCalibModel>(m);
        SCOPED_TRACE(CalibModelNames[model]);
        auto a = MakeMap();
        TCalibData c = model == cmParabolicIp ? ParabolicRecord() : SampleRecord(model);
        if (model == cmParabolicIp) {
            c.UTMZone = 60;
            c.UTMSouth = true;
            c.Ellipsoid = gelGRS80;
        }
        a->SetCalibData(c);
        a->SetCalibModel(model);
        a->SaveCalDataAsXML(path, "Sheet");

        auto b = MakeMap();
        // Only the parabolic model with usable lines reports success.
        EXPECT_EQ(b->LoadCalDataFromXML(path, "sheet"), model == cmParabolicIp);
        EXPECT_EQ(b->CalibModel(), model);
        const TCalibData& r = b->CalibData();
        EXPECT_EQ(r.UTMZone, 60);
        EXPECT_TRUE(r.UTMSouth);
        EXPECT_EQ(r.Ellipsoid, gelGRS80);
        EXPECT_EQ(r.NumCalQuads, c.NumCalQuads);
        for (int32_t k = 1; k <= r.NumCalQuads; ++k)
            EXPECT_EQ(r.CalQuads[k], c.CalQuads[k]);
        if (model == cmParabolicIp) {
            ASSERT_EQ(r.NumCalLines, 4); // the two-point line is gone
            EXPECT_EQ(r.CalLines[3], c.CalLines[4]);
        }
        // Corners and resolution come from the file, as written (five and
        // three decimals).
        for (std::size_t k = 0; k < r.Corners.size(); ++k) {
            EXPECT_NEAR(r.Corners[k].Latit, a->CalibData().Corners[k].Latit, 5e-6);
            EXPECT_NEAR(r.Corners[k].Longit, a->CalibData().Corners[k].Longit, 5e-6);
        }
        EXPECT_NEAR(r.Resolution, a->CalibData().Resolution, 5e-4);
        // The stream forms agree.
        TMemoryStream s;
        a->SaveCalDataAsXML(s, "Sheet");
        s.SetPosition(0);
        auto d = MakeMap();
        EXPECT_EQ(d->LoadCalDataFromXML(&s, "SHEET"), model == cmParabolicIp);
        EXPECT_EQ(d->CalibData().NumCalLines, r.NumCalLines);
        EXPECT_EQ(d->CalibData().CalQuads, r.CalQuads);
    }
}

// Two calibrations kept in one file: saving the second leaves the first.
TEST(GmCalFileControl, SaveIntoKeepsTheOtherSections) {
    TempDir dir;
    const std::string path = dir / "cal.xml";
    auto a = MakeMap();
    a->SetMapBitMap(TBitmap(400, 300));
    a->SetCalibData(SampleRecord(cmEquiRect));
    a->SetCalibModel(cmEquiRect);
    a->SaveCalDataIntoXML(path, "a");
    auto b = MakeMap();
    b->SetCalibData(SampleRecord(cmUTM));
    b->SetCalibModel(cmUTM);
    b->SaveCalDataIntoXML(path, "b");
    a->SaveCalDataIntoXML(path, "a"); // replaces "a" in place

    auto r = MakeMap();
    EXPECT_FALSE(r->LoadCalDataFromXML(path, "a"));
    EXPECT_EQ(r->CalibModel(), cmEquiRect);
    EXPECT_EQ(r->CalibData().MapFName, "$unknown$"); // the image's name, as SaveCalDataAsXML
    EXPECT_NEAR(r->CalibData().Corners[gcoBottomRight].Latit,
                a->CalibData().Corners[gcoBottomRight].Latit, 5e-6);
    EXPECT_FALSE(r->LoadCalDataFromXML(path, "b"));
    EXPECT_EQ(r->CalibModel(), cmUTM);
    EXPECT_EQ(r->CalibData().CalQuads, b->CalibData().CalQuads);
    EXPECT_EQ(TempDir::read(path).find("<?xml"), 0u);
    EXPECT_EQ(TempDir::read(path).rfind("<?xml"), 0u); // one declaration, at the top
}

TEST(GmCalFileControl, HeadersMetOnTheWayAndMissingSections) {
    const std::string path = kFixtures + "two_sections_crlf.xml";
    auto map = MakeMap();
    EXPECT_TRUE(map->LoadCalDataFromXML(kFixtures + "parabolic_lf.xml", ""));
    EXPECT_EQ(map->CalibData().NumCalLines, 4);

    // Section "b" is found; model, map name and caption were first set from "a".
    EXPECT_FALSE(map->LoadCalDataFromXML(path, "B"));
    EXPECT_EQ(map->CalibModel(), cmEquiRect);
    EXPECT_EQ(map->CalibData().NumCalQuads, 4);
    EXPECT_EQ(map->CalibData().NumCalLines, 0);

    // No such section: the calibration stays, but the headers met changed
    // model, map name and caption.
    EXPECT_FALSE(map->LoadCalDataFromXML(path, "c"));
    EXPECT_EQ(map->CalibData().NumCalQuads, 4);
    EXPECT_EQ(map->CalibData().Caption, "Sheet B");

    EXPECT_FALSE(map->LoadCalDataFromXML(kFixtures + "missing.xml", ""));
    EXPECT_FALSE(map->LoadCalDataFromXML(nullptr, ""));

    // Missing elements take the cleared values; no model attribute is cmUndefined.
    EXPECT_FALSE(map->LoadCalDataFromXML(kFixtures + "missing_parts.xml", ""));
    EXPECT_EQ(map->CalibModel(), cmUndefined);
    EXPECT_EQ(map->CalibData().Resolution, 0);
    EXPECT_EQ(map->CalibData().Ellipsoid, gelWGS84);
    EXPECT_EQ(map->CalibData().NumCalQuads, 0);
    EXPECT_EQ(map->CalibData().UTMZone, 33);
}

TEST(GmCalFileControl, ErrorsNameTheComponent) {
    auto map = MakeMap();
    TMemoryStream s;
    LoadStream(s, Section("", "<calline type=\"x\">\n</calline>\n"));
    try {
        map->LoadCalDataFromXML(&s, "");
        FAIL() << "no error";
    } catch (const ENRVGeoMapError& e) {
        EXPECT_STREQ(e.what(), "Component \"Map1\": invalid type of graticule line: type=\"x\"");
    }
    LoadStream(s, Section("", "<calquads npoints=\"1\">\n</calquads>\n"));
    try {
        map->LoadCalDataFromXML(&s, "");
        FAIL() << "no error";
    } catch (const ENRVGeoMapError& e) {
        EXPECT_STREQ(e.what(), "Component \"Map1\": specified number of calibration points and "
                               "actual number does not match");
    }
}

// The map named in the section is loaded, under its lower-cased name (a host
// on a case-sensitive file system maps it back in OnMapImageRequest).
TEST(GmCalFileControl, LoadsTheMapImage) {
    TempDir dir;
    TBitmap bmp;
    bmp.SetSize(40, 30);
    const std::string image = dir / "Map.bmp";
    bmp.SaveToFile(image);

    auto a = MakeMap();
    a->SetMapImgName(image);
    a->SetCalibModel(cmEquiRect);
    a->AddCalibPoint(48.0, 11.0, 0, 0);
    a->AddCalibPoint(47.0, 11.0, 0, 30);
    a->AddCalibPoint(47.0, 12.0, 40, 30);
    const std::string cal = dir / "cal.xml";
    a->SaveCalDataAsXML(cal, "");
    EXPECT_EQ(a->CalibData().MapFName, image);

    // The section holds the name in lower case; the file is found however
    // it is spelt, and the control keeps the name it was given.
    auto b = MakeMap();
    EXPECT_FALSE(b->LoadCalDataFromXML(cal, ""));
    EXPECT_EQ(b->MapImgFile(), LowerCase(image));
    EXPECT_EQ(b->MapImgWidth(), 40);
    EXPECT_EQ(b->MapImgHeight(), 30);
    bool valid = false;
    EXPECT_NEAR(b->CalcLatitude(0, 30, valid), 47.0, 1e-9);
    EXPECT_TRUE(valid);
}

TEST(GmCalFileControl, SetCalDatName) {
    TempDir dir;
    auto map = MakeMap();
    const std::string path = kFixtures + "two_sections_crlf.xml";
    map->SetCalDatName(path);
    EXPECT_EQ(map->CalibDataFile(), path);
    EXPECT_EQ(map->CalibModel(), cmBiquadraticPn); // the first section
    EXPECT_EQ(map->CalibData().NumCalQuads, 3);

    map->SetCalDatName(dir / "none.xml");
    EXPECT_EQ(map->CalibDataFile(), path);
    EXPECT_EQ(map->MapImgFile(), "");
    EXPECT_EQ(map->MapImgWidth(), 0);
    EXPECT_EQ(map->MapImgHeight(), 0);
}
