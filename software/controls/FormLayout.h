// The forms' layout kit: the one form font every window draws its captions with.
#pragma once
#include <QFont>
#include <QStringList>

namespace qc {

// The form runtime's "MS Sans Serif" at the point size. Where it is missing, a face of about its
// width: Liberation Sans (the font package the program installs) or Arial, and DejaVu Sans only
// where neither is there.
QFont FormFont(double points, bool bold = false);

// The font narrowed in steps (semi-condensed, then condensed) until the widest of the texts fits
// the width in pixels; at the narrowest step when none fits.
QFont NarrowedToFit(QFont font, const QStringList& texts, int widthPx);

} // namespace qc
