// The commit of every editable column of the 14 parameter grids against the real library: a new
// value (write, read-back, dependent read-backs, what the cells show), the same value written
// differently, a refused write (cache and cell keep the module's value, the same text is tried
// again), a refused read-back, text that is no number, and modules not booted — each checked
// against the library's journal and the message boxes.
#include "ParamFormTestSupport.h"

#include "TestSupport.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <GridCellEditor.h>
#include <VbText.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// How a cell renders a value: three decimals, plain number text, eight hexadecimal digits of the
// rounded unsigned value, or eight digits of the signed 32-bit word.
enum class Fmt { Fixed3, Plain, Hex, Word };

// Another cell in the same row that the commit reads back after the edited one.
struct Dependent
{
    GridId grid;
    int col;
    const char* parameter;
    Fmt fmt;
};

// The Chan and Mod builders each leave one of chan and mod null; PerModule() tests which one is
// set. Both are member pointers into Quilo16_Globals.
struct ColumnCase
{
    const char* label;
    GridId grid;
    int col;
    const char* parameter;
    Fmt fmt;
    PerChannel<double> Quilo16_Globals::*chan; // channel cache, or
    PerModule<int32_t> Quilo16_Globals::*mod; // module cache (per-module grids)
    std::vector<Dependent> dependents;
};

using G_ = Quilo16_Globals;
constexpr auto F3 = Fmt::Fixed3;
constexpr auto Pl = Fmt::Plain;

ColumnCase Chan(const char* label, GridId grid, int col, const char* par, Fmt fmt, PerChannel<double> G_::*cache,
                std::vector<Dependent> deps = {})
{
    return {label, grid, col, par, fmt, cache, nullptr, std::move(deps)};
}
// A per-module column always renders as a Word and has no dependents.
ColumnCase Mod(const char* label, GridId grid, int col, const char* par, PerModule<int32_t> G_::*cache)
{
    return {label, grid, col, par, Fmt::Word, nullptr, cache, {}};
}

const Dependent BaselineCut {GridId::Baseline, 1, "BLCUT", Pl};

// Each dependents list is in the order the read-backs must appear in the journal.
const std::vector<ColumnCase> Columns = {
    Chan("EnergyRise", GridId::EnergyFilter, 1, "ENERGY_RISETIME", F3, &G_::EnergyRiseTimeValues,
         {{GridId::EnergyFilter, 2, "ENERGY_FLATTOP", F3}, BaselineCut}),
    Chan("EnergyFlat", GridId::EnergyFilter, 2, "ENERGY_FLATTOP", F3, &G_::EnergyFlatTopValues,
         {{GridId::EnergyFilter, 1, "ENERGY_RISETIME", F3}, BaselineCut}),
    Chan("TriggerRise", GridId::TriggerFilter, 1, "TRIGGER_RISETIME", F3, &G_::TriggerRiseTimeValues,
         {{GridId::TriggerFilter, 2, "TRIGGER_FLATTOP", F3}, {GridId::TriggerFilter, 3, "TRIGGER_THRESHOLD", F3}}),
    Chan("TriggerFlat", GridId::TriggerFilter, 2, "TRIGGER_FLATTOP", F3, &G_::TriggerFlatTopValues,
         {{GridId::TriggerFilter, 1, "TRIGGER_RISETIME", F3}}),
    Chan("TriggerThreshold", GridId::TriggerFilter, 3, "TRIGGER_THRESHOLD", F3, &G_::TriggerThresholdValues),
    Chan("Offset", GridId::Analog, 2, "VOFFSET", F3, &G_::VOffsetValues),
    Chan("Emin", GridId::Histogram, 1, "EMIN", Pl, &G_::EMinValues),
    Chan("BinFactor", GridId::Histogram, 2, "BINFACTOR", Pl, &G_::BinFactorValues),
    Chan("Tau", GridId::DecayTime, 1, "TAU", F3, &G_::TauValues, {BaselineCut}),
    Chan("TraceLength", GridId::PSA, 1, "TRACE_LENGTH", F3, &G_::TraceLengthValues),
    Chan("TraceDelay", GridId::PSA, 2, "TRACE_DELAY", F3, &G_::TraceDelayValues),
    Chan("BaselineCut", GridId::Baseline, 1, "BLCUT", Pl, &G_::BLcutValues),
    Chan("BaselinePercent", GridId::Baseline, 2, "BASELINE_PERCENT", Pl, &G_::BaselinePercentValues),
    Chan("BaselineAverage", GridId::Baseline, 3, "BASELINE_AVERAGE", Pl, &G_::BaselineAverageValues),
    Chan("CFDDelay", GridId::CFDTrigger, 1, "CFDDelay", F3, &G_::CFDDelayValues),
    Chan("CFDScale", GridId::CFDTrigger, 2, "CFDScale", Pl, &G_::CFDScaleValues),
    Chan("CFDThresh", GridId::CFDTrigger, 3, "CFDThresh", Pl, &G_::CFDThreshValues),
    Chan("ExtTrigStretch", GridId::TriggerLengths, 1, "ExtTrigStretch", F3, &G_::ExtTrigStretchValues),
    Chan("ChanTrigStretch", GridId::TriggerLengths, 2, "ChanTrigStretch", F3, &G_::ChanTrigStretchValues),
    Chan("VetoStretch", GridId::TriggerLengths, 3, "VetoStretch", F3, &G_::VetoStretchValues),
    Chan("FastTrigBackLen", GridId::TriggerLengths, 4, "FASTTRIGBACKLEN", F3, &G_::FastTrigBackLenValues),
    Chan("ExternDelayLen", GridId::FIFODelays, 1, "ExternDelayLen", F3, &G_::ExternDelayLenValues),
    Chan("FtrigoutDelay", GridId::FIFODelays, 2, "FtrigoutDelay", F3, &G_::FtrigoutDelayValues),
    Chan("MaskLow", GridId::Multiplicity, 1, "MultiplicityMaskL", Fmt::Hex, &G_::MultiplicityMaskLValues),
    Chan("MaskHigh", GridId::Multiplicity, 2, "MultiplicityMaskH", Fmt::Hex, &G_::MultiplicityMaskHValues),
    Mod("TrigConfig0", GridId::TrigConfig, 1, "TrigConfig0", &G_::TrigConfig0Values),
    Mod("TrigConfig1", GridId::TrigConfig, 2, "TrigConfig1", &G_::TrigConfig1Values),
    Mod("TrigConfig2", GridId::TrigConfig, 3, "TrigConfig2", &G_::TrigConfig2Values),
    Mod("TrigConfig3", GridId::TrigConfig, 4, "TrigConfig3", &G_::TrigConfig3Values),
    Mod("FastTrigBackplaneEna", GridId::FTNNEna, 1, "FastTrigBackplaneEna", &G_::FastTrigBackplaneEnaValues),
    Chan("QDCLen0", GridId::QDC, 1, "QDCLen0", F3, &G_::QDCLen0Values),
    Chan("QDCLen1", GridId::QDC, 2, "QDCLen1", F3, &G_::QDCLen1Values),
    Chan("QDCLen2", GridId::QDC, 3, "QDCLen2", F3, &G_::QDCLen2Values),
    Chan("QDCLen3", GridId::QDC, 4, "QDCLen3", F3, &G_::QDCLen3Values),
    Chan("QDCLen4", GridId::QDC, 5, "QDCLen4", F3, &G_::QDCLen4Values),
    Chan("QDCLen5", GridId::QDC, 6, "QDCLen5", F3, &G_::QDCLen5Values),
    Chan("QDCLen6", GridId::QDC, 7, "QDCLen6", F3, &G_::QDCLen6Values),
    Chan("QDCLen7", GridId::QDC, 8, "QDCLen7", F3, &G_::QDCLen7Values),
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.label; }

// Only columns with at least one dependent, because the dependent test reads dependents[0].
std::vector<ColumnCase> ColumnsWithDependents()
{
    std::vector<ColumnCase> cases;
    for (const ColumnCase& c : Columns)
        if (!c.dependents.empty())
            cases.push_back(c);
    return cases;
}

// Examples: a Word of -5 shows as "FFFFFFFB"; a Hex value of 31.0 is rounded with llround and
// shows as "0000001F".
QString Display(Fmt fmt, double v)
{
    switch (fmt) {
    case Fmt::Fixed3:
        return qc::Format(v, QStringLiteral("0.000"));
    case Fmt::Plain:
        return qc::CStrNum(v);
    case Fmt::Hex:
        return qc::Hex8(static_cast<uint32_t>(std::llround(v)));
    case Fmt::Word:
        return qc::Hex8(static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
    return {};
}

bool IsHex(Fmt fmt) { return fmt == Fmt::Hex || fmt == Fmt::Word; }

// A text of another value than v, and the value the commit reads from it.
QString NewText(Fmt fmt, double v, double& value)
{
    if (IsHex(fmt)) {
        // The XOR with a fixed non-zero constant flips some low bits, so the new word never equals
        // v's word. Word columns read the word back as signed, Hex columns as unsigned.
        const uint32_t word = static_cast<uint32_t>(static_cast<int64_t>(v)) ^ 0x5A5u;
        value = fmt == Fmt::Word ? static_cast<double>(static_cast<int32_t>(word)) : static_cast<double>(word);
        return qc::Hex8(word);
    }
    // v+1 is parsed back, so the expected write uses exactly the value the commit will read from
    // the text.
    const QString text = qc::CStrNum(v + 1);
    EXPECT_TRUE(qc::TryParseDouble(text, value));
    return text;
}

// The same value as v in a text the program never shows.
QString SameValueText(Fmt fmt, double v, const QString& shown)
{
    if (IsHex(fmt))
        return QStringLiteral("0") + shown;
    const QString digits = QString::number(std::fabs(v), 'g', 17);
    return (v < 0 ? QStringLiteral("-0") : QStringLiteral("0")) + digits;
}

// The same 15-digit formatting as the journal's numeric arguments.
QString Num(double v) { return QString::asprintf("%.15g", v); }

class ColumnCommitTest : public ParamFormTest, public ::testing::WithParamInterface<ColumnCase>
{
protected:
    const ColumnCase& C() const { return GetParam(); }
    bool PerModule() const { return C().mod != nullptr; }
    // Per-module columns use row 2, which is module 1. Channel columns use row 4, channel 3 of
    // module 0; that is why Channel() returns 3.
    int Row() const { return PerModule() ? 2 : 4; }
    int Module() const { return PerModule() ? 1 : 0; }
    int Channel() const { return 3; }
    // Reads the cache through whichever member pointer the case set, at the module or at the
    // channel.
    double Cache() const { return PerModule() ? (G().*C().mod)[Module()] : (G().*C().chan)[Channel()]; }
    double ModuleValue(const char* parameter)
    {
        return PerModule() ? ModuleMod(parameter, Module()) : ModuleChan(parameter, Module(), Channel());
    }
    QString Where() const
    {
        return PerModule() ? QStringLiteral(" module #  1") : QStringLiteral(" module #  0 channel #  3");
    }
    QString WriteText() const
    {
        return QStringLiteral("Quilo16WriteSgl%1Par failed to set %2 in")
                   .arg(PerModule() ? "Mod" : "Chan", C().parameter) +
            Where();
    }
    QString ReadText(const char* parameter) const
    {
        return QStringLiteral("Quilo16ReadSgl%1Par failed to read %2 from")
                   .arg(PerModule() ? "Mod" : "Chan", parameter) +
            Where();
    }
    const char* WriteFn() const { return PerModule() ? "Quilo16WriteSglModPar" : "Quilo16WriteSglChanPar"; }
    const char* ReadFn() const { return PerModule() ? "Quilo16ReadSglModPar" : "Quilo16ReadSglChanPar"; }
    // A module write carries the value cast to int32 and module 1. A channel write carries the
    // 15-digit value, module 0 and channel 3.
    std::string WriteCall(double value) const
    {
        const QString args = PerModule()
            ? QStringLiteral("\"%1\", %2, 1").arg(C().parameter).arg(static_cast<int32_t>(value))
            : QStringLiteral("\"%1\", %2, 0, 3").arg(C().parameter, Num(value));
        return std::string(WriteFn()) + "(" + args.toStdString() + ")";
    }
    std::string ReadCall(const char* fn, const char* parameter) const
    {
        const QString args = PerModule() ? QStringLiteral("\"%1\", ptr, 1").arg(parameter)
                                         : QStringLiteral("\"%1\", ptr, 0, 3").arg(parameter);
        return std::string(fn) + "(" + args.toStdString() + ")";
    }
    void TypeAndCommit(const QString& text)
    {
        Type(C().grid, Row(), C().col, text);
        Commit(C().grid);
    }
    QString Shown() { return Cell(C().grid, Row(), C().col); }
};

TEST_P(ColumnCommitTest, WritesReadsBackAndShowsWhatTheModuleHolds)
{
    Open();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const ColumnCase& c = C();
    EXPECT_EQ(Shown(), Display(c.fmt, Cache()));
    EXPECT_EQ(Cache(), ModuleValue(c.parameter));

    // A new value: one write, its read-back, then the dependent read-backs in order.
    double value = 0;
    const QString text = NewText(c.fmt, Cache(), value);
    psim::ClearJournal();
    TypeAndCommit(text);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // The expected order: the write, its own read-back, then each dependent read-back.
    std::vector<std::string> expected = {WriteCall(value), ReadCall(ReadFn(), c.parameter)};
    for (const Dependent& d : c.dependents)
        expected.push_back(ReadCall("Quilo16ReadSglChanPar", d.parameter));
    EXPECT_EQ(psim::ParameterCalls(), expected);
    const double kept = ModuleValue(c.parameter);
    EXPECT_EQ(Cache(), kept);
    EXPECT_EQ(Shown(), Display(c.fmt, kept));
    for (const Dependent& d : c.dependents)
        EXPECT_EQ(Cell(d.grid, Row(), d.col), Display(d.fmt, ModuleChan(d.parameter, 0, Channel()))) << d.parameter;

    // Leaving the cell or committing it again writes nothing: it shows the program's own text.
    psim::ClearJournal();
    Commit(c.grid);
    // Row() is 2 or 4, so this always moves one row up. Leaving the cell must not commit again.
    form->Grid(c.grid).Grid()->SetRow(Row() + (Row() > 1 ? -1 : 1));
    EXPECT_TRUE(psim::ParameterCalls().empty());
}

// A text of equal value is neither written nor reformatted: the typed text stays in the cell.
TEST_P(ColumnCommitTest, SameValueWrittenDifferentlyWritesNothingAndKeepsTheText)
{
    Open();
    const ColumnCase& c = C();
    const QString text = SameValueText(c.fmt, Cache(), Shown());
    ASSERT_NE(text, Shown());
    psim::ClearJournal();
    TypeAndCommit(text);
    EXPECT_TRUE(psim::ParameterCalls().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(Shown(), text);
}

TEST_P(ColumnCommitTest, RefusedWriteKeepsTheModulesValueInCacheAndCellAndIsTriedAgain)
{
    Open();
    const ColumnCase& c = C();
    const double before = Cache();
    const QString beforeText = Shown();
    double value = 0;
    const QString text = NewText(c.fmt, before, value);
    // A per-module column takes -1 as the channel, so the fault hits the module parameter.
    psim::InjectFault(WriteFn(), Module(), PerModule() ? -1 : Channel(), c.parameter);
    psim::ClearJournal();
    TypeAndCommit(text);
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, WriteText());
    // A refused write makes no read-back, and the cache and the cell go back to the module's
    // value.
    EXPECT_EQ(psim::ParameterCalls(), std::vector<std::string> {WriteCall(value)});
    EXPECT_EQ(Cache(), before);
    EXPECT_EQ(Shown(), beforeText);
    EXPECT_EQ(ModuleValue(c.parameter), before);

    // The same text again is a change against what the module holds: it is written.
    qtest::ClearBoxes();
    psim::ClearJournal();
    // The cache was reset to the module's value, so the same text still differs from it and is
    // written again.
    TypeAndCommit(text);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(psim::CallsOf(WriteFn(), c.parameter), 1);
}

TEST_P(ColumnCommitTest, RefusedReadBackShowsItsBoxAndLeavesTheTypedText)
{
    Open();
    const ColumnCase& c = C();
    double value = 0;
    const QString text = NewText(c.fmt, Cache(), value);
    psim::InjectFault(ReadFn(), Module(), PerModule() ? -1 : Channel(), c.parameter);
    psim::ClearJournal();
    TypeAndCommit(text);
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].text, ReadText(c.parameter));
    EXPECT_EQ(psim::ParameterCalls(), (std::vector<std::string> {WriteCall(value), ReadCall(ReadFn(), c.parameter)}));
    // The write went through, but the failed read-back leaves the typed text in the cell.
    EXPECT_EQ(Shown(), text);
}

using DependentCommitTest = ColumnCommitTest;

// The first dependent's read-back fails, so later dependents are not read. Their cell is compared
// with its text from before the commit.
TEST_P(DependentCommitTest, RefusedDependentReadBackStopsTheLaterOnes)
{
    const ColumnCase& c = C();
    Open();
    const Dependent& first = c.dependents[0];
    psim::InjectFault("Quilo16ReadSglChanPar", 0, Channel(), first.parameter);
    const QString laterCell = c.dependents.size() > 1 ? Cell(c.dependents[1].grid, Row(), c.dependents[1].col) : "";
    double value = 0;
    const QString text = NewText(c.fmt, Cache(), value);
    psim::ClearJournal();
    TypeAndCommit(text);
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].text, ReadText(first.parameter));
    EXPECT_EQ(psim::ParameterCalls(),
              (std::vector<std::string> {WriteCall(value), ReadCall(ReadFn(), c.parameter),
                                         ReadCall("Quilo16ReadSglChanPar", first.parameter)}));
    EXPECT_EQ(Shown(), Display(c.fmt, ModuleValue(c.parameter))); // the edited cell is already shown
    if (c.dependents.size() > 1) {
        EXPECT_EQ(Cell(c.dependents[1].grid, Row(), c.dependents[1].col), laterCell);
    }
}

// For decimal columns, invalid or empty text puts the cached text back and calls nothing. For hex
// columns, "X1" reads as 0. If the cache already held 0, a non-zero value is committed first, so 0
// is a change and is written.
TEST_P(ColumnCommitTest, TextThatIsNoNumberBringsTheCacheBackHexTextCountsZero)
{
    Open();
    const ColumnCase& c = C();
    psim::ClearJournal();
    if (!IsHex(c.fmt)) {
        const QString before = Shown();
        for (const QString& text : {QStringLiteral("1.2.3"), QString(), QStringLiteral(".")}) {
            TypeAndCommit(text);
            EXPECT_EQ(Shown(), before) << text.toStdString();
        }
        EXPECT_TRUE(psim::ParameterCalls().empty());
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        return;
    }
    // Unreadable hexadecimal text is the value 0, committed like any other.
    if (Cache() == 0) {
        double value = 0;
        TypeAndCommit(NewText(c.fmt, 0, value));
        ASSERT_NE(Cache(), 0);
        psim::ClearJournal();
    }
    TypeAndCommit(QStringLiteral("X1"));
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_FALSE(psim::ParameterCalls().empty());
    EXPECT_EQ(psim::ParameterCalls().front(), WriteCall(0));
    EXPECT_EQ(ModuleValue(c.parameter), 0);
    EXPECT_EQ(Shown(), QStringLiteral("00000000"));
}

// With the modules marked as not booted, the commit calls nothing and shows no box. The typed text
// stays, the cache is unchanged and the editor is closed.
TEST_P(ColumnCommitTest, NotBootedKeepsTheTypedTextAndCallsNothing)
{
    Open();
    const ColumnCase& c = C();
    const double before = Cache();
    double value = 0;
    const QString text = NewText(c.fmt, before, value);
    G().ModulesBooted = false;
    psim::ClearJournal();
    TypeAndCommit(text);
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(Shown(), text);
    EXPECT_EQ(Cache(), before);
    EXPECT_FALSE(form->Grid(c.grid).Editor()->IsOpen());
}

std::string Label(const ::testing::TestParamInfo<ColumnCase>& info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P(Columns, ColumnCommitTest, ::testing::ValuesIn(Columns), Label);
// The dependent tests run only over columns that have dependents.
INSTANTIATE_TEST_SUITE_P(Columns, DependentCommitTest, ::testing::ValuesIn(ColumnsWithDependents()), Label);

} // namespace
