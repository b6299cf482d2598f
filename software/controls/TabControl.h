// A tab control whose tabs may lie in several rows: TabsPerRow tabs a row (12 tabs at 4 a row
// give 3 rows), all rows above the pages; 0 puts every tab into one row. Tab i lies in row
// i / TabsPerRow at column i % TabsPerRow, every column of a row equally wide.
//
// Each page covers the whole control, so a control placed on a page at a
// position relative to the tab control lands there; the tab rows lie over the top strip, and a
// page's contents margin keeps layouts below them. Tab is the current tab; Click(previousTab) is
// raised when it changes, by the operator or by code, and only on a real change. A new control
// shows its first tab. Indexes out of range throw std::out_of_range.
#pragma once
#include <QString>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;

namespace qc {

class TabControl : public QWidget
{
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr, int tabsPerRow = 0);

    // Adds a tab at the end and returns its page.
    QWidget* AddTab(const QString& caption);
    int TabCount() const { return static_cast<int>(buttons_.size()); }
    QWidget* Page(int i) const;
    QString TabCaption(int i) const;

    // The current tab, -1 while there is none.
    int Tab() const { return current_; }
    void SetTab(int i);

    int TabsPerRow() const { return tabsPerRow_; }
    int Rows() const;
    // Height of one tab row in twips.
    void SetTabHeight(int twips);
    // Height of all tab rows in pixels: where the pages' contents begin.
    int TabAreaHeight() const;

    // The tab's button, for the operator's clicks (tests).
    QAbstractButton* TabButton(int i) const;

signals:
    void Click(int previousTab);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CheckIndex(int i, const char* what) const;
    void Arrange();

    int tabsPerRow_;
    int rowHeightPx_;
    int current_ = -1;
    QWidget* header_;
    QStackedWidget* stack_;
    QButtonGroup* group_;
    std::vector<QAbstractButton*> buttons_;
};

} // namespace qc
