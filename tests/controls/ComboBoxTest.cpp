// The list raises Click on every real change of ListIndex, by code or by the operator; filling
// and clearing raise nothing and select nothing.
#include <ComboBox.h>

#include "ShownWindow.h"
#include "TestSupport.h"

#include <QTest>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One row of the table below: the action is applied to a list already holding two items with none
// selected. The row also gives the ListIndex expected afterwards and the ListIndex each Click saw,
// in order.
struct ListCase
{
    // Also the generated test name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<void(qc::ComboBox&)> act; // on a list "0x301: MCA mode", "0x100: List mode", none selected
    int listIndex; // afterwards
    std::vector<int> clicks; // ListIndex seen by each Click
};
// gtest prints a parameter with this in failure output; only the name is printed, since the
// std::function member cannot be shown.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ComboBoxCode : public ::testing::TestWithParam<ListCase>
{ };

TEST_P(ComboBoxCode, RaisesOnlyOnARealChange)
{
    const ListCase& c = GetParam();
    qc::ComboBox list; // no text for "nothing selected": Qt would select the first item added
    std::vector<int> seen;
    // The handler is connected before the items are added, so a Click raised by filling would show
    // up in seen. It reads ListIndex when it runs, so each entry is the value after that change.
    QObject::connect(&list, &qc::ComboBox::Click, [&] { seen.push_back(list.ListIndex()); });
    list.AddItem("0x301: MCA mode");
    list.AddItem("0x100: List mode");
    c.act(list);
    EXPECT_EQ(list.ListIndex(), c.listIndex);
    EXPECT_EQ(seen, c.clicks);
}

// The fourth argument names each instance after its row, for example
// ComboBoxCode.RaisesOnlyOnARealChange/Table/Deselect.
INSTANTIATE_TEST_SUITE_P(
    Table, ComboBoxCode,
    ::testing::Values(ListCase {"FillingSelectsNothing", [](qc::ComboBox&) {}, -1, {}},
                      ListCase {"Select", [](qc::ComboBox& l) { l.SetListIndex(1); }, 1, {1}},
                      ListCase {"SelectSameAgain",
                                [](qc::ComboBox& l) {
                                    l.SetListIndex(1);
                                    // Selecting the index already selected is no change: still
                                    // just the one Click from the first call.
                                    l.SetListIndex(1);
                                },
                                1,
                                {1}},
                      ListCase {"SelectNoneWhenNoneSelected", [](qc::ComboBox& l) { l.SetListIndex(-1); }, -1, {}},
                      ListCase {"Deselect",
                                [](qc::ComboBox& l) {
                                    l.SetListIndex(0);
                                    // Going back to -1 from a real item is a change and raises
                                    // Click, unlike -1 when nothing was selected.
                                    l.SetListIndex(-1);
                                },
                                -1,
                                {0, -1}},
                      ListCase {"AddKeepsSelection",
                                [](qc::ComboBox& l) {
                                    l.SetListIndex(1);
                                    // Appending an item leaves the selected index and raises
                                    // nothing.
                                    l.AddItem("x");
                                },
                                1,
                                {1}},
                      ListCase {"ClearLeavesNoneSilently",
                                [](qc::ComboBox& l) {
                                    l.SetListIndex(0);
                                    // Clear drops the selection to -1 without a Click, so only the
                                    // earlier 0 is seen.
                                    l.Clear();
                                },
                                -1,
                                {0}},
                      ListCase {"RefillAfterClearSelectsNothing",
                                [](qc::ComboBox& l) {
                                    l.SetListIndex(0);
                                    l.Clear();
                                    l.AddItem("a");
                                    // Items added after Clear are not selected automatically.
                                    l.AddItem("b");
                                },
                                -1,
                                {0}},
                      ListCase {"IndexPastTheEndThrows",
                                [](qc::ComboBox& l) {
                                    l.SetListIndex(0);
                                    // With two items, 2 is one past the last; -2 is below -1,
                                    // which means none. Both throw, keep index 0 and raise
                                    // nothing.
                                    EXPECT_THROW(l.SetListIndex(2), std::out_of_range);
                                    EXPECT_THROW(l.SetListIndex(-2), std::out_of_range);
                                },
                                0,
                                {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Text gives the SetText text while nothing is selected and the selected item's text once there is
// a selection. After Clear the earlier SetText text comes back.
TEST(ComboBox, ListAndText)
{
    qc::ComboBox list;
    list.SetText("Select run type");
    EXPECT_EQ(list.Text().toStdString(), "Select run type");
    list.AddItem("0x301: MCA mode");
    list.AddItem("0x100: List mode");
    EXPECT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.List(1).toStdString(), "0x100: List mode");
    // Valid indexes are 0 to ListCount() - 1; -1 is not accepted here as it is by SetListIndex.
    EXPECT_THROW(list.List(2), std::out_of_range);
    EXPECT_THROW(list.List(-1), std::out_of_range);
    EXPECT_EQ(list.Text().toStdString(), "Select run type");
    list.SetListIndex(0);
    EXPECT_EQ(list.Text().toStdString(), "0x301: MCA mode");
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.Text().toStdString(), "Select run type");
}

TEST(ComboBox, OperatorSelectionRaisesClick)
{
    ctest::ShownWindow win;
    auto* list = win.Add(new qc::ComboBox);
    list->AddItem("Linear");
    list->AddItem("Log");
    win.ShowActive();
    std::vector<int> seen;
    QObject::connect(list, &qc::ComboBox::Click, [&] { seen.push_back(list->ListIndex()); });
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down); // from none to the first item
    QTest::keyClick(list, Qt::Key_Down);
    // The keys go 0, 1, stay at 1, then back to 0, so three Clicks are seen.
    QTest::keyClick(list, Qt::Key_Down); // already at the last item: no change
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(seen, (std::vector<int> {0, 1, 0}));
}

} // namespace
