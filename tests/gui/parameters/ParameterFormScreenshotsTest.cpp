// Pictures of the parameter form on a booted crate, one per tab, for looking at the layout
// (disabled: run with --gtest_also_run_disabled_tests and QUILO_SCREENSHOT_DIR set).
#include "ParamFormTestSupport.h"
#include "shell/FormNames.h"

#include "TestSupport.h"

#include <Forms.h>
#include <TabControl.h>

#include <QDir>
#include <QPushButton>

namespace {

using ParameterFormScreenshots = ParamFormTest;

// ShowForScreenshots supplies the output folder; an empty result ends the test before anything is
// saved.
TEST_F(ParameterFormScreenshots, DISABLED_SaveEveryTab)
{
    const QString folder = ShowForScreenshots();
    ASSERT_FALSE(folder.isEmpty());
    DAQParametersSetup& f = Open();
    // Events are pumped several times so the form is painted before the first grab.
    qtest::Pump(5);
    QWidget* frame = qc::Forms::WindowOf(&f);
    // Each tab gets one PNG, named with a two-digit index and its caption with spaces turned into
    // underscores; tab 0, "Filter", gives DAQParametersSetup_00_Filter.png.
    for (int tab = 0; tab < f.SSTab1->TabCount(); ++tab) {
        f.SSTab1->SetTab(tab);
        qtest::Pump(3);
        const QString name = QStringLiteral("DAQParametersSetup_%1_%2")
                                 .arg(tab, 2, 10, QLatin1Char('0'))
                                 .arg(f.SSTab1->TabCaption(tab).replace(QLatin1Char(' '), QLatin1Char('_')));
        EXPECT_TRUE(frame->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // The decay-time finder with its results.
    f.SSTab1->SetTab(3);
    f.AutoFindTau->click();
    qtest::Pump(3);
    EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/DAQParametersSetup_03_Decay_Time_found.png")));

    // The advanced register forms.
    f.SSTab1->SetTab(6);
    f.ModCSRBAdvancedBits_Button->click();
    f.ChanCSRAAdvancedBits_Button->click();
    qtest::Pump(5);
    for (const char* name : {formnames::AdvancedModCSRBBitsForm, formnames::AdvancedChanCSRABitsForm}) {
        QWidget* advanced = qc::Forms::Find(QString::fromLatin1(name));
        ASSERT_NE(advanced, nullptr) << name;
        EXPECT_TRUE(qc::Forms::WindowOf(advanced)->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) +
                                                               QStringLiteral(".png")));
    }
    // A last grab of the fixture's main window shows the advanced forms alongside the parameter
    // form.
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/Quilo16MDIForm_with_advanced_forms.png")));
}

// The per-module grids of a crate whose modules need their scroll bars.
class ParameterFormScreenshotsNineModules : public ParamFormTest
{
protected:
    std::vector<QuiloSimModule> Crate() const override
    {
        std::vector<QuiloSimModule> crate;
        // Nine modules, one more than the eight that fit without the scroll bar in the load tests.
        for (int m = 0; m < 9; ++m)
            crate.push_back({static_cast<int16_t>(2 + m), 15, 1600 + m, 14, 250});
        return crate;
    }
};

TEST_F(ParameterFormScreenshotsNineModules, DISABLED_SaveTheModuleGrids)
{
    const QString folder = ShowForScreenshots();
    ASSERT_FALSE(folder.isEmpty());
    DAQParametersSetup& f = Open();
    // Tab 10 is shown, the one that holds the per-module grids.
    f.SSTab1->SetTab(10);
    qtest::Pump(5);
    EXPECT_TRUE(qc::Forms::WindowOf(&f)->grab().save(
        folder + QStringLiteral("/DAQParametersSetup_10_Multiplicity_9_modules.png")));
}

} // namespace
