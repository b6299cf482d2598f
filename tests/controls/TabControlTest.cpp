// The tab control: tabs in rows of N, pages covering the control below the tab rows, the current
// tab settable by code and by the operator, Click only on a real change.
#include <TabControl.h>
#include "CaseNames.h"
#include <Twips.h>

#include "TestSupport.h"

#include <QAbstractButton>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct RowCase
{
    int tabs;
    int perRow;
    int rows;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.tabs << " tabs, " << c.perRow << " per row"; }

class TabRows : public ::testing::TestWithParam<RowCase>
{ };

TEST_P(TabRows, TabsLieInRowsOfN)
{
    const RowCase c = GetParam();
    // The second argument is the number of tabs per row; 0 puts every tab in one row, as the
    // perRow computed below mirrors.
    qc::TabControl tc(nullptr, c.perRow);
    for (int i = 0; i < c.tabs; ++i)
        tc.AddTab(QString("Tab %1").arg(i));
    tc.resize(800, 600);
    tc.show();
    qtest::Pump();
    ASSERT_EQ(tc.Rows(), c.rows);
    const int perRow = c.perRow == 0 ? c.tabs : c.perRow;
    // The rows share the tab area equally: 12 tabs at 4 per row give 3 rows, each a third of
    // TabAreaHeight.
    const int rowHeight = tc.TabAreaHeight() / c.rows;
    // The tabs split the 800 pixels evenly, e.g. 200 each at 4 per row; left and width may be off
    // by one pixel from rounding.
    const int colWidth = 800 / perRow;
    for (int i = 0; i < c.tabs; ++i) {
        const QRect g = tc.TabButton(i)->geometry();
        // Tab i lies in row i / perRow and column i % perRow: with 4 per row, tab 5 is in row 1,
        // column 1.
        EXPECT_EQ(g.top(), (i / perRow) * rowHeight) << "tab " << i;
        EXPECT_NEAR(g.left(), (i % perRow) * colWidth, 1) << "tab " << i;
        EXPECT_NEAR(g.width(), colWidth, 1) << "tab " << i;
        EXPECT_EQ(tc.TabCaption(i).toStdString(), "Tab " + std::to_string(i));
    }
    // Every page covers the control; its contents begin below the tab rows.
    for (int i = 0; i < c.tabs; ++i) {
        tc.SetTab(i);
        // Each page fills the whole control, and a top margin equal to the tab area keeps its
        // contents below the tabs.
        EXPECT_EQ(tc.Page(i)->geometry(), tc.rect()) << "page " << i;
        EXPECT_EQ(tc.Page(i)->contentsMargins().top(), tc.TabAreaHeight());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TabRows,
                         ::testing::Values(RowCase {12, 4, 3}, // the parameter form
                                           RowCase {4, 0, 1}, // the main window
                                           RowCase {3, 0, 1}, // the statistics tabs
                                           RowCase {5, 4, 2}, RowCase {4, 4, 1}, RowCase {2, 6, 1}),
                         qtest::PrintedName());

TEST(TabControl, TabHeightInTwips)
{
    qc::TabControl tc(nullptr, 4);
    for (int i = 0; i < 12; ++i)
        tc.AddTab("t");
    tc.SetTabHeight(375);
    // SetTabHeight takes twips per row, so three rows of 375 twips make three times one row's
    // pixel height.
    EXPECT_EQ(tc.TabAreaHeight(), 3 * qc::TwipsToPixels(375));
}

class TabSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* caption : {"Startup", "Settings", "Run", "Results"})
            tc.AddTab(caption);
        tc.resize(300, 400);
        tc.show();
        // Click carries only the previous tab. The lambda reads the new one from Tab(), so Tab
        // must already be updated when Click is raised.
        QObject::connect(&tc, &qc::TabControl::Click, [this](int previous) { clicks.push_back({previous, tc.Tab()}); });
    }
    qc::TabControl tc;
    std::vector<std::pair<int, int>> clicks; // (previous, current) at each Click
};

TEST_F(TabSelection, FirstTabShownWithoutAnEvent)
{
    EXPECT_EQ(tc.Tab(), 0);
    EXPECT_TRUE(tc.Page(0)->isVisible());
    EXPECT_FALSE(tc.Page(1)->isVisible());
    EXPECT_TRUE(tc.TabButton(0)->isChecked());
}

TEST_F(TabSelection, CodeRaisesClickOnlyOnAChange)
{
    tc.SetTab(2);
    // The second SetTab(2) is no change and raises nothing.
    tc.SetTab(2);
    tc.SetTab(0);
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>> {{0, 2}, {2, 0}}));
    EXPECT_TRUE(tc.Page(0)->isVisible());
    EXPECT_FALSE(tc.Page(2)->isVisible());
}

TEST_F(TabSelection, OperatorClickSelects)
{
    qtest::Click(tc.TabButton(3));
    // Clicking the already checked tab again raises no second Click.
    qtest::Click(tc.TabButton(3));
    EXPECT_EQ(tc.Tab(), 3);
    EXPECT_TRUE(tc.Page(3)->isVisible());
    EXPECT_TRUE(tc.TabButton(3)->isChecked());
    EXPECT_FALSE(tc.TabButton(0)->isChecked());
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>> {{0, 3}}));
}

TEST_F(TabSelection, IndexOutOfRangeThrowsAndChangesNothing)
{
    // The four tabs take indexes 0..3; each refusal leaves tab 0 current and raises no Click.
    EXPECT_THROW(tc.SetTab(4), std::out_of_range);
    EXPECT_THROW(tc.SetTab(-1), std::out_of_range);
    EXPECT_THROW(tc.Page(4), std::out_of_range);
    EXPECT_THROW(tc.TabCaption(-1), std::out_of_range);
    EXPECT_EQ(tc.Tab(), 0);
    EXPECT_TRUE(clicks.empty());
}

} // namespace
