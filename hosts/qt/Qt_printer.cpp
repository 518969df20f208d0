#include "Qt_printer.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRectF>

namespace cartaris {

TQtPrinter::TQtPrinter() : FPrinter(std::make_unique<QPrinter>()) {}

TQtPrinter::~TQtPrinter() {
    Abort();
}

void TQtPrinter::TakeQtPageSettings() {
    CheckIdle();
    const QPageLayout layout = FPrinter->pageLayout();
    const QSizeF paper = layout.pageSize().size(QPageSize::Point);
    SetPaperSizePt(paper.width(), paper.height());
    SetOrientation(layout.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait);
}

void TQtPrinter::BeginJob() {
    QPrinter& q = *FPrinter;
    q.setFullPage(true);
    q.setPageSize(QPageSize(QSizeF(PaperWidthPt(), PaperHeightPt()), QPageSize::Point));
    q.setPageOrientation(Orientation() == poLandscape ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait);
    q.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    q.setResolution(Resolution());
    q.setDocName(QString::fromStdString(Title()));

    if (q.outputFormat() == QPrinter::PdfFormat && !q.outputFileName().isEmpty()) {
        auto output = std::make_unique<TPrintOutputFile>(q.outputFileName().toStdString());
        FOutputName = q.outputFileName();
        FOutput = std::move(output);
        q.setOutputFileName(QString::fromStdString(FOutput->TemporaryPath()));
    }
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(&q)) {
        EndPainting();
        throw EPrinter("Qt printer: the printer refused the job");
    }
    // Qt would write pictures as JPEG where that is smaller; map lines and
    // captions must not blur.
    FPainter->setRenderHint(QPainter::LosslessImageRendering);
    FFirstPage = true;
}

void TQtPrinter::PrintPage(const TBitmap& Page) {
    if (!FFirstPage && !FPrinter->newPage())
        throw EPrinter("Qt printer: cannot start a new page");
    FFirstPage = false;
    // Our pixels are Format_RGB32; Qt writes the picture out while painting,
    // so wrapping the page without a copy is safe.
    const QImage image(reinterpret_cast<const uchar*>(Page.Bits()), Page.Width(), Page.Height(),
                       static_cast<qsizetype>(Page.Width()) * 4, QImage::Format_RGB32);
    const double scale = static_cast<double>(FPrinter->resolution()) / Resolution();
    FPainter->drawImage(QRectF(0, 0, Page.Width() * scale, Page.Height() * scale), image);
}

void TQtPrinter::EndJob() {
    const bool ended = FPainter->end();
    std::unique_ptr<TPrintOutputFile> output = std::move(FOutput);
    EndPainting();
    if (!ended)
        throw EPrinter("Qt printer: cannot complete the job");
    if (output)
        output->Commit();
}

void TQtPrinter::CancelJob() noexcept {
    if (FPainter && FPainter->isActive()) {
        FPrinter->abort();
        if (FPainter->isActive())
            FPainter->end();
    }
    EndPainting();
}

// Back to the state between jobs: the painter gone, the file's own name on
// the QPrinter again, a temporary file still there removed.
void TQtPrinter::EndPainting() noexcept {
    FPainter.reset();
    if (FOutput || !FOutputName.isEmpty())
        FPrinter->setOutputFileName(FOutputName);
    FOutput.reset();
    FOutputName.clear();
}

} // namespace cartaris
