// Pictures of the ADC trace view on a booted crate after a Refresh, one per page and one of the
// spectrum, for looking at the layout (disabled: run with --gtest_also_run_disabled_tests and
// QUILO_SCREENSHOT_DIR set).
#include "AdcTraceTestSupport.h"

#include <TabControl.h>

#include <QDir>
#include <QPushButton>

namespace {

using AdcTraceScreenshots = adctest::AdcTraceTest;

TEST_F(AdcTraceScreenshots, DISABLED_SaveEveryPage)
{
    const QString folder = ShowForScreenshots();
    ASSERT_FALSE(folder.isEmpty());
    AcquireADCTracesForm* form = Open();
    form->GetADCTraces->click();
    qtest::Pump(5);
    QWidget* frame = qc::Forms::WindowOf(form);
    const auto save = [&](const char* name) {
        qtest::Pump(3);
        EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/AcquireADCTracesForm_") + QLatin1String(name) +
                                       QStringLiteral(".png")));
    };
    save("16_channels");
    form->SSTab1->SetTab(0);
    save("single_channel");
    form->FFTADCTracesButton->click();
    save("spectrum");
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

} // namespace
