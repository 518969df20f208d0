#include "CalSections.h"

#include "Nrv_gmcalfile.h"

namespace cartaris::viewer {

QVector<TCalSection> ListCalSections(const QString& FileName) {
    QVector<TCalSection> sections;
    for (const TCalSectionInfo& s : cartaris::ListCalSections(FileName.toStdString()))
        sections.push_back({QString::fromStdString(s.Id), QString::fromStdString(s.Caption)});
    return sections;
}

} // namespace cartaris::viewer
