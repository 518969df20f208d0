// The printer on QPrinter writing PDF through Qt (offscreen platform): the
// canvas's pixels at their places on pages of the printer's paper, the job
// handed to Qt and the file put in place only when it is finished, and page
// settings taken from Qt.
#include "PdfReadback.h"
#include "Plt_files.h"
#include "Plt_printer.h"
#include "Plt_rtl.h"
#include "Qt_printer.h"
#include "TempDir.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace cartaris;
using namespace cartaris::testing;

namespace {

int Px(double MM, int Dpi) {
    return Rnd(MM * Dpi / 25.4);
}

void PrintToPdf(TQtPrinter& Printer, const std::string& Path) {
    Printer.QtPrinter().setOutputFormat(QPrinter::PdfFormat);
    Printer.QtPrinter().setOutputFileName(QString::fromStdString(Path));
}

} // namespace

TEST(QtPrinter, TwoPagePdfHoldsTheCanvasPixelsAtTheirPlaces) {
    REQUIRE_POPPLER();
    TempDir dir;
    const std::string pdf = dir / "qt.pdf";
    constexpr int dpi = 100;
    TQtPrinter printer;
    PrintToPdf(printer, pdf);
    printer.SetResolution(dpi);
    printer.SetTitle("Through Qt");

    TBitmap expected[2] = {TBitmap(printer.PageWidth(), printer.PageHeight()),
                           TBitmap(printer.PageWidth(), printer.PageHeight())};
    const auto draw = [](TCanvas& C, int Page) {
        C.Brush().SetColor(Page == 1 ? clRed : clBlue);
        if (Page == 1)
            C.Rectangle(Px(20, dpi), Px(30, dpi), Px(60, dpi), Px(50, dpi));
        else
            C.Rectangle(Px(100, dpi), Px(200, dpi), Px(180, dpi), Px(280, dpi));
        C.MoveTo(Px(10, dpi), Px(100, dpi));
        C.LineTo(Px(150, dpi), Px(120, dpi));
    };
    printer.BeginDoc();
    draw(printer.Canvas(), 1);
    printer.NewPage();
    draw(printer.Canvas(), 2);
    printer.EndDoc();
    draw(expected[0].Canvas(), 1);
    draw(expected[1].Canvas(), 2);
    EXPECT_EQ(printer.QtPrinter().outputFileName(), QString::fromStdString(pdf));
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"qt.pdf"});

    const TPdfInfo info = PdfInfo(pdf);
    EXPECT_EQ(info.Pages, 2);
    ASSERT_EQ(info.Sizes.size(), 2u);
    for (const auto& [w, h] : info.Sizes) { // Qt keeps A4 in whole points
        EXPECT_NEAR(w, 595.28, 0.5);
        EXPECT_NEAR(h, 841.89, 0.5);
    }
    EXPECT_NE(RunTool("pdfinfo '" + pdf + "'").find("Through Qt"), std::string::npos);

    ExpectPagesEqual(dir, pdf, dpi, expected);
}

TEST(QtPrinter, AbortedJobLeavesAnExistingFileAlone) {
    TempDir dir;
    const std::string pdf = dir.write("qt.pdf", "old contents");
    TQtPrinter printer;
    PrintToPdf(printer, pdf);
    printer.BeginDoc();
    printer.Canvas().Rectangle(10, 10, 100, 100);
    printer.NewPage();
    // Nothing reaches Qt before EndDoc: a system printer cannot take a job back.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().filename() != "qt.pdf") {
            EXPECT_EQ(e.file_size(), 0u) << e.path();
        }
    }
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(TempDir::read(pdf), "old contents");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"qt.pdf"});
    EXPECT_EQ(printer.QtPrinter().outputFileName(), QString::fromStdString(pdf));

    PrintToPdf(printer, dir / "missing/qt.pdf");
    EXPECT_THROW(printer.BeginDoc(), EInOutError);
    EXPECT_FALSE(printer.Printing());

    PrintToPdf(printer, pdf);
    printer.BeginDoc();
    printer.EndDoc();
    EXPECT_EQ(TempDir::read(pdf).substr(0, 5), "%PDF-");
}

TEST(QtPrinter, TakesPageSettingsFromQt) {
    TQtPrinter printer;
    printer.QtPrinter().setPageSize(QPageSize(QPageSize::Letter));
    printer.QtPrinter().setPageOrientation(QPageLayout::Landscape);
    printer.TakeQtPageSettings();
    EXPECT_DOUBLE_EQ(printer.PaperWidthPt(), 612);
    EXPECT_DOUBLE_EQ(printer.PaperHeightPt(), 792);
    EXPECT_EQ(printer.Orientation(), poLandscape);
    EXPECT_EQ(printer.PageWidth(), 3300); // 11 in at 300 dpi
    EXPECT_EQ(printer.Resolution(), 300);
}
