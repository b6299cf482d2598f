// Start-up: the main window's initialisation with and without a settings file, the splash pause
// and the about window.
#include "MainWindowTestSupport.h"
#include "shell/FormNames.h"

#include "shell/Quilo16_StartUp.h"
#include "shell/RunTimer.h"
#include "shell/frmSplash.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <FlexGrid.h>
#include <Forms.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TextBox.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using shelltest::MainWindowTest;
using StartUpTest = MainWindowTest;

// Collects one grid row's texts across every column, so a whole row can be compared with a single
// list.
std::vector<QString> GridRow(const qc::FlexGrid* grid, int row)
{
    std::vector<QString> cells;
    for (int col = 0; col < grid->Cols(); ++col)
        cells.push_back(grid->TextMatrix(row, col));
    return cells;
}

TEST_F(StartUpTest, WithoutSettingsFileStartsWithOneModuleAndZeroValues)
{
    // With no settings file anywhere, Build still completes and falls back to built-in defaults.
    Quilo16MDIForm& w = Build();

    // The one message: the start-up folder's path was tried last.
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text,
              "Quilo16 Settings File " + QDir(startup_.path()).filePath("Quilo16_Desk_Settings.txt") +
                  " doesn't exist.");

    const Quilo16_Globals& g = G();
    EXPECT_EQ(g.StartupFolder, QDir::currentPath().toStdString());
    EXPECT_EQ(g.NumModules, 1);
    EXPECT_EQ(g.PXISlotMap[0], 0);
    EXPECT_FALSE(g.ModulesBooted);
    EXPECT_TRUE(g.ShowDSPValHexMode && g.DSPMemBlock0HexMode && g.DSPMemBlock1HexMode);
    // Defaults are set for every module up to MaxModules, not only for the one module in use.
    for (int m = 0; m < MaxModules; ++m) {
        EXPECT_EQ(g.ModSampleClockMHz[m], 100) << m;
        EXPECT_EQ(g.ModMinXDT[m], 6) << m;
    }
    for (int group = 0; group < 4; ++group)
        EXPECT_EQ(g.XDTValues[group], 0.06);

    // One module row "0" in slot "0".
    ASSERT_EQ(w.SetupPXISlotsGrid->Rows(), 2);
    EXPECT_EQ(GridRow(w.SetupPXISlotsGrid, 0),
              (std::vector<QString> {"Module #", "REV", "S/N", "Bits", "MSPS", "PXI Slot #"}));
    EXPECT_EQ(GridRow(w.SetupPXISlotsGrid, 1), (std::vector<QString> {"0", "", "", "", "", "0"}));

    // No run type, every numeric edit at 0 (the count at its least, 1), empty base name.
    EXPECT_EQ(w.RunTypeCombo->ListIndex(), -1);
    EXPECT_EQ(w.RunTypeCombo->Text(), "Select run type");
    EXPECT_EQ(w.RunTypeCombo->ListCount(), 2);
    EXPECT_EQ(w.TotalNumModulesEdit->Value(), 1);
    for (qc::NumEdit* edit :
         {w.PresetRunTimeEdit, w.PollingIntervalEdit, w.NumberOfFIFOFillsEdit, w.RunNumEdit, w.StatisticsModNumEdit})
        EXPECT_EQ(edit->Value(), 0) << edit->objectName().toStdString();
    // The statistics selector's maximum follows the count minus one, which is 0 for a single
    // module.
    EXPECT_EQ(w.StatisticsModNumEdit->Maximum(), 0);
    EXPECT_EQ(w.OutFileBaseNameText->Text(), "");
    EXPECT_FALSE(w.OfflineAnalysisCheckBox->Value());
    EXPECT_FALSE(w.ResumeRunCheck->Value());
    EXPECT_FALSE(w.AutoIncRunNumberCheckBox->Value());

    // Both status bars: the red square and their idle texts.
    const QImage red =
        qc::Forms::FindAs<QWidget>(formnames::StatusPics)->findChild<QLabel*>("RedSquare")->pixmap().toImage();
    for (auto [bar, text] : {std::pair {w.Quilo16InitStatusBar, "Quilo-16 not initialized"},
                             std::pair {w.Quilo16RunStatusBar, "No run in progress"}}) {
        EXPECT_EQ(bar->Panel(1)->Text(), text);
        EXPECT_EQ(bar->Panel(1)->Picture().toImage(), red) << text;
    }
    EXPECT_TRUE(IsFormLoaded(formnames::StatusPics));
    EXPECT_TRUE(qc::Forms::Find(formnames::StatusPics)->isHidden());
}

TEST_F(StartUpTest, SettingsFileFillsTheControls)
{
    // Every field written here is checked below, either on its control or back in the globals
    // after start-up.
    WriteSettings([](Quilo16_Globals& g) {
        g.NumModules = 3;
        g.PXISlotMap[0] = 5;
        g.PXISlotMap[1] = 7;
        g.PXISlotMap[2] = 12;
        g.RunType = 769;
        g.PresetRunTime = 12.5;
        g.RunPollingInterval = 7;
        g.NumFIFOFills = 42;
        g.OutputFileBaseName = "Cs137";
        g.RunNumber = 17;
        g.AutoIncRunNumber = true;
        g.ResumeRun = true;
    });
    Quilo16MDIForm& w = Build();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    ASSERT_EQ(w.SetupPXISlotsGrid->Rows(), 4);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(row, 0), QString::number(row - 1));
    EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(1, 5), "5");
    EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(2, 5), "7");
    EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(3, 5), "12");
    EXPECT_EQ(G().PXISlotMap[2], 12); // the event echo stored what it already held
    EXPECT_EQ(w.TotalNumModulesEdit->Value(), 3);
    // Three modules give a highest module number of 2.
    EXPECT_EQ(w.StatisticsModNumEdit->Maximum(), 2);
    EXPECT_EQ(w.PresetRunTimeEdit->Value(), 12.5);
    EXPECT_EQ(w.NumberOfFIFOFillsEdit->Value(), 42);
    EXPECT_EQ(w.OutFileBaseNameText->Text(), "Cs137");
    EXPECT_EQ(w.RunNumEdit->Value(), 17);
    EXPECT_TRUE(w.AutoIncRunNumberCheckBox->Value());
    EXPECT_TRUE(w.ResumeRunCheck->Value());
    EXPECT_TRUE(G().AutoIncRunNumber);
    EXPECT_TRUE(G().ResumeRun);
    EXPECT_EQ(G().PresetRunTime, 12.5);
    EXPECT_EQ(G().NumFIFOFills, 42);

    // Every cell of the four grids is centred.
    for (qc::FlexGrid* grid : {w.SetupPXISlotsGrid, w.LiveTimeGrid, w.ICRGrid, w.OCRGrid})
        for (int row = 0; row < grid->Rows(); ++row)
            for (int col = 0; col < grid->Cols(); ++col) {
                grid->SetRow(row);
                grid->SetCol(col);
                ASSERT_EQ(grid->CellAlignment(), qc::flexAlignCenterCenter)
                    << grid->objectName().toStdString() << " " << row << "," << col;
            }
}

// A run type and polling interval to write to the file, then the combo index and the polling
// interval expected in force after start-up.
struct RunTypeCase
{
    int16_t runType;
    double filePolling;
    int listIndex;
    double polling; // in force after start-up
};
void PrintTo(const RunTypeCase& c, std::ostream* os)
{
    *os << "run type " << c.runType << ", polling " << c.filePolling;
}

class StartUpRunType : public MainWindowTest, public ::testing::WithParamInterface<RunTypeCase>
{ };

TEST_P(StartUpRunType, SelectsItemAndPollingInterval)
{
    const RunTypeCase c = GetParam();
    WriteSettings([&](Quilo16_Globals& g) {
        g.NumModules = 1;
        g.RunType = c.runType;
        g.RunPollingInterval = c.filePolling;
    });
    Quilo16MDIForm& w = Build();
    EXPECT_EQ(w.RunTypeCombo->ListIndex(), c.listIndex);
    EXPECT_EQ(G().RunType, c.runType);
    EXPECT_EQ(G().RunPollingInterval, c.polling);
    EXPECT_EQ(w.PollingIntervalEdit->Value(), c.polling);
    if (c.listIndex < 0) {
        EXPECT_EQ(w.RunTypeCombo->Text(), "Select run type");
    }
}

// Run type 769 selects item 0 and gives polling 1.0, and 256 selects item 1 and gives 0.001,
// replacing the file's 5 in both cases. Types 0 and 770 select no item and keep the file's polling
// value.
INSTANTIATE_TEST_SUITE_P(RunTypes, StartUpRunType,
                         ::testing::Values(RunTypeCase {769, 5, 0, 1.0}, RunTypeCase {256, 5, 1, 0.001},
                                           RunTypeCase {0, 2.5, -1, 2.5}, RunTypeCase {770, 0.25, -1, 0.25}),
                         [](const ::testing::TestParamInfo<RunTypeCase>& info) {
                             // Names each case by its run type number, for example "RunType769".
                             return "RunType" + std::to_string(info.param.runType);
                         });

TEST_F(StartUpTest, OfflineModeChecksTheBoxAndKeepsTheVariants)
{
    WriteSettings([](Quilo16_Globals& g) {
        g.NumModules = 2;
        g.OfflineAnalysisMode = 1;
        g.PXISlotMap[0] = 3;
        g.PXISlotMap[1] = 7;
    });
    Quilo16MDIForm& w = Build();
    EXPECT_TRUE(w.OfflineAnalysisCheckBox->Value());
    EXPECT_EQ(G().OfflineAnalysisMode, 1);
    EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(1, 5), "3");
    EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(2, 5), "7");

    // The operator's click sets the flag, and back.
    w.OfflineAnalysisCheckBox->SetValue(false);
    EXPECT_EQ(G().OfflineAnalysisMode, 0);
    w.OfflineAnalysisCheckBox->SetValue(true);
    EXPECT_EQ(G().OfflineAnalysisMode, 1);
}

TEST_F(StartUpTest, TwentyFourModules)
{
    // Each module m is written with slot m+2, so the last row shows module 23 in slot 25.
    WriteModules(24);
    Quilo16MDIForm& w = Build();
    EXPECT_EQ(G().NumModules, 24);
    ASSERT_EQ(w.SetupPXISlotsGrid->Rows(), 25);
    EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(24, 0), "23");
    EXPECT_EQ(w.SetupPXISlotsGrid->TextMatrix(24, 5), "25");
    // 24 modules give a highest module number of 23.
    EXPECT_EQ(w.StatisticsModNumEdit->Maximum(), 23);
    for (int m = 0; m < 24; ++m) {
        EXPECT_EQ(G().ModSampleClockMHz[m], 100);
        EXPECT_EQ(G().ModMinXDT[m], 6);
    }
}

TEST_F(StartUpTest, StatisticsGrids)
{
    Quilo16MDIForm& w = Build();
    const std::pair<qc::FlexGrid*, const char*> grids[] = {{w.LiveTimeGrid, "Live time [s]"},
                                                           {w.ICRGrid, "Input count rate [cps]"},
                                                           {w.OCRGrid, "Output count rate [cps]"}};
    for (auto [grid, header] : grids) {
        SCOPED_TRACE(grid->objectName().toStdString());
        // A header row plus channels 0 to 15 make 17 rows. The value column stays empty until
        // statistics are read.
        ASSERT_EQ(grid->Rows(), 17);
        ASSERT_EQ(grid->Cols(), 2);
        EXPECT_EQ(grid->FixedRows(), 1);
        EXPECT_EQ(grid->FixedCols(), 1);
        EXPECT_EQ(grid->TextMatrix(0, 0), "Channel #");
        EXPECT_EQ(grid->TextMatrix(0, 1), header);
        EXPECT_EQ(grid->TextMatrix(1, 0), "0");
        EXPECT_EQ(grid->TextMatrix(16, 0), "15");
        EXPECT_EQ(grid->TextMatrix(16, 1), "");
    }
    EXPECT_EQ(w.SSTab2->TabCount(), 3);
    EXPECT_EQ(w.SSTab2->TabCaption(0), "Live Time");
    EXPECT_EQ(w.SSTab2->TabCaption(1), "ICR");
    EXPECT_EQ(w.SSTab2->TabCaption(2), "OCR");
}

TEST_F(StartUpTest, FrameCaptionMenusAndCloseCommand)
{
    Quilo16MDIForm& w = BuildShown();
    EXPECT_EQ(w.objectName(), formnames::Quilo16MDIForm);
    EXPECT_EQ(w.windowTitle(), "Quilo-16");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.ClientArea->background().color(), QColor(192, 192, 255));
    EXPECT_TRUE(IsFormLoaded(formnames::Quilo16MDIForm));

    const std::vector<QString> tabs = {"Startup", "Settings", "Run", "Results"};
    ASSERT_EQ(w.SSTab1->TabCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.SSTab1->TabCaption(i), tabs[static_cast<size_t>(i)]);

    // Menus in order, with their names, captions and shortcuts.
    struct Entry
    {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    // Each entry pairs a top-level menu with its items, each given by name, caption and shortcut
    // text. Top-level entries carry no shortcut.
    const std::vector<std::pair<Entry, std::vector<Entry>>> menus = {
        {{"FilePath", "&File", ""}, {{"Exit", "&Exit", "Ctrl+Q"}}},
        {{"RunResults", "&Run Results", ""},
         {{"ListModeTraces", "List Mode Traces", "Ctrl+L"}, {"MCAHistogram", "MCA Histogram", "Ctrl+H"}}},
        {{"windows", "&Windows", ""}, {}},
        {{"AvancedOptions", "&Advanced", ""},
         {{"ShowDSPpar", "Show DSP par", "Ctrl+D"},
          {"DispDSPMemBlock0", "Show DSP Memory Block 0", "Ctrl+W"},
          {"DispDSPMemBlock1", "Show DSP Memory Block 1", "Ctrl+O"}}},
        {{"About", "Abo&ut", ""}, {}},
    };
    const QList<QAction*> bar = w.menuBar()->actions();
    ASSERT_EQ(bar.size(), static_cast<qsizetype>(menus.size()));
    for (size_t i = 0; i < menus.size(); ++i) {
        const auto& [top, items] = menus[i];
        QAction* a = bar[static_cast<qsizetype>(i)];
        EXPECT_EQ(a->text(), top.caption);
        // A top-level action with a submenu has its name on the QMenu. An action without one, such
        // as About, carries the name itself.
        QObject* named = a->menu() ? static_cast<QObject*>(a->menu()) : a;
        EXPECT_EQ(named->objectName(), top.name);
        if (!a->menu())
            continue;
        if (std::string(top.name) == "windows")
            continue; // filled with the open child windows when it opens
        const QList<QAction*> entries = a->menu()->actions();
        ASSERT_EQ(entries.size(), static_cast<qsizetype>(items.size())) << top.name;
        for (size_t k = 0; k < items.size(); ++k) {
            QAction* e = entries[static_cast<qsizetype>(k)];
            EXPECT_EQ(e->objectName(), items[k].name);
            EXPECT_EQ(e->text(), items[k].caption);
            // toString gives the portable form of the shortcut, for example "Ctrl+Q".
            EXPECT_EQ(e->shortcut().toString(), items[k].shortcut) << items[k].name;
        }
    }

    // The window's close command is gone: only File/Exit ends the program.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(StartUpTest, ShownMaximisedWithItsRestoredSizeCentred)
{
    Quilo16MDIForm& w = Build();
    // Pump lets the maximise be processed before the state and the restored geometry are read.
    w.ShowAtStart();
    qtest::Pump();
    EXPECT_TRUE(w.isMaximized());
    const QRect normal = w.normalGeometry();
    // The restored size is set in twips and converted, so the check uses the same conversion.
    EXPECT_EQ(normal.size(), QSize(qc::TwipsToPixels(13935), qc::TwipsToPixels(11835)));
    // A tolerance of one pixel allows for rounding when the width and the screen differ by an odd
    // number of pixels.
    EXPECT_LE(std::abs(normal.center().x() - w.screen()->geometry().center().x()), 1);
}

TEST_F(StartUpTest, RunTimerExistsEnabledWithIntervalZeroAndNeverFires)
{
    Quilo16MDIForm& w = Build();
    ASSERT_NE(w.DAQRunTimer, nullptr);
    EXPECT_EQ(w.DAQRunTimer->objectName(), "DAQRunTimer");
    EXPECT_TRUE(w.DAQRunTimer->Enabled());
    EXPECT_EQ(w.DAQRunTimer->Interval(), 0);
    int ticks = 0;
    QObject::connect(w.DAQRunTimer, &RunTimer::Timer, [&] { ++ticks; });
    // qWait runs the event loop for 30 ms, so any tick the timer sent would be counted.
    QTest::qWait(30);
    EXPECT_EQ(ticks, 0);
}

// ---- One program per settings file

// The lock goes beside the settings file the program reads: the user's, else the start-up
// folder's; with neither, beside the user's path the program will write. It is held while the
// lock lives.
TEST_F(StartUpTest, SettingsFileLockLiesBesideTheSettingsFileRead)
{
    const QString user = QString::fromStdString(SettingsFilePath());
    const QString startup = QDir(startup_.path()).filePath("Quilo16_Desk_Settings.txt");
    // In each case the lock is expected beside a different settings file.
    const struct
    {
        const char* name;
        bool userFile, startupFile;
        QString locked;
    } cases[] = {
        {"neither", false, false, user}, {"start-up folder only", false, true, startup}, {"both", true, true, user}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed on every pass so that no case inherits another's file.
        QFile::remove(user);
        QFile::remove(startup);
        if (c.userFile) {
            WriteModules(1);
        }
        if (c.startupFile) {
            QFile file(startup);
            // An empty file is enough, because only its existence decides which path gets locked.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        {
            // The lock lives only in this block, so the check after it sees the file removed when
            // the lock is destroyed.
            SettingsFileLock lock;
            EXPECT_TRUE(lock.Take());
            EXPECT_TRUE(lock.Held());
            EXPECT_EQ(QString::fromStdString(lock.SettingsFile()), c.locked);
            EXPECT_TRUE(QFileInfo::exists(c.locked + ".lock"));
        }
        EXPECT_FALSE(QFileInfo::exists(c.locked + ".lock")) << "released with the lock";
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }
}

// A second program on the same settings file is refused with the first one's process; once the
// first has ended, a start takes the lock.
TEST_F(StartUpTest, SecondProgramOnTheSameSettingsFileIsRefused)
{
    WriteModules(1);
    const QString settings = QString::fromStdString(SettingsFilePath());
    // The first holder is taken in this same process. That is why the refusal message names this
    // test's own process number.
    auto first = std::make_unique<QLockFile>(settings + ".lock");
    ASSERT_TRUE(first->tryLock(0));

    SettingsFileLock second;
    EXPECT_FALSE(second.Take());
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {("Quilo16_Desk is already running with the settings file " + settings +
                                         " (process " + QString::number(QCoreApplication::applicationPid()) + ").")
                                            .toStdString()});
    EXPECT_TRUE(QFileInfo::exists(settings + ".lock")) << "the first program's lock stays";

    // Releasing the first lock deletes its file. Clearing the boxes lets the last check see only
    // messages from the later start.
    first.reset();
    qtest::ClearBoxes();
    SettingsFileLock later;
    EXPECT_TRUE(later.Take());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

// The lock of a program that was killed names a process that no longer runs: it is taken over.
TEST_F(StartUpTest, LockOfAProgramThatNoLongerRunsIsTakenOver)
{
    WriteModules(1);
    const QString lockPath = QString::fromStdString(SettingsFilePath()) + ".lock";
    // A lock file as a program writes it, naming a process that has ended.
    QByteArray contents;
    {
        // QLockFile writes a real lock file, whose contents are read before the block ends,
        // because the destructor unlocks and removes the file.
        QLockFile written(lockPath);
        ASSERT_TRUE(written.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    // The child exits at once and waitpid reaps it, so its process number then names a process
    // that no longer runs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running the test framework's or Qt's exit handlers in the
    // copied process.
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // Replaces the first line of the written contents with the child's number. The getLockInfo
    // check below confirms the reader takes the holder from there.
    contents.replace(0, contents.indexOf('\n'), QByteArray::number(child));
    {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    qint64 holder = 0;
    ASSERT_TRUE(QLockFile(lockPath).getLockInfo(&holder, nullptr, nullptr));
    ASSERT_EQ(holder, child);

    SettingsFileLock lock;
    EXPECT_TRUE(lock.Take());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    QLockFile reader(lockPath);
    ASSERT_TRUE(reader.getLockInfo(&holder, nullptr, nullptr));
    // After the takeover the lock file names this process as holder.
    EXPECT_EQ(holder, QCoreApplication::applicationPid());
}

// ---- Splash and about window

TEST_F(StartUpTest, MainShowsSplashThenMainWindowAndClosesSplash)
{
    // Main returns the shown main window, and the test owns it from here.
    std::unique_ptr<Quilo16MDIForm> w(Main());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMaximized());
    // Lets a pending splash close be processed before the top-level windows are scanned.
    qtest::Pump();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == formnames::frmSplash && top->isVisible()) << "the splash is still shown";
}

TEST_F(StartUpTest, KeyOnSplashDuringPauseClosesItAtOnce)
{
    bool closedDuringPause = false;
    // Runs inside the pause: the splash is the only window.
    QTimer::singleShot(0, [&] {
        QWidget* splash = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == formnames::frmSplash && top->isVisible())
                splash = top;
        ASSERT_NE(splash, nullptr);
        QTest::keyClick(splash, Qt::Key_A);
        // Visibility is read right after the key, inside the pause. After Main returns, the splash
        // would be gone in any case.
        closedDuringPause = !splash->isVisible();
    });
    std::unique_ptr<Quilo16MDIForm> w(Main());
    EXPECT_TRUE(closedDuringPause);
    EXPECT_TRUE(w->isVisible());
}

// A plain test with no main window: the splash is built and shown on its own.
TEST(Splash, FaceAndClickOnFrameCloses)
{
    auto* splash = new frmSplash;
    QPointer<frmSplash> alive(splash);
    splash->show();
    EXPECT_EQ(splash->size(), QSize(qc::TwipsToPixels(9690), qc::TwipsToPixels(4530)));
    EXPECT_EQ(splash->lblVersion()->text(), "Version 2.3.1");
    auto* product = splash->findChild<QLabel*>("lblProductName");
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->text(), "Quilo-16");
    EXPECT_TRUE(product->font().bold());
    EXPECT_DOUBLE_EQ(product->font().pointSizeF(), 32.25);
    EXPECT_NE(splash->findChild<QLabel*>("lblCompanyProduct"), nullptr);
    EXPECT_NE(splash->findChild<QLabel*>("imgLogo"), nullptr);
    EXPECT_TRUE(splash->windowFlags() & Qt::SplashScreen); // no caption, not in the task bar

    QWidget* frame = splash->findChild<QWidget*>("Frame1");
    ASSERT_NE(frame, nullptr);
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5, 5));
    // Runs any deletion the click scheduled, so the QPointer turns null only if the splash really
    // was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(StartUpTest, AboutWindowShowsTheVersionAndClosesOnlyWithItsButton)
{
    Quilo16MDIForm& w = BuildShown();
    w.About->trigger();
    QWidget* about = qc::Forms::Find(formnames::frmAbout);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(qc::Forms::WindowOf(about)->isVisible());
    EXPECT_EQ(about->findChild<QLabel*>("lblVersion")->text(), "Version 2.3.1");
    EXPECT_EQ(about->findChild<QLabel*>("lblVersion")->text(), VersionCaption());
    EXPECT_EQ(about->windowTitle(), "");
    // A QMdiSubWindow sits in the MDI area's viewport, so its parent's parent is the client area
    // itself.
    EXPECT_EQ(qc::Forms::WindowOf(about)->parentWidget()->parentWidget(), w.ClientArea); // a child window

    // No control box: the window's close command does nothing.
    qc::Forms::WindowOf(about)->close();
    // The form is still loaded after the close command, so only the Close button unloads it.
    EXPECT_TRUE(IsFormLoaded(formnames::frmAbout));

    auto* close = about->findChild<QPushButton*>("cmdExit");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    close->click();
    EXPECT_FALSE(IsFormLoaded(formnames::frmAbout));
}

TEST_F(StartUpTest, WindowsMenuListsTheOpenChildWindows)
{
    Quilo16MDIForm& w = BuildShown();
    w.SetDAQParameters->click();
    w.AcquireBaselines->click();
    // Emitting aboutToShow fills the menu as opening it would, without popping it up.
    emit w.windows->aboutToShow();
    std::vector<QString> entries;
    for (QAction* a : w.windows->actions())
        entries.push_back(a->text());
    EXPECT_EQ(entries, (std::vector<QString> {"&1 Set DAQ Parameters", "&2 Acquire Baselines"}));
    EXPECT_TRUE(w.windows->actions().at(1)->isChecked()); // the active one
    // Triggering the first entry makes the DAQ parameters window the active one again.
    w.windows->actions().at(0)->trigger();
    EXPECT_EQ(w.ClientArea->activeSubWindow(), qc::Forms::WindowOf(qc::Forms::Find(formnames::DAQParametersSetup)));
}

} // namespace

namespace {

// The demo settings of scripts/run: a file the reader takes whole and the writer gives back byte
// for byte, naming files of the library's generated firmware set.
TEST(DemoSettings, TemplateIsASettingsFileOfTheFirmwareSet)
{
    // The macro is a string literal, so it joins with the path into one literal naming the
    // template in the source tree.
    QFile in(QStringLiteral(QUILO_SOURCE_DIR "/scripts/demo/Quilo16_Desk_Settings.txt.in"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(in.readAll());
    const QString firmware = QStringLiteral(QUILO_BIN_DIR "/firmware");
    // Fills the template's placeholders with the built firmware folder and the demo folder.
    text.replace("@FIRMWARE@", firmware).replace("@DEMO@", "/tmp/demo");
    // The round trip below must match byte for byte, and the writer's output is matched only after
    // line ends become CRLF.
    text.replace("\n", "\r\n");
    const std::string bytes = text.toStdString();

    Quilo16_Globals g;
    ReadDeskSettingsText(bytes, g);
    // Reading the text and writing it back must give the same bytes.
    EXPECT_EQ(DeskSettingsText(g), bytes);
    EXPECT_EQ(g.NumModules, 4);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(g.PXISlotMap[m], m + 2);
    EXPECT_EQ(g.DSPParFile, "/tmp/demo/default.set");
    EXPECT_EQ(g.ListModeDataPath, "/tmp/demo/ListMode/");
    EXPECT_EQ(g.HistogramDataPath, "/tmp/demo/MCA/");
    EXPECT_EQ(g.RunType, 769);
    // Every firmware file of every hardware variant must exist under the built firmware folder.
    for (int v = 0; v < NumHardwareVariants; ++v)
        for (const std::string* file :
             {&g.CommFPGAFiles[v], &g.SPFPGAFiles[v], &g.DSPCodeFiles[v], &g.DSPVarFiles[v], &g.DSPListFiles[v]})
            EXPECT_TRUE(QFile::exists(QString::fromStdString(*file))) << *file;
    EXPECT_TRUE(QFile::exists(firmware + "/default.set"));
}

} // namespace
