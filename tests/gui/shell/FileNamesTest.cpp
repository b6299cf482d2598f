// File names between texts and bytes: every byte sequence comes back as itself, UTF-8 names read
// as their characters; a run in a folder whose name is no UTF-8 writes its files under that name
// and the MCA view reads them back through its file box.
#include "RunTestSupport.h"
#include "shell/FormNames.h"

#include "results/ReadMCAHistogramsForm.h"
#include "shell/ConfigPathBox.h"
#include "shell/FileNames.h"

#include <filesystem>

namespace {

TEST(FileNames, EveryNameComesBackAsItsBytes)
{
    const struct
    {
        const char* name;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"ascii", "/data/Data0007_mod00.bin", true},
        {"utf8",
         "/data/M\xC3\xB6\xC3\x9F"
         "bauer \xC2\xB5s/\xE2\x82\xAC.mca",
         true},
        {"four-byte utf8", "/data/\xF0\x9F\x98\x80.set", true},
        {"latin1", "/data/d\xE9j\xE0 vu/caf\xE9.bin", false},
        {"lone continuation",
         "/a\x80"
         "b",
         false},
        {"cut sequence", "/a\xE2\x82", false},
        {"overlong", "/a\xC0\xAF\xE0\x80\xAF", false},
        {"encoded surrogate", "/a\xED\xA0\x80", false},
        {"beyond unicode", "/a\xF4\x90\x80\x80", false},
        {"escape-like utf8 after a four-byte one", "/\xF0\x90\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = FileNameText(c.bytes);
        EXPECT_EQ(FileNameBytes(text), c.bytes);
        if (c.utf8)
            EXPECT_EQ(text, QString::fromUtf8(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
        else
            EXPECT_NE(text.toUtf8().toStdString(), c.bytes);
    }
    // Text typed or chosen in a dialog: its UTF-8 bytes.
    EXPECT_EQ(FileNameBytes(QStringLiteral("/daten/M\u00f6\u00dfbauer")),
              "/daten/M\xC3\xB6\xC3\x9F"
              "bauer");
}

class FileNameRunTest : public RunWindowTest
{ };

TEST_F(FileNameRunTest, ARunInAFolderOfNoUtf8NameWritesAndReadsItsFilesUnderThatName)
{
    OpenBooted(1);
    const std::string folder = McaFolder + "/d\xE9j\xE0 vu";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The folder as the configuration dialog's box shows it and gives it back.
    std::string variable = folder;
    QWidget owner;
    PathBoxSpec spec {QStringLiteral("HistogramPath"), QStringLiteral("HistogramPathImage"), BrowseKind::Folder,
                      QStringLiteral("Histograms"), [&]() -> std::string& { return variable; }};
    PathBox box(&owner, &owner, spec, {0, 0, 3000, 285}, {3100, 0});
    box.Load();
    box.Commit();
    ASSERT_EQ(variable, folder);
    G().HistogramDataPath = variable;

    Settings(0, 2.0);
    ClickStart();
    TickAt(2.0);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(G().HistogramDataFiles[0], folder + "/Data0007_mod00.mca");
    for (const std::string& name : {G().HistogramDataFiles[0], G().RunSettingsFileName})
        EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;

    auto* view = qobject_cast<ReadMCAHistogramsForm*>(qc::Forms::Find(formnames::ReadMCAHistogramsForm));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(FileNameBytes(view->HistogramDataFile->Text()), G().HistogramDataFiles[0]);
    view->ReadMCAHistogramsFromFile_Click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

} // namespace
