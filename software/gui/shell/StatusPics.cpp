/*
 * Builds a hidden helper form holding three flat coloured squares: green, red and gray. Each is
 * drawn once in the constructor and kept in a label. The getters return the labels' pixmaps, and
 * Get loads the form on demand through the form registry.
 */
#include "StatusPics.h"

#include "FormNames.h"

#include <Forms.h>
#include <Twips.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

QPixmap Square(const QColor& color)
{
    // 240 twips converted at the current screen resolution, so the squares' size in pixels follows
    // the display.
    const int side = qc::TwipsToPixels(240);
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    QPainter p(&pixmap);
    p.setPen(color.darker(160));
    // Drawing to side - 1 keeps the outline inside the pixmap. The outline is the fill colour
    // darkened by 160.
    p.drawRect(0, 0, side - 1, side - 1);
    return pixmap;
}

QLabel* Picture(QWidget* parent, const char* name, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(Square(color));
    return label;
}

} // namespace

StatusPics::StatusPics()
{
    setObjectName(formnames::StatusPics);
    setWindowTitle(QStringLiteral("Status Pictures"));
    auto* layout = new QHBoxLayout(this);
    green_ = Picture(this, "GreenSquare", QColor(0, 200, 0));
    red_ = Picture(this, "RedSquare", QColor(220, 0, 0));
    gray_ = Picture(this, "GraySquare", QColor(160, 160, 160));
    layout->addWidget(green_);
    layout->addWidget(red_);
    layout->addWidget(gray_);
}

QPixmap StatusPics::GreenSquare() const { return green_->pixmap(); }
QPixmap StatusPics::RedSquare() const { return red_->pixmap(); }
QPixmap StatusPics::GraySquare() const { return gray_->pixmap(); }

void StatusPics::Register()
{
    qc::FormSpec spec;
    spec.create = [] { return new StatusPics; };
    spec.child = false;
    qc::Forms::Register(formnames::StatusPics, std::move(spec));
}

StatusPics* StatusPics::Get() { return qc::Forms::LoadAs<StatusPics>(formnames::StatusPics); }
