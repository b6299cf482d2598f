/*
 * Places controls by twips and gives them the form font. Each factory names the control, sets its
 * font, then its geometry, through the shared helpers here. A font is set only for a positive
 * point size. A fitted font is narrowed against the control's width at the moment it is set, so a
 * label must already be placed when its font is set.
 */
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

// With points 0 or less the control keeps the font it inherits. The default empty text always
// fits, so a fitted font set without text stays unstretched.
void SetControlFont(QWidget* w, const ControlFont& font, const QString& text = {})
{
    if (font.points <= 0)
        return;
    const QFont face = FormFont(font.points, font.bold);
    w->setFont(font.fitted ? NarrowedToFit(face, {text}, w->width()) : face);
}

// A new control named name, in its font, at its twips rectangle.
template <class Control>
Control* NamedInFontAt(Control* control, const QString& name, const ControlFont& font, int left, int top, int width,
                       int height)
{
    Named(control, name);
    SetControlFont(control, font);
    PlaceTwips(control, left, top, width, height);
    return control;
}

} // namespace

void PlaceTwips(QWidget* w, int left, int top, int width, int height)
{
    // Each value is converted on its own, so width and height are rounded separately rather than
    // derived from the rounded edges.
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

QFont FormFont(double points, bool bold)
{
    QFont font;
    // Qt takes the first family in the list that is installed; the style hint covers the case
    // where none of them is.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont NarrowedToFit(QFont font, const QStringList& texts, int widthPx)
{
    // Tries the stretches from widest to narrowest and stops at the first where every text fits.
    // When none fits, the loop ends with Condensed still set. An empty list fits at once.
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
    return NamedInFontAt(new QPushButton(caption, parent), name, font, left, top, width, height);
}

NumEdit* AddNumEdit(QWidget* parent, const QString& name, double maximum, int left, int top, int width, int height,
                    ControlFont font)
{
    // Range and step are set only after the name, font and place.
    auto* edit = NamedInFontAt(new NumEdit(parent), name, font, left, top, width, height);
    edit->SetRange(0, maximum);
    edit->SetIncrement(1);
    return edit;
}

QGroupBox* AddFrame(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height, ControlFont font)
{
    return NamedInFontAt(new QGroupBox(caption, parent), name, font, left, top, width, height);
}

} // namespace qc
