// The check box raises Click on every real change of its value, by code or by the operator.
#include <CheckBox.h>

#include "ShownWindow.h"
#include "TestSupport.h"

#include <QTest>
#include <vector>

namespace {

struct Step {
    bool set;        // value given by code
    int clicks;      // Click raised by it
};

TEST(CheckBox, ClickOnlyWhenCodeReallyChangesTheValue)
{
    qc::CheckBox box("Resume run?");
    std::vector<bool> seen; // the value each handler run saw
    QObject::connect(&box, &qc::CheckBox::Click, [&] { seen.push_back(box.Value()); });
    const Step steps[] = {{false, 0}, {true, 1}, {true, 0}, {false, 1}, {false, 0}};
    for (const Step& s : steps) {
        const size_t before = seen.size();
        box.SetValue(s.set);
        EXPECT_EQ(static_cast<int>(seen.size() - before), s.clicks) << "SetValue(" << s.set << ")";
        EXPECT_EQ(box.Value(), s.set);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(CheckBox, OperatorClickAndSpaceRaiseClick)
{
    ctest::ShownWindow win;
    auto* box = win.Add(new qc::CheckBox("Offline Analysis"));
    win.ShowActive();
    int clicks = 0;
    QObject::connect(box, &qc::CheckBox::Click, [&] { ++clicks; });
    qtest::Click(box, QPoint(5, box->height() / 2));
    EXPECT_TRUE(box->Value());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->Value());
    EXPECT_EQ(clicks, 2);
}

} // namespace
