// The calibration sections a file holds, so the viewer can offer a choice
// when there are several.
#pragma once

#include <QString>
#include <QVector>

namespace cartaris::viewer {

struct TCalSection {
    QString Id;      ///< lower-case, as the readers compare it ('' when it has none)
    QString Caption; ///< '' when the header has none
};

/// The calibration sections of FileName in file order (the library's
/// ListCalSections); empty when the file cannot be read or holds none.
QVector<TCalSection> ListCalSections(const QString& FileName);

} // namespace cartaris::viewer
