// Landmark files: what the writer produces, what the reader takes, and that
// one gives back the other exactly.
#include "Nrv_geodb.h"
#include "Nrv_geomap.h"
#include "Plt_files.h"
#include "Plt_textfile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace cartaris;
using cartaris::testing::TempDir;

namespace {

// Equal field by field, the doubles bit for bit (so -0 differs from 0).
void ExpectIdentical(const TLandMark& A, const TLandMark& B, int32_t Index) {
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    EXPECT_EQ(bits(A.Latitude), bits(B.Latitude)) << Index;
    EXPECT_EQ(bits(A.Longitude), bits(B.Longitude)) << Index;
    EXPECT_EQ(bits(A.Altitude), bits(B.Altitude)) << Index;
    EXPECT_EQ(bits(A.Time), bits(B.Time)) << Index;
    EXPECT_EQ(A, B) << Index;
}

std::unique_ptr<TGeoMap> NewMap() {
    auto m = std::make_unique<TGeoMap>(nullptr);
    m->SetSuppressPaint(true);
    return m;
}

// Random landmarks over every field's range, with the awkward values mixed
// in: extreme and subnormal doubles, negative zero, int32 bounds, times to
// the second over the years 1 to 9999 (also before 1899), any byte in the
// short texts but the double quote, and font names beyond the code page.
std::vector<TLandMark> RandomLandMarks(int N, uint32_t Seed) {
    std::mt19937 rng(Seed);
    const auto pick = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::min(),
                               -std::numeric_limits<double>::denorm_min(),
                               0.1,
                               1e-300,
                               -123456789.123456789};
    const auto real = [&]() {
        if (pick(0, 3) == 0)
            return specials[pick(0, std::size(specials) - 1)];
        return std::bit_cast<double>(
            std::uniform_int_distribution<uint64_t>(0, 0x7FEFFFFFFFFFFFFFull)(rng) |
            (pick(0, 1) != 0 ? 0x8000000000000000ull : 0));
    };
    const auto integer = [&]() {
        switch (pick(0, 3)) {
        case 0:
            return std::numeric_limits<int32_t>::min();
        case 1:
            return std::numeric_limits<int32_t>::max();
        default:
            return static_cast<int32_t>(rng());
        }
    };
    const auto bytes = [&](int32_t MaxLen) {
        std::string s(static_cast<std::size_t>(pick(0, MaxLen)), ' ');
        for (char& c : s)
            do
                c = static_cast<char>(pick(0, 255));
            while (c == '"');
        return s;
    };
    const auto time = [&]() {
        // DaysFromCivil(1, 1, 1) .. DaysFromCivil(9999, 12, 31) in TDateTime days.
        const double day = pick(-693593, 2958465);
        const double secs = pick(0, 86399);
        return day >= 0 ? day + secs / 86400.0 : day - secs / 86400.0;
    };
    const char* fonts[] = {"MS Sans Serif", "Arial", "\xCE\xA9mega \xE2\x82\xAC", "\xE6\x98\x8E"};

    std::vector<TLandMark> out;
    for (int k = 0; k < N; ++k) {
        TLandMark lm;
        lm.Latitude = real();
        lm.Longitude = real();
        lm.Altitude = real();
        lm.ClassFlag = static_cast<uint8_t>(pick(0, 255));
        lm.Tag = integer();
        lm.SymbolProps = {static_cast<TLandMarkElement>(pick(0, 9)),
                          integer(),
                          static_cast<TColor>(rng()),
                          static_cast<TColor>(rng()),
                          pick(0, 1) != 0,
                          integer(),
                          integer()};
        lm.Caption.Text.SetBytes(bytes(80));
        lm.Caption.Size = integer();
        lm.Caption.FontName = fonts[pick(0, 3)];
        for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (pick(0, 1) != 0)
                lm.Caption.FontStyles.Include(s);
        lm.Caption.FGColor = static_cast<TColor>(rng());
        lm.Caption.BGColor = static_cast<TColor>(rng());
        lm.Caption.Transparent = pick(0, 1) != 0;
        lm.Caption.dx = integer();
        lm.Caption.dy = integer();
        lm.Caption.Direction = integer();
        lm.Caption.HAlignment = static_cast<TAlignment>(pick(0, 255));
        lm.Caption.VAlignment = static_cast<TVerticalAlignment>(pick(0, 255));
        lm.Identifier.SetBytes(bytes(15));
        lm.Time = pick(0, 9) == 0 ? 0.0 : time();
        out.push_back(lm);
    }
    return out;
}

void Fill(TGeoMap& M, const std::vector<TLandMark>& Marks) {
    for (const TLandMark& lm : Marks) {
        M.AddLandMark(0, 0, 0);
        M.SetLandMarkData(M.NumLandMarks(), lm);
    }
}

TEST(LandMarkFile, SaveThenLoadGivesBackEveryFieldExactly) {
    TempDir dir;
    const std::vector<TLandMark> marks = RandomLandMarks(2000, 20261213);
    auto src = NewMap();
    Fill(*src, marks);
    src->SaveLandmarks(dir / "lm.xml", "Set One");

    auto dst = NewMap();
    ASSERT_TRUE(dst->LoadLandMarks(dir / "lm.xml", "set one"));
    ASSERT_EQ(dst->NumLandMarks(), 2000);
    for (int32_t k = 1; k <= 2000; ++k)
        ExpectIdentical(dst->GetLandMarkData(k), marks[static_cast<std::size_t>(k - 1)], k);
    // The search sees what was read.
    const TLandMark& last = marks.back();
    if (std::isfinite(last.Latitude * last.Latitude + last.Longitude * last.Longitude)) {
        const int32_t k = dst->FindLandMark(last.Latitude, last.Longitude, last.ClassFlag);
        EXPECT_EQ(dst->GetLandMarkData(k), last);
    }
}

TEST(LandMarkFile, ADoubleQuoteOrMarkupInATextStaysInItsAttribute) {
    TempDir dir;
    auto src = NewMap();
    TLandMark lm = src->LandMarkDefault();
    lm.Caption.Text = "say \"hi\" & <bye>";
    lm.Identifier = "a\"b=\"c\"";
    lm.Caption.FontName = "\"quoted\" &amp;";
    Fill(*src, {lm, src->LandMarkDefault()});
    src->SaveLandmarks(dir / "q.xml", "q\"id");

    auto dst = NewMap();
    ASSERT_TRUE(dst->LoadLandMarks(dir / "q.xml", "Q\"ID"));
    ASSERT_EQ(dst->NumLandMarks(), 2);
    ExpectIdentical(dst->GetLandMarkData(1), lm, 1);
    ExpectIdentical(dst->GetLandMarkData(2), src->LandMarkDefault(), 2);
}

TEST(LandMarkFile, TheWrittenTextIsWindows1252WithCrLfAndTheDocumentedForms) {
    TempDir dir;
    auto m = NewMap();
    m->AddLandMark(48.25, -11.5, -0.0, "K\xC3\xB6ln", 45000 + 45296 / 86400.0, "Caf\xC3\xA9", 9,
                   0x123456);
    TLandMark lm = m->GetLandMarkData(1);
    lm.Caption.FontStyles = {fsItalic, fsStrikeOut};
    m->SetLandMarkData(1, lm);
    m->SaveLandmarks(dir / "f.xml", "ID");
    EXPECT_EQ(TempDir::read(dir / "f.xml"),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
              "\r\n"
              "<!-- TGeoMap Landmarks / Korvellum -->\r\n"
              "<gmlandmarks sig=\"Korvellum\" vers=\"1.0\" id=\"ID\">\r\n"
              "<landmark lat=\"48.25\" long=\"-11.5\" alti=\"-0\" class=\"0\" usertag=\"0\" "
              "element=\"Cross\" size=\"7\" colorfg=\"00FF0000\" colorbg=\"00FFFFFF\" "
              "transp=\"FALSE\" dir=\"0\" leng=\"10\" id=\"K\xF6ln\" date=\"20230315123456\" "
              "captext=\"Caf\xE9\" capsize=\"9\" capfnm=\"MS Sans Serif\" capfst=\"0101\" "
              "capfgcol=\"00123456\" capbgcol=\"00FFFFFF\" captransp=\"TRUE\" capdir=\"0\" "
              "capdx=\"0\" capdy=\"8\" caphal=\"2\" capval=\"0\"/>\r\n"
              "</gmlandmarks>\r\n");
}

TEST(LandMarkFile, SeveralSetsInOneFileThroughTheOpenFileWriter) {
    TempDir dir;
    auto a = NewMap();
    a->AddLandMark(1, 1, 0, "a1", 0);
    auto b = NewMap();
    b->AddLandMark(2, 2, 0, "b1", 0);
    b->AddLandMark(3, 3, 0, "b2", 0);
    {
        TTextFile f;
        f.Assign(dir / "two.xml");
        f.Rewrite();
        a->WriteLandMarksToOpenXMLFile(f, true, "first");
        b->WriteLandMarksToOpenXMLFile(f, false, "second");
        f.Close();
    }
    const std::string text = TempDir::read(dir / "two.xml");
    EXPECT_EQ(text.find("<?xml"), 0u);
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos);

    // The second set by its id; the first one reads on into the second, as
    // the format has always been read.
    auto m = NewMap();
    ASSERT_TRUE(m->LoadLandMarks(dir / "two.xml", "SECOND"));
    EXPECT_EQ(m->NumLandMarks(), 2);
    ASSERT_TRUE(m->LoadLandMarks(dir / "two.xml", "first"));
    EXPECT_EQ(m->NumLandMarks(), 3);
    ASSERT_TRUE(m->LoadLandMarks(dir / "two.xml", ""));
    EXPECT_EQ(m->NumLandMarks(), 3);
}

// A file written by hand, as the reader must take it.
constexpr const char* kHandWritten =
    "<?xml version=\"1.0\"?>\n"
    "<!-- <gmlandmarks korvellum id=\"decoy\"> is a comment but still a header line -->\n"
    "<GMLandmarks sig=\"KORVELLUM\" id=\"Alpha \">\n"
    "<landmark LAT=\"48,5\" long=\"1e1\" element=\"Plus\" capfst=\"0101\" class=\"257\"/>\n"
    "<landmark lat=48.5 element=\"user-defined\" transp=\"maybe true\" size=8>\n"
    "<landmark element=\"star\" lat=\"1\" lat=\"2\" x\"y=\"1\" long=\"5\"/>\n"
    "<landmark captext=\"R&amp;D &#65;&#x42; &bogus; &\" id=\"&#233;\"/>\n"
    "<landmark capfst=\"1\" date=\"2026121307251\" caphal=\"-1\" usertag=\"99999999999\"/>\n"
    "</gmlandmarks>\n"
    "<gmlandmarks sig=\"Korvellum\" id=\"beta\">\n"
    "<landmark lat=\"7\"/>\n"
    "</geomap>\n"
    "<landmark lat=\"8\"/>\n";

TEST(LandMarkFile, TheReaderTakesAttributesByNameWithTheScannersRules) {
    TempDir dir;
    const std::string path = dir.write("hand.xml", kHandWritten);
    auto m = NewMap();
    ASSERT_TRUE(m->LoadLandMarks(path, "alpha"));
    ASSERT_EQ(m->NumLandMarks(), 6); // reads on into the next set, up to </geomap>

    const TLandMark a = m->GetLandMarkData(1);
    EXPECT_EQ(a.Latitude, 48.5);
    EXPECT_EQ(a.Longitude, 10.0);
    EXPECT_EQ(a.SymbolProps.Kind, lmPlus);
    EXPECT_EQ(a.Caption.FontStyles, (TFontStyles{fsItalic, fsStrikeOut}));
    EXPECT_EQ(a.ClassFlag, 1); // low 8 bits
    // Absent attributes are empty, not the defaults.
    EXPECT_EQ(a.SymbolProps.Size, 0);
    EXPECT_EQ(a.Caption.FontName, "");
    EXPECT_FALSE(a.SymbolProps.Transparent);

    const TLandMark b = m->GetLandMarkData(2);
    EXPECT_EQ(b.Latitude, 48.5);
    EXPECT_EQ(b.SymbolProps.Kind, lmUserDef);
    EXPECT_TRUE(b.SymbolProps.Transparent);
    EXPECT_EQ(b.SymbolProps.Size, 8);

    // The first of two names wins; a syntax error hides what follows it.
    const TLandMark c = m->GetLandMarkData(3);
    EXPECT_EQ(c.SymbolProps.Kind, lmCross);
    EXPECT_EQ(c.Latitude, 1.0);
    EXPECT_EQ(c.Longitude, 0.0);

    const TLandMark d = m->GetLandMarkData(4);
    EXPECT_EQ(d.Caption.Text.str(), "R&D AB &bogus; &");
    EXPECT_EQ(d.Identifier.str(), "\xC3\xA9");

    const TLandMark e = m->GetLandMarkData(5);
    EXPECT_EQ(e.Caption.FontStyles, TFontStyles{fsBold});
    EXPECT_EQ(e.Time, 0.0); // a digit short
    EXPECT_EQ(e.Caption.HAlignment, 255);
    EXPECT_EQ(e.Tag, std::numeric_limits<int32_t>::max());

    EXPECT_EQ(m->GetLandMarkData(6).Latitude, 7.0);
}

TEST(LandMarkFile, ASetThatIsNotThereLeavesTheListAndTheLoadRepaints) {
    TempDir dir;
    const std::string path = dir.write("hand.xml", kHandWritten);
    const std::string noHeader = dir.write("none.xml", "<landmark lat=\"1\"/>\n");
    struct Counting : TGeoMap {
        Counting() : TGeoMap(nullptr) {}
        int Paints = 0;
        void Paint() override { ++Paints; }
    } m;
    m.AddLandMark(5, 5, 5);
    m.Paints = 0;
    EXPECT_FALSE(m.LoadLandMarks(path, "gamma"));
    EXPECT_FALSE(m.LoadLandMarks(path, "alph"));
    EXPECT_FALSE(m.LoadLandMarks(noHeader, ""));
    EXPECT_EQ(m.Paints, 3);
    EXPECT_FALSE(m.LoadLandMarks(dir / "missing.xml", ""));
    EXPECT_EQ(m.Paints, 3);
    EXPECT_EQ(m.NumLandMarks(), 1);
    EXPECT_EQ(m.GetLandMarkData(1).Latitude, 5.0);

    // Reading asks no host and leaves the highlight.
    int calls = 0;
    m.OnLandMarkAction = [&](TObject*, bool&, TLandMarkAction, const TLandMark&) { ++calls; };
    EXPECT_TRUE(m.LoadLandMarks(path, "BETA"));
    EXPECT_EQ(m.NumLandMarks(), 1);
    EXPECT_EQ(calls, 0);
}

TEST(LandMarkFile, AbsurdNumbersAndManyTagsAreReadSafely) {
    TempDir dir;
    std::string text =
        "<gmlandmarks korvellum>\n"
        "<landmark lat=\"1e99999\" long=\"-1e99999\" alti=\"nan\" size=\"-99999999999\" "
        "dir=\"2147483648\" leng=\"-2147483649\" colorfg=\"FFFFFFFFFFFF\" "
        "date=\"99991231235959\" capsize=\"" +
        std::string(5000, '9') + "\" lat2=\"inf\"/>\n";
    for (int k = 0; k < 1000000; ++k)
        text += "<landmark/>";
    auto m = NewMap();
    ASSERT_TRUE(m->LoadLandMarks(dir.write("big.xml", text), ""));
    ASSERT_EQ(m->NumLandMarks(), 1000001);
    const TLandMark a = m->GetLandMarkData(1);
    EXPECT_EQ(a.Latitude, std::numeric_limits<double>::max());
    EXPECT_EQ(a.Longitude, std::numeric_limits<double>::lowest());
    EXPECT_EQ(a.Altitude, 0.0);
    EXPECT_EQ(a.SymbolProps.Size, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(a.SymbolProps.Direction, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(a.SymbolProps.Length, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(a.SymbolProps.FGColor, 0xFFFFFFFFu);
    EXPECT_EQ(a.Caption.Size, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(FormatLandMarkTime(a.Time), "99991231235959");
}

TEST(LandMarkFile, NonFiniteNumbersAreWrittenAsTheReaderTakesThem) {
    TempDir dir;
    auto m = NewMap();
    m->AddLandMark(std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), std::nan(""));
    m->SaveLandmarks(dir / "inf.xml", "");
    auto r = NewMap();
    ASSERT_TRUE(r->LoadLandMarks(dir / "inf.xml", ""));
    EXPECT_EQ(r->GetLandMarkData(1).Latitude, std::numeric_limits<double>::max());
    EXPECT_EQ(r->GetLandMarkData(1).Longitude, std::numeric_limits<double>::lowest());
    EXPECT_EQ(r->GetLandMarkData(1).Altitude, 0.0);
}

TEST(LandMarkFile, TimesAreWrittenToTheNearestSecond) {
    struct Case {
        double Time;
        const char* Text;
    };
    const Case cases[] = {
        {0.0, "18991230000000"},
        {1.5, "18991231120000"},
        {-1.25, "18991229060000"},
        {45000 + 86399.6 / 86400, "20230316000000"}, // rounds into the next day
        {-693593, "00010101000000"},
        {2958465 + 86399 / 86400.0, "99991231235959"},
        {2958465 + 86399.7 / 86400, ""}, // rounds into the year 10000
        {-693594, ""},
        {std::nan(""), ""},
        {std::numeric_limits<double>::infinity(), ""},
        {1e300, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLandMarkTime(c.Time), c.Text) << c.Time;
}

TEST(LandMarkFile, SavingReplacesTheFileWholeOrNotAtAll) {
    TempDir dir;
    auto m = NewMap();
    m->AddLandMark(1, 2, 3);
    // Through a symbolic link: the file it points to gets the new text.
    const std::string target = dir.write("target.xml", "old");
    std::filesystem::create_symlink(target, dir / "link.xml");
    m->SaveLandmarks(dir / "link.xml", "x");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xml"));
    EXPECT_NE(TempDir::read(target).find("<landmark lat=\"1\""), std::string::npos);

    // A folder that does not exist: an error, and nothing left behind.
    EXPECT_THROW(m->SaveLandmarks(dir / "no/such.xml", "x"), EInOutError);
    // A read-only folder (unless run as root): the old file stays whole.
    if (::geteuid() != 0) {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
        EXPECT_THROW(m->SaveLandmarks(target, "y"), EInOutError);
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        EXPECT_NE(TempDir::read(target).find("id=\"x\""), std::string::npos);
    }
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2);
}

} // namespace

namespace {

// The sample data/landmarks/capitals.xml: the towns of the sample database
// (the national capitals), each with its name as caption, written by
// SaveLandmarks. Run with CARTARIS_WRITE_SAMPLES=1 to write the sample anew
// (see data/landmarks/README.md); otherwise the test checks that the
// committed file is exactly what the writer makes of the database today.
TEST(LandMarkSample, CapitalsFileIsWhatTheWriterMakesOfTheSampleDatabase) {
    const std::string root = std::string(CARTARIS_FIXTURES) + "/../../";
    const std::string sample = root + "data/landmarks/capitals.xml";
    TGeoDB db(nullptr);
    db.SetReadOnly(true);
    db.SetDBName(root + "data/database/world");
    auto m = NewMap();
    for (int32_t e = 1; e <= db.NumEntries(); ++e) {
        const TgdbData d = db.Data(e);
        if (d.ItemKind != gitTown)
            continue;
        TLandMark lm = m->LandMarkDefault();
        lm.Latitude = d.LatLow;
        lm.Longitude = d.LongLow;
        lm.Altitude = d.Altitude;
        lm.ClassFlag = d.ClassFlag;
        lm.Tag = d.Tag; // population
        lm.SymbolProps.Kind = d.ClassFlag == 1 ? lmSquare : lmCircle;
        lm.Identifier = std::to_string(d.ItemId);
        lm.Time = d.Date;
        lm.Caption.Text = TrimBlanks(d.Name.str());
        Fill(*m, {lm});
    }
    ASSERT_EQ(m->NumLandMarks(), 215);
    if (const char* w = std::getenv("CARTARIS_WRITE_SAMPLES"); w != nullptr && *w == '1') {
        m->SaveLandmarks(sample, "capitals");
        GTEST_SKIP() << "wrote " << sample;
    }
    TempDir dir;
    m->SaveLandmarks(dir / "capitals.xml", "capitals");
    EXPECT_EQ(TempDir::read(dir / "capitals.xml"), TempDir::read(sample));
}

} // namespace
