#include "CalSections.h"

#include <QFile>
#include <QRegularExpression>

namespace cartaris::viewer {

namespace {

// The value of attribute Name in a header line; '' when it is absent.
QString Attribute(const QString& Line, const QString& Name) {
    const QRegularExpression re(QStringLiteral("(?:^|[^\\w-])%1\\s*=\\s*\"([^\"]*)\"?")
                                    .arg(QRegularExpression::escape(Name)),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(Line);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

QVector<TCalSection> ListCalSections(const QString& FileName) {
    QVector<TCalSection> sections;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    while (!f.atEnd()) {
        // The files are Windows-1252; ids and captions are Latin text.
        const QString line = QString::fromLatin1(f.readLine());
        if (!line.contains(QLatin1String("<geomap"), Qt::CaseInsensitive) ||
            !line.contains(QLatin1String("korvellum"), Qt::CaseInsensitive))
            continue;
        sections.push_back(
            {Attribute(line, QStringLiteral("id")), Attribute(line, QStringLiteral("caption"))});
    }
    return sections;
}

} // namespace cartaris::viewer
