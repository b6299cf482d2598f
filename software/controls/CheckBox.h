// A check box. Click is raised whenever the value changes, by the
// operator or by code, and only when it really changes (setting the value it already has raises
// nothing).
//
// A caption wider than the room beside the indicator wraps at word boundaries onto further lines,
// left-aligned and centred vertically in the box's height; a caption that fits is drawn on one line
// as a plain check box draws it. In a layout the box gets the height its lines need at its width
// (heightForWidth) and can be narrowed down to its widest word; placed by hand it keeps its height.
#pragma once
#include <QCheckBox>
#include <QString>

namespace qc {

class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CheckBox(const QString& caption = {}, QWidget* parent = nullptr);

    bool Value() const { return isChecked(); }
    void SetValue(bool checked) { setChecked(checked); }

    // Lines the caption takes in a box `width` pixels wide (1 when it fits or cannot be broken).
    int CaptionLines(int width) const;

    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The room beside the indicator in a box of the given size.
    QRect CaptionArea(const QSize& box) const;
    // The wrapped caption's size within the given width of that room.
    QSize WrappedSize(int areaWidth) const;
    // Where the wrapped caption is drawn in the box as it is now.
    QRect WrappedRect() const;
};

} // namespace qc
