// The configuration-file dialogs dlgConfigFilesDataPaths, dlgFPGAFirmwareFiles and dlgDSPCodeFiles:
// every one of their 43 path boxes shows and commits its own variable (Enter, focus loss, browse
// image with a chosen path or a cancel), the frames and captions, the opening of the variant
// dialogs and what closing keeps.
#include "shell/Quilo16_Globals.h"
#include "ControlReadouts.h"
#include "shell/FormNames.h"
#include "shell/dlgConfigFilesDataPaths.h"
#include "shell/dlgDSPCodeFiles.h"
#include "shell/dlgFPGAFirmwareFiles.h"

#include "TestSupport.h"

#include <Dialogs.h>
#include <Forms.h>
#include <ImageButton.h>
#include <TextBox.h>
#include <Twips.h>

#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// One path box: where it lives, its controls, its browse form and prompt, and its variable.
struct BoxCase
{
    QString form;
    QString box;
    QString image;
    bool folder;
    QString prompt;
    // Calls G() afresh on each use, so the reference always points into the current state even
    // after the fixture resets it; tests both seed and read the variable through it.
    std::function<std::string&()> variable;
    int index; // the index of the variant dialog's browse routine; -1 in dlgConfigFilesDataPaths
    QString frame; // the frame holding the box; empty when it sits on the form
};

// gtest prints a failing parameter through this overload, so the failure names the box instead of
// dumping the struct's bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.box.toStdString(); }

// The eight variant suffixes in the order of the PerVariant index v; box, browse-image and frame
// names are built by appending them.
const char* const kSuffixes[8] = {"RevBCD",      "RevF14b100m", "RevF16b100m", "RevF12b250m",
                                  "RevF14b250m", "RevF16b250m", "RevF12b500m", "RevF14b500m"};
// Frame captions, parallel to kSuffixes: kLabels[v] names the frame of kSuffixes[v].
const char* const kLabels[8] = {"Rev-B/C/D",           "Rev-F-14bit-100MSPS", "Rev-F-16bit-100MSPS",
                                "Rev-F-12bit-250MSPS", "Rev-F-14bit-250MSPS", "Rev-F-16bit-250MSPS",
                                "Rev-F-12bit-500MSPS", "Rev-F-14bit-500MSPS"};

using VariantFiles = PerVariant<std::string> Quilo16_Globals::*;

// Builds 3 + 8×2 + 8×3 = 43 cases: the three fixed boxes of dlgConfigFilesDataPaths, then all FPGA
// boxes, then all DSP boxes.
std::vector<BoxCase> AllBoxes()
{
    std::vector<BoxCase> cases = {
        {formnames::dlgConfigFilesDataPaths, "DSPParfile", "OpenDSPParFile", false, "Select the DSP parameters file",
         []() -> std::string& { return G().DSPParFile; }, -1, ""},
        {formnames::dlgConfigFilesDataPaths, "ListModeDataFilePath", "OpenListModeDataFilePath", true,
         "Select the list mode data file path", []() -> std::string& { return G().ListModeDataPath; }, -1,
         "OutputDataFiles"},
        {formnames::dlgConfigFilesDataPaths, "HistogramDataFilePath", "OpenHistogramDataFilePath", true,
         "Select the histogram data file path", []() -> std::string& { return G().HistogramDataPath; }, -1,
         "OutputDataFiles"},
    };
    struct Row
    {
        const char* box;
        const char* image;
        const char* prompt;
        VariantFiles variable;
    };
    const Row fpga[] = {
        {"CommFPGAfile_", "OpenComFPGAfile_", "Select the communication FPGA file", &Quilo16_Globals::CommFPGAFiles},
        {"SPFPGAfile_", "OpenSPFPGAfile_", "Select the signal processing FPGA file", &Quilo16_Globals::SPFPGAFiles},
    };
    const Row dsp[] = {
        {"DSPcodefile_", "OpenDSPcodefile_", "Select the DSP code file", &Quilo16_Globals::DSPCodeFiles},
        {"DSPvarfile_", "OpenDSPvarfile_", "Select the DSP var file", &Quilo16_Globals::DSPVarFiles},
        {"DSPlistfile_", "OpenDSPlistfile_", "Select the DSP list file", &Quilo16_Globals::DSPListFiles},
    };
    // Variants form the outer loop, so the browse index is n*v + k. For example, with the three
    // DSP rows, DSPlistfile_RevF12b250m (v = 3, k = 2) gets 3*3 + 2 = 11, which gives FPGA indices
    // 0 to 15 and DSP indices 0 to 23.
    const auto add = [&cases](const char* form, const char* frameSuffix, const auto& rows) {
        const int n = static_cast<int>(std::size(rows));
        for (int v = 0; v < 8; ++v)
            for (int k = 0; k < n; ++k) {
                const Row& r = rows[k];
                // The member pointer is copied into the lambda because r refers into a local array
                // that is gone once AllBoxes returns, while the lambda lives on in the static case
                // list.
                const VariantFiles member = r.variable;
                // No variant box browses for a folder, so none of them gets the trailing
                // separator.
                cases.push_back({form, QString(r.box) + kSuffixes[v], QString(r.image) + kSuffixes[v], false, r.prompt,
                                 [member, v]() -> std::string& { return (G().*member)[v]; }, n* v + k,
                                 QString(kSuffixes[v]) + frameSuffix});
            }
    };
    add(formnames::dlgFPGAFirmwareFiles, "_FPGAFirmwareFiles", fpga);
    add(formnames::dlgDSPCodeFiles, "_DSPCodeFiles", dsp);
    return cases;
}

const std::vector<BoxCase>& Boxes()
{
    // Built once and shared by the parameter list and ExpectOthersUntouched, so both see the same
    // cases in the same order.
    static const std::vector<BoxCase> boxes = AllBoxes();
    return boxes;
}

// Each variable's own start value, so that a box tied to the wrong variable shows.
std::string StartValue(const BoxCase& c) { return "/start/" + c.box.toStdString(); }

// Fresh state and forms for every test; the browse dialog answers from `answer` and records the
// requests.
class ConfigDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qc::Forms::Reset();
        G().Reset();
        dlgConfigFilesDataPaths::Register();
        qtest::ClearBoxes();
        // Stands in for the browse dialog: it records each request and returns whatever answer
        // holds at the moment of the click. A test therefore sets answer before clicking, and an
        // empty answer acts as a cancel.
        qc::SetBrowsePresenter([this](const qc::BrowseRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    void TearDown() override
    {
        // Clearing the presenter keeps the lambda, which captures this, from being called after
        // the fixture is gone.
        qc::SetBrowsePresenter({});
        qc::Forms::Reset();
        G().Reset();
    }

    // Loads a form as an active top-level window, so that focus changes happen at once.
    QWidget* Open(const QString& name)
    {
        QWidget* form = qc::Forms::Load(name);
        EXPECT_NE(form, nullptr) << name.toStdString();
        if (!form)
            return nullptr;
        form->activateWindow();
        // Waiting for activation makes the focus changes below take effect at once instead of
        // after a later event pass.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }

    static qc::TextBox* Box(QWidget* form, const QString& name)
    {
        auto* box = qtest::FindAs<qc::TextBox>(name, form);
        // This is only an EXPECT, so callers still check for null before using the box.
        EXPECT_NE(box, nullptr) << "no box " << name.toStdString();
        return box;
    }

    // Types into a box that has the focus, replacing its text, without committing it.
    static void Retype(qc::TextBox* box, const QString& text)
    {
        box->setFocus(Qt::MouseFocusReason);
        // Selecting all first makes keyClicks replace the old text instead of inserting into it.
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    std::vector<qc::BrowseRequest> requests;
    QString answer;
};

class PathBoxTest : public ConfigDialogsTest, public ::testing::WithParamInterface<BoxCase>
{
protected:
    // Every variable other than the case's still holds its start value.
    static void ExpectOthersUntouched(const BoxCase& mine)
    {
        for (const BoxCase& c : Boxes()) {
            // Boxes are told apart by name, which is unique across all 43 cases.
            if (c.box != mine.box) {
                EXPECT_EQ(c.variable(), StartValue(c))
                    << c.box.toStdString() << " changed with " << mine.box.toStdString();
            }
        }
    }
};

TEST_P(PathBoxTest, ShowsCommitsAndBrowsesItsOwnVariable)
{
    const BoxCase& c = GetParam();
    // Giving each variable a distinct start value makes a box bound to the wrong variable show as
    // a mismatch.
    for (const BoxCase& other : Boxes())
        other.variable() = StartValue(other);
    QWidget* form = Open(c.form);
    ASSERT_NE(form, nullptr);
    qc::TextBox* box = Box(form, c.box);
    auto* image = qtest::FindAs<qc::ImageButton>(c.image, form);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(image, nullptr) << "no image " << c.image.toStdString();
    // Only boxes inside a frame are checked for their parent, and their browse image must share
    // that parent.
    if (!c.frame.isEmpty()) {
        ASSERT_NE(box->parentWidget(), nullptr);
        EXPECT_EQ(box->parentWidget()->objectName(), c.frame);
        EXPECT_EQ(image->parentWidget(), box->parentWidget());
    }

    // Load shows the variable.
    EXPECT_EQ(box->Text().toStdString(), StartValue(c));

    // Typing alone commits nothing; Enter commits the whole text.
    Retype(box, "/typed/one");
    EXPECT_EQ(c.variable(), StartValue(c));
    qtest::Key(box, Qt::Key_Return);
    EXPECT_EQ(c.variable(), "/typed/one");

    // Losing the focus commits too.
    Retype(box, "/typed/two");
    EXPECT_EQ(c.variable(), "/typed/one");
    // Moving the focus to the form's close button makes the box lose focus, which commits it; the
    // button's name depends on the form.
    qtest::Find(c.form == formnames::dlgConfigFilesDataPaths    ? "ReturnfromdlgFilesPaths"
                    : c.form == formnames::dlgFPGAFirmwareFiles ? "ReturnfromdlgFPGAFirmwareFiles"
                                                                : "ReturnfromdlgDSPCodeFiles",
                form)
        ->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(c.variable(), "/typed/two");
    ExpectOthersUntouched(c);

    // A browse opens at the committed value, not at text typed since; a cancel keeps both.
    Retype(box, "/typed/uncommitted");
    answer.clear();
    qtest::Click(image);
    // A cancelled browse still makes exactly one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].owner, form);
    EXPECT_EQ(requests[0].prompt, c.prompt);
    EXPECT_EQ(requests[0].initialPath, "/typed/two");
    EXPECT_EQ(requests[0].foldersOnly, c.folder);
    // Clicking the image must not take the focus, or the uncommitted text would be committed on
    // focus loss.
    EXPECT_TRUE(box->hasFocus()) << "the image leaves the focus in the box";
    EXPECT_EQ(box->Text(), "/typed/uncommitted");
    EXPECT_EQ(c.variable(), "/typed/two");

    // A chosen path replaces the typed text in the box and the variable; a folder gets its "/".
    answer = "/chosen/" + c.box;
    qtest::Click(image);
    // For example, HistogramDataFilePath is answered with "/chosen/HistogramDataFilePath" and
    // expects "/chosen/HistogramDataFilePath/", while a file box keeps the answer unchanged.
    const QString expected = c.folder ? answer + "/" : answer;
    EXPECT_EQ(box->Text(), expected);
    EXPECT_EQ(c.variable(), expected.toStdString());
    EXPECT_EQ(requests.size(), 2u);

    // The variant dialogs' shared browse routine reaches the same box by its index.
    if (c.index >= 0) {
        answer = "/by/index";
        // Only the variant dialogs have a browse-by-index routine; the form's actual type picks
        // which one to call.
        if (auto* d = qobject_cast<dlgFPGAFirmwareFiles*>(form))
            d->BrowseFPGAFile(c.index);
        else if (auto* d2 = qobject_cast<dlgDSPCodeFiles*>(form))
            d2->BrowseDSPFile(c.index);
        EXPECT_EQ(c.variable(), "/by/index");
        EXPECT_EQ(box->Text(), "/by/index");
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[2].prompt, c.prompt);
        // The indexed browse opens at the path chosen by the previous click, confirming it reads
        // the committed variable.
        EXPECT_EQ(requests[2].initialPath, expected);
    }
    ExpectOthersUntouched(c);
}

// Test names come from box names, which are unique and contain only letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(AllPathBoxes, PathBoxTest, ::testing::ValuesIn(Boxes()),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.box.toStdString(); });

TEST_F(ConfigDialogsTest, FortyThreeBoxesAndTheirFramesAndCaptions)
{
    EXPECT_EQ(Boxes().size(), 43u);
    QWidget* paths = Open(formnames::dlgConfigFilesDataPaths);
    QWidget* fpga = Open(formnames::dlgFPGAFirmwareFiles);
    QWidget* dsp = Open(formnames::dlgDSPCodeFiles);
    ASSERT_TRUE(paths && fpga && dsp);
    EXPECT_EQ(paths->windowTitle(), "Configuration Files & Output Data Paths");
    EXPECT_EQ(fpga->windowTitle(), "Select FPGA Firmware Files");
    EXPECT_EQ(dsp->windowTitle(), "Select DSP Code Files");
    // 16 = 2 FPGA rows × 8 variants and 24 = 3 DSP rows × 8 variants; together with the 3 path
    // boxes this matches the 43 cases.
    EXPECT_EQ(fpga->findChildren<qc::TextBox*>().size(), 16);
    EXPECT_EQ(dsp->findChildren<qc::TextBox*>().size(), 24);
    EXPECT_EQ(paths->findChildren<qc::TextBox*>().size(), 3);

    for (int v = 0; v < 8; ++v) {
        auto* fpgaFrame = qtest::FindAs<QGroupBox>(QString(kSuffixes[v]) + "_FPGAFirmwareFiles", fpga);
        auto* dspFrame = qtest::FindAs<QGroupBox>(QString(kSuffixes[v]) + "_DSPCodeFiles", dsp);
        ASSERT_TRUE(fpgaFrame && dspFrame) << kSuffixes[v];
        EXPECT_EQ(fpgaFrame->title(), QString(kLabels[v]) + " FPGA Firmware Files");
        EXPECT_EQ(dspFrame->title(), QString(kLabels[v]) + " DSP Code Files");
        // Frames stand one under the other, 1320 twips apart.
        EXPECT_NEAR(qc::PixelsToTwips(fpgaFrame->y()), 240 + 1320 * v, 15);
    }

    const std::vector<std::pair<QString, QString>> buttons = {
        {"Command_SetFPGAFirmwareFiles", "Select FPGA Firmware Files"},
        {"Command_SetDSPCodeFiles", "Select DSP Code Files"},
        {"ReturnfromdlgFilesPaths", "Close"},
        {"ReturnfromdlgFPGAFirmwareFiles", "Close"},
        {"ReturnfromdlgDSPCodeFiles", "Close"},
    };
    for (const auto& [name, caption] : buttons) {
        auto* button = qtest::FindAs<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_EQ(button->text(), caption);
    }
    auto* output = qtest::FindAs<QGroupBox>("OutputDataFiles", paths);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->title(), "Output Data Paths");
}

TEST_F(ConfigDialogsTest, ClearedBoxWithEnterEmptiesTheVariable)
{
    G().DSPParFile = "/data/run.set";
    QWidget* form = Open(formnames::dlgConfigFilesDataPaths);
    qc::TextBox* box = Box(form, "DSPParfile");
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    // Delete after selecting everything leaves an empty box, and Enter commits that empty text.
    qtest::Key(box, Qt::Key_Delete);
    qtest::Key(box, Qt::Key_Return);
    EXPECT_EQ(G().DSPParFile, "");
}

TEST_F(ConfigDialogsTest, FolderBrowseAlwaysAddsTheSeparatorAndTypedFoldersStayAsTyped)
{
    QWidget* form = Open(formnames::dlgConfigFilesDataPaths);
    qc::TextBox* box = Box(form, "HistogramDataFilePath");
    ASSERT_NE(box, nullptr);
    answer = "/";
    qtest::Click("OpenHistogramDataFilePath", form);
    // The browse answer is the root "/", and the stored result is "//".
    EXPECT_EQ(G().HistogramDataPath, "//") << "the root already ends with a separator; one is added all the same";
    Retype(box, "/data/mca");
    qtest::Key(box, Qt::Key_Return);
    // A typed folder is stored exactly as typed, with no separator added.
    EXPECT_EQ(G().HistogramDataPath, "/data/mca");
}

TEST_F(ConfigDialogsTest, CloseCommitsTheFocusedBoxAndUnloads)
{
    QWidget* form = Open(formnames::dlgConfigFilesDataPaths);
    qc::TextBox* box = Box(form, "ListModeDataFilePath");
    ASSERT_NE(box, nullptr);
    // The text is typed but neither Enter nor a focus change commits it before the close click.
    Retype(box, "/data/lm/");
    qtest::Click("ReturnfromdlgFilesPaths", form);
    // Pump processes pending events so the unload has finished before the checks below.
    qtest::Pump();
    EXPECT_EQ(G().ListModeDataPath, "/data/lm/");
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::dlgConfigFilesDataPaths));
}

TEST_F(ConfigDialogsTest, BrowseIndexOutsideTheDialogBrowsesNothing)
{
    auto* fpga = qobject_cast<dlgFPGAFirmwareFiles*>(Open(formnames::dlgFPGAFirmwareFiles));
    auto* dsp = qobject_cast<dlgDSPCodeFiles*>(Open(formnames::dlgDSPCodeFiles));
    ASSERT_TRUE(fpga && dsp);
    answer = "/chosen";
    // Valid FPGA indices are 0 to 15, so all three of these fall outside the range.
    for (int index : {-1, 16, 1000})
        fpga->BrowseFPGAFile(index);
    // Valid DSP indices are 0 to 23.
    for (int index : {-1, 24})
        dsp->BrowseDSPFile(index);
    EXPECT_TRUE(requests.empty());
    for (const BoxCase& c : Boxes())
        EXPECT_EQ(c.variable(), "") << c.box.toStdString();
}

// The dialogs as child windows of a main window: the variant dialogs open from
// dlgConfigFilesDataPaths with their size, as children of the main window, and outlive it.
class ConfigDialogsInMainWindowTest : public ConfigDialogsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so state and forms are fresh before the main window is shown.
        ConfigDialogsTest::SetUp();
        area = qtest::ShowAsMdiMainWindow(main);
        ASSERT_NE(area, nullptr);
    }

    QWidget main;
    QMdiArea* area = nullptr;
};

TEST_F(ConfigDialogsInMainWindowTest, VariantDialogsOpenAsChildrenOfTheMainWindowAndOutliveTheirOpener)
{
    // Index 3 is the RevF12b250m variant, so this value must appear in CommFPGAfile_RevF12b250m.
    G().CommFPGAFiles[3] = "/fw/comm3.bin";
    QWidget* paths = qc::LaunchChildForm(formnames::dlgConfigFilesDataPaths, 7185, 8085);
    ASSERT_NE(paths, nullptr);
    qtest::Click("Command_SetFPGAFirmwareFiles", paths);
    qtest::Click("Command_SetDSPCodeFiles", paths);
    QWidget* fpga = qc::Forms::Find(formnames::dlgFPGAFirmwareFiles);
    QWidget* dsp = qc::Forms::Find(formnames::dlgDSPCodeFiles);
    ASSERT_TRUE(fpga && dsp);
    for (QWidget* form : {fpga, dsp}) {
        auto* sub = qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(form));
        ASSERT_NE(sub, nullptr) << form->objectName().toStdString();
        EXPECT_EQ(sub->mdiArea(), area);
        // The variant dialogs' frames are 12000 by 8085 twips, within 15 twips of rounding.
        EXPECT_NEAR(qc::PixelsToTwips(sub->frameGeometry().height()), 12000, 15);
        EXPECT_NEAR(qc::PixelsToTwips(sub->frameGeometry().width()), 8085, 15);
    }

    // Opening again brings the open dialog forward without reloading its boxes.
    qc::TextBox* box = Box(fpga, "CommFPGAfile_RevF12b250m");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Text(), "/fw/comm3.bin");
    // SetText changes the box without committing it; the text surviving the second click shows the
    // dialog was not reloaded.
    box->SetText("/typed/not/committed");
    qtest::Click("Command_SetFPGAFirmwareFiles", paths);
    EXPECT_EQ(qc::Forms::Find(formnames::dlgFPGAFirmwareFiles), fpga);
    EXPECT_EQ(box->Text(), "/typed/not/committed");

    // Closing the opener leaves both variant dialogs open.
    qtest::Click("ReturnfromdlgFilesPaths", paths);
    qtest::Pump();
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::dlgConfigFilesDataPaths));
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::dlgFPGAFirmwareFiles));
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::dlgDSPCodeFiles));

    // A committed path outlives its dialog and shows again at the next opening.
    Retype(box, "/fw/new3.bin");
    qtest::Key(box, Qt::Key_Return);
    qtest::Click("ReturnfromdlgFPGAFirmwareFiles", fpga);
    qtest::Pump();
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::dlgFPGAFirmwareFiles));
    EXPECT_EQ(G().CommFPGAFiles[3], "/fw/new3.bin");
    QWidget* again = qc::LaunchChildForm(formnames::dlgFPGAFirmwareFiles, 12000, 8085);
    ASSERT_NE(again, nullptr);
    qc::TextBox* reloaded = Box(again, "CommFPGAfile_RevF12b250m");
    ASSERT_NE(reloaded, nullptr);
    // The reopened dialog shows the committed value read back from the globals, not the old box.
    EXPECT_EQ(reloaded->Text(), "/fw/new3.bin");
}

} // namespace
