#include <MsgBox.h>

#include "TestSupport.h"

TEST(MsgBox, CaptureRecordsTitleAndText)
{
    qtest::ClearBoxes();
    qc::MsgBox("Quilo16BootModule returned unsuccessfully. Please check the log file", "Error");
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, "Quilo16BootModule returned unsuccessfully. Please check the log file");
}
