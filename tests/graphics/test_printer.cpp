// Printers: the PDF printer's files read back with poppler's pdfinfo and
// pdftocairo (pages, paper size, the pixels drawn), jobs that are aborted or
// cannot write, printers used out of turn, and the current-printer hook.
#include "PdfReadback.h"
#include "Plt_files.h"
#include "Plt_printer.h"
#include "Plt_rtl.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace cartaris;
using namespace cartaris::testing;

namespace {

int Px(double MM, int Dpi) {
    return Rnd(MM * Dpi / 25.4);
}

// Known drawings in millimetres: a filled rectangle per page at a place
// that differs between the pages, a line and text on the first.
void DrawPage(TCanvas& C, int Page, int Dpi) {
    C.Pen().SetColor(clBlack);
    if (Page == 1) {
        C.Brush().SetColor(clRed);
        C.Rectangle(Px(20, Dpi), Px(30, Dpi), Px(60, Dpi), Px(50, Dpi));
        C.MoveTo(Px(10, Dpi), Px(100, Dpi));
        C.LineTo(Px(150, Dpi), Px(120, Dpi));
        C.Brush().SetStyle(bsClear);
        C.TextOut(Px(20, Dpi), Px(70, Dpi), "Printed 1:25000");
    } else {
        C.Brush().SetStyle(bsSolid);
        C.Brush().SetColor(clBlue);
        C.Rectangle(Px(100, Dpi), Px(200, Dpi), Px(180, Dpi), Px(280, Dpi));
    }
}

// A printer device that records what it is asked to do, to check the
// job's course without files.
class TLogPrinter : public TPrinter {
public:
    std::string Log;
    bool FailPage = false;
    ~TLogPrinter() override { Abort(); }

protected:
    void BeginJob() override { Log += "begin "; }
    void PrintPage(const TBitmap& Page) override {
        Log += "page(" + std::to_string(PixelToColor(Page.ScanLine(0)[0])) + ") ";
        if (FailPage)
            throw EPrinter("device failed");
    }
    void EndJob() override { Log += "end "; }
    void CancelJob() noexcept override { Log += "cancel "; }
};

} // namespace

TEST(Printer, TwoPagePdfPrintsTheCanvasPixelsAtTheirPlaces) {
    REQUIRE_POPPLER();
    TempDir dir;
    const std::string pdf = dir / "map.pdf";
    constexpr int dpi = 100;
    TPdfPrinter printer(pdf);
    printer.SetResolution(dpi);
    printer.SetTitle("Two pages");
    ASSERT_EQ(printer.PageWidth(), 827); // 210 mm at 100 dpi
    ASSERT_EQ(printer.PageHeight(), 1169);

    TBitmap expected[2] = {TBitmap(827, 1169), TBitmap(827, 1169)};
    printer.BeginDoc();
    EXPECT_EQ(printer.PageNumber(), 1);
    DrawPage(printer.Canvas(), 1, dpi);
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 2);
    DrawPage(printer.Canvas(), 2, dpi);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    for (int page = 1; page <= 2; ++page)
        DrawPage(expected[page - 1].Canvas(), page, dpi);

    const TPdfInfo info = PdfInfo(pdf);
    EXPECT_EQ(info.Pages, 2);
    ASSERT_EQ(info.Sizes.size(), 2u);
    for (const auto& [w, h] : info.Sizes) {
        EXPECT_NEAR(w, 595.28, 0.01);
        EXPECT_NEAR(h, 841.89, 0.01);
    }
    EXPECT_NE(RunTool("pdfinfo '" + pdf + "'").find("Two pages"), std::string::npos);

    // The rendering at the printer's resolution is the canvas pixel for pixel
    // (the new page started white: page 1's drawing is not on page 2).
    ExpectPagesEqual(dir, pdf, dpi, expected);
    const TRaster first = Render(dir, pdf, 1, dpi);
    EXPECT_EQ(first.At(Px(40, dpi), Px(40, dpi)), ColorToPixel(clRed));
    EXPECT_EQ(first.At(Px(140, dpi), Px(240, dpi)), ColorToPixel(clWhite));
}

// Paper size in millimetres or points, orientation and resolution: the
// page's pixels, the PDF's paper, and a one-inch black square one inch from
// the top-left corner where the rendering at that resolution puts it.
TEST(Printer, PaperSizeOrientationAndResolutionAreRespected) {
    REQUIRE_POPPLER();
    struct TCase {
        const char* Name;
        double W, H; // mm when InMM, else points
        bool InMM;
        TPrinterOrientation Orientation;
        int Dpi;
        int PixelsW, PixelsH;
        double PtW, PtH;
    };
    const TCase cases[] = {
        {"A4 default", 210, 297, true, poPortrait, 300, 2480, 3508, 595.28, 841.89},
        {"A5 landscape", 148, 210, true, poLandscape, 150, 1240, 874, 595.28, 419.53},
        {"letter in points", 612, 792, false, poPortrait, 72, 612, 792, 612, 792},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string pdf = dir / "page.pdf";
        TPdfPrinter printer(pdf);
        if (c.InMM)
            printer.SetPaperSizeMM(c.W, c.H);
        else
            printer.SetPaperSizePt(c.W, c.H);
        printer.SetOrientation(c.Orientation);
        printer.SetResolution(c.Dpi);
        EXPECT_EQ(printer.PageWidth(), c.PixelsW);
        EXPECT_EQ(printer.PageHeight(), c.PixelsH);

        printer.BeginDoc();
        printer.Canvas().Brush().SetColor(clBlack);
        printer.Canvas().FillRect({c.Dpi, c.Dpi, 2 * c.Dpi, 2 * c.Dpi});
        printer.EndDoc();

        const TPdfInfo info = PdfInfo(pdf);
        ASSERT_EQ(info.Sizes.size(), 1u);
        EXPECT_NEAR(info.Sizes[0].first, c.PtW, 0.01);
        EXPECT_NEAR(info.Sizes[0].second, c.PtH, 0.01);
        // Uncompressed, the page alone would take 4 bytes a pixel.
        EXPECT_LT(std::filesystem::file_size(pdf), 100000u);

        const TRaster r = Render(dir, pdf, 1, c.Dpi);
        const int d = c.Dpi;
        EXPECT_EQ(r.At(d, d), ColorToPixel(clBlack));
        EXPECT_EQ(r.At(2 * d - 1, 2 * d - 1), ColorToPixel(clBlack));
        EXPECT_EQ(r.At(d - 1, d - 1), ColorToPixel(clWhite));
        EXPECT_EQ(r.At(2 * d, 2 * d), ColorToPixel(clWhite));
    }
}

// An aborted job, a printer destroyed during a job and a job whose device
// fails leave no file, and an existing file as it was; a finished job
// replaces it, keeping its permissions.
TEST(Printer, AbortedJobsLeaveNoFileAndKeepAnExistingOne) {
    TempDir dir;
    const std::string pdf = dir.write("map.pdf", "old contents");
    ::chmod(pdf.c_str(), 0640);
    {
        TPdfPrinter printer(pdf);
        printer.BeginDoc();
        printer.Canvas().Rectangle(10, 10, 100, 100);
        printer.NewPage();
        printer.Abort();
        EXPECT_FALSE(printer.Printing());
        EXPECT_TRUE(printer.Aborted());
        EXPECT_THROW(printer.Canvas(), EPrinter);
        printer.Abort(); // nothing to abort

        printer.BeginDoc();
        EXPECT_FALSE(printer.Aborted());
    } // destroyed while printing
    EXPECT_EQ(TempDir::read(pdf), "old contents");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"map.pdf"});

    TPdfPrinter printer(pdf);
    printer.BeginDoc();
    printer.EndDoc();
    EXPECT_EQ(TempDir::read(pdf).substr(0, 5), "%PDF-");
    struct stat st {};
    ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"map.pdf"});
}

TEST(Printer, JobsThatCannotWriteThrowAndLeaveNothing) {
    TempDir dir;
    ::mkdir((dir / "folder").c_str(), 0755);
    ::mkdir((dir / "locked").c_str(), 0555);
    const bool root = ::geteuid() == 0; // writes into a locked folder all the same
    for (const std::string& path :
         {dir / "missing/map.pdf", dir / "folder", root ? std::string() : dir / "locked/map.pdf"}) {
        if (path.empty())
            continue;
        SCOPED_TRACE(path);
        TPdfPrinter printer(path);
        try {
            printer.BeginDoc();
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_NE(e.ErrorCode(), 0);
        }
        EXPECT_FALSE(printer.Printing());
        EXPECT_THROW(printer.Canvas(), EPrinter);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
    EXPECT_EQ(FolderEntries(dir).size(), 2u);

    TPdfPrinter unnamed;
    EXPECT_THROW(unnamed.BeginDoc(), EPrinter);
    EXPECT_FALSE(unnamed.Printing());
}

// A disk that fills up during the job (a file size limit here): the page
// that cannot be written throws, the job ends, and the file that was there
// stays as it was.
TEST(Printer, JobThatRunsOutOfSpaceThrowsAndKeepsTheOldFile) {
    TempDir dir;
    const std::string pdf = dir.write("map.pdf", "old contents");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN); // write fails with EFBIG instead
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    TPdfPrinter printer(pdf);
    printer.SetResolution(100);
    printer.BeginDoc();
    // Noise does not compress: the page needs megabytes.
    TBitmap& page = printer.Canvas().Bitmap();
    uint32_t seed = 1;
    for (int64_t i = 0, n = int64_t{page.Width()} * page.Height(); i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        page.Bits()[i] = 0xFF000000u | (seed >> 8);
    }
    try {
        printer.NewPage();
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Path(), pdf);
        EXPECT_EQ(e.ErrorCode(), EFBIG);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(printer.Aborted());
    EXPECT_EQ(TempDir::read(pdf), "old contents");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"map.pdf"});
}

// The job's course: a canvas only during a job, settings only between jobs,
// every page handed over once, white at its start, and a device failure
// ending the job.
TEST(Printer, JobsRunInTurn) {
    TLogPrinter p;
    p.SetResolution(10);
    EXPECT_THROW(p.Canvas(), EPrinter);
    EXPECT_THROW(p.NewPage(), EPrinter);
    EXPECT_THROW(p.EndDoc(), EPrinter);
    EXPECT_EQ(p.PageNumber(), 0);

    p.BeginDoc();
    EXPECT_THROW(p.BeginDoc(), EPrinter);
    EXPECT_THROW(p.SetResolution(20), EPrinter);
    EXPECT_THROW(p.SetPaperSizeMM(100, 100), EPrinter);
    EXPECT_THROW(p.SetOrientation(poLandscape), EPrinter);
    EXPECT_THROW(p.SetTitle("x"), EPrinter);
    p.Canvas().SetPixels(0, 0, clRed);
    p.NewPage();
    p.EndDoc();
    EXPECT_EQ(p.Log, "begin page(255) page(16777215) end ");
    EXPECT_THROW(p.Canvas(), EPrinter);
    EXPECT_FALSE(p.Aborted());

    p.Log.clear();
    p.FailPage = true;
    p.BeginDoc();
    EXPECT_THROW(p.NewPage(), EPrinter);
    EXPECT_FALSE(p.Printing());
    EXPECT_TRUE(p.Aborted());
    EXPECT_EQ(p.Log, "begin page(16777215) cancel ");
}

TEST(Printer, RefusesAbsurdSettings) {
    TLogPrinter p;
    EXPECT_THROW(p.SetResolution(0), std::invalid_argument);
    EXPECT_THROW(p.SetResolution(9601), std::invalid_argument);
    EXPECT_THROW(p.SetPaperSizeMM(0, 100), std::invalid_argument);
    EXPECT_THROW(p.SetPaperSizePt(100, 14401), std::invalid_argument);
    EXPECT_THROW(p.SetPaperSizePt(std::nan(""), 100), std::invalid_argument);
    EXPECT_EQ(p.PageWidth(), 2480); // A4 at 300 dpi still

    // A4 at 1200 dpi would take 557 MB: refused before anything is allocated.
    p.SetResolution(1200);
    try {
        p.BeginDoc();
        ADD_FAILURE() << "no error";
    } catch (const EPrinter& e) {
        EXPECT_NE(std::string(e.what()).find("9921 x 14031 pixels is too large"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(p.Log, "");
    // A tiny paper still has a pixel.
    p.SetResolution(1);
    p.SetPaperSizePt(1, 1);
    EXPECT_EQ(p.PageWidth(), 1);
    EXPECT_EQ(p.PageHeight(), 1);
}

TEST(Printer, CurrentPrinterHook) {
    EXPECT_EQ(&Printer(), &DefaultPrinter());
    EXPECT_EQ(DefaultPrinter().FileName(), "");
    {
        TLogPrinter host;
        SetPrinter(&host);
        EXPECT_EQ(&Printer(), &host);
        host.BeginDoc();
        EXPECT_THROW(SetPrinter(nullptr), EPrinter); // an open printer stays current
        host.Abort();
    } // a destroyed printer uninstalls itself
    EXPECT_EQ(&Printer(), &DefaultPrinter());

    TLogPrinter host;
    SetPrinter(&host);
    SetPrinter(nullptr);
    EXPECT_EQ(&Printer(), &DefaultPrinter());
}
