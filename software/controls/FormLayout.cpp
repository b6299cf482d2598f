#include "FormLayout.h"

#include "NumEdit.h"
#include "Twips.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace qc {
namespace {

void SetControlFont(QWidget* w, const ControlFont& font, const QString& text = {})
{
    if (font.points <= 0)
        return;
    const QFont face = FormFont(font.points, font.bold);
    w->setFont(font.fitted ? NarrowedToFit(face, {text}, w->width()) : face);
}

} // namespace

void PlaceTwips(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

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

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height,
                 ControlFont font, Qt::Alignment alignment)
{
    auto* label = Named(new QLabel(text, parent), name);
    if (alignment)
        label->setAlignment(alignment);
    PlaceTwips(label, left, top, width, height);
    // Placed first: a fitted font is narrowed to the label's width.
    SetControlFont(label, font, text);
    return label;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                       int height, ControlFont font)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    SetControlFont(button, font);
    PlaceTwips(button, left, top, width, height);
    return button;
}

NumEdit* AddNumEdit(QWidget* parent, const QString& name, double maximum, int left, int top, int width, int height,
                    ControlFont font)
{
    auto* edit = Named(new NumEdit(parent), name);
    SetControlFont(edit, font);
    edit->SetRange(0, maximum);
    edit->SetIncrement(1);
    PlaceTwips(edit, left, top, width, height);
    return edit;
}

QGroupBox* AddFrame(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height, ControlFont font)
{
    auto* frame = Named(new QGroupBox(caption, parent), name);
    SetControlFont(frame, font);
    PlaceTwips(frame, left, top, width, height);
    return frame;
}

} // namespace qc
