// Twips <-> pixels: 1440 twips an inch, at the screen's logical DPI (15 twips a pixel at 96 dpi).
#pragma once
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace qc {

inline double LogicalDpi()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

inline double TwipsPerPixel() { return 1440.0 / LogicalDpi(); }

inline int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }

inline double PixelsToTwips(int pixels) { return pixels * TwipsPerPixel(); }

} // namespace qc
