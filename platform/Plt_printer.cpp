#include "Plt_printer.h"

#include "Plt_files.h"
#include "Plt_rtl.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace cartaris {

namespace {

constexpr double kPointsPerMM = 72.0 / 25.4;
constexpr double kMaxPaperPt = 14400.0; // PDF's largest page: 200 inches
constexpr int32_t kMaxResolution = 9600;

TPrinter* HostPrinter = nullptr;

int32_t DevicePixels(double Points, int32_t Dpi) noexcept {
    return std::max(1, Rnd(Points * Dpi / 72.0));
}

} // namespace

// ---------------------------------------------------------------------------
// TPrinter

TPrinter::TPrinter() : FPaperWidthPt(210.0 * kPointsPerMM), FPaperHeightPt(297.0 * kPointsPerMM) {}

TPrinter::~TPrinter() {
    if (HostPrinter == this)
        HostPrinter = nullptr;
}

void TPrinter::CheckIdle() const {
    if (Printing())
        throw EPrinter("Printing in progress");
}

void TPrinter::CheckPrinting() const {
    if (!Printing())
        throw EPrinter("Printer is not currently printing");
}

void TPrinter::SetPaperSizePt(double Width, double Height) {
    CheckIdle();
    const auto ok = [](double v) { return v > 0 && v <= kMaxPaperPt; }; // false for NaN
    if (!ok(Width) || !ok(Height))
        throw std::invalid_argument("Printer: paper sides must lie in (0, 14400] points (200 in)");
    FPaperWidthPt = Width;
    FPaperHeightPt = Height;
}

void TPrinter::SetPaperSizeMM(double Width, double Height) {
    SetPaperSizePt(Width * kPointsPerMM, Height * kPointsPerMM);
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    CheckIdle();
    FOrientation = Value;
}

void TPrinter::SetResolution(int32_t Dpi) {
    CheckIdle();
    if (Dpi < 1 || Dpi > kMaxResolution)
        throw std::invalid_argument("Printer: the resolution must lie in 1..9600 dpi");
    FResolution = Dpi;
}

void TPrinter::SetTitle(const std::string& Value) {
    CheckIdle();
    FTitle = Value;
}

double TPrinter::PageWidthPt() const noexcept {
    return FOrientation == poLandscape ? FPaperHeightPt : FPaperWidthPt;
}

double TPrinter::PageHeightPt() const noexcept {
    return FOrientation == poLandscape ? FPaperWidthPt : FPaperHeightPt;
}

int32_t TPrinter::PageWidth() const noexcept {
    return DevicePixels(PageWidthPt(), FResolution);
}

int32_t TPrinter::PageHeight() const noexcept {
    return DevicePixels(PageHeightPt(), FResolution);
}

void TPrinter::BeginDoc() {
    CheckIdle();
    const int32_t w = PageWidth();
    const int32_t h = PageHeight();
    if (w > kMaxPageSide || h > kMaxPageSide || int64_t{w} * h > kMaxPagePixels)
        throw EPrinter("Printer: a page of " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels is too large (at most " + std::to_string(kMaxPageSide) +
                       " a side and " + std::to_string(kMaxPagePixels) +
                       " in all); lower the resolution or the paper size");
    auto page = std::make_unique<TBitmap>(w, h);
    BeginJob();
    FPage = std::move(page);
    FPageNumber = 1;
    FAborted = false;
}

void TPrinter::NewPage() {
    CheckPrinting();
    try {
        PrintPage(*FPage);
    } catch (...) {
        Fail();
        throw;
    }
    std::fill_n(FPage->Bits(), static_cast<std::size_t>(FPage->Width()) * FPage->Height(),
                ColorToPixel(clWhite));
    ++FPageNumber;
}

void TPrinter::EndDoc() {
    CheckPrinting();
    try {
        PrintPage(*FPage);
        EndJob();
    } catch (...) {
        Fail();
        throw;
    }
    FPage.reset();
    FPageNumber = 0;
}

void TPrinter::Abort() noexcept {
    if (Printing())
        Fail();
}

void TPrinter::Fail() noexcept {
    CancelJob();
    FPage.reset();
    FPageNumber = 0;
    FAborted = true;
}

TCanvas& TPrinter::Canvas() {
    CheckPrinting();
    return FPage->Canvas();
}

// ---------------------------------------------------------------------------
// TPdfPrinter

struct TPdfPrinter::TJob {
    TReplacingFile File;
    std::string Path;
    cairo_surface_t* Surface = nullptr;
    int WriteError = 0;
    bool Dropped = false; // cancelled: what cairo still writes goes nowhere

    explicit TJob(const std::string& FileName) : File(FileName), Path(FileName) {}
    ~TJob() {
        Dropped = true;
        cairo_surface_destroy(Surface);
    }
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    static cairo_status_t Write(void* Closure, const unsigned char* Data, unsigned int Length) {
        auto* job = static_cast<TJob*>(Closure);
        if (job->Dropped || job->WriteError != 0)
            return CAIRO_STATUS_WRITE_ERROR;
        job->WriteError = job->File.Write(Data, Length);
        return job->WriteError == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }

    /// Throws the first failure of the surface or of Status.
    void Check(cairo_status_t Status = CAIRO_STATUS_SUCCESS) const {
        if (Status == CAIRO_STATUS_SUCCESS)
            Status = cairo_surface_status(Surface);
        if (WriteError != 0)
            throw EInOutError("cannot write", Path, WriteError);
        if (Status == CAIRO_STATUS_NO_MEMORY)
            throw std::bad_alloc();
        if (Status != CAIRO_STATUS_SUCCESS)
            throw EInOutError("cannot write", Path, cairo_status_to_string(Status));
    }
};

TPdfPrinter::TPdfPrinter(std::string FileName) : FFileName(std::move(FileName)) {}

TPdfPrinter::~TPdfPrinter() {
    Abort();
}

void TPdfPrinter::SetFileName(std::string Value) {
    CheckIdle();
    FFileName = std::move(Value);
}

void TPdfPrinter::BeginJob() {
    if (FFileName.empty())
        throw EPrinter("PDF printer: no file name");
    auto job = std::make_unique<TJob>(FFileName);
    job->Surface =
        cairo_pdf_surface_create_for_stream(&TJob::Write, job.get(), PageWidthPt(), PageHeightPt());
    if (!Title().empty())
        cairo_pdf_surface_set_metadata(job->Surface, CAIRO_PDF_METADATA_TITLE, Title().c_str());
    cairo_pdf_surface_set_metadata(job->Surface, CAIRO_PDF_METADATA_CREATOR, "cartaris");
    job->Check();
    FJob = std::move(job);
}

void TPdfPrinter::PrintPage(const TBitmap& Page) {
    // Cairo's RGB24 is our pixel layout (0x??RRGGBB words, the top byte
    // ignored) and a row of 4-byte pixels needs no padding, so the page is
    // used in place. Cairo only reads a source surface.
    auto* pixels = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(Page.Bits()));
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        pixels, CAIRO_FORMAT_RGB24, Page.Width(), Page.Height(), Page.Width() * 4);
    cairo_t* cr = cairo_create(FJob->Surface);
    const double scale = 72.0 / Resolution();
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    // Device pixels stay crisp when a viewer or printer scales the page.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr); // writes the page and its image
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finished, the surface can no longer reach the page's pixels, which the
    // next page overwrites.
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
    FJob->Check(status);
}

void TPdfPrinter::EndJob() {
    cairo_surface_finish(FJob->Surface);
    FJob->Check();
    FJob->File.Commit();
    FJob.reset();
}

void TPdfPrinter::CancelJob() noexcept {
    FJob.reset();
}

// ---------------------------------------------------------------------------
// The current printer

TPrinter& Printer() {
    return HostPrinter != nullptr ? *HostPrinter : DefaultPrinter();
}

void SetPrinter(TPrinter* Host) {
    if (Printer().Printing())
        throw EPrinter("Printing in progress");
    HostPrinter = Host;
}

TPdfPrinter& DefaultPrinter() {
    static TPdfPrinter printer;
    return printer;
}

} // namespace cartaris
