#include "CheckBox.h"

#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace qc {

namespace {

constexpr int kMeasureFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr int kDrawFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    // toggled, not clicked: a change by code counts, a click that changes nothing cannot happen.
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
    // A layout short of room may narrow the box below its one-line width (the caption wraps); the
    // vertical policy stays fixed: it gets the height of its lines at its width and never more.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect CheckBox::CaptionArea(const QSize& box) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), box);
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
}

QSize CheckBox::WrappedSize(int areaWidth) const
{
    return fontMetrics()
        .boundingRect(QRect(0, 0, std::max(1, areaWidth), QWIDGETSIZE_MAX), kMeasureFlags, text())
        .size();
}

int CheckBox::CaptionLines(int width) const
{
    if (text().isEmpty())
        return 1;
    const QFontMetrics fm = fontMetrics();
    const int height = WrappedSize(CaptionArea(QSize(width, sizeHint().height())).width()).height();
    // Each further line adds one line spacing to the height of the first.
    const long more = std::lround(static_cast<double>(height - fm.height()) / std::max(1, fm.lineSpacing()));
    return 1 + static_cast<int>(std::max(0L, more));
}

QSize CheckBox::minimumSizeHint() const
{
    // Narrow enough to break the caption at every blank, never narrower than its widest word; as
    // high as its lines at the present width (a fixed-height box in a layout gets no more).
    const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return QCheckBox::minimumSizeHint();
    const QFontMetrics fm = fontMetrics();
    int widest = 0;
    for (const QString& word : words)
        widest = std::max(widest, fm.size(Qt::TextShowMnemonic, word).width());
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize least = style()->sizeFromContents(QStyle::CT_CheckBox, &option, QSize(widest, fm.height()), this);
    return QSize(std::min(least.width(), sizeHint().width()), heightForWidth(width()));
}

int CheckBox::heightForWidth(int width) const
{
    const int oneLine = sizeHint().height();
    if (text().isEmpty())
        return oneLine;
    // The wrapped lines with the margins a one-line box keeps around its caption.
    const int margins = oneLine - fontMetrics().height();
    return std::max(oneLine, WrappedSize(CaptionArea(QSize(width, oneLine)).width()).height() + margins);
}

void CheckBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    // The height the lines need follows the width: let the layout look again.
    if (event->size().width() != event->oldSize().width() && !text().isEmpty())
        updateGeometry();
}

QRect CheckBox::WrappedRect() const
{
    const QRect area = CaptionArea(size());
    const QSize wrapped = WrappedSize(area.width());
    return QRect(area.left(), area.top() + (area.height() - wrapped.height()) / 2, wrapped.width(), wrapped.height());
}

void CheckBox::paintEvent(QPaintEvent* event)
{
    if (CaptionLines(width()) <= 1) {
        QCheckBox::paintEvent(event);
        return;
    }
    // The parts a plain check box draws, with the caption wrapped.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    const QRect caption = WrappedRect();
    QRect lines = caption;
    lines.setWidth(CaptionArea(size()).width()); // the width the lines were broken for
    p.drawItemText(lines, kDrawFlags, option.palette, isEnabled(), text(), QPalette::WindowText);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = caption.adjusted(-2, -1, 2, 1).intersected(rect());
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool CheckBox::hitButton(const QPoint& pos) const
{
    return QCheckBox::hitButton(pos) || (CaptionLines(width()) > 1 && WrappedRect().contains(pos));
}

} // namespace qc
