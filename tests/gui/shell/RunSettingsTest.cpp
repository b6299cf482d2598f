// The run tab's settings handlers, the base-name key filter, the statistics display and the result
// views' file boxes, through the main window's controls with the real library.
#include "RunTestSupport.h"
#include "shell/FormNames.h"

#include "shell/Quilo16_Settings.h"
#include "shell/ViewServices.h"

#include "SmallDisk.h"

#include <VbText.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

namespace {

using runtest::CallNames;

class RunSettingsTest : public RunWindowTest
{
protected:
    std::vector<std::string> ModuleWrites() { return CallNames({"Quilo16WriteSglModPar"}); }

    // Registers a stand-in result view that carries the file box the shell fills at Start.
    static void RegisterViewWithFileBox(const char* form, const char* box)
    {
        qc::FormSpec spec;
        spec.create = [form, box] {
            auto* view = new QWidget;
            view->setObjectName(QString::fromLatin1(form));
            auto* text = new qc::TextBox(view);
            text->setObjectName(QString::fromLatin1(box));
            text->SetText(QStringLiteral("before"));
            return view;
        };
        qc::Forms::Register(QString::fromLatin1(form), std::move(spec));
        // The stand-ins' boxes take the run's file as the views' own would.
        ViewServices& views = Views();
        views.setHistogramDataFile = [](const QString& text) {
            SetFileBox(formnames::ReadMCAHistogramsForm, "HistogramDataFile", text);
        };
        views.setListModeDataFile = [](const QString& text) {
            SetFileBox(formnames::ReadListModeTracesForm, "ListModeDataFile", text);
        };
    }

    static void SetFileBox(const char* form, const char* box, const QString& text)
    {
        if (QWidget* view = qc::Forms::Find(QString::fromLatin1(form)))
            if (auto* textBox = view->findChild<qc::TextBox*>(QString::fromLatin1(box)))
                textBox->SetText(text);
    }
};

// The preset-time and FIFO-fill edits set their variables whenever no run is in progress: before
// the first run (the timer enabled with the interval 0) as after one, the preset time going to
// module 0 once booted. During a run they show its countdowns and ignore changes.
TEST_F(RunSettingsTest, PresetAndFifoEditsTakeChangesWhileNoRunIsInProgress)
{
    OpenBooted(1);
    ASSERT_TRUE(window->DAQRunTimer->Enabled()) << "enabled with the interval 0 before the first run";
    window->PresetRunTimeEdit->SetValue(20.0 + 0.5);
    EXPECT_EQ(G().PresetRunTime, 20.5);
    EXPECT_EQ(ModuleWrites(), std::vector<std::string> {"Quilo16WriteSglModPar(\"HOST_RT_PRESET\", 1101266944, 0)"});
    EXPECT_EQ(G().HostRTPresetValues[0], 1101266944);
    for (const auto& [value, fills] :
         std::vector<std::pair<double, int32_t>> {{5.4, 5}, {2.5, 2}, {3.5, 4}, {-1, -1}}) {
        window->NumberOfFIFOFillsEdit->SetValue(value);
        EXPECT_EQ(G().NumFIFOFills, fills) << value;
    }

    window->RunTypeCombo->SetListIndex(0);
    window->NumberOfFIFOFillsEdit->SetValue(9);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
    bootsim::ClearJournal();
    window->PresetRunTimeEdit->SetValue(99);
    window->NumberOfFIFOFillsEdit->SetValue(77);
    EXPECT_EQ(G().PresetRunTime, 20.5) << "ignored during the run";
    EXPECT_EQ(G().NumFIFOFills, 9);
    EXPECT_TRUE(ModuleWrites().empty());
    ClickStop();
    EXPECT_EQ(window->PresetRunTimeEdit->Value(), 20.5);
    EXPECT_EQ(window->NumberOfFIFOFillsEdit->Value(), 9);

    qtest::ClearBoxes();
    bootsim::InjectFault("Quilo16WriteSglModPar", 0, -1, "HOST_RT_PRESET");
    window->PresetRunTimeEdit->SetValue(30.0);
    EXPECT_EQ(qtest::BoxesText(),
              "[Error] (Quilo16WriteSglModPar) failed to write HOST_RT_PRESET. Please check the log file\n");
    EXPECT_EQ(G().PresetRunTime, 30.0) << "the variable keeps the new value";
}

// What the operator types into the run settings before the first run reaches the settings file
// with Save Settings. The polling-interval edit only shows the run type's interval: it takes no
// typing and no steps.
TEST_F(RunSettingsTest, RunSettingsTypedBeforeTheFirstRunAreSaved)
{
    bootsim::SetCrate({{3, 15, 1000, 14, 100}});
    OpenWindow({3});
    window->SSTab1->SetTab(2);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->RunTypeCombo->SetListIndex(1);
    const auto type = [&](qc::NumEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        qtest::Type(edit, text);
        qtest::Key(edit, Qt::Key_Return);
    };
    type(window->PresetRunTimeEdit, QStringLiteral("30"));
    type(window->NumberOfFIFOFillsEdit, QStringLiteral("12"));
    type(window->PollingIntervalEdit, QStringLiteral("5"));
    QTest::keyClick(window->PollingIntervalEdit, Qt::Key_Up);
    EXPECT_EQ(window->PollingIntervalEdit->Value(), 0.001);
    EXPECT_EQ(window->PollingIntervalEdit->text(), "0.001");
    EXPECT_TRUE(window->PollingIntervalEdit->isReadOnly());

    qtest::Click(window->SaveParameters);
    auto* save = qc::Forms::FindAs<QWidget>(formnames::SaveSettingsForm);
    ASSERT_NE(save, nullptr);
    qtest::Click(QStringLiteral("SaveButton"), save);
    qtest::Pump();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const std::string file = qtest::FileBytes(SettingsFilePath());
    EXPECT_NE(file.find("[Run time [s]]\r\n 30\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[Run status polling interval [s]]\r\n .001\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[Number of FIFO fills for Module #0]\r\n 12\r\n"), std::string::npos) << file;
}

TEST_F(RunSettingsTest, PresetEditWritesNothingWhileTheSystemIsNotBooted)
{
    bootsim::SetCrate({{3, 15, 1000, 14, 100}});
    OpenWindow({3});
    window->SSTab1->SetTab(2);
    bootsim::ClearJournal();
    window->PresetRunTimeEdit->SetValue(12.0);
    EXPECT_EQ(G().PresetRunTime, 12.0);
    EXPECT_TRUE(bootsim::Journal().empty());
}

TEST_F(RunSettingsTest, SynchBoxesWriteModule0AndReportAFailedWrite)
{
    OpenBooted(2);
    qtest::Click(window->SynchStartStopCheckBox);
    qtest::Click(window->SynchClocksCheckBox);
    qtest::Click(window->SynchStartStopCheckBox);
    const std::vector<std::string> expected = {"Quilo16WriteSglModPar(\"SYNCH_WAIT\", 1, 0)",
                                               "Quilo16WriteSglModPar(\"IN_SYNCH\", 0, 0)",
                                               "Quilo16WriteSglModPar(\"SYNCH_WAIT\", 0, 0)"};
    EXPECT_EQ(ModuleWrites(), expected);
    EXPECT_EQ(G().SynchWaitValues[0], 0);
    EXPECT_EQ(G().InSynchValues[0], 0);

    for (const char* name : {"SYNCH_WAIT", "IN_SYNCH"}) {
        qtest::ClearBoxes();
        bootsim::InjectFault("Quilo16WriteSglModPar", 0, -1, name);
        qtest::Click(std::string(name) == "SYNCH_WAIT" ? window->SynchStartStopCheckBox : window->SynchClocksCheckBox);
        EXPECT_EQ(qtest::BoxesText(),
                  "[Error] (Quilo16WriteSglModPar) failed to write " + std::string(name) +
                      ". Please check the log file\n");
    }
    EXPECT_EQ(G().SynchWaitValues[0], 1) << "the cache keeps the new value";
    EXPECT_EQ(G().InSynchValues[0], 1);
}

// The key filter lets letters, digits, "-", ".", "_" and space through; Enter and the loss of the
// focus take the name, and the run's files carry it.
TEST_F(RunSettingsTest, BaseNameBoxFiltersTypedKeysAndTakesTheNameOnEnterAndFocusLoss)
{
    OpenBooted(1);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    qc::TextBox* box = window->OutFileBaseNameText;
    box->setFocus();
    box->selectAll();
    qtest::Type(box, QStringLiteral("Ru/n{1}\\ a-b.c_d:*"));
    QTest::keyClick(box, Qt::Key_B, Qt::ControlModifier); // character 2, a control character
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(box->Text(), "Run1 a-b.c_d");
    EXPECT_EQ(G().OutputFileBaseName, "Data") << "not taken before Enter";
    qtest::Key(box, Qt::Key_Return);
    EXPECT_EQ(G().OutputFileBaseName, "Run1 a-b.c_d");

    qtest::Type(box, QStringLiteral("X"));
    window->StartRun->setFocus();
    qtest::Pump();
    EXPECT_EQ(G().OutputFileBaseName, "Run1 a-b.c_dX");

    Settings(0, 5.0);
    ClickStart();
    EXPECT_EQ(G().HistogramDataFiles[0], McaFolder + "/Run1 a-b.c_dX0007_mod00.mca");
}

TEST_F(RunSettingsTest, StatisticsShowTheChosenModuleAndAFailedReadLeavesTheDisplay)
{
    OpenBooted(2);
    Settings(0, 100.0);
    ClickStart();
    TickAt(2.0);
    bootsim::ClearJournal();
    window->StatisticsModNumEdit->SetValue(1);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(bootsim::Journal("Quilo16ReadStatisticsFromModule").at(0).args, "ptr, 1");

    EXPECT_EQ(window->RealTimeTextBox->Text(), "2.000");
    const QRegularExpression threeDecimals(QStringLiteral("^\\d+\\.\\d{3}$"));
    for (int c = 0; c < 16; ++c) {
        const double live = qc::Val(window->LiveTimeGrid->TextMatrix(c + 1, 1));
        const double icr = qc::Val(window->ICRGrid->TextMatrix(c + 1, 1));
        const double ocr = qc::Val(window->OCRGrid->TextMatrix(c + 1, 1));
        for (qc::FlexGrid* grid : {window->LiveTimeGrid, window->ICRGrid, window->OCRGrid})
            EXPECT_TRUE(threeDecimals.match(grid->TextMatrix(c + 1, 1)).hasMatch())
                << grid->TextMatrix(c + 1, 1).toStdString();
        EXPECT_GT(live, 1.5) << c;
        EXPECT_LE(live, 2.0) << c;
        EXPECT_NEAR(icr, 3000, 400) << c;
        EXPECT_GT(ocr, 0) << c;
        EXPECT_LT(ocr, icr) << c;
    }

    const QString events = window->ProcessedEventsTextBox->Text();
    const QString icr0 = window->ICRGrid->TextMatrix(1, 1);
    bootsim::InjectFault("Quilo16ReadStatisticsFromModule", -1, -1, nullptr);
    TickAt(3.0);
    EXPECT_EQ(qtest::BoxesText(), "[Error] Quilo16ReadStatisticsFromModule failed. Please check the log file\n");
    EXPECT_EQ(window->ProcessedEventsTextBox->Text(), events);
    EXPECT_EQ(window->ICRGrid->TextMatrix(1, 1), icr0);
    EXPECT_EQ(window->RealTimeTextBox->Text(), "2.000");
    EXPECT_TRUE(window->RunInProgress()) << "the run goes on";
    TickAt(4.0);
    EXPECT_EQ(window->RealTimeTextBox->Text(), "4.000") << "the next tick tries again";
}

// Start puts module 0's file into the open result view of the run type; the end of an MCA run
// leaves its open view where it lies, the end of a list-mode run brings its view to the front.
TEST_F(RunSettingsTest, ResultViewsGetTheRunsFileAtStartAndOpenAtTheEnd)
{
    OpenBooted(1);
    RegisterViewWithFileBox(formnames::ReadMCAHistogramsForm, "HistogramDataFile");
    RegisterViewWithFileBox(formnames::ReadListModeTracesForm, "ListModeDataFile");
    const auto box = [](const char* form, const char* name) {
        return qc::Forms::Find(QString::fromLatin1(form))->findChild<qc::TextBox*>(QString::fromLatin1(name));
    };

    window->ShowMCASpectrumButton_Click();
    window->ShowListModeTracesButton_Click();
    qtest::AnswerQuestions(true); // each run type runs twice under the same run number
    Settings(0, 1.0);
    ClickStart();
    EXPECT_EQ(box(formnames::ReadMCAHistogramsForm, "HistogramDataFile")->Text().toStdString(),
              G().HistogramDataFiles[0]);
    EXPECT_EQ(box(formnames::ReadListModeTracesForm, "ListModeDataFile")->Text(), "before");
    TickAt(1.0);
    ASSERT_FALSE(window->RunInProgress());

    Settings(1, 100.0, 0);
    ClickStart();
    EXPECT_EQ(box(formnames::ReadListModeTracesForm, "ListModeDataFile")->Text().toStdString(),
              G().ListModeDataFiles[0]);
    EXPECT_NE(box(formnames::ReadMCAHistogramsForm, "HistogramDataFile")->Text().toStdString(),
              G().HistogramDataFiles[0]);
    TickAt(1.1);
    ASSERT_FALSE(window->RunInProgress());

    // The log window in front of both open views: the end of an MCA run leaves its view behind it.
    window->LoadLogFile_Click();
    QWidget* log = qc::Forms::WindowOf(qc::Forms::Find(formnames::Quilo16MsgLogFile));
    ASSERT_EQ(window->ClientArea->activeSubWindow(), log);
    Settings(0, 1.0);
    ClickStart();
    TickAt(2.5);
    ASSERT_FALSE(window->RunInProgress());
    EXPECT_EQ(window->ClientArea->activeSubWindow(), log);

    Settings(1, 100.0, 0);
    ClickStart();
    TickAt(3.0);
    ASSERT_FALSE(window->RunInProgress());
    EXPECT_EQ(window->ClientArea->activeSubWindow(),
              qc::Forms::WindowOf(qc::Forms::Find(formnames::ReadListModeTracesForm)));
}

} // namespace
