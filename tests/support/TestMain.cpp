// gtest main for every test program: one offscreen QApplication for the whole process.
#include <QApplication>
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <LargeBuffers.h>

namespace {
// Every test starts with the questions answered No, and with no allocation asked to fail.
class AnswerNoAtEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        qtest::AnswerQuestions(false);
        qc::FailNextLargeAllocation(false);
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    qtest::InstallMessageBoxCapture();
    ::testing::UnitTest::GetInstance()->listeners().Append(new AnswerNoAtEachTest);
    return RUN_ALL_TESTS();
}
