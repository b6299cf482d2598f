/*
 * Shows one page at a time in a stacked widget that fills the whole control, with a header of
 * checkable buttons laid over its top strip. AddTab creates a button and a page at the same index.
 * Every change of tab count, row height or size goes through Arrange, which re-grids the buttons,
 * sizes the header and pushes each page's contents below it. SetTab is reached both from code and
 * from the exclusive button group, so operator clicks and calls emit Click the same way.
 */
#include "TabControl.h"

#include "Twips.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <stdexcept>
#include <string>

namespace qc {

// A negative count is stored as 0 (one row), and rows start at the font height plus 10 pixels
// until SetTabHeight replaces it.
TabControl::TabControl(QWidget* parent, int tabsPerRow)
    : QWidget(parent), tabsPerRow_(tabsPerRow < 0 ? 0 : tabsPerRow), header_(new QWidget(this)),
      stack_(new QStackedWidget(this)), group_(new QButtonGroup(this))
{
    rowHeightPx_ = fontMetrics().height() + 10;
    auto* grid = new QGridLayout(header_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    group_->setExclusive(true);
    // The button's id is its tab index, set in AddTab, so a click lands in SetTab exactly like a
    // call from code.
    connect(group_, &QButtonGroup::idClicked, this, &TabControl::SetTab);
    Arrange();
}

void TabControl::CheckIndex(int i, const char* what) const
{
    if (i < 0 || i >= TabCount())
        throw std::out_of_range("TabControl '" + objectName().toStdString() + "' " + what + ": tab " +
                                std::to_string(i) + " outside 0.." + std::to_string(TabCount() - 1));
}

QWidget* TabControl::AddTab(const QString& caption)
{
    auto* button = new QToolButton(header_);
    button->setText(caption);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const int i = TabCount();
    group_->addButton(button, i);
    buttons_.push_back(button);
    auto* page = new QWidget;
    stack_->addWidget(page);
    if (current_ < 0) {
        current_ = 0; // the first tab is shown from the start, without an event
        button->setChecked(true);
        stack_->setCurrentIndex(0);
    }
    Arrange();
    return page;
}

QWidget* TabControl::Page(int i) const
{
    CheckIndex(i, "Page");
    return stack_->widget(i);
}

QString TabControl::TabCaption(int i) const
{
    CheckIndex(i, "TabCaption");
    return buttons_[static_cast<size_t>(i)]->text();
}

QAbstractButton* TabControl::TabButton(int i) const
{
    CheckIndex(i, "TabButton");
    return buttons_[static_cast<size_t>(i)];
}

void TabControl::SetTab(int i)
{
    CheckIndex(i, "Tab");
    // The button is checked before the early return, so the strip matches the current tab even
    // when nothing changes.
    buttons_[static_cast<size_t>(i)]->setChecked(true);
    if (i == current_)
        return;
    const int previous = current_;
    current_ = i;
    stack_->setCurrentIndex(i);
    emit Click(previous);
}

int TabControl::Rows() const
{
    if (TabCount() == 0)
        return 0;
    // Rounds up: 5 tabs at 2 a row give (5 + 1) / 2 = 3 rows.
    return tabsPerRow_ == 0 ? 1 : (TabCount() + tabsPerRow_ - 1) / tabsPerRow_;
}

void TabControl::SetTabHeight(int twips)
{
    rowHeightPx_ = TwipsToPixels(twips);
    Arrange();
}

int TabControl::TabAreaHeight() const { return Rows() * rowHeightPx_; }

void TabControl::Arrange()
{
    auto* grid = static_cast<QGridLayout*>(header_->layout());
    // With no fixed count all tabs share one row; max keeps perRow at 1 for an empty control, so
    // the division and modulo never see 0.
    const int perRow = tabsPerRow_ == 0 ? std::max(1, TabCount()) : tabsPerRow_;
    for (QAbstractButton* b : buttons_)
        grid->removeWidget(b);
    // Stretches are cleared first, so columns left from an earlier, wider layout get no share of
    // the width.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, 0);
    for (int i = 0; i < TabCount(); ++i) {
        QAbstractButton* b = buttons_[static_cast<size_t>(i)];
        b->setFixedHeight(rowHeightPx_);
        grid->addWidget(b, i / perRow, i % perRow);
    }
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
    const int top = TabAreaHeight();
    for (int i = 0; i < stack_->count(); ++i)
        stack_->widget(i)->setContentsMargins(0, top, 0, 0);
    header_->setGeometry(0, 0, width(), top);
    stack_->setGeometry(rect());
    // The stack fills the whole rect, so without raising it the header would lie under the pages.
    header_->raise();
    grid->activate();
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

} // namespace qc
