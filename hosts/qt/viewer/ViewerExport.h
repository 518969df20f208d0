// Pictures and prints of the map: the view or the whole map image as a PNG
// or JPEG file, and the view printed through the system's printers or into
// a PDF file, all composed by the map control.
#pragma once

#include <QString>

class QWidget;

namespace cartaris {
class TGeoMap;
}

namespace cartaris::viewer {

/// Largest picture an export writes, in pixels.
inline constexpr double MaxExportPixels = 100e6;

/// Writes what the control shows (WholeMap false) or the whole map image
/// (true) at Magnify screen pixels per map-image pixel, in the format the
/// name's suffix chooses (.png, .jpg, .jpeg). Throws std::runtime_error
/// with the reason when nothing is loaded, the picture would be empty or
/// beyond MaxExportPixels, or the file cannot be written; the library's
/// own errors pass through.
void ExportPicture(TGeoMap& Map, const QString& FileName, bool WholeMap, double Magnify);

/// Prints the view, fitted to a page, into the PDF file FileName. Throws
/// what the library's printing throws.
void PrintToPdf(TGeoMap& Map, const QString& FileName);

/// Asks for a printer (QPrintDialog) and prints the view on it; false when
/// the user cancelled. Throws what the library's printing throws.
bool PrintWithDialog(TGeoMap& Map, QWidget* Parent);

} // namespace cartaris::viewer
