// A printer on QPrinter: a system printer or a PDF file written by Qt. The
// pages are drawn by the library's raster canvas as on every printer and
// painted onto the QPrinter's pages as images at the page's resolution.
#pragma once

#include "Plt_export.h"
#include "Plt_files.h"
#include "Plt_printer.h"

#include <cstdint>
#include <memory>

class QPrinter;
class QTemporaryDir;

namespace cartaris {

/// Prints through a QPrinter that it owns. Set the QPrinter up through
/// QtPrinter() (a QPrintDialog on it, or setOutputFormat(QPrinter::PdfFormat)
/// with setOutputFileName); paper, orientation, resolution and title are the
/// TPrinter's and go to the QPrinter when the job is handed over (full page,
/// no margins). A device that keeps a resolution of its own gets the pages
/// scaled to it.
///
/// Qt cannot take back what a system printer was given, so the pages are
/// kept (as lossless PNG files in a temporary folder) until EndDoc hands
/// the whole job to Qt; an aborted job never reaches the printer. A PDF
/// file is written as TPdfPrinter writes one: under a temporary name,
/// renamed into place by EndDoc, so an aborted or failed job leaves no file
/// and an existing one untouched.
///
/// Install it as the current printer with SetPrinter(&printer). Needs a
/// QGuiApplication (or QApplication).
class CARTARIS_API TQtPrinter : public TPrinter {
public:
    TQtPrinter();
    /// Aborts a job still running.
    ~TQtPrinter() override;

    QPrinter& QtPrinter() noexcept { return *FPrinter; }

    /// Takes paper size and orientation from the QPrinter (after a print
    /// dialog changed them); the resolution stays Resolution(). Throws
    /// EPrinter "Printing in progress" during a job.
    void TakeQtPageSettings();

protected:
    /// Throws EInOutError when the PDF file or the temporary folder cannot
    /// be created.
    void BeginJob() override;
    /// Throws EInOutError when the page cannot be kept.
    void PrintPage(const TBitmap& Page) override;
    /// Throws EPrinter when Qt fails to print the job, EInOutError when the
    /// PDF file cannot be put in place.
    void EndJob() override;
    void CancelJob() noexcept override;

private:
    void Print();

    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<QTemporaryDir> FSpool;   // the job's pages until EndDoc
    std::unique_ptr<TReplacingFile> FOutput; // during a job writing a PDF file
    int32_t FPages = 0;
};

} // namespace cartaris
