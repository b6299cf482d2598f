// Load Parameters through the main window's button with the real library: nothing before a boot,
// a cancelled dialog, the load with its read-backs and refreshes of open windows, and each failure.
#include "RunTestSupport.h"
#include "shell/FormNames.h"

#include <Dialogs.h>

#include <QFileInfo>

namespace {

using runtest::CallNames;

// Fixture for the Load Parameters tests: the file dialog is replaced by a presenter that records
// each request and returns `answer` as the chosen file, so each test sets `answer` before it
// clicks Load.
class LoadParametersTest : public RunWindowTest
{
protected:
    void SetUp() override
    {
        RunWindowTest::SetUp();
        // A null `answer` stands for a cancelled dialog, as the cancel test uses it; any other
        // value is taken as the picked path.
        qc::SetFileDialogPresenter([this](const qc::FileDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    void TearDown() override
    {
        // The presenter captures `this`, so it is removed before the fixture goes away and a later
        // test cannot reach a destroyed fixture.
        qc::SetFileDialogPresenter({});
        RunWindowTest::TearDown();
    }

    // A parameter file in which module 0 waits for a synchronous start and has the preset time 25 s;
    // the modules themselves go back to no wait and 10 s.
    std::string WriteParameterFile()
    {
        // The file keeps module 0's wait of 1 and preset of 25 s, while the modules go back to 0
        // and 10 s, so only a real load can bring the checkbox and the preset box to the file's
        // values.
        const std::string file = McaFolder + "/loaded.set";
        EXPECT_GE(qd::Quilo16WriteSglModPar("SYNCH_WAIT", 1, 0), 0);
        EXPECT_GE(qd::Quilo16WriteSglModPar("HOST_RT_PRESET", int32_t(qd::Decimal2IEEEFloating(25.0)), 0), 0);
        EXPECT_GE(qd::Quilo16SaveDSPParametersToFile(file.c_str()), 0);
        EXPECT_GE(qd::Quilo16WriteSglModPar("SYNCH_WAIT", 0, 0), 0);
        EXPECT_GE(qd::Quilo16WriteSglModPar("HOST_RT_PRESET", int32_t(qd::Decimal2IEEEFloating(10.0)), 0), 0);
        // Clearing the journal leaves only the calls made by the Load click for the tests to
        // count.
        bootsim::ClearJournal();
        return file;
    }

    // Opens the configuration dialog and the Save Settings dialog, whose boxes show the file name.
    void OpenFileDialogs()
    {
        // Both dialogs stay open so that the tests can check the load writes the new file name
        // into each of their boxes.
        window->SelectConfigFiles_Click();
        window->SaveParameters_Click();
        ASSERT_NE(DialogBox(formnames::dlgConfigFilesDataPaths, "DSPParfile"), nullptr);
        ASSERT_NE(DialogBox(formnames::SaveSettingsForm, "DSPSettingsFileText"), nullptr);
    }

    // Null when the form is not loaded or has no text box of that name, so callers check the
    // result before using it.
    static qc::TextBox* DialogBox(const char* form, const char* box)
    {
        QWidget* f = qc::Forms::Find(QString::fromLatin1(form));
        return f ? f->findChild<qc::TextBox*>(QString::fromLatin1(box)) : nullptr;
    }

    // With the parameter form open on `module`, the load also reads that module's channels; a
    // message box from choosing the module fails here, and the journal is then cleared so only the
    // load's calls remain.
    void OpenParameterFormOn(int module)
    {
        window->SetDAQParameters_Click();
        QWidget* form = qc::Forms::Find(formnames::DAQParametersSetup);
        ASSERT_NE(form, nullptr);
        auto* edit = form->findChild<qc::NumEdit*>(QStringLiteral("DAQParSetupModNumEdit"));
        ASSERT_NE(edit, nullptr);
        edit->SetValue(module);
        ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        bootsim::ClearJournal();
    }

    void ClickLoad() { window->LoadDSPParameters->click(); }

    std::vector<qc::FileDialogRequest> requests;
    QString answer;
};

TEST_F(LoadParametersTest, DoesNothingBeforeABoot)
{
    // The crate is set and the window opened but nothing is booted, so the click must ask for no
    // file and make no library call, even with an answer ready.
    bootsim::SetCrate({{3, 15, 1000, 14, 100}});
    OpenWindow({3});
    answer = QStringLiteral("/somewhere/file.set");
    ClickLoad();
    EXPECT_TRUE(requests.empty()) << "no dialog";
    EXPECT_TRUE(bootsim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(LoadParametersTest, CancelInTheDialogChangesNothing)
{
    OpenBooted(2);
    OpenFileDialogs();
    const std::string before = G().DSPParFile;
    const QString shownConfig = DialogBox(formnames::dlgConfigFilesDataPaths, "DSPParfile")->Text();
    const QString shownSave = DialogBox(formnames::SaveSettingsForm, "DSPSettingsFileText")->Text();
    bootsim::ClearJournal();
    // The cancelled dialog: the stored file name, both dialog boxes and the journal must stay as
    // they were.
    answer = QString();
    ClickLoad();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, qc::FileDialogRequest::Mode::Open);
    // The filter lists description and pattern pairs separated by bars, with the .set files first.
    EXPECT_EQ(requests[0].filter, "Binary Files (*.set)|*.set|All|*.*");
    EXPECT_EQ(requests[0].fileName, QString());
    EXPECT_EQ(G().DSPParFile, before);
    EXPECT_EQ(DialogBox(formnames::dlgConfigFilesDataPaths, "DSPParfile")->Text(), shownConfig);
    EXPECT_EQ(DialogBox(formnames::SaveSettingsForm, "DSPSettingsFileText")->Text(), shownSave);
    EXPECT_TRUE(bootsim::Journal().empty());
}

// With the parameter form closed: every module's module parameters and module 0's run controls,
// no channel parameters.
TEST_F(LoadParametersTest, LoadsTheFileReadsEveryModuleBackAndShowsModule0sRunControls)
{
    OpenBooted(3);
    OpenFileDialogs();
    const std::string file = WriteParameterFile();
    ASSERT_FALSE(window->SynchStartStopCheckBox->Value());
    answer = QString::fromStdString(file);
    ClickLoad();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(G().DSPParFile, file);
    EXPECT_EQ(DialogBox(formnames::dlgConfigFilesDataPaths, "DSPParfile")->Text().toStdString(), file);
    EXPECT_EQ(DialogBox(formnames::SaveSettingsForm, "DSPSettingsFileText")->Text().toStdString(), file);
    // The load receives the chosen path in quotes, the same form in which the journal records
    // string arguments.
    EXPECT_EQ(bootsim::Journal("Quilo16LoadDSPParametersFromFile").at(0).args, "\"" + file + "\"");
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(runtest::CallsStartingWith("Quilo16ReadSglModPar", "\"MODULE_CSRA\", ptr, " + std::to_string(m)), 1)
            << m;
    // With the parameter form closed, no channel is read back.
    EXPECT_EQ(bootsim::Calls("Quilo16ReadSglChanPar"), 0);
    EXPECT_TRUE(window->SynchStartStopCheckBox->Value());
    EXPECT_DOUBLE_EQ(window->PresetRunTimeEdit->Value(), 25.0);
    EXPECT_EQ(G().SynchWaitValues[0], 1);
}

TEST_F(LoadParametersTest, ReadsTheChannelsOfTheParameterFormsModuleWhenItIsOpen)
{
    OpenBooted(3);
    OpenParameterFormOn(1);
    answer = QString::fromStdString(WriteParameterFile());
    ClickLoad();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const std::vector<bootsim::Call> reads = bootsim::Journal("Quilo16ReadSglChanPar");
    // Every channel read names module 1, the module the form shows; modules 0 and 2 are not read.
    ASSERT_GE(reads.size(), 16u * 35u);
    for (const bootsim::Call& read : reads)
        EXPECT_NE(read.args.find(", ptr, 1, "), std::string::npos) << read.args;
}

// One failure case: the test name, whether the parameter form is open, the library function made
// to fail, its module and parameter, and the error boxes expected in order.
struct LoadFailure
{
    const char* name;
    bool parameterFormOpen;
    const char* function;
    int module;
    const char* parameter;
    std::vector<std::string> texts;
};
void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.name; }

class LoadFailureTest : public LoadParametersTest, public ::testing::WithParamInterface<LoadFailure>
{ };

TEST_P(LoadFailureTest, ReportsAndStops)
{
    const LoadFailure& c = GetParam();
    OpenBooted(3);
    if (c.parameterFormOpen)
        OpenParameterFormOn(1);
    const std::string file = WriteParameterFile();
    answer = QString::fromStdString(file);
    // The fault is injected after the parameter file is written, so only the calls made by the
    // Load click can meet it.
    QLIB(QuiloSimInjectFault)(c.function, static_cast<int16_t>(c.module), -1, c.parameter, 1, 0);
    ClickLoad();
    EXPECT_EQ(qtest::ErrorBoxTexts(), c.texts);
    // Even when the load fails, the chosen file name has already been stored.
    EXPECT_EQ(G().DSPParFile, file) << "the name is taken even when the load fails";
    // Module 0's run controls are shown after every module's module parameters, before the channels.
    EXPECT_EQ(window->SynchStartStopCheckBox->Value(), c.parameterFormOpen);
}

// The test names come from each case's `name`; the Load case uses module -1 and no parameter.
INSTANTIATE_TEST_SUITE_P(
    Failures, LoadFailureTest,
    ::testing::Values(
        LoadFailure {"Load",
                     false,
                     "Quilo16LoadDSPParametersFromFile",
                     -1,
                     nullptr,
                     {"Quilo16LoadDSPParametersFromFile returned unsuccessfully. Please check the log file"}},
        LoadFailure {"ModuleParametersOfModule1",
                     false,
                     "Quilo16ReadSglModPar",
                     1,
                     "MODULE_CSRA",
                     {"(RetrieveModParFromModule) failed to read MODULE_CSRA. Please check the log file",
                      "RetrieveModParFromModule (Module #  1) returned unsuccessfully. Please check the log file"}},
        LoadFailure {"ChannelParametersOfTheFormsModule",
                     true,
                     "Quilo16ReadSglChanPar",
                     1,
                     "TAU",
                     {"(RetrieveChanParFromModule) failed to read TAU. Please check the log file",
                      "RetrieveChanParFromModule (Module #  1 ) returned unsuccessfully. Please check the log file"}}),
    [](const ::testing::TestParamInfo<LoadFailure>& info) { return info.param.name; });

} // namespace
