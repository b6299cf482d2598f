// Status-bar panels (picture and text, widths in twips, counted from 1) and the progress bar's
// single-precision value.
#include <StatusBar.h>
#include "CaseNames.h"
#include <Twips.h>

#include "TestSupport.h"

#include <QLabel>
#include <stdexcept>

TEST(StatusBar, PanelOneHoldsPictureAndText)
{
    qc::StatusBar bar;
    ASSERT_EQ(bar.PanelCount(), 1);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    bar.Panel(1)->SetPicture(red);
    bar.Panel(1)->SetText("Quilo-16 not initialized");
    EXPECT_EQ(bar.Panel(1)->Text().toStdString(), "Quilo-16 not initialized");
    // Equal cache keys show that the panel holds the same pixmap data rather than a converted
    // copy.
    EXPECT_EQ(bar.Panel(1)->Picture().cacheKey(), red.cacheKey());
    bar.Panel(1)->SetText(" ");
    EXPECT_EQ(bar.Panel(1)->Text().toStdString(), " ");
}

TEST(StatusBar, PanelIndexOutOfRangeThrows)
{
    qc::StatusBar bar;
    // Panels count from 1. A new bar has only panel 1, so 0 and 2 throw until AddPanel creates
    // panel 2.
    EXPECT_THROW(bar.Panel(0), std::out_of_range);
    EXPECT_THROW(bar.Panel(2), std::out_of_range);
    bar.AddPanel();
    EXPECT_NO_THROW(bar.Panel(2));
}

TEST(StatusBar, PanelWidthsInTwips)
{
    qc::StatusBar bar;
    // The bar is 8000 twips wide. Panels 1 and 2 take 2055 and 1785 twips, and the panel added
    // without a width takes the rest.
    bar.resize(qc::TwipsToPixels(8000), 25);
    bar.Panel(1)->SetWidthTwips(2055);
    bar.AddPanel(1785);
    qc::StatusPanel* rest = bar.AddPanel();
    bar.show();
    qtest::Pump();
    EXPECT_EQ(bar.Panel(1)->width(), qc::TwipsToPixels(2055));
    EXPECT_EQ(bar.Panel(2)->width(), qc::TwipsToPixels(1785));
    // The last panel should get about the remaining 4160 twips; the 20 pixels allow for borders
    // and spacing.
    EXPECT_GT(rest->width(), qc::TwipsToPixels(8000 - 2055 - 1785) - 20);
}

struct ProgressCase
{
    double set;
    float value;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << "set " << c.set; }

class ProgressValue : public ::testing::TestWithParam<ProgressCase>
{ };

TEST_P(ProgressValue, HeldInSinglePrecisionWithinMinAndMax)
{
    qc::ProgressBar bar;
    bar.SetValue(GetParam().set);
    // Value is a float, so 28.959276018099548 reads back as 28.959276F. Values outside 0..100
    // clamp: 100.5 to 100 and −3 to 0.
    EXPECT_EQ(bar.Value(), GetParam().value);
    // The inner integer value over its maximum must match the percentage within 1e-4, so the
    // integer range must be finer than whole percents.
    EXPECT_NEAR(static_cast<double>(bar.value()) / bar.maximum(), GetParam().value / 100.0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgressValue,
                         ::testing::Values(ProgressCase {0, 0.0F}, ProgressCase {28.959276018099548, 28.959276F},
                                           ProgressCase {6.25, 6.25F}, ProgressCase {100, 100.0F},
                                           ProgressCase {100.5, 100.0F}, ProgressCase {-3, 0.0F}),
                         qtest::PrintedName());

TEST(ProgressBar, RangeAndVisibility)
{
    qc::ProgressBar bar;
    EXPECT_EQ(bar.Min(), 0.0F);
    EXPECT_EQ(bar.Max(), 100.0F);
    bar.SetValue(80);
    bar.SetRange(0, 50);
    // Shrinking the range to 0..50 clamps the earlier value 80 to 50.
    EXPECT_EQ(bar.Value(), 50.0F);
    // The reversed range throws and leaves the maximum at 50.
    EXPECT_THROW(bar.SetRange(10, 5), std::out_of_range);
    EXPECT_EQ(bar.Max(), 50.0F);
    EXPECT_FALSE(bar.isTextVisible());
    bar.setVisible(false);
    EXPECT_TRUE(bar.isHidden());
}
