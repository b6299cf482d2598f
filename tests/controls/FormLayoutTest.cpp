#include <FormLayout.h>
#include <NumEdit.h>
#include <Twips.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

// A control given no font has none of its own: it follows the form's font, also when the form's
// font changes after the control was made.
TEST(FormLayout, ControlWithoutFontFollowsItsForm)
{
    QWidget form;
    form.setFont(qc::FormFont(8.25));
    QPushButton* plain = qc::AddButton(&form, "Plain", "Close", 120, 120, 1335, 615);
    QPushButton* sized = qc::AddButton(&form, "Sized", "Close", 120, 840, 1335, 615, {.points = 9.75, .bold = true});
    form.setFont(qc::FormFont(12));

    EXPECT_FALSE(plain->testAttribute(Qt::WA_SetFont));
    EXPECT_DOUBLE_EQ(plain->font().pointSizeF(), 12);
    EXPECT_DOUBLE_EQ(sized->font().pointSizeF(), 9.75);
    EXPECT_TRUE(sized->font().bold());
}

// A fitted label keeps the plain face when its caption fits, and is narrowed when it does not; a
// label that is not fitted keeps the plain face even when its caption is too wide.
TEST(FormLayout, FittedLabelIsNarrowedOnlyWhenItsCaptionIsTooWide)
{
    QWidget form;
    const QString caption = QStringLiteral("Desk_GUI Environment Settings");
    const int wideTwips =
        static_cast<int>(qc::PixelsToTwips(QFontMetrics(qc::FormFont(8.25)).horizontalAdvance(caption))) + 600;
    const struct
    {
        const char* name;
        int widthTwips;
        bool fitted;
        bool narrowed;
    } cases[] = {
        {"fits", wideTwips, true, false},
        {"too wide", 600, true, true},
        {"too wide, not fitted", 600, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel* label =
            qc::AddLabel(&form, "Label", caption, 120, 120, c.widthTwips, 255, {.points = 8.25, .fitted = c.fitted});
        EXPECT_EQ(label->font().stretch() != QFont::Unstretched && label->font().stretch() != QFont::AnyStretch,
                  c.narrowed);
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25);
        delete label;
    }
}

// Every factory names and places its control in twips; a number edit counts from 0 to its maximum.
TEST(FormLayout, FactoriesNameAndPlaceInTwips)
{
    QWidget form;
    const QRect expected(qc::TwipsToPixels(1680), qc::TwipsToPixels(240), qc::TwipsToPixels(735),
                         qc::TwipsToPixels(495));
    QWidget* made[] = {
        qc::AddLabel(&form, "L", "Module Number", 1680, 240, 735, 495),
        qc::AddButton(&form, "B", "Copy", 1680, 240, 735, 495),
        qc::AddNumEdit(&form, "N", 23, 1680, 240, 735, 495),
        qc::AddFrame(&form, "F", "Items to Copy", 1680, 240, 735, 495),
    };
    for (QWidget* w : made) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(w->parentWidget(), &form);
        EXPECT_EQ(w->geometry(), expected);
    }
    EXPECT_EQ(made[0]->objectName(), "L");
    EXPECT_EQ(made[3]->objectName(), "F");

    auto* edit = static_cast<qc::NumEdit*>(made[2]);
    EXPECT_EQ(edit->objectName(), "N");
    EXPECT_DOUBLE_EQ(edit->Minimum(), 0);
    EXPECT_DOUBLE_EQ(edit->Maximum(), 23);
    EXPECT_DOUBLE_EQ(edit->Increment(), 1);
}
