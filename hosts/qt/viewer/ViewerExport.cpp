#include "ViewerExport.h"

#include "Nrv_geomap.h"
#include "Plt_graphics.h"
#include "Plt_printer.h"
#include "Qt_hooks.h"
#include "Qt_printer.h"

#include <QImage>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <stdexcept>

namespace cartaris::viewer {

namespace {

// The printer uninstalls itself when it goes.
void PrintFitted(TGeoMap& Map, TQtPrinter& Printer) {
    SetPrinter(&Printer);
    Map.PrintIt(0);
}

} // namespace

void ExportPicture(TGeoMap& Map, const QString& FileName, bool WholeMap, double Magnify) {
    if (Map.MapImgWidth() <= 0 || Map.MapImgHeight() <= 0)
        throw std::runtime_error("No map is loaded.");
    if (!(Magnify > 0) || !std::isfinite(Magnify))
        throw std::runtime_error("The magnification must be a positive number.");
    // The part of the map image to draw, in map-image pixels.
    TPoint topLeft{0, 0};
    double w = Map.MapImgWidth();
    double h = Map.MapImgHeight();
    if (!WholeMap) {
        topLeft = Map.TopLeft();
        w = Map.Width() / Map.Magnification();
        h = Map.Height() / Map.Magnification();
    }
    const double width = std::round(w * Magnify);
    const double height = std::round(h * Magnify);
    if (width < 1 || height < 1)
        throw std::runtime_error("The picture would be empty at this magnification.");
    if (width * height > MaxExportPixels)
        throw std::runtime_error("The picture would be too large at this magnification (" +
                                 std::to_string(static_cast<long long>(width)) + " x " +
                                 std::to_string(static_cast<long long>(height)) + " pixels).");
    TBitmap picture;
    Map.CopyToBMP(picture, topLeft, Magnify, 0, 0, static_cast<int32_t>(width),
                  static_cast<int32_t>(height));
    const QImage image = ToQImage(BitmapToHostImage(picture));
    if (!image.save(FileName))
        throw std::runtime_error("Cannot write '" + FileName.toStdString() +
                                 "' (use a .png or .jpg name in a writable folder).");
}

void PrintToPdf(TGeoMap& Map, const QString& FileName) {
    TQtPrinter printer;
    printer.QtPrinter().setOutputFormat(QPrinter::PdfFormat);
    printer.QtPrinter().setOutputFileName(FileName);
    PrintFitted(Map, printer);
}

bool PrintWithDialog(TGeoMap& Map, QWidget* Parent) {
    TQtPrinter printer;
    QPrintDialog dialog(&printer.QtPrinter(), Parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printer.TakeQtPageSettings();
    PrintFitted(Map, printer);
    return true;
}

} // namespace cartaris::viewer
