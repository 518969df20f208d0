// Printers: pages of a given paper size and resolution, drawn through the
// raster canvas and handed to a device one page at a time.
//
// A page is a TBitmap of PageWidth() x PageHeight() device pixels at
// Resolution() dots per inch, white at the start of every page, so whatever
// the library draws on a screen bitmap prints identically. Pixel (x, y) lies
// x * 25.4 / Resolution() mm from the paper's left edge and y * 25.4 /
// Resolution() mm from its top edge. Only the page being drawn is held in
// memory.
//
// The current printer is a hook like the clipboard: headless it is the PDF
// printer (cairo); a host installs its own with SetPrinter.
#pragma once

#include "Plt_export.h"
#include "Plt_graphics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace cartaris {

/// A printer used out of turn: "Printing in progress", "Printer is not
/// currently printing", or a device that refused a job or a setting.
class CARTARIS_API EPrinter : public std::runtime_error {
public:
    explicit EPrinter(const std::string& Msg) : std::runtime_error(Msg) {}
};

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

/// Largest width or height of a page in device pixels (cairo's image limit).
inline constexpr int32_t kMaxPageSide = 32767;
/// Largest page in device pixels: 2^27, 512 MiB of 32-bit pixels (A4 up to
/// about 1170 dpi). BeginDoc refuses larger pages.
inline constexpr int64_t kMaxPagePixels = int64_t{1} << 27;

/// A printer: a job is BeginDoc, drawing on Canvas(), NewPage between pages,
/// and EndDoc (or Abort). Page geometry and title are set between jobs.
///
/// Defaults: A4 (210 x 297 mm) portrait at 300 dpi, 2480 x 3508 pixels.
/// Paper sides lie in (0, 14400] points (200 inches, PDF's largest page) and
/// the resolution in 1..9600 dpi; setters throw std::invalid_argument outside
/// those ranges and EPrinter "Printing in progress" during a job.
class CARTARIS_API TPrinter {
public:
    TPrinter();
    /// Removes the printer from the hook when it is the current one.
    virtual ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    /// The paper in portrait orientation, in points (1/72 inch).
    double PaperWidthPt() const noexcept { return FPaperWidthPt; }
    double PaperHeightPt() const noexcept { return FPaperHeightPt; }
    void SetPaperSizePt(double Width, double Height);
    void SetPaperSizeMM(double Width, double Height);

    /// Landscape turns the paper: page width and height swap.
    TPrinterOrientation Orientation() const noexcept { return FOrientation; }
    void SetOrientation(TPrinterOrientation Value);

    /// Dots per inch, the same across and down.
    int32_t Resolution() const noexcept { return FResolution; }
    void SetResolution(int32_t Dpi);

    /// The document's name (UTF-8): the PDF title, the system's job name.
    const std::string& Title() const noexcept { return FTitle; }
    void SetTitle(const std::string& Value);

    /// The page as oriented, in points.
    double PageWidthPt() const noexcept;
    double PageHeightPt() const noexcept;
    /// The page as oriented, in device pixels: Rnd(points * Resolution / 72), at least 1.
    int32_t PageWidth() const noexcept;
    int32_t PageHeight() const noexcept;

    /// Starts a job on a white first page. Throws EPrinter "Printing in
    /// progress" during a job, EPrinter when the page exceeds kMaxPageSide
    /// or kMaxPagePixels, std::bad_alloc when the page does not fit in
    /// memory, and what the device throws (EInOutError for files); nothing
    /// is started then.
    void BeginDoc();
    /// Hands the page drawn to the device and starts a white one; the
    /// canvas keeps its pen, brush and font.
    void NewPage();
    /// Hands the last page to the device and completes the job.
    void EndDoc();
    /// Ends the job without completing it: the device discards it (no file
    /// is written). Does nothing outside a job.
    void Abort() noexcept;

    /// NewPage and EndDoc throw EPrinter "Printer is not currently printing"
    /// outside a job; when the device fails they throw its error and the job
    /// is aborted.
    bool Printing() const noexcept { return FPage != nullptr; }
    /// True after Abort (or a failure) until the next BeginDoc.
    bool Aborted() const noexcept { return FAborted; }
    /// The page being drawn, from 1; 0 outside a job.
    int32_t PageNumber() const noexcept { return FPageNumber; }

    /// The page's canvas. Throws EPrinter "Printer is not currently printing"
    /// outside a job.
    TCanvas& Canvas();

protected:
    /// The device's side of a job. BeginJob starts one (the geometry is
    /// fixed until it ends); PrintPage takes each page in turn; EndJob
    /// completes the job; CancelJob discards it. A job whose BeginJob threw
    /// is not cancelled; any other failure is.
    virtual void BeginJob() = 0;
    virtual void PrintPage(const TBitmap& Page) = 0;
    virtual void EndJob() = 0;
    virtual void CancelJob() noexcept = 0;

    /// Throws EPrinter "Printing in progress" during a job.
    void CheckIdle() const;

private:
    void CheckPrinting() const;
    void Fail() noexcept;

    double FPaperWidthPt;
    double FPaperHeightPt;
    TPrinterOrientation FOrientation = poPortrait;
    int32_t FResolution = 300;
    std::string FTitle;
    std::unique_ptr<TBitmap> FPage; // only during a job
    int32_t FPageNumber = 0;
    bool FAborted = false;
};

/// A headless printer that writes a PDF file through cairo: every page is
/// one lossless (deflate-compressed) image covering the paper, which has the
/// printer's physical size. The file is written under a temporary name next
/// to FileName and renamed into place by EndDoc, replacing an older file of
/// that name; an aborted or failed job leaves no file and an existing one
/// untouched.
class CARTARIS_API TPdfPrinter : public TPrinter {
public:
    explicit TPdfPrinter(std::string FileName = {});
    /// Aborts a job still running.
    ~TPdfPrinter() override;

    const std::string& FileName() const noexcept { return FFileName; }
    /// Throws EPrinter "Printing in progress" during a job.
    void SetFileName(std::string Value);

protected:
    /// Throws EPrinter without a file name, EInOutError when the file cannot
    /// be created.
    void BeginJob() override;
    /// Throws EInOutError when the file cannot be written.
    void PrintPage(const TBitmap& Page) override;
    void EndJob() override;
    void CancelJob() noexcept override;

private:
    struct TJob;
    std::string FFileName;
    std::unique_ptr<TJob> FJob;
};

/// The current printer: the host's (SetPrinter) or else DefaultPrinter().
CARTARIS_API TPrinter& Printer();
/// Installs a host's printer (nullptr: the default again). The printer must
/// stay alive while installed (a printer that is destroyed uninstalls
/// itself). Throws EPrinter "Printing in progress" while the current printer
/// prints.
CARTARIS_API void SetPrinter(TPrinter* Host);
/// The headless PDF printer, current unless a host installed its own. It has
/// no file name at first: set one before printing through it.
CARTARIS_API TPdfPrinter& DefaultPrinter();

} // namespace cartaris
