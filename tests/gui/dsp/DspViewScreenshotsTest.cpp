// Pictures of the DSP views on a booted crate after a Refresh, for looking at the layout
// (disabled: run with --gtest_also_run_disabled_tests and QUILO_SCREENSHOT_DIR set).
#include "DspViewTestSupport.h"

#include "TestSupport.h"
#include "dsp/showDSPMemBlock.h"
#include "dsp/showDSPval.h"

#include <Forms.h>

#include <QDir>
#include <QPushButton>

namespace {

using DspViewScreenshots = DspViewTest;

TEST_F(DspViewScreenshots, DISABLED_SaveEveryView)
{
    const QString folder = ShowForScreenshots();
    ASSERT_FALSE(folder.isEmpty());
    auto save = [&](QWidget* form, const QString& name) {
        qtest::Pump(5);
        EXPECT_TRUE(qc::Forms::WindowOf(form)->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    showDSPval& par = OpenParameterView();
    par.RefreshDSPVal->click();
    save(&par, QStringLiteral("showDSPval_refreshed"));
    for (int block = 0; block < 2; ++block) {
        showDSPMemBlock& view = OpenBlock(block);
        view.RefreshButton->click();
        save(&view, QStringLiteral("showDSPMemBlock%1_refreshed").arg(block));
    }
}

} // namespace
