// Export and printing of the map view: a view of its own composed onto a
// bitmap, the printer's page (read back from the PDF) and the clipboard.
#include "MapTestImage.h"
#include "Nrv_geomap.h"
#include "PdfReadback.h"
#include "Plt_host.h"
#include "Plt_printer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace cartaris {
namespace {

using testing::PdfInfo;
using testing::Render;
using testing::TempDir;

constexpr int32_t kW = 200; // the control
constexpr int32_t kH = 150;

uint32_t Pix(const TBitmap& B, int32_t X, int32_t Y) {
    return B.ScanLine(Y)[X] | 0xFF000000u;
}

// A kW x kH control over a 400 x 300 image of 20°W..20°E, 15°N..15°S
// (equirectangular), with a graticule, two landmarks (one highlighted), a
// mouse trace and no frame: every layer an export draws.
std::unique_ptr<TGeoMap> MakeScene() {
    auto map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    map->SetBounds(0, 0, kW, kH);
    map->SetMapBitMap(*TestImage(400, 300));
    map->SetCalibModel(cmEquiRect);
    map->AddCalibPoint(15.0, -20.0, 0, 0);
    map->AddCalibPoint(15.0, 20.0, 400, 0);
    map->AddCalibPoint(-15.0, -20.0, 0, 300);
    map->SetShowGrat(sgPointsAndLines);
    map->SetFrameStyle(frsNone);
    map->AddLandMark(8.0, -12.0, 0.0);
    map->AddLandMark(5.0, -9.0, 0.0);
    map->SetHighLM(2);
    return map;
}

int32_t Differences(const TBitmap& A, int32_t AX, int32_t AY, const TBitmap& B, int32_t W,
                    int32_t H) {
    int32_t wrong = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            wrong += Pix(A, AX + x, AY + y) != Pix(B, x, y);
    return wrong;
}

TEST(GeoMapExport, CopyToBMPComposesAsTheControlDoes) {
    auto map = MakeScene();
    map->SetTopLeft(TPoint{30, 20});
    map->SetSuppressPaint(false);
    // The control's own view, placed at (7, 5) in a bitmap that grows to hold it.
    TBitmap own(3, 3);
    map->CopyToBMP(own, TPoint{30, 20}, 1.0, 7, 5, kW, kH);
    ASSERT_EQ(own.Width(), kW + 7);
    ASSERT_EQ(own.Height(), kH + 5);
    EXPECT_EQ(Differences(own, 7, 5, map->Surface(), kW, kH), 0);

    // A 2x export of a window is the scene the control shows at 2x.
    auto twice = MakeScene();
    twice->SetMagnification(2.0);
    twice->SetTopLeft(TPoint{60, 40});
    twice->SetSuppressPaint(false);
    TBitmap big;
    map->CopyToBMP(big, TPoint{60, 40}, 2.0, 0, 0, kW, kH);
    EXPECT_EQ(Differences(big, 0, 0, twice->Surface(), kW, kH), 0);
    // The control's view is untouched.
    EXPECT_EQ(map->Magnification(), 1.0);
    EXPECT_EQ(map->TopLeft(), (TPoint{30, 20}));
}

TEST(GeoMapExport, ExportsLeaveTheCacheAndDrawBeyondTheMapAsBackground) {
    auto map = MakeScene();
    map->SetShowGrat(sgNone);
    map->SetHighLM(0);
    map->RemoveAllLandMarks();
    map->SetColorBakGnd(clBlue);
    map->SetMagnification(0.5);
    map->SetSuppressPaint(false);
    TBitmap before;
    map->CopyToBMP(before, map->TopLeft(), 0.5, 0, 0, kW, kH);
    // A larger export at another magnification below the cache limit.
    TBitmap out;
    map->CopyToBMP(out, TPoint{-20, -10}, 0.25, 0, 0, 500, 400);
    EXPECT_EQ(Pix(out, 2, 2), ColorToPixel(clBlue) | 0xFF000000u);
    EXPECT_EQ(Pix(out, 499, 399), ColorToPixel(clBlue) | 0xFF000000u);
    EXPECT_NE(Pix(out, 5 + 50, 3 + 40), ColorToPixel(clBlue) | 0xFF000000u);
    TBitmap after;
    map->CopyToBMP(after, map->TopLeft(), 0.5, 0, 0, kW, kH);
    EXPECT_EQ(Differences(after, 0, 0, before, kW, kH), 0);
    // At 1x the window's map pixels land 1:1 (image pixel (x, y) at (x + 20, y + 10)).
    map->SetAntiAlias(false);
    TBitmap one;
    map->CopyToBMP(one, TPoint{-20, -10}, 1.0, 0, 0, 100, 80);
    EXPECT_EQ(Pix(one, 10, 5), ColorToPixel(clBlue) | 0xFF000000u);
    EXPECT_EQ(Pix(one, 20 + 50, 10 + 7), Pix(*TestImage(400, 300), 50, 7));
    EXPECT_EQ(Pix(one, 20 + 13, 10 + 50), Pix(*TestImage(400, 300), 13, 50));

    for (const auto& [w, h, x, y, mag] :
         {std::tuple{0, 10, 0, 0, 1.0}, std::tuple{10, 10, -1, 0, 1.0},
          std::tuple{10, 10, 0, 0, 0.0}, std::tuple{10, 10, 0, 0, 1.0 / 0.0}})
        EXPECT_THROW(map->CopyToBMP(out, TPoint{}, mag, x, y, w, h), std::invalid_argument);
}

TEST(GeoMapExport, CalcExtentsOfPrint) {
    struct Case {
        TRect Window;
        int32_t Scale, W, H;
    };
    for (const Case& c :
         {Case{{0, 0, 400, 300}, 100, 400, 300}, Case{{10, 20, 410, 320}, 250, 1000, 750},
          Case{{0, 0, 3, 3}, 50, 2, 2}, // 1.5 rounds half to even
          Case{{0, 0, 1, 1}, 1, 1, 1},  // never below one pixel
          Case{{5, 5, 5, 9}, 100, 0, 4}}) {
        int32_t w = -1, h = -1;
        TGeoMap::CalcExtentsOfPrint(c.Window, c.Scale, w, h);
        EXPECT_EQ(w, c.W) << c.Scale;
        EXPECT_EQ(h, c.H) << c.Scale;
    }
    int32_t w = 0, h = 0;
    EXPECT_THROW(TGeoMap::CalcExtentsOfPrint({0, 0, 9, 9}, 0, w, h), std::invalid_argument);
}

TEST(GeoMapExport, PrintItPutsTheViewCentredOnOnePage) {
    REQUIRE_POPPLER();
    TempDir dir;
    const std::string pdf = dir / "map.pdf";
    constexpr int dpi = 50; // A4: 413 x 585 pixels
    TPdfPrinter printer(pdf);
    printer.SetResolution(dpi);
    SetPrinter(&printer);
    auto map = MakeScene();
    map->SetShowGrat(sgNone);
    map->SetAntiAlias(false);
    map->SetSuppressPaint(false);

    // Outside a job the open-printer copies refuse.
    int32_t x = 0, y = 0;
    EXPECT_THROW(map->CopyToOpenPrinter(x, y, 1.0), EPrinter);

    map->PrintIt(2.0); // 400 x 300 page pixels, centred
    const testing::TPdfInfo info = PdfInfo(pdf);
    EXPECT_EQ(info.Pages, 1);
    TBitmap expected;
    map->CopyToBMP(expected, map->TopLeft(), 2.0, 0, 0, 2 * kW, 2 * kH);
    const testing::TRaster page = Render(dir, pdf, 1, dpi);
    ASSERT_EQ(printer.PageWidth(), 413);
    ASSERT_EQ(printer.PageHeight(), 585);
    ASSERT_GE(page.Width, 413); // the rendering may round the paper up
    ASSERT_GE(page.Height, 585);
    const int x0 = (413 - 400) / 2, y0 = (585 - 300) / 2;
    int wrong = 0;
    for (int j = 0; j < 2 * kH; ++j)
        for (int i = 0; i < 2 * kW; ++i)
            wrong += page.At(x0 + i, y0 + j) != Pix(expected, i, j);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(page.At(x0 - 1, y0 - 1), 0xFFFFFFFFu); // white paper around it
    EXPECT_EQ(page.At(x0 + 400, y0 + 300), 0xFFFFFFFFu);

    // Fitted: as wide as the page.
    map->PrintIt(0);
    const testing::TRaster fitted = Render(dir, pdf, 1, dpi);
    EXPECT_NE(fitted.At(1, 585 / 2), 0xFFFFFFFFu);
    EXPECT_EQ(fitted.At(1, 10), 0xFFFFFFFFu);

    // A window at a percentage in an open job, cut at the page's edge.
    printer.BeginDoc();
    map->CopyToOpenPrinter(TRect{0, 0, 400, 300}, 50, 300, 500);
    map->CopyToOpenPrinter(TPoint{0, 0}, 100, -100, -100, 150, 150);
    // Less than a map pixel on the page is refused, not composed.
    EXPECT_THROW(map->CopyToOpenPrinter(x, y, 1e5), std::invalid_argument);
    printer.EndDoc();
    const testing::TRaster parts = Render(dir, pdf, 1, dpi);
    TBitmap whole;
    map->CopyToBMP(whole, TPoint{0, 0}, 0.5, 0, 0, 200, 150);
    EXPECT_EQ(parts.At(300, 500), Pix(whole, 0, 0));
    EXPECT_EQ(parts.At(410, 580), Pix(whole, 110, 80));
    EXPECT_EQ(parts.At(49, 49), Pix(*TestImage(400, 300), 149, 149));
    EXPECT_EQ(parts.At(50, 50), 0xFFFFFFFFu);
    SetPrinter(nullptr);
}

TEST(GeoMapExport, PrintItFailureLeavesNoFile) {
    TempDir dir;
    TPdfPrinter printer(dir / "no-such-folder/map.pdf");
    SetPrinter(&printer);
    auto map = MakeScene();
    EXPECT_ANY_THROW(map->PrintIt(1.0));
    EXPECT_FALSE(printer.Printing());
    printer.SetFileName(dir / "map.pdf");
    EXPECT_THROW(map->PrintIt(1e300), std::invalid_argument);
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(testing::FolderEntries(dir).empty());
    SetPrinter(nullptr);
}

TEST(GeoMapExport, CopyEntireMapToClipboardHoldsTheWholeMap) {
    struct TestClipboard : THostClipboard {
        TClipboardData Data;
        void Put(const TClipboardData& D) override { Data = D; }
        TClipboardData Get() const override { return Data; }
    } host;
    Clipboard().SetHost(&host);
    auto map = MakeScene();
    map->SetMagnification(3.0);
    map->CopyEntireMapToClipboard();
    Clipboard().SetHost(nullptr);
    ASSERT_TRUE(host.Data.Image.has_value());
    EXPECT_EQ(host.Data.Image->Width, 400);
    EXPECT_EQ(host.Data.Image->Height, 300);

    TGeoMap empty(nullptr);
    empty.SetSuppressPaint(true);
    host.Data = {};
    Clipboard().SetHost(&host);
    empty.CopyEntireMapToClipboard();
    Clipboard().SetHost(nullptr);
    EXPECT_FALSE(host.Data.Image.has_value());
}

} // namespace
} // namespace cartaris
