// A fixture for the tests of the main window: a private configuration folder and start-up folder
// (so no settings file of the user is read), a fresh program-wide state and form registry, and
// the main window built on them.
#pragma once
#include "program/ProgramForms.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Settings.h"
#include "shell/Quilo16_Utilities.h"

#include "TestSupport.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <FlexGrid.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TabControl.h>
#include <TextBox.h>
#include <Twips.h>

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace shelltest {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        ASSERT_TRUE(startup_.isValid());
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        oldCurrent_ = QDir::currentPath();
        QDir::setCurrent(startup_.path());
        G().Reset();
        qc::Forms::Reset();
        RegisterProgramForms();
        qtest::ClearBoxes();
    }

    void TearDown() override
    {
        window_.reset();
        qc::Forms::Reset();
        G().Reset();
        qtest::ClearBoxes();
        QDir::setCurrent(oldCurrent_);
        if (hadConfig_)
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // Writes the user's settings file from the state that fill sets up, then resets the state.
    void WriteSettings(const std::function<void(Quilo16_Globals&)>& fill)
    {
        G().Reset();
        fill(G());
        ASSERT_TRUE(SaveDeskSettingsToFile()) << qtest::BoxesText();
        G().Reset();
        qtest::ClearBoxes();
    }

    // A settings file with n modules in slots 2, 3, ... and the given run type.
    void WriteModules(int n, int16_t runType = 769)
    {
        WriteSettings([&](Quilo16_Globals& g) {
            g.NumModules = static_cast<int16_t>(n);
            for (int m = 0; m < n; ++m)
                g.PXISlotMap[m] = static_cast<int16_t>(m + 2);
            g.RunType = runType;
        });
    }

    // Builds the main window (its initialisation runs) without showing it.
    Quilo16MDIForm& Build()
    {
        window_ = std::make_unique<Quilo16MDIForm>();
        return *window_;
    }

    // Builds the window and shows it in its normal state, active, so that focus changes happen.
    Quilo16MDIForm& BuildShown(bool maximised = false)
    {
        Quilo16MDIForm& w = Build();
        if (maximised)
            w.showMaximized();
        else
            w.showNormal();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        qtest::Pump();
        return w;
    }

    Quilo16MDIForm& W() { return *window_; }

    QTemporaryDir config_;
    QTemporaryDir startup_;

private:
    std::unique_ptr<Quilo16MDIForm> window_;
    QByteArray oldConfig_;
    bool hadConfig_ = false;
    QString oldCurrent_;
};

} // namespace shelltest
