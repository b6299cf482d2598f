// The forms' layout kit: twips placement, the one form font every window draws its captions with,
// and the factories of the controls a form places by twips (label, command button, number edit,
// frame). Each factory makes the control a child of parent and gives it its object name, its font
// and its place (a number edit also its range), nothing else.
#pragma once
#include <QFont>
#include <QString>
#include <QStringList>
#include <Qt>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace qc {

class NumEdit;

// Gives w the geometry of a rectangle in twips (relative to its parent).
void PlaceTwips(QWidget* w, int left, int top, int width, int height);

// The forms' face, "MS Sans Serif", at the point size. Where it is missing, a face of about its
// width: Liberation Sans (the font package the program installs) or Arial, and DejaVu Sans only
// where neither is there.
QFont FormFont(double points, bool bold = false);

// The font narrowed in steps (semi-condensed, then condensed) until the widest of the texts fits
// the width in pixels; at the narrowest step when none fits.
QFont NarrowedToFit(QFont font, const QStringList& texts, int widthPx);

// The font a factory gives its control: the form font at points (bold or not); with points 0 none
// is set and the control takes its parent's font. Fitted: a label's font narrowed until its text
// fits the label's width.
struct ControlFont
{
    double points = 0;
    bool bold = false;
    bool fitted = false;
};

// w with the object name.
template <class W> W* Named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A label with its text. An alignment of none keeps the label's own (left, vertically centred).
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height,
                 ControlFont font = {}, Qt::Alignment alignment = {});

// A command button with its caption.
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                       int height, ControlFont font = {});

// A number edit for a count or an index: 0 .. maximum, stepping by 1.
NumEdit* AddNumEdit(QWidget* parent, const QString& name, double maximum, int left, int top, int width, int height,
                    ControlFont font = {});

// A frame with its caption.
QGroupBox* AddFrame(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height, ControlFont font = {});

} // namespace qc
