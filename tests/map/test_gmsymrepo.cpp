#include "Nrv_geomap.h"

#include "Plt_files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

using namespace cartaris;
using cartaris::testing::TempDir;

namespace {

TSymbol Sym(TLandMarkElement Kind, std::string_view Name, int32_t Category, TColor Fg, TColor Bg,
            int32_t Size, bool Transparent, int32_t Dir, int32_t Leng) {
    TSymbol s;
    s.Properties = TSymbolProperties{Kind, Size, Fg, Bg, Transparent, Dir, Leng};
    s.Name = Name;
    s.Category = Category;
    return s;
}

// Every field away from its default, the two elements a reader could most
// easily lose, a name in the single-byte code page, and numbers at their limits.
std::unique_ptr<TSymbolRepository> Sample() {
    auto r = std::make_unique<TSymbolRepository>(nullptr);
    r->SetNEntries(3);
    r->SetValues(1, Sym(lmPlus, "Summit", 3, 0x000000, 0x00FFFF, 6, false, 0, 0));
    r->SetValues(2, Sym(lmUserDef, "Höhe", -2, 0x123456, 0xABCDEF, 0, true, -30, 12));
    r->SetValues(3, Sym(lmArrowTo, "Ferry", INT32_MAX, 0xFF0000, 0x000080, INT32_MIN, true,
                        INT32_MAX, INT32_MIN));
    return r;
}

const std::string kSampleFile =
    "<?xml version=\"1.0\"?>\r\n"
    "\r\n"
    "<!-- TGeoMap Landmark Repository / Korvellum -->\r\n"
    "<lmsymbols sig=\"Korvellum\" vers=\"1.0\" id=\"Set A\">\r\n"
    "<symbol element=\"Plus\" name=\"Summit\" category=\"3\" colorfg=\"00000000\" "
    "colorbg=\"0000FFFF\" size=\"6\" transp=\"FALSE\" dir=\"0\" leng=\"0\" />\r\n"
    "<symbol element=\"User-Defined\" name=\"H\xF6he\" category=\"-2\" colorfg=\"00123456\" "
    "colorbg=\"00ABCDEF\" size=\"0\" transp=\"TRUE\" dir=\"-30\" leng=\"12\" />\r\n"
    "<symbol element=\"ArrowTo\" name=\"Ferry\" category=\"2147483647\" colorfg=\"00FF0000\" "
    "colorbg=\"00000080\" size=\"-2147483648\" transp=\"TRUE\" dir=\"2147483647\" "
    "leng=\"-2147483648\" />\r\n"
    "</lmsymbols>\r\n";

void ExpectSame(const TSymbolRepository& a, const TSymbolRepository& b) {
    ASSERT_EQ(a.NumEntries(), b.NumEntries());
    for (int32_t i = 1; i <= a.NumEntries(); ++i)
        EXPECT_EQ(a.GetValues(i), b.GetValues(i)) << i;
}

TEST(SymbolRepository, StoresByteForByteAndReadsBack) {
    TempDir dir;
    const auto r = Sample();
    r->StoreOnFile(dir / "sym.xml", "Set A");
    EXPECT_EQ(TempDir::read(dir / "sym.xml"), kSampleFile);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    TSymbolRepository back(nullptr);
    EXPECT_TRUE(back.LoadFromFile(dir / "sym.xml", "SET a")); // ids compare without case
    ExpectSame(back, *r);
    EXPECT_EQ(back.GetValues(2).Name.str(), "Höhe");
}

// The sample repository is what the writer makes of what the reader takes from it.
TEST(SymbolRepository, SampleFileIsTheWritersOwn) {
    const std::string sample = std::string(CARTARIS_FIXTURES) + "/../../data/symbols/basic.xml";
    TSymbolRepository r(nullptr);
    ASSERT_TRUE(r.LoadFromFile(sample, "basic"));
    EXPECT_EQ(r.NumEntries(), 10);
    TempDir dir;
    r.StoreOnFile(dir / "again.xml", "basic");
    EXPECT_EQ(TempDir::read(dir / "again.xml"), TempDir::read(sample));
}

TEST(SymbolRepository, ReadsTheRightSectionToGeomapsEnd) {
    TempDir dir;
    const std::string text =
        "<geomap sig=\"Korvellum\" id=\"x\">\r\n</geomap>\r\n"
        "<lmsymbols sig=\"Korvellum\" id=\"other\">\r\n<symbol element=\"Spade\" />\r\n"
        "</lmsymbols>\r\n"
        "<LMSYMBOLS SIG=\"KORVELLUM\" ID=\" Mine \">\r\n"
        "<symbol element=\"spade\" size=8 transp=\"notTrue\" name=\"a\"b\" leng=\"5\"/>\r\n"
        "</lmsymbols>\r\n" // does not end the reading
        "<symbol element=\"Kite\" colorfg=\"$ff\" dir=\"99999999999\" leng=\"-99999999999\"/>\r\n"
        "<symbol/>\r\n"
        "</geomap>\r\n"
        "<symbol element=\"Plus\"/>\r\n";
    const std::string path = dir.write("mixed.xml", text);
    TSymbolRepository r(nullptr);
    ASSERT_TRUE(r.LoadFromFile(path, "mine"));
    ASSERT_EQ(r.NumEntries(), 3);
    // A quote ends the name and hides what follows; bare values count; "true"
    // anywhere in the flag.
    EXPECT_EQ(r.GetValues(1), Sym(lmSpade, "a", 0, 0, 0, 8, true, 0, 0));
    // Unknown element names give the cross; numbers saturate.
    EXPECT_EQ(r.GetValues(2), Sym(lmCross, "", 0, 0xFF, 0, 0, false, INT32_MAX, INT32_MIN));
    // Absent attributes read as empty values.
    EXPECT_EQ(r.GetValues(3), Sym(lmCross, "", 0, 0, 0, 0, false, 0, 0));

    TSymbolRepository first(nullptr);
    // An empty id takes the first header, whose reading runs on through the
    // next section to "</geomap>".
    ASSERT_TRUE(first.LoadFromFile(path, ""));
    ASSERT_EQ(first.NumEntries(), 4);
    EXPECT_EQ(first.GetValues(1).Properties.Kind, lmSpade);
    EXPECT_EQ(first.GetValues(2), r.GetValues(1));
}

TEST(SymbolRepository, FailedLoadsLeaveItUnchanged) {
    TempDir dir;
    const auto r = Sample();
    r->Backup();
    const std::string path = dir.write("other.xml", kSampleFile);
    TSymbolRepository before(nullptr);
    before.Assign(*r);
    EXPECT_FALSE(r->LoadFromFile(dir / "missing.xml", ""));
    EXPECT_FALSE(r->LoadFromFile(path, "Set B"));
    EXPECT_FALSE(r->LoadFromFile(dir.write("empty.xml", ""), ""));
    ExpectSame(*r, before);
}

TEST(SymbolRepository, StoreFailsWithoutTouchingAnything) {
    TempDir dir;
    const auto r = Sample();
    EXPECT_THROW(r->StoreOnFile(dir / "no/such/dir.xml", "x"), EInOutError);
    // The new file is written but cannot take the name: it goes again.
    std::filesystem::create_directory(dir / "taken");
    EXPECT_THROW(r->StoreOnFile(dir / "taken", "x"), EInOutError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Reading grows past the first thousand entries and keeps every one.
TEST(SymbolRepository, ReadsManyEntries) {
    TempDir dir;
    std::string text = "<lmsymbols sig=\"Korvellum\" id=\"n\">\n";
    for (int i = 1; i <= 2501; ++i)
        text += "<symbol element=\"Circle\" size=\"" + std::to_string(i) + "\"/>\n";
    TSymbolRepository r(nullptr);
    ASSERT_TRUE(r.LoadFromFile(dir.write("many.xml", text), "n"));
    ASSERT_EQ(r.NumEntries(), 2501);
    EXPECT_EQ(r.GetValues(1001).Properties.Size, 1001);
    EXPECT_EQ(r.GetValues(2501).Properties.Size, 2501);
}

TEST(SymbolRepository, EntriesCountAndIndices) {
    TSymbolRepository r(nullptr);
    EXPECT_EQ(r.NumEntries(), 0);
    EXPECT_EQ(r.GetValues(1), DefaultSymbolRecord());
    const TSymbol d = DefaultSymbolRecord();
    EXPECT_EQ(d.Properties, (TSymbolProperties{lmCross, 8, 0x000000, 0x0000FF, false, 90, 40}));
    EXPECT_EQ(d.Name.Length(), 0);
    EXPECT_EQ(d.Category, 0);

    const auto s = Sample();
    const TSymbol third = s->GetValues(3);
    s->SetNEntries(5);
    EXPECT_EQ(s->GetValues(3), third);
    EXPECT_EQ(s->GetValues(4), TSymbol{}); // all zero: lmPlus, size 0, colours 0
    EXPECT_EQ(s->GetValues(5), TSymbol{});
    EXPECT_EQ(s->GetValues(6), DefaultSymbolRecord());
    EXPECT_EQ(s->GetValues(0), DefaultSymbolRecord());
    s->SetValues(6, third); // ignored
    s->SetValues(0, third);
    s->SetNEntries(-1); // ignored
    EXPECT_EQ(s->NumEntries(), 5);
    s->SetNEntries(2);
    s->SetNEntries(3); // the entry cut off comes back zero
    EXPECT_EQ(s->GetValues(3), TSymbol{});
    s->Clear();
    EXPECT_EQ(s->NumEntries(), 3);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(s->GetValues(i), DefaultSymbolRecord());
}

TEST(SymbolRepository, BackupRestoreAndAssignAreIndependentCopies) {
    const auto r = Sample();
    const TSymbol second = r->GetValues(2);
    r->Backup();
    r->SetValues(2, DefaultSymbolRecord());
    r->SetNEntries(7);
    r->Restore();
    EXPECT_EQ(r->NumEntries(), 3);
    EXPECT_EQ(r->GetValues(2), second);
    r->SetValues(2, DefaultSymbolRecord());
    r->Restore(); // the backup did not follow the change
    EXPECT_EQ(r->GetValues(2), second);

    TSymbolRepository copy(nullptr);
    copy.Assign(*r);
    r->SetValues(1, DefaultSymbolRecord());
    r->SetNEntries(1);
    r->Backup();
    EXPECT_EQ(copy.NumEntries(), 3);
    EXPECT_EQ(copy.GetValues(1).Name.str(), "Summit");
    copy.SetNEntries(0);
    copy.Restore(); // its own backup: the one Assign copied
    EXPECT_EQ(copy.NumEntries(), 3);

    TSymbolRepository target(nullptr);
    copy.AssignTo(target);
    ExpectSame(target, copy);
    TComponent other(nullptr);
    EXPECT_THROW(target.Assign(other), EConvertError);
    EXPECT_THROW(target.AssignTo(other), EConvertError);
}

} // namespace
