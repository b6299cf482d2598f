// A button that shows a picture (or a text) and takes no focus: a click leaves the focus where it
// was (the graph tool buttons, the browse images beside path
// boxes, whose boxes must not lose the focus to them). Click is raised on the release.
#pragma once
#include <QPixmap>
#include <QString>
#include <QToolButton>

namespace qc {

class ImageButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    QPixmap Picture() const { return picture_; }
    // Shows the picture at its own size in place of the text.
    void SetPicture(const QPixmap& picture);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

signals:
    void Click();

private:
    QPixmap picture_;
};

} // namespace qc
