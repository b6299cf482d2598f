/*
 * StatusPanel is a sunken frame holding a picture label, hidden until a non-null pixmap is set,
 * and a text label that takes the spare width. StatusBar lays its panels out in a row and keeps
 * them in panels_, whose index 0 is panel 1. ProgressBar keeps Min, Max and Value as floats and,
 * on every change, maps Value onto QProgressBar's fixed range 0..kSteps.
 */
#include "StatusBar.h"

#include "Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qc {

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent), picture_label_(new QLabel(this)), text_(new QLabel(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);
    picture_label_->setObjectName("Picture");
    text_->setObjectName("Text");
    picture_label_->hide();
    row->addWidget(picture_label_);
    row->addWidget(text_, 1);
}

QString StatusPanel::Text() const { return text_->text(); }

void StatusPanel::SetText(const QString& text) { text_->setText(text); }

void StatusPanel::SetPicture(const QPixmap& picture)
{
    picture_ = picture;
    picture_label_->setPixmap(picture);
    picture_label_->setVisible(!picture.isNull());
}

void StatusPanel::SetWidthTwips(int twips)
{
    if (twips > 0) {
        // A positive width fixes the panel's size in pixels converted from twips.
        setFixedWidth(TwipsToPixels(twips));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    } else {
        // Zero or a negative width removes the fixed size so that the panel expands.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
}

StatusBar::StatusBar(QWidget* parent) : QFrame(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // A new bar starts with one panel that takes all the width.
    AddPanel();
}

StatusPanel* StatusBar::Panel(int index) const
{
    if (index < 1 || index > PanelCount())
        throw std::out_of_range("StatusBar '" + objectName().toStdString() + "': panel " + std::to_string(index) +
                                " outside 1.." + std::to_string(PanelCount()));
    return panels_[static_cast<size_t>(index - 1)];
}

StatusPanel* StatusBar::AddPanel(int widthTwips)
{
    auto* panel = new StatusPanel(this);
    // Panels are named by position: Panel1, Panel2, and so on.
    panel->setObjectName(QString("Panel%1").arg(PanelCount() + 1));
    panel->SetWidthTwips(widthTwips);
    layout()->addWidget(panel);
    panels_.push_back(panel);
    return panel;
}

namespace {
constexpr int kSteps = 10000; // display resolution of the progress bar
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    // The base range stays 0..10000; Min and Max exist only in the floats.
    QProgressBar::setRange(0, kSteps);
    Show();
}

void ProgressBar::SetValue(double value)
{
    if (std::isnan(value))
        return;
    // The value is narrowed to float before the clamp, so it is stored in single precision.
    value_ = std::clamp(static_cast<float>(value), min_, max_);
    Show();
}

void ProgressBar::SetRange(double min, double max)
{
    if (!(min <= max))
        throw std::out_of_range("ProgressBar '" + objectName().toStdString() + "': Min " + std::to_string(min) +
                                " above Max " + std::to_string(max));
    min_ = static_cast<float>(min);
    max_ = static_cast<float>(max);
    value_ = std::clamp(value_, min_, max_);
    Show();
}

void ProgressBar::Show()
{
    const double span = static_cast<double>(max_) - min_;
    // Min equal to Max gives a span of 0, which shows an empty bar rather than dividing by zero.
    // For Min 0, Max 100 and Value 28.9593, part is 0.289593, and lround(2895.93) gives 2896.
    const double part = span > 0 ? (static_cast<double>(value_) - min_) / span : 0.0;
    QProgressBar::setValue(static_cast<int>(std::lround(part * kSteps)));
}

} // namespace qc
