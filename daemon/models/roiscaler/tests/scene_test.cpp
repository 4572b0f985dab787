// Steps and outcomes: a new scene's block is its model's own, steps compose
// in order, and no composition can drop the next decision an outcome names.
// What the compiler refuses is checked here too: an outcome is never taken
// for a step, and nothing is composed after an outcome's next decision.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "blockmodels.h"
#include "rulestesting.h"

using namespace rulestesting;

namespace {

// Whether Into::Then takes a Step.
template <typename Into, typename Step, typename = void>
struct Composes : std::false_type {};
template <typename Into, typename Step>
struct Composes<Into, Step, std::void_t<decltype(std::declval<Into&>().Then(std::declval<Step>()))>>
    : std::true_type {};

static_assert(Composes<RoiStep, RoiStep>::value, "steps compose");
static_assert(Composes<RoiStep, const RoiStep&>::value, "steps compose");
static_assert(!Composes<RoiStep, RoiOutcome>::value, "an outcome is refused with its next decision");
static_assert(!Composes<RoiStep, const RoiOutcome&>::value, "an outcome is refused with its next decision");
static_assert(!Composes<RoiOutcome, RoiStep>::value, "nothing is composed after a next decision is named");
static_assert(!std::is_constructible<RoiStep, RoiOutcome>::value, "an outcome is no step");
static_assert(!std::is_constructible<RoiStep, const RoiOutcome&>::value, "an outcome is no step");
static_assert(!std::is_assignable<RoiStep&, RoiOutcome>::value, "an outcome is no step");
static_assert(!std::is_assignable<RoiStep&, const RoiOutcome&>::value, "an outcome is no step");
static_assert(std::is_convertible<RoiStep, RoiOutcome>::value, "a step is an outcome naming nothing");

// The block image of a model row holds the defaults of the block class its
// registry row names; a row without a block of its own stops the process
// rather than take another model's defaults.
TEST(RoiScene, ANewBlockImageIsTheModelsOwnBlock)
{
    for (const BlockModel& m : kBlockModels) {
        SCOPED_TRACE(m.name);
        const std::unique_ptr<CRoiScalerBlock> block(m.make(nullptr, 0));
        EXPECT_EQ(BlockImage(block->Model()), BlockImage(*block));
    }
    EXPECT_NE(BlockImage(M), BlockImage(H));
}

TEST(RoiSceneDeathTest, AModelRowWithoutABlockStopsTheProcess)
{
    RoiModel fifth = Q;
    fifth.name = "Fifth";
    fifth.blockBit = 16;
    EXPECT_DEATH(BlockImage{fifth}, "ROI model without a block of its own: Fifth");
}

// A composed step: its effects after the first step's, its scene the
// later one; an outcome made of it names no next decision, and a next
// decision named afterwards is run after all the composed effects.
TEST(RoiScene, StepsComposeInOrderAndTheNextDecisionComesLast)
{
    const RoiContext c = Linked(M, Typical());
    RoiStep step(NewScene(M));
    step.Add(effect::Debug{QStringLiteral("first")});
    RoiStep after(step.scene);
    after.scene.block.Set(RoiField::_horizontalDelay, 77);
    after.Add(effect::Debug{QStringLiteral("second")});
    after.Add(effect::RestartTimer{});
    step.Then(std::move(after));
    EXPECT_EQ(step.scene.block[RoiField::_horizontalDelay], 77);
    EXPECT_EQ(DebugLines(step), (std::vector<QString>{"first", "second"}));
    EXPECT_EQ(Actions(step), "DDT");

    RoiOutcome outcome(std::move(step));
    EXPECT_FALSE(outcome.next);
    outcome.next = next::RevertToAuto{};
    EXPECT_EQ(Actions(outcome), "DDTV");

    // The readback cuts both delays as one composed step.
    const RoiOutcome cut = Continue(c, NewScene(M), next::ClampDelays{300, 20});
    EXPECT_FALSE(cut.next);
    EXPECT_EQ(cut.scene.block[RoiField::_horizontalDelay], 300);
    EXPECT_EQ(cut.scene.block[RoiField::_verticalDelay], 20);
    ASSERT_EQ(Writes(cut).size(), 2u);
    EXPECT_EQ(Writes(cut)[0][RoiField::_horizontalDelay], 300);
    EXPECT_EQ(Writes(cut)[0][RoiField::_verticalDelay], 0) << "the vertical delay goes out after";
    EXPECT_EQ(Writes(cut)[1][RoiField::_verticalDelay], 20);
}

} // namespace
