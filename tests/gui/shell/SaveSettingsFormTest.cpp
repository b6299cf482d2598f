// The Save Settings dialog: its load, the parameter-file check box and box (which commits only while
// checked), the Save dialog of the browse image, and Save with the settings file and the library's
// parameter-file save: success, the library's failure, the settings file's write failure, not
// booted; Cancel.
#include "shell/FormNames.h"
#include "shell/Quilo16_Declarations.h"
#include "ControlReadouts.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Settings.h"
#include "shell/SaveSettingsForm.h"

#include "InstrumentLibrary.h"
#include "TestSupport.h"

#include <CheckBox.h>
#include <Dialogs.h>
#include <Forms.h>
#include <ImageButton.h>
#include <TextBox.h>
#include <Twips.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The arguments text of the last journal entry of a function.
std::string LastArguments(const char* function)
{
    // Walks the journal from its newest entry back, so the most recent call of `function` wins; no
    // such call gives an empty string.
    const int count = QLIB(QuiloSimJournalCount)();
    char name[128];
    char args[1024];
    for (int i = count - 1; i >= 0; --i) {
        int32_t status = 0;
        QLIB(QuiloSimJournalEntry)(i, name, sizeof name, args, sizeof args, &status);
        if (std::string(name) == function)
            return args;
    }
    return {};
}

// Each test gets a fresh settings folder, empty forms and program state, a reset simulator, and a
// file dialog that records its requests and answers with `fileAnswer`.
class SaveSettingsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        // The settings file's path follows `XDG_CONFIG_HOME`, which is pointed at a temporary
        // folder; the old value is restored in `TearDown`.
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qc::Forms::Reset();
        G().Reset();
        // The dialog as a child window of a main window, as the program opens it.
        area = qtest::ShowAsMdiMainWindow(main);
        ASSERT_NE(area, nullptr);
        SaveSettingsForm::Register();
        qtest::ClearBoxes();
        // An empty `fileAnswer` is the cancelled dialog, as the "cancel" browse case expects.
        qc::SetFileDialogPresenter([this](const qc::FileDialogRequest& request) {
            fileRequests.push_back(request);
            return fileAnswer;
        });
        QLIB(QuiloSimReset)();
    }
    void TearDown() override
    {
        qc::SetFileDialogPresenter({});
        qc::Forms::Reset();
        G().Reset();
        QLIB(QuiloSimReset)();
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qtest::ClearBoxes();
    }

    // `EXPECT` rather than `ASSERT`, because `ASSERT` cannot return a pointer; callers assert on
    // the result. Making the dialog the active child window lets focus and key events reach it.
    SaveSettingsForm* Open()
    {
        auto* form = qc::Forms::LoadAs<SaveSettingsForm>(formnames::SaveSettingsForm);
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(form)));
        return form;
    }

    // One module of revision B booted with its own files through the program's binding; the
    // program-wide state then counts it as booted.
    void BootOneModule()
    {
        const QuiloSimModule module {2, 11, 1001, 14, 100};
        ASSERT_EQ(QLIB(QuiloSimSetCrate)(&module, 1), 0);
        // The simulator supplies the folder of firmware and default parameter files used for the
        // boot below.
        char folder[4096];
        ASSERT_GT(QLIB(QuiloSimFirmwareFolder)(folder, sizeof folder), 0);
        const std::string fw = std::string(folder) + "/RevBCD/";
        const std::string set = std::string(folder) + "/default.set";
        const int16_t pxiSlots[1] = {2};
        ASSERT_EQ(qd::Quilo16InitSystem(1, pxiSlots, 0), 0);
        ASSERT_EQ(qd::Quilo16BootModule((fw + "quilo16_comm.bin").c_str(), (fw + "quilo16_sp.bin").c_str(),
                                        "quilo16trigger.bin", (fw + "quilo16_dsp.ldr").c_str(), set.c_str(),
                                        (fw + "quilo16_dsp.var").c_str(), 0, 0x7F),
                  0);
        // The direct library calls above do not update the program's globals, so they are set to
        // count one booted module.
        G().NumModules = 1;
        G().NumModulesBooted = 1;
        G().ModulesBooted = true;
    }

    // The box's own background is compared with the style's standard colours: a locked box shows
    // the button face, an editable one the window background.
    static QColor Background(const qc::TextBox* box) { return box->palette().color(QPalette::Base); }
    static QColor ButtonFace(const QWidget* w) { return w->style()->standardPalette().color(QPalette::Button); }
    static QColor WindowBackground(const QWidget* w) { return w->style()->standardPalette().color(QPalette::Base); }

    QWidget main;
    QMdiArea* area = nullptr;
    QTemporaryDir config;
    QTemporaryDir data;
    QByteArray oldConfig;
    std::vector<qc::FileDialogRequest> fileRequests;
    QString fileAnswer;
};

TEST_F(SaveSettingsFormTest, LoadShowsTheSettingsFileAndAnUncheckedEmptyParameterBox)
{
    G().DSPParFile = "/data/params.set";
    SaveSettingsForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Save Settings");
    const QWidget* window = qc::Forms::WindowOf(form);
    // 15 twips is one pixel at 96 dpi, so the frame size may be off by about a pixel.
    EXPECT_NEAR(qc::PixelsToTwips(window->frameGeometry().height()), 3600, 15);
    EXPECT_NEAR(qc::PixelsToTwips(window->frameGeometry().width()), 6960, 15);

    EXPECT_EQ(form->DeskGUIEnvSettingsFileText->Text().toStdString(), SettingsFilePath());
    EXPECT_TRUE(form->DeskGUIEnvSettingsFileText->Locked());
    EXPECT_EQ(Background(form->DeskGUIEnvSettingsFileText), ButtonFace(form));
    // The settings file is always saved: its box is checked and cannot be unchecked.
    EXPECT_TRUE(form->DeskGUIEnvCheckBox->Value());
    EXPECT_FALSE(form->DeskGUIEnvCheckBox->isEnabled());
    // The parameter box starts empty and unchecked even though a parameter file is known, and
    // opening the dialog leaves that name as it was.
    EXPECT_FALSE(form->DSPSettingsCheckBox->Value());
    EXPECT_EQ(form->DSPSettingsFileText->Text(), "");
    EXPECT_EQ(G().DSPParFile, "/data/params.set");

    EXPECT_EQ(form->DeskGUISettingsLabel->text(), "Desk_GUI Environment Settings");
    EXPECT_EQ(form->DSPSettingsLabel->text(), "DSP Settings");
    EXPECT_EQ(form->SaveButton->text(), "Save");
    EXPECT_EQ(form->CancelButton->text(), "Cancel");
    for (const char* name :
         {"DeskGUISettingsLabel", "DeskGUIEnvCheckBox", "DeskGUIEnvSettingsFileText", "DSPSettingsLabel",
          "DSPSettingsCheckBox", "DSPSettingsFileText", "OpenDSPSettingsFile", "SaveButton", "CancelButton"})
        EXPECT_NE(qtest::Find(name, form), nullptr) << name;
}

TEST_F(SaveSettingsFormTest, CheckBoxChecksOnlyWhenBootedAndNeverChangesTheParameterFile)
{
    struct Case
    {
        bool booted;
        bool staysChecked;
    };
    // Unload and pump at the end of each pass, so the next `Open` loads a new dialog in its
    // initial state.
    for (const Case c : {Case {false, false}, Case {true, true}}) {
        SCOPED_TRACE(c.booted ? "booted" : "not booted");
        G().ModulesBooted = c.booted;
        G().DSPParFile = "/data/params.set";
        SaveSettingsForm* form = Open();
        ASSERT_NE(form, nullptr);
        // Unbooted, the click does not keep the box checked; booted, it shows the current
        // parameter file on the window background.
        qtest::Click(form->DSPSettingsCheckBox);
        EXPECT_EQ(form->DSPSettingsCheckBox->Value(), c.staysChecked);
        EXPECT_EQ(form->DSPSettingsFileText->Text(), c.staysChecked ? "/data/params.set" : "");
        EXPECT_EQ(Background(form->DSPSettingsFileText), c.staysChecked ? WindowBackground(form) : ButtonFace(form));
        // Unchecking by code raises the same Click: the box empties again.
        form->DSPSettingsCheckBox->SetValue(false);
        EXPECT_EQ(form->DSPSettingsFileText->Text(), "");
        EXPECT_EQ(Background(form->DSPSettingsFileText), ButtonFace(form));
        EXPECT_EQ(G().DSPParFile, "/data/params.set");
        qc::Forms::Unload(form);
        qtest::Pump();
    }
}

TEST_F(SaveSettingsFormTest, ParameterBoxCommitsOnlyWhileChecked)
{
    G().ModulesBooted = true;
    G().DSPParFile = "/data/params.set";
    SaveSettingsForm* form = Open();
    ASSERT_NE(form, nullptr);
    qc::TextBox* box = form->DSPSettingsFileText;

    // Unchecked: neither Enter nor the focus loss of the empty box (or of typed text) erases the name.
    box->setFocus(Qt::MouseFocusReason);
    qtest::Key(box, Qt::Key_Return);
    form->SaveButton->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(G().DSPParFile, "/data/params.set");
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(box, "/typed.set");
    qtest::Key(box, Qt::Key_Return);
    form->SaveButton->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(G().DSPParFile, "/data/params.set");

    // Checked: Enter and the focus loss both commit the whole text.
    form->DSPSettingsCheckBox->SetValue(true);
    ASSERT_EQ(box->Text(), "/data/params.set");
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClicks(box, "/data/enter.set");
    // Keystrokes alone leave the global; only Enter or the focus loss copies the box's text into
    // it.
    EXPECT_EQ(G().DSPParFile, "/data/params.set") << "typing alone commits nothing";
    qtest::Key(box, Qt::Key_Return);
    EXPECT_EQ(G().DSPParFile, "/data/enter.set");
    box->selectAll();
    QTest::keyClicks(box, "/data/focus.set");
    form->SaveButton->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(G().DSPParFile, "/data/focus.set");
}

TEST_F(SaveSettingsFormTest, BrowseImageAsksForASaveFileOnlyWhenBootedAndChecked)
{
    struct Case
    {
        const char* name;
        bool booted;
        bool checked;
        QString answer;
        int requests;
        std::string parFile;
        QString boxText;
    };
    // A cancelled Save dialog keeps `/old.set`; the box still shows it because checking the box
    // filled it in.
    const Case cases[] = {
        {"not booted", false, false, "/chosen.set", 0, "/old.set", ""},
        {"booted, unchecked", true, false, "/chosen.set", 0, "/old.set", ""},
        {"booted, checked, cancel", true, true, "", 1, "/old.set", "/old.set"},
        {"booted, checked, chosen", true, true, "/data/chosen.set", 1, "/data/chosen.set", "/data/chosen.set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G().ModulesBooted = c.booted;
        G().DSPParFile = "/old.set";
        fileRequests.clear();
        fileAnswer = c.answer;
        SaveSettingsForm* form = Open();
        ASSERT_NE(form, nullptr);
        form->DSPSettingsCheckBox->SetValue(c.checked);
        qtest::Click(form->OpenDSPSettingsFile);
        // `ASSERT`, since the checks below index the first request.
        ASSERT_EQ(static_cast<int>(fileRequests.size()), c.requests);
        if (c.requests) {
            EXPECT_EQ(fileRequests[0].mode, qc::FileDialogRequest::Mode::Save);
            EXPECT_EQ(fileRequests[0].filter, "Binary Files (*.set)|*.set|All|*.*");
            EXPECT_EQ(fileRequests[0].fileName, "");
            EXPECT_EQ(fileRequests[0].owner, form);
        }
        EXPECT_EQ(G().DSPParFile, c.parFile);
        EXPECT_EQ(form->DSPSettingsFileText->Text(), c.boxText);
        qc::Forms::Unload(form);
        qtest::Pump();
    }
}

// Save: what is written, what is reported and whether the dialog stays open.
struct SaveCase
{
    const char* name;
    bool booted;
    bool settingsWritable;
    bool libraryFails;
    bool staysOpen;
    bool settingsWritten;
    bool parameterFileWritten;
    int librarySaves;
    const char* box; // the expected box text ("%1" for the settings file's path), or none
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveSettingsSaveTest : public SaveSettingsFormTest, public ::testing::WithParamInterface<SaveCase>
{ };

TEST_P(SaveSettingsSaveTest, SaveWritesReportsAndClosesAsItShould)
{
    const SaveCase& c = GetParam();
    if (c.booted) {
        ASSERT_NO_FATAL_FAILURE(BootOneModule());
    }
    if (!c.settingsWritable) {
        // The configuration folder is a file: no folder can be made below it.
        QFile blocker(config.filePath("blocked"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
    }
    if (c.libraryFails) {
        // The fault is injected for one call, so it affects only this test's single save.
        ASSERT_EQ(QLIB(QuiloSimInjectFault)("Quilo16SaveDSPParametersToFile", -1, -1, nullptr, 1, 0), 0);
    }
    // The space in the name checks that the path reaches the library intact; the argument check
    // below looks for it.
    const QString parFile = data.filePath("run params.set");
    G().DSPParFile = parFile.toStdString();
    G().NumModules = 1;
    // Clears the boot's calls from the journal, so the count below covers Save alone.
    QLIB(QuiloSimJournalClear)();

    SaveSettingsForm* form = Open();
    ASSERT_NE(form, nullptr);
    qtest::Click(form->SaveButton);
    qtest::Pump();

    const QString settingsPath = QString::fromStdString(SettingsFilePath());
    EXPECT_EQ(QFileInfo::exists(settingsPath), c.settingsWritten) << settingsPath.toStdString();
    EXPECT_EQ(QFileInfo::exists(parFile), c.parameterFileWritten);
    EXPECT_EQ(qlib::Calls("Quilo16SaveDSPParametersToFile"), c.librarySaves);
    if (c.librarySaves) {
        EXPECT_NE(LastArguments("Quilo16SaveDSPParametersToFile").find("run params.set"), std::string::npos)
            << LastArguments("Quilo16SaveDSPParametersToFile");
    }
    if (c.box) {
        ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
        EXPECT_EQ(qtest::Boxes()[0].title, "Error");
        EXPECT_EQ(qtest::Boxes()[0].text, QString(c.box).replace("%1", settingsPath));
    } else {
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }
    EXPECT_EQ(qc::Forms::IsLoaded(formnames::SaveSettingsForm), c.staysOpen);
    if (c.settingsWritten) {
        QFile written(settingsPath);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The written file must match the text built from the current globals exactly, line
        // endings included.
        EXPECT_EQ(written.readAll().toStdString(), DeskSettingsText(G()));
    }
}

// When the settings file cannot be written, the library is never called, so the settings file
// comes first and its failure stops the parameter save. When the library fails, the settings file
// is still written and the dialog stays open.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveSettingsSaveTest,
    ::testing::Values(SaveCase {"NotBootedWritesOnlyTheSettingsFile", false, true, false, false, true, false, 0,
                                nullptr},
                      SaveCase {"BootedWritesBothFiles", true, true, false, false, true, true, 1, nullptr},
                      SaveCase {"LibraryFailureKeepsTheDialogOpen", true, true, true, true, true, false, 1,
                                "Quilo16SaveDSPParametersToFile failed. Please check the log file"},
                      SaveCase {"SettingsWriteFailureSavesNoParametersAndStaysOpen", true, false, false, true, false,
                                false, 0, "Quilo16 Settings File %1 could not be written."}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(SaveSettingsFormTest, CancelWritesNothingAndKeepsWhatWasCommitted)
{
    ASSERT_NO_FATAL_FAILURE(BootOneModule());
    G().DSPParFile = "/data/params.set";
    QLIB(QuiloSimJournalClear)();
    SaveSettingsForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->DSPSettingsCheckBox->SetValue(true);
    qc::TextBox* box = form->DSPSettingsFileText;
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    // Typed without Enter; only the focus moving to Cancel commits it.
    QTest::keyClicks(box, data.filePath("typed.set"));
    qtest::Click(form->CancelButton); // the button takes the focus: the box commits first
    qtest::Pump();
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::SaveSettingsForm));
    EXPECT_EQ(G().DSPParFile, data.filePath("typed.set").toStdString());
    // Cancel writes neither file and makes no library save, yet the name committed on the focus
    // loss remains in the global.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(SettingsFilePath())));
    EXPECT_FALSE(QFileInfo::exists(data.filePath("typed.set")));
    EXPECT_EQ(qlib::Calls("Quilo16SaveDSPParametersToFile"), 0);
}

} // namespace
