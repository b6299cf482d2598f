// Pictures of the baseline view after a Refresh, both pages, and of its histogram, for looking at
// the layout (disabled: run with --gtest_also_run_disabled_tests and QUILO_SCREENSHOT_DIR set).
#include "BaselineTestSupport.h"
#include "shell/FormNames.h"

#include "diagnostics/BaselineHistogram.h"

#include <TabControl.h>
#include <TextBox.h>

#include <QDir>
#include <QTest>

namespace {

using BaselineScreenshots = BaselineViewTest;

// This test stays disabled unless it is run as the heading says. ShowForScreenshots gives the
// folder the pictures go to, and an empty folder fails the test at once.
TEST_F(BaselineScreenshots, DISABLED_SaveBothPagesAndTheHistogram)
{
    const QString folder = ShowForScreenshots({1400, 1000});
    ASSERT_FALSE(folder.isEmpty());
    AcquireBaselinesForm& v = View();
    // Channel 5 is unticked before the Refresh, so the 16-channel page shows one channel left out.
    v.Channels->boxes[5]->SetValue(false);
    qtest::Click(v.GetBaselines);
    // Events are pumped before each grab so that the picture shows the finished layout.
    qtest::Pump(5);
    QWidget* frame = qc::Forms::WindowOf(&v);
    EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/AcquireBaselinesForm_0_single_channel.png")));
    v.SSTab1->SetTab(1);
    qtest::Pump(5);
    EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/AcquireBaselinesForm_1_16_channels.png")));

    v.SSTab1->SetTab(0);
    qtest::Click(v.HistogramBaselinesButton);
    auto* dialog = qc::Forms::FindAs<HistogramBaselines>(formnames::HistogramBaselines);
    ASSERT_NE(dialog, nullptr);
    // The commit handlers are called directly instead of typing. Both limits take their defaults,
    // and the count is set to 64.
    dialog->MinBaseText_Commit();
    dialog->MaxBaseText_Commit();
    dialog->NumIntervalsText->SetText(QStringLiteral("64"));
    dialog->NumIntervalsText_Commit();
    dialog->HistogramBaselinesCmd_Click();
    // Autoscale fits the graph to the histogram before the last pictures are taken.
    qtest::Click(v.Tools->Autoscale);
    qtest::Pump(5);
    EXPECT_TRUE(qc::Forms::WindowOf(dialog)->grab().save(folder + QStringLiteral("/HistogramBaselines.png")));
    EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/AcquireBaselinesForm_2_histogram.png")));
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/Quilo16MDIForm_with_baseline_histogram.png")));
}

} // namespace
