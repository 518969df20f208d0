#include "Qt_printer.h"

#include "Plt_files.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>

namespace cartaris {

namespace {

QString SpoolPage(const QTemporaryDir& Spool, int32_t Index) {
    return Spool.filePath(QString::number(Index) + QStringLiteral(".png"));
}

} // namespace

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
    // The file first: a folder that cannot take it fails the job at once.
    std::unique_ptr<TReplacingFile> output;
    if (FPrinter->outputFormat() == QPrinter::PdfFormat && !FPrinter->outputFileName().isEmpty())
        output = std::make_unique<TReplacingFile>(FPrinter->outputFileName().toStdString());
    auto spool = std::make_unique<QTemporaryDir>();
    if (!spool->isValid())
        throw EInOutError("cannot create", spool->path().toStdString(),
                          spool->errorString().toStdString());
    FSpool = std::move(spool);
    FOutput = std::move(output);
    FPages = 0;
}

void TQtPrinter::PrintPage(const TBitmap& Page) {
    // Our pixels are Format_RGB32: the page is saved without a copy.
    const QImage image(reinterpret_cast<const uchar*>(Page.Bits()), Page.Width(), Page.Height(),
                       static_cast<qsizetype>(Page.Width()) * 4, QImage::Format_RGB32);
    const QString file = SpoolPage(*FSpool, FPages);
    if (!image.save(file, "PNG"))
        throw EInOutError("cannot write", file.toStdString(), "the page could not be saved");
    ++FPages;
}

void TQtPrinter::EndJob() {
    QPrinter& q = *FPrinter;
    const QString name = q.outputFileName();
    if (FOutput)
        q.setOutputFileName(QString::fromStdString(FOutput->TemporaryPath()));
    try {
        Print();
    } catch (...) {
        q.setOutputFileName(name);
        throw;
    }
    q.setOutputFileName(name);
    if (FOutput)
        FOutput->Commit();
    CancelJob(); // what is left: the spool
}

// Hands the spooled pages to Qt as one job.
void TQtPrinter::Print() {
    QPrinter& q = *FPrinter;
    q.setFullPage(true);
    q.setPageSize(QPageSize(QSizeF(PaperWidthPt(), PaperHeightPt()), QPageSize::Point));
    q.setPageOrientation(Orientation() == poLandscape ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait);
    q.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    q.setResolution(Resolution());
    q.setDocName(QString::fromStdString(Title()));

    QPainter painter;
    if (!painter.begin(&q))
        throw EPrinter("Qt printer: the printer refused the job");
    // Qt would write pictures as JPEG where that is smaller; map lines and
    // captions must not blur.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const double scale = static_cast<double>(q.resolution()) / Resolution();
    const QRectF target(0, 0, PageWidth() * scale, PageHeight() * scale);
    bool ok = true;
    for (int32_t i = 0; ok && i < FPages; ++i) {
        const QImage page(SpoolPage(*FSpool, i), "PNG");
        ok = !page.isNull() && (i == 0 || q.newPage());
        if (ok)
            painter.drawImage(target, page);
    }
    if (!painter.end() || !ok)
        throw EPrinter("Qt printer: the job could not be printed");
}

void TQtPrinter::CancelJob() noexcept {
    FSpool.reset();
    FOutput.reset();
    FPages = 0;
}

} // namespace cartaris
