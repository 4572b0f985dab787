// A control panel's gestures on a converter that answers after the link's
// wire time: a region's X offset dragged, the input selection and the
// audio input toggled, each set acknowledged. Once the last set is
// acknowledged the converter takes at most the block in flight and then
// the last value, and holds it; the gesture takes fewer blocks than sets;
// and the text the daemon derives (the region text, the audio status text)
// never shows a state older than one it showed, and after the last set
// changes at most twice too (the changes the store took after the last
// acknowledgement, however late the watcher hears them). The store and
// Portvane are the built programs; the converter is served by the test,
// which reads its memory after every command (gesture.h).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gesture.h"
#include "scalerfields.h"

namespace {

using tovik::test::GestureFigures;

using Memory = std::vector<uint8_t>;
using tovik::test::ScalerField;

struct Case {
    const char* name;
    tovik::test::GesturePlan plan;
};

const Case kCases[] = {
    // A free selection first, so that the offset is the client's.
    {"RegionDragged",
     {5, 6, "eParamID_CfgInX", "eParamID_InScreenProxy",
      [](const std::string& t) { return tovik::test::RegionMember(t, "x"); },
      [](const Memory& m) { return ScalerField(roiscaler::kHestraModel, m, RoiField::_inputHStartOffset); },
      "eParamID_CfgInMode", 1, tovik::test::Drag(100, 60, 10), 30}},
    // The one-index model's selection is its device code.
    {"SelectionToggled",
     {5, 6, "eParamID_CfgInMode", "eParamID_InScreenProxy",
      [](const std::string& t) { return tovik::test::RegionMember(t, "mode"); },
      [](const Memory& m) { return ScalerField(roiscaler::kHestraModel, m, RoiField::_swStateSelect) & 0x0F; },
      "eParamID_CfgInMode", 1, tovik::test::Toggles(7, 1, 11), 20}},
    {"AudioInputToggled",
     {14, 15, "eParamID_AudInSelect", "eParamID_ImageSdiOutAudio",
      [](const std::string& t) { return t == "Aud: Analog" ? 1 : t == "Aud: DP" ? 0 : -1; },
      [](const Memory& m) { return tovik::test::ScalerAudioInput(roiscaler::kMardexModel, m); }, "", 0,
      tovik::test::Toggles(1, 0, 11), 20}},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class GestureTest : public ::testing::TestWithParam<Case> {};

TEST_P(GestureTest, TheConverterHoldsTheLastSetWithinOneBlockAndTheTextNeverGoesBack)
{
    const tovik::test::GesturePlan& plan = GetParam().plan;
    std::string error;
    const GestureFigures f = tovik::test::PlayGesture(plan, "", error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(f.refused, 0);
    EXPECT_EQ(f.field, plan.values.back()) << "the converter holds the last value set";
    EXPECT_LE(f.writesAfter, 2) << "blocks written after the last set";
    EXPECT_LE(f.movesAfter, 2) << "the converter's value changed after the last set";
    EXPECT_LT(f.blockWrites, f.sets);
    EXPECT_EQ(f.textBack, 0) << "derived texts older than one shown before";
    EXPECT_LE(f.textStepsAfter, 2) << "the derived text changed after the last set";
}

INSTANTIATE_TEST_SUITE_P(Gestures, GestureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
