// The calibration sections a file holds, so the viewer can offer a choice
// when there are several.
#pragma once

#include <QString>
#include <QVector>

namespace cartaris::viewer {

struct TCalSection {
    QString Id;      ///< as the header gives it ('' when it has none)
    QString Caption; ///< '' when the header has none
};

/// The calibration section headers of FileName in file order (header lines
/// holding "<geomap" and the signature, as the readers find them); empty
/// when the file cannot be read or holds none.
QVector<TCalSection> ListCalSections(const QString& FileName);

} // namespace cartaris::viewer
