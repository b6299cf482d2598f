// The check box raises Click on every real change of its value, by code or by the operator.
#include <CheckBox.h>

#include "ShownWindow.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTest>
#include <vector>

namespace {

struct Step
{
    bool set; // value given by code
    int clicks; // Click raised by it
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
    EXPECT_EQ(seen, (std::vector<bool> {true, false}));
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

const char* const kLongCaption = "Start/stop runs in all modules simultaneously?";

// Size rules of a caption: one line where it fits, more lines (and the height they need) below
// that, never narrower than its widest word.
struct CaptionCase
{
    const char* caption;
    bool breakable; // has a blank to break at
};

TEST(CheckBoxCaption, OneLineWhereItFitsMoreLinesBelow)
{
    const CaptionCase cases[] = {
        {"Resume run?", true},
        {kLongCaption, true},
        {"Synchronize clocks in all modules?", true},
        {"Simultaneously", false},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.caption);
        qc::CheckBox box(c.caption);
        const QSize hint = box.sizeHint();
        EXPECT_EQ(hint, QCheckBox(c.caption).sizeHint()); // the one-line size of a plain box
        EXPECT_TRUE(box.hasHeightForWidth());
        EXPECT_EQ(box.CaptionLines(hint.width()), 1);
        EXPECT_EQ(box.heightForWidth(hint.width()), hint.height());
        EXPECT_EQ(box.heightForWidth(hint.width() + 100), hint.height());

        box.resize(hint);
        const int narrowest = box.minimumSizeHint().width();
        EXPECT_EQ(box.minimumSizeHint().height(), hint.height());
        if (!c.breakable) {
            EXPECT_EQ(narrowest, hint.width());
            EXPECT_EQ(box.CaptionLines(narrowest / 2), 1); // a single word overflows, it does not break
            continue;
        }
        EXPECT_LT(narrowest, hint.width());
        int lines = 1;
        for (int width = hint.width(); width >= narrowest; --width) {
            const int now = box.CaptionLines(width);
            EXPECT_GE(now, lines) << "narrower, but fewer lines at " << width;
            lines = now;
            // Every line of the caption gets its height.
            EXPECT_GE(box.heightForWidth(width), hint.height() + (now - 1) * box.fontMetrics().height()) << width;
        }
        EXPECT_GE(lines, 2);
    }
}

// In a frame narrower than the caption, as on the main window's Run tab, the layout gives the box
// its frame's width and the height of all its lines, and a press on the last line toggles it.
TEST(CheckBoxCaption, WrapsInANarrowFrameAndTogglesOnEveryLine)
{
    ctest::ShownWindow win;
    auto* panel = win.Add(new QWidget); // a side panel of fixed width holding the frame
    auto* page = new QVBoxLayout(panel);
    auto* frame = new QGroupBox("Synchronization");
    page->addWidget(frame);
    page->addStretch(1);
    auto* column = new QVBoxLayout(frame);
    auto* box = new qc::CheckBox(kLongCaption);
    auto* below = new qc::CheckBox("Synchronize clocks");
    column->addWidget(box);
    column->addWidget(below);
    panel->setFixedWidth(box->sizeHint().width() * 2 / 3);
    win.ShowActive();
    qtest::Pump();

    EXPECT_LE(box->geometry().right(), frame->contentsRect().right());
    const int lines = box->CaptionLines(box->width());
    EXPECT_GE(lines, 2);
    EXPECT_EQ(box->height(), box->heightForWidth(box->width()));
    EXPECT_LE(box->geometry().bottom(), below->geometry().top());
    EXPECT_EQ(below->height(), below->sizeHint().height()); // a one-line box keeps its height

    int clicks = 0;
    QObject::connect(box, &qc::CheckBox::Click, [&] { ++clicks; });
    const int textLeft = box->sizeHint().width() - box->fontMetrics().size(Qt::TextShowMnemonic, kLongCaption).width();
    qtest::Click(box,
                 QPoint(textLeft + 3, box->height() - (box->height() - box->fontMetrics().height() * lines) / 2 - 3));
    EXPECT_TRUE(box->Value());
    EXPECT_EQ(clicks, 1);
}

// A caption that fits is drawn exactly as a plain check box draws it, checked or not.
TEST(CheckBoxCaption, OneLineCaptionLooksLikeAPlainBox)
{
    for (bool checked : {false, true}) {
        qc::CheckBox ours(kLongCaption);
        QCheckBox plain(kLongCaption);
        ours.SetValue(checked);
        plain.setChecked(checked);
        ours.resize(ours.sizeHint() + QSize(20, 6));
        plain.resize(ours.size());
        EXPECT_EQ(ours.grab().toImage(), plain.grab().toImage()) << "checked " << checked;
    }
}

} // namespace
