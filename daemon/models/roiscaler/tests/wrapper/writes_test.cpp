// A configuration write the converter does not take (an error status, an
// unknown-command answer, a wrong code, garbage, no answer to the opening
// command or to a chunk) is not the converter's: its changes stay
// unreached, the block keeps them, and the configuration timer writes them
// once more. Taken then, they reach the converter and nothing is lost; the
// rewrite refused too, the converter is let go and one line counts the
// sets it never took.
#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <optional>

#include "changedelivery.h"
#include "lossline.h"
#include "messagelog.h"
#include "wrapperrig.h"

using namespace roiscaler;

namespace {

const int kConfigId = 3;
const int kWriteConfig = 0x8B;
const int kSendData = 0x88;

using Kind = convsim::Fault::Kind;

TEST(RoiWrapperWrites, ARefusedWriteIsTriedAgainAndALastingRefusalLetsTheConverterGo)
{
    const struct {
        const char* name;
        std::optional<Kind> refusal; // none: every write is taken
        int code;
        bool lasting; // the timer's rewrite is refused too
    } rows[] = {
        {"taken", std::nullopt, kWriteConfig, false},
        {"error status, passing", Kind::ErrorStatus, kWriteConfig, false},
        {"error status, lasting", Kind::ErrorStatus, kWriteConfig, true},
        {"unknown command, passing", Kind::UnknownCommand, kWriteConfig, false},
        {"unknown command, lasting", Kind::UnknownCommand, kWriteConfig, true},
        {"wrong code, passing", Kind::WrongCode, kWriteConfig, false},
        {"wrong code, lasting", Kind::WrongCode, kWriteConfig, true},
        {"garbage, passing", Kind::Garbage, kWriteConfig, false},
        {"garbage, lasting", Kind::Garbage, kWriteConfig, true},
        {"no answer, passing", Kind::Silence, kWriteConfig, false},
        {"no answer, lasting", Kind::Silence, kWriteConfig, true},
        {"a chunk refused, passing", Kind::ErrorStatus, kSendData, false},
        {"a chunk refused, lasting", Kind::ErrorStatus, kSendData, true},
        {"no answer to a chunk, lasting", Kind::Silence, kSendData, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // What an earlier row left held goes out first.
        LossLine::SayAllHeld();
        tovik::test::MessageLog log;
        auto rig = std::make_unique<WrapperRig>(kHestra);
        ASSERT_TRUE(rig->Start());
        ASSERT_TRUE(rig->Bind(kConfigId));
        RoiScalerWrapper& w = rig->W();
        // As the converter's handler hears the loss.
        QObject::connect(&w, &DeviceWrapper::CommError, [&] {
            rig->Connection().Delivery()->Closing(w.LossWritesRefused() ? LossCause::WritesRefused
                                                                        : LossCause::ConverterLost);
        });
        if (row.refusal) {
            convsim::Fault refuse;
            refuse.kind = *row.refusal;
            refuse.code = row.code;
            refuse.times = row.lasting ? 0 : 1;
            rig->Sim().AddFault(refuse);
        }
        const quint64 reached = w.ChangesReached();
        const quint32 smpte = rig->Id(Param::InRgbRange);
        ASSERT_EQ(rig->MemoryField(RoiField::_isSmpte), 0);

        ASSERT_TRUE(rig->ClientSet(smpte, 1u));
        ASSERT_TRUE(WaitFor([&] { return rig->Connection().Delivery()->RunsHandedOver() == 1; }));
        EXPECT_FALSE(w.HasCommError()) << "one refusal is no loss";
        EXPECT_EQ(rig->Field(RoiField::_isSmpte), 1) << "the block keeps the change through the reread";
        EXPECT_EQ(rig->U(Param::InRgbRange), 1u);
        if (!row.refusal) {
            EXPECT_EQ(rig->MemoryField(RoiField::_isSmpte), 1);
            EXPECT_GT(w.ChangesReached(), reached);
            continue;
        }
        EXPECT_EQ(rig->MemoryField(RoiField::_isSmpte), 0) << "not the converter's";
        EXPECT_EQ(w.ChangesReached(), reached) << "not reached";
        ASSERT_TRUE(w.ConfigTimer()->isActive()) << "the rewrite is due";

        w.ConfigTimer()->stop();
        w.UpdateConfig();
        if (row.lasting) {
            EXPECT_TRUE(w.HasCommError()) << "let go";
            EXPECT_TRUE(w.LossWritesRefused());
            EXPECT_FALSE(w.ConfigTimer()->isActive());
            EXPECT_EQ(rig->MemoryField(RoiField::_isSmpte), 0);
            EXPECT_EQ(w.ChangesReached(), reached);
        } else {
            EXPECT_FALSE(w.HasCommError());
            EXPECT_EQ(rig->MemoryField(RoiField::_isSmpte), 1) << "the rewrite took it";
            EXPECT_GT(w.ChangesReached(), reached);
            EXPECT_EQ(rig->Field(RoiField::_isSmpte), 1);
        }
        rig.reset();
        LossLine::SayAllHeld();
        const QString line = QStringLiteral("Config %1: 1 acknowledged changes given up: the converter refused its "
                                            "configuration writes and was let go")
                                 .arg(kConfigId);
        EXPECT_EQ(log.Count(line), row.lasting ? 1 : 0) << log.Lines().join('\n').toStdString();
        EXPECT_EQ(log.Count(QStringLiteral("acknowledged changes given up")), row.lasting ? 1 : 0);
    }
}

// While a refused write waits, the changes that come after it are applied
// on the converter as it is to hold them, and the next write taken carries
// them all: nothing is counted as lost.
TEST(RoiWrapperWrites, AWriteTakenAfterARefusalCarriesWhatWaited)
{
    WrapperRig rig(kHestra);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Bind(kConfigId));
    RoiScalerWrapper& w = rig.W();
    convsim::Fault refuse;
    refuse.kind = Kind::ErrorStatus;
    refuse.code = kWriteConfig;
    refuse.times = 1;
    rig.Sim().AddFault(refuse);
    const quint64 reached = w.ChangesReached();

    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::InRgbRange), 1u));
    ASSERT_TRUE(WaitFor([&] { return rig.Connection().Delivery()->RunsHandedOver() == 1; }));
    ASSERT_EQ(w.ChangesReached(), reached);
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::OutFlickerFiltering), 1u));
    ASSERT_TRUE(WaitFor([&] { return rig.Connection().Delivery()->RunsHandedOver() == 2; }));
    EXPECT_GT(w.ChangesReached(), reached);
    EXPECT_EQ(rig.MemoryField(RoiField::_isSmpte), 1) << "the earlier change, carried";
    EXPECT_EQ(rig.MemoryField(RoiField::_flickerFiltering), 1);
    EXPECT_FALSE(w.HasCommError());
}

} // namespace
