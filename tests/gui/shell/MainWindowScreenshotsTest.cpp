// Not a test: the screenshot mode of this test program, run by scripts/screenshots. It starts the
// program's windows on a demo configuration, opens every window the main window can open and
// saves one PNG per window into the folder named by QUILO_SCREENSHOT_DIR.
#include "MainWindowTestSupport.h"
#include "ControlReadouts.h"
#include "shell/FormNames.h"

#include "shell/frmSplash.h"

#include <Forms.h>
#include <TabControl.h>

#include <QAction>
#include <QDir>
#include <QMdiSubWindow>
#include <QPushButton>

#include <set>

namespace {

using MainWindowScreenshots = shelltest::MainWindowTest;

class Screenshots
{
public:
    explicit Screenshots(const QString& folder) : dir_(folder) { QDir().mkpath(folder); }

    void Save(QWidget* window, const QString& name)
    {
        qtest::Pump(5);
        const QString path = dir_.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
        saved_.insert(name);
    }
    bool Saved(const QString& name) const { return saved_.count(name) > 0; }

private:
    QDir dir_;
    std::set<QString> saved_;
};

TEST_F(MainWindowScreenshots, DISABLED_SaveEveryWindow)
{
    const QString folder = qtest::ScreenshotFolder();
    ASSERT_FALSE(folder.isEmpty());
    Screenshots shots(folder);

    WriteSettings([](Quilo16_Globals& g) {
        g.NumModules = 4;
        for (int m = 0; m < 4; ++m)
            g.PXISlotMap[m] = static_cast<int16_t>(m + 2);
        g.RunType = 769;
        g.PresetRunTime = 10;
        g.OutputFileBaseName = "Data";
        g.RunNumber = 7;
        g.AutoIncRunNumber = true;
    });

    {
        frmSplash splash;
        splash.show();
        shots.Save(&splash, formnames::frmSplash);
    }

    // At its restored size, 13935 x 11835 twips.
    Quilo16MDIForm& w = Build();
    w.ShowAtStart();
    w.showNormal();
    qtest::Pump(5);
    for (int tab = 0; tab < w.SSTab1->TabCount(); ++tab) {
        w.SSTab1->SetTab(tab);
        shots.Save(&w, QStringLiteral("Quilo16MDIForm_%1_%2").arg(tab).arg(w.SSTab1->TabCaption(tab)));
    }
    w.SSTab1->SetTab(0);
    // The child windows in the main window as it starts: maximised.
    w.showMaximized();
    qtest::Pump(5);

    // Every launcher of the main window, then the dialogs the configuration dialog opens.
    const std::vector<std::function<void()>> launchers = {
        [&] { w.SelectConfigFiles->click(); },
        [&] {
            if (QWidget* d = qc::Forms::Find(formnames::dlgConfigFilesDataPaths))
                if (auto* b = d->findChild<QPushButton*>(QStringLiteral("Command_SetFPGAFirmwareFiles")))
                    b->click();
        },
        [&] {
            if (QWidget* d = qc::Forms::Find(formnames::dlgConfigFilesDataPaths))
                if (auto* b = d->findChild<QPushButton*>(QStringLiteral("Command_SetDSPCodeFiles")))
                    b->click();
        },
        [&] {
            qc::Forms::Unload(formnames::dlgConfigFilesDataPaths);
            w.SaveParameters->click();
        },
        [&] { w.SetDAQParameters->click(); },
        [&] { w.CopyDSPParameters->click(); },
        [&] { w.AcquireADCTraces->click(); },
        [&] { w.AcquireBaselines->click(); },
        [&] { w.ShowMCASpectrumButton->click(); },
        [&] { w.ShowListModeTracesButton->click(); },
        [&] { w.ShowDSPpar->trigger(); },
        [&] { w.DispDSPMemBlock0->trigger(); },
        [&] { w.DispDSPMemBlock1->trigger(); },
        [&] { w.LoadLogFile->click(); },
        [&] { w.About->trigger(); },
    };
    for (const auto& launch : launchers) {
        launch();
        qtest::Pump(5);
        for (QWidget* form : qc::Forms::Loaded()) {
            const QString name = form->objectName();
            if (form == &w || shots.Saved(name) || !qc::Forms::WindowOf(form)->isVisible())
                continue;
            shots.Save(qc::Forms::WindowOf(form), name);
            shots.Save(&w, QStringLiteral("Quilo16MDIForm_with_") + name);
            // One child window a picture; the configuration dialog stays for its two sub-dialogs.
            if (name != formnames::dlgConfigFilesDataPaths)
                qc::Forms::Unload(form);
        }
    }
}

} // namespace
