#include "FormLayout.h"

#include <QFontMetrics>

#include <algorithm>

namespace qc {

QFont FormFont(double points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont NarrowedToFit(QFont font, const QStringList& texts, int widthPx)
{
    for (const int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
        font.setStretch(stretch);
        const QFontMetrics metrics(font);
        if (std::all_of(texts.begin(), texts.end(),
                        [&](const QString& t) { return metrics.horizontalAdvance(t) <= widthPx; }))
            break;
    }
    return font;
}

} // namespace qc
