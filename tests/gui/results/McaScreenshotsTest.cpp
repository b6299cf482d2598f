// Pictures of the MCA histogram view with the histograms of a short run, for looking at the layout
// (disabled: run with --gtest_also_run_disabled_tests and QUILO_SCREENSHOT_DIR set).
#include "McaTestSupport.h"

#include <ComboBox.h>
#include <TabControl.h>

#include <QDir>

#include <algorithm>
#include <QPushButton>

namespace {

using McaScreenshots = McaViewTest;

TEST_F(McaScreenshots, DISABLED_SaveBothPages)
{
    const QString folder = ShowForScreenshots();
    ASSERT_FALSE(folder.isEmpty());
    ReadMCAHistogramsForm& v = Open();
    v.ReadMCAHistogramsFromModule->click();
    // The strongest line, with a region around it.
    const McaHistogram& bins = MCA().SglChMCAHistogram;
    const auto peak = static_cast<double>(std::max_element(bins.begin(), bins.end()) - bins.begin());
    v.MCAHistogramGraph->Axes(1).SetMinMax(peak - 600, peak + 600);
    v.ZoomCombo->SetListIndex(1);
    v.MCAHistogramGraph->Cursors(3).SetXPosition(peak - 40);
    v.MCAHistogramGraph->Cursors(4).SetXPosition(peak + 40);
    v.MCAHistogramGraph_CursorChange(4, peak + 40, 0, false);
    v.MCAHistogramGraph_PlotAreaMouseUp(1, 0, 0, 0);
    QWidget* frame = qc::Forms::WindowOf(&v);
    for (int tab = 0; tab < v.SSTab1->TabCount(); ++tab) {
        v.SSTab1->SetTab(tab);
        qtest::Pump(5);
        EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/ReadMCAHistogramsForm_%1.png").arg(tab)));
    }
}

} // namespace
