// Actions that make large buffers: a failed allocation ends the action with one "Error" box naming
// the size asked for, the test's seam makes the next large allocation fail, and a form that cannot
// be built or loaded leaves nothing behind.
#include <Forms.h>
#include <LargeBuffers.h>

#include "TestSupport.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One action run inside WithMemory, with the box text it must produce.
struct FailureCase
{
    const char* name;
    std::function<void()> action;
    const char* box; // empty: none
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WithMemoryFailure : public ::testing::TestWithParam<FailureCase>
{
protected:
    // Clears earlier boxes, so each case sees only its own.
    void SetUp() override { qtest::ClearBoxes(); }
};

// WithMemory returns true only when the action finishes. When it fails, exactly one box must show.
TEST_P(WithMemoryFailure, EndsTheActionWithOneBox)
{
    const FailureCase& c = GetParam();
    // The description given here is the phrase that appears in the box text.
    const bool done = qc::WithMemory(QStringLiteral("read the histograms"), c.action);
    EXPECT_EQ(done, std::string(c.box).empty());
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::string(c.box).empty() ? std::vector<std::string> {} : std::vector<std::string> {c.box});
}

// Throws std::bad_alloc, as a failed new would.
void Fail() { throw std::bad_alloc(); }

INSTANTIATE_TEST_SUITE_P(
    Table, WithMemoryFailure,
    ::testing::Values(FailureCase {"Done", [] { const qc::LargeAllocation large(std::size_t(5) << 20); }, ""},
                      FailureCase {"MarkedAllocation",
                                   [] {
                                       // 5 << 19 = 2,621,440 bytes, which is 2,621,440 / 1,048,576
                                       // = 2.5 MB. The failure happens while this allocation is
                                       // alive, so its size is named.
                                       const qc::LargeAllocation large(std::size_t(5) << 19);
                                       Fail();
                                   },
                                   "Not enough memory to read the histograms (2.5 MB)."},
                      FailureCase {"SmallMarkIsNoLargeAllocation",
                                   [] {
                                       // 1000 bytes does not count as a large allocation, so the
                                       // box names no size.
                                       const qc::LargeAllocation large(1000);
                                       Fail();
                                   },
                                   "Not enough memory to read the histograms."},
                      FailureCase {"FailureAfterTheMarkedScope",
                                   [] {
                                       {
                                           // This 8 MB allocation has ended before the failure, so
                                           // the box does not name it.
                                           const qc::LargeAllocation large(std::size_t(8) << 20);
                                       }
                                       Fail();
                                   },
                                   "Not enough memory to read the histograms."},
                      FailureCase {"SizeFromAFileBeyondAnyBuffer",
                                   [] {
                                       std::vector<double> v;
                                       // Resizing past max_size throws std::length_error under the
                                       // standard. The expected box shows that WithMemory reports
                                       // it as a memory failure.
                                       v.resize(v.max_size() + 1);
                                   },
                                   "Not enough memory to read the histograms."},
                      FailureCase {"TheSeam",
                                   [] {
                                       // The 100-byte allocation is not large, so it leaves the
                                       // armed failure for the next large one: 3 << 16 = 196,608
                                       // bytes, about 0.1875 MB, shown as 0.19.
                                       qc::FailNextLargeAllocation();
                                       {
                                           const qc::LargeAllocation small(100);
                                       } // no large one: the request stays
                                       const qc::LargeAllocation large(std::size_t(3) << 16);
                                       // Reached only if the armed failure did not throw.
                                       ADD_FAILURE() << "the seam did not fail the allocation";
                                   },
                                   "Not enough memory to read the histograms (0.19 MB)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WithMemory, OtherExceptionsPassAndTheBoxCanBeLeftOut)
{
    qtest::ClearBoxes();
    // Exceptions other than memory failures pass through WithMemory.
    EXPECT_THROW(qc::WithMemory(QStringLiteral("x"), [] { throw std::runtime_error("no memory failure"); }),
                 std::runtime_error);
    // With the third argument set to false, the failure still returns false but shows no box. The
    // box list checked at the end holds only the baselines box.
    EXPECT_FALSE(qc::WithMemory(
        QStringLiteral("x"), [] { throw std::bad_alloc(); }, false));
    // An inner action's failure is its own: the outer one goes on and names nothing of it.
    bool outerDone = false;
    // The inner failure's box names the inner description and its 1.0 MB, not the outer 3 MB. The
    // outer action goes on and returns true.
    EXPECT_TRUE(qc::WithMemory(QStringLiteral("open the window"), [&] {
        const qc::LargeAllocation large(std::size_t(3) << 20);
        EXPECT_FALSE(qc::WithMemory(QStringLiteral("read the baselines"), [] {
            qc::FailNextLargeAllocation();
            const qc::LargeAllocation inner(std::size_t(1) << 20);
        }));
        outerDone = true;
    }));
    EXPECT_TRUE(outerDone);
    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {"Not enough memory to read the baselines (1.0 MB)."});
}

// A window without the memory to be built or loaded: the launcher's box, no form left behind (no
// sub-window, nothing loaded), and the next opening builds it anew.
class LaunchWithoutMemory : public ::testing::Test
{
protected:
    // Starts each test from an empty form registry and an empty box list, with a main window
    // around an MDI area, then registers the form under test.
    void SetUp() override
    {
        qc::Forms::Reset();
        qtest::ClearBoxes();
        main.setObjectName("Quilo16MDIForm");
        area = new QMdiArea;
        main.setCentralWidget(area);
        main.resize(900, 700);
        qc::Forms::SetMainWindow(&main, area);
        qc::FormSpec spec;
        // The build can arm the failure for its own 1 MB allocation. It keeps the widget in a
        // QPointer so the test can see whether the widget was deleted.
        spec.create = [this] {
            if (failCreate)
                qc::FailNextLargeAllocation();
            const qc::LargeAllocation buffers(std::size_t(1) << 20);
            auto* w = new QWidget;
            built = w;
            return w;
        };
        // Counts each load, which makes a 3 MB allocation that can be made to fail.
        spec.load = [this](QWidget*) {
            ++loads;
            if (failLoad)
                qc::FailNextLargeAllocation();
            const qc::LargeAllocation buffers(std::size_t(3) << 20);
        };
        qc::Forms::Register("ReadMCAHistogramsForm", spec);
    }
    void TearDown() override { qc::Forms::Reset(); }

    QMainWindow main;
    QMdiArea* area = nullptr;
    bool failCreate = false;
    bool failLoad = false;
    int loads = 0;
    // Becomes null once the widget it tracks is deleted.
    QPointer<QWidget> built;
};

TEST_F(LaunchWithoutMemory, LeavesNoFormAndTheNextOpeningBuildsIt)
{
    // The first pass fails the build at 1.0 MB, and the second fails the load at 3.0 MB.
    for (const bool inLoad : {false, true}) {
        SCOPED_TRACE(inLoad ? "load" : "build");
        qtest::ClearBoxes();
        failCreate = !inLoad;
        failLoad = inLoad;
        EXPECT_EQ(qc::LaunchChildForm("ReadMCAHistogramsForm", 4000, 5000), nullptr);
        EXPECT_EQ(qtest::ErrorBoxTexts(),
                  std::vector<std::string> {inLoad ? "Not enough memory to open the window (3.0 MB)."
                                                   : "Not enough memory to open the window (1.0 MB)."});
        EXPECT_FALSE(qc::Forms::IsLoaded("ReadMCAHistogramsForm"));
        // Delivers pending deferred deletions, so a form released with deleteLater is gone before
        // built is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(built.isNull()) << "the half-made form is still there";
        EXPECT_TRUE(area->subWindowList().isEmpty());
    }
    // Only the second pass reached load, because a failed build stops the launch before loading.
    EXPECT_EQ(loads, 1);
    failLoad = false;
    QWidget* form = qc::LaunchChildForm("ReadMCAHistogramsForm", 4000, 5000);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(qc::Forms::IsLoaded("ReadMCAHistogramsForm"));
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(loads, 2);
    // The successful opening adds no box, leaving only the load failure's box from the last pass.
    EXPECT_EQ(qtest::ErrorBoxTexts().size(), 1u);
}

} // namespace
