// The main window's status bars and progress bar.
//
// StatusBar: a row of panels, each with a picture and a text. A new bar has one panel; panels
// count from 1 (Panel(1) is the first), and an index out of range throws
// std::out_of_range. A panel's width is given in twips; a panel without a width takes the room
// the others leave.
// ProgressBar: Min, Max and a Value held in single precision (28.9593 stays 28.9593); a value
// outside Min..Max is held at the nearer end. Visible is the widget's own visibility.
#pragma once
#include <QFrame>
#include <QPixmap>
#include <QProgressBar>
#include <QString>
#include <vector>

class QLabel;

namespace qc {

class StatusPanel : public QFrame
{
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap& picture);
    // 0: the panel takes the room the others leave.
    void SetWidthTwips(int twips);

private:
    QLabel* picture_label_;
    QLabel* text_;
    QPixmap picture_;
};

class StatusBar : public QFrame
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    // 1 <= index <= PanelCount.
    StatusPanel* Panel(int index) const;
    StatusPanel* AddPanel(int widthTwips = 0);

private:
    std::vector<StatusPanel*> panels_;
};

class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    float Value() const { return value_; }
    void SetValue(double value);
    float Min() const { return min_; }
    float Max() const { return max_; }
    // Throws std::out_of_range when min > max; the value is then held within the new range.
    void SetRange(double min, double max);

private:
    void Show();

    float min_ = 0.0F;
    float max_ = 100.0F;
    float value_ = 0.0F;
};

} // namespace qc
