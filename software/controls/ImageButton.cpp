/*
 * A tool button that never takes the focus, shows a picture when one is set and text otherwise,
 * and raises Click from clicked.
 */
#include "ImageButton.h"

#include <QIcon>

namespace qc {

ImageButton::ImageButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] { emit Click(); });
}

void ImageButton::SetPicture(const QPixmap& picture)
{
    picture_ = picture;
    setIcon(QIcon(picture));
    setIconSize(picture.size());
    // A null picture switches the button back to showing its text.
    setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

} // namespace qc
