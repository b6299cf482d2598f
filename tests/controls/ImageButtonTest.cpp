// An image button raises Click and leaves the focus where it was: a path box beside a browse
// image keeps its uncommitted text and raises no LostFocus when the image is clicked.
#include <ImageButton.h>
#include <TextBox.h>

#include "ShownWindow.h"
#include "TestSupport.h"

#include <QPixmap>

TEST(ImageButton, ClickLeavesTheFocusInTheTextBox)
{
    ctest::ShownWindow win;
    auto* box = win.Add(new qc::TextBox);
    auto* image = win.Add(new qc::ImageButton);
    QPixmap folder(16, 15);
    folder.fill(Qt::yellow);
    image->SetPicture(folder);
    EXPECT_EQ(image->iconSize(), QSize(16, 15));
    win.ShowActive();
    box->setFocus();
    int clicks = 0, lost = 0;
    QObject::connect(image, &qc::ImageButton::Click, [&] { ++clicks; });
    QObject::connect(box, &qc::TextBox::LostFocus, [&] { ++lost; });
    qtest::Click(image);
    qtest::Click(image);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(box->hasFocus());
}

TEST(ImageButton, TextWithoutPicture)
{
    qc::ImageButton b;
    b.SetCaption("Zoom");
    EXPECT_EQ(b.Caption().toStdString(), "Zoom");
    EXPECT_EQ(b.toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
}
