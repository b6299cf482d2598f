// A new run whose files exist already (the same run number again, say after a session without
// Save Settings): Start asks before anything is overwritten, "No" starts nothing and changes
// nothing, "Yes" starts the run; a resumed run adds to its files and is not asked about.
#include "RunTestSupport.h"

#include <fstream>

namespace {

using runtest::Exists;

// The temporary stream truncates any existing file and is flushed and closed at the end of the
// statement, so the bytes are on disk before Start looks for them.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One scenario: which files of run 7 exist before Start, and which single file, if any, the
// overwrite question must name.
struct OverwriteCase
{
    const char* name;
    int runTypeItem; // 0 MCA, 1 list mode
    std::vector<std::string> present; // files of run 7 in the run's folder before Start
    std::string asked; // the file the question names ("" no question)
};
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

// Only run 7's files count: run 6's data file and run 8's parameter file ask nothing. Where two of
// run 7's files exist, the table expects the second module's histogram or data file to be named,
// not the other file listed with it.
const OverwriteCase OverwriteCases[] = {
    {"McaNoFiles", 0, {}, ""},
    {"McaParameterFile", 0, {"Data0007.set"}, "Data0007.set"},
    {"McaSecondModulesHistogram", 0, {"Data0007.set", "Data0007_mod01.mca"}, "Data0007_mod01.mca"},
    {"ListModeOtherRunOnly", 1, {"Data0006_mod00.bin", "Data0008.set"}, ""},
    {"ListModeHistogram", 1, {"Data0007_mod00.mca"}, "Data0007_mod00.mca"},
    {"ListModeDataFileFirst", 1, {"Data0007_mod00.mca", "Data0007_mod01.bin"}, "Data0007_mod01.bin"},
};

class RunOverwriteTest : public RunWindowTest, public ::testing::WithParamInterface<OverwriteCase>
{
protected:
    std::string Folder() const { return GetParam().runTypeItem == 0 ? McaFolder : ListFolder; }
    // Two modules, so the `_mod01` names belong to this run. Run 7 comes from `Settings`' default.
    // The marker in `HistogramDataFiles[0]` shows whether a refused Start touched the run's file
    // names, and clearing the journal leaves only Start's calls in it.
    void Prepare()
    {
        OpenBooted(2);
        Settings(GetParam().runTypeItem, 10.0);
        for (const std::string& name : GetParam().present)
            WriteFile(Folder() + "/" + name, "an earlier run's data");
        G().HistogramDataFiles[0] = "the last run's file";
        bootsim::ClearJournal();
    }
    // Adds both start calls so each case expects one start, whatever its run type.
    int RunStarts() const
    {
        return bootsim::Calls("Quilo16StartHistogramRun") + bootsim::Calls("Quilo16StartListModeRun");
    }
};

TEST_P(RunOverwriteTest, NoStartsNothingAndChangesNothing)
{
    Prepare();
    ClickStart();
    const std::string& asked = GetParam().asked;
    // With none of run 7's files present, Start runs at once, unasked.
    if (asked.empty()) {
        EXPECT_TRUE(qtest::Questions().empty());
        EXPECT_EQ(RunStarts(), 1);
        EXPECT_TRUE(window->RunInProgress());
        return;
    }
    ASSERT_EQ(qtest::Questions().size(), 1u);
    EXPECT_EQ(qtest::Questions()[0].title, "Quilo-16");
    EXPECT_EQ(qtest::Questions()[0].text.toStdString(),
              "The file " + Folder() + "/" + asked +
                  " of this run already exists. Overwrite it and the run's other files?");
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // A refused Start must not even prepare the modules, so the journal, cleared in `Prepare`,
    // stays empty.
    EXPECT_TRUE(bootsim::Journal().empty()) << "nothing reaches the modules";
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_TRUE(window->StartRun->isEnabled());
    EXPECT_EQ(G().HistogramDataFiles[0], "the last run's file");
    EXPECT_EQ(G().RunNumber, 7);
    // The earlier files keep their content byte for byte.
    for (const std::string& name : GetParam().present)
        EXPECT_EQ(Bytes(Folder() + "/" + name), "an earlier run's data") << name;
}

TEST_P(RunOverwriteTest, YesStartsTheRun)
{
    Prepare();
    // The answer is set before the click, since the question comes up inside Start.
    qtest::AnswerQuestions(true);
    ClickStart();
    EXPECT_EQ(qtest::Questions().size(), GetParam().asked.empty() ? 0u : 1u);
    EXPECT_EQ(RunStarts(), 1);
    EXPECT_TRUE(window->RunInProgress());
    // Both run types expect module 0's `.mca` name for run 7 here, the list-mode cases included.
    EXPECT_EQ(G().HistogramDataFiles[0], Folder() + "/Data0007_mod00.mca");
}

TEST_P(RunOverwriteTest, AResumedRunIsNotAsked)
{
    Prepare();
    // With resume checked, existing files are to be added to, so no case asks, even one whose
    // files exist.
    window->ResumeRunCheck->SetValue(true);
    ClickStart();
    EXPECT_TRUE(qtest::Questions().empty());
    EXPECT_EQ(RunStarts(), 1);
}

// Names each instance after its case, as `PrintTo` does for failure messages.
INSTANTIATE_TEST_SUITE_P(Cases, RunOverwriteTest, ::testing::ValuesIn(OverwriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
