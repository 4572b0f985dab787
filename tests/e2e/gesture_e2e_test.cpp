// A control panel's gestures on a converter that answers after the link's
// wire time: a region's X offset dragged, the input selection and the
// audio input toggled, each set acknowledged. Once the last set is
// acknowledged the converter takes at most the block in flight and then
// the last value, and holds it; the gesture takes fewer blocks than sets;
// and the text the daemon derives (the region text, the audio status text)
// never shows a state older than one it showed, and after the last set
// changes at most twice too. The store and Portvane are the built
// programs; the converter is served by the test, which reads its memory
// after every command.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "childprocess.h"
#include "gesture.h"
#include "portvanerig.h"
#include "roiscaler/block/scalerblock.h"

namespace {

using tovik::test::Gesture;
using tovik::test::GestureFigures;
using tovik::test::GestureRun;
using tovik::test::PortvaneRig;
using tovik::test::ServedConverter;
using tovik::test::WaitUntil;

using Memory = std::vector<uint8_t>;

int FieldOf(const roiscaler::RoiModel& model, const Memory& memory, int field)
{
    if (memory.size() < size_t(CRoiScalerBlock::kImageBytes))
        return -1;
    CRoiScalerBlock block(nullptr, 0, 0, model);
    block.Unpack(memory.data());
    return block.Field(field);
}

struct Case {
    const char* name;
    int type;
    int modelNumber;
    const char* parameter;
    const char* text;
    Gesture::TextValue textValue;
    ServedConverter::Field field;
    const char* before;
    int beforeValue;
    std::vector<int> values;
    double setsPerSecond;
};

const Case kCases[] = {
    // A free selection first, so that the offset is the client's.
    {"RegionDragged", 5, 6, "eParamID_CfgInX", "eParamID_InScreenProxy",
     [](const std::string& t) { return tovik::test::RegionMember(t, "x"); },
     [](const Memory& m) { return FieldOf(roiscaler::kHestraModel, m, RoiField::_inputHStartOffset); },
     "eParamID_CfgInMode", 1, tovik::test::Drag(100, 60, 10), 30},
    // The one-index model's selection is its device code.
    {"SelectionToggled", 5, 6, "eParamID_CfgInMode", "eParamID_InScreenProxy",
     [](const std::string& t) { return tovik::test::RegionMember(t, "mode"); },
     [](const Memory& m) { return FieldOf(roiscaler::kHestraModel, m, RoiField::_swStateSelect) & 0x0F; },
     "eParamID_CfgInMode", 1, tovik::test::Toggles(7, 1, 11), 20},
    // Analog (1) is both audio bits 6 and 2, the input's own (0) neither.
    {"AudioInputToggled", 14, 15, "eParamID_AudInSelect", "eParamID_ImageSdiOutAudio",
     [](const std::string& t) { return t == "Aud: Analog" ? 1 : t == "Aud: DP" ? 0 : -1; },
     [](const Memory& m) {
         const int control = FieldOf(roiscaler::kMardexModel, m, RoiField::_audioControl);
         return control < 0 ? -1 : (control & 0x44) == 0x44 ? 1 : (control & 0xC4) == 0 ? 0 : -1;
     },
     nullptr, 0, tovik::test::Toggles(1, 0, 11), 20},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class GestureTest : public ::testing::TestWithParam<Case> {};

TEST_P(GestureTest, TheConverterHoldsTheLastSetWithinOneBlockAndTheTextNeverGoesBack)
{
    const Case& c = GetParam();
    PortvaneRig rig("tovik-gesture");
    ServedConverter converter(c.type, c.field);
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(converter.Start(rig.Link("ttyA")));
    rig.Attach("ttyA");
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, 30000)) << rig.DaemonLog();
    // The wrapper's first rereads are over.
    ASSERT_TRUE(converter.WaitForTimerReread(0, 30000));
    if (c.before) {
        Gesture before(1, c.modelNumber, c.before, "", nullptr);
        const size_t mark = converter.CommandCount();
        ASSERT_TRUE(before.Ok());
        ASSERT_TRUE(before.Set(c.beforeValue));
        ASSERT_TRUE(converter.WaitForTimerReread(mark, 30000));
    }

    Gesture gesture(1, c.modelNumber, c.parameter, c.text, c.textValue);
    ASSERT_TRUE(gesture.Ok());
    const size_t mark = converter.CommandCount();
    const GestureRun run = gesture.Run(c.values, c.setsPerSecond);
    const int last = c.values.back();
    ASSERT_TRUE(converter.WaitForTimerReread(mark, 60000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<tovik::test::GestureText> texts = gesture.Texts();
            return !texts.empty() && texts.back().value == last;
        },
        30000))
        << gesture.ReadText();
    const GestureFigures f = tovik::test::Figures(run, converter.Commands(), gesture.Texts());

    EXPECT_EQ(f.refused, 0);
    EXPECT_EQ(f.field, last) << "the converter holds the last value set";
    EXPECT_EQ(converter.FieldNow(), last);
    EXPECT_LE(f.writesAfter, 2) << "blocks written after the last set";
    EXPECT_LE(f.movesAfter, 2) << "the converter's value changed after the last set";
    EXPECT_LT(f.blockWrites, f.sets);
    EXPECT_EQ(f.textBack, 0) << "derived texts older than one shown before";
    EXPECT_LE(f.textStepsAfter, 2) << "the derived text changed after the last set";
}

INSTANTIATE_TEST_SUITE_P(Gestures, GestureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
