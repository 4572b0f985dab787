// A configuration write the converter does not take (an error status, an
// unknown-command answer, a wrong code, garbage, no answer to the opening
// command or to a chunk) is not the converter's: its changes stay
// unreached, the block keeps them, and the refusal check writes them once
// more. Taken then, they reach the converter and nothing is lost; the
// rewrite refused too, the refusal lasts: one line says what the converter
// answers, the sets it never took are given up with a line that counts
// them, and the converter is kept and reread; until it takes a write
// again, which one line says.
#include <gtest/gtest.h>

#include <QObject>
#include <QRegularExpression>

#include <map>
#include <memory>
#include <optional>

#include "changedelivery.h"
#include "lossline.h"
#include "roiscaler/decisions/bindings.h"
#include "messagelog.h"
#include "wrapperrig.h"

using namespace roiscaler;

namespace {

const int kConfigId = 3;
const int kWriteConfig = 0x8B;
const int kSendData = 0x88;

using Kind = convsim::Fault::Kind;

// A config of its own for each case: its loss lines are said at once, not
// held by the second of an earlier case's line.
int FreshConfigId()
{
    // Ids to 255; one comes again 50 cases later, its last line long said.
    static int sCase = 0;
    return 150 + sCase++ % 50;
}

TEST(RoiWrapperWrites, ARefusedWriteIsCheckedOnceMoreAndALastingRefusalKeepsTheConverter)
{
    const struct {
        const char* name;
        Kind kind;
        int code;
        const char* answer;
    } kinds[] = {
        {"error status", Kind::ErrorStatus, kWriteConfig, "error status 0x01"},
        {"unknown command", Kind::UnknownCommand, kWriteConfig, "an unknown-command answer"},
        {"wrong code", Kind::WrongCode, kWriteConfig, "a wrong reply"},
        {"garbage", Kind::Garbage, kWriteConfig, "a garbled answer"},
        {"no answer", Kind::Silence, kWriteConfig, "no answer"},
        {"a chunk refused", Kind::ErrorStatus, kSendData, "error status 0x01"},
        {"no answer to a chunk", Kind::Silence, kSendData, "no answer"},
    };
    // Writes refused: none, the set's only, the set's and the check's, every one.
    const struct {
        const char* name;
        std::optional<unsigned> times;
    } refusals[] = {{"taken", std::nullopt}, {"once", 1u}, {"twice", 2u}, {"lasting", 0u}};
    for (const auto& k : kinds) {
        for (const auto& r : refusals) {
            SCOPED_TRACE(std::string(k.name) + ", " + r.name);
            const bool refused = r.times.has_value();
            const bool lasting = refused && *r.times != 1;
            // What an earlier row left held goes out first.
            RefusalCase c(kHestra);
            const int configId = FreshConfigId();
            ASSERT_TRUE(c.Start(configId));
            RoiScalerWrapper& w = c.W();
            ChangeDelivery& delivery = c.Delivery();
            if (refused)
                c.Refuse(k.kind, k.code, *r.times);
            const QString refusesLine = RefusalCase::RefusesLine(k.answer);
            const QString againLine = RefusalCase::AgainLine();
            const quint64 reached = w.ChangesReached();
            const quint32 smpte = c.rig->Id(Param::InRgbRange);
            const quint32 flicker = c.rig->Id(Param::OutFlickerFiltering);
            ASSERT_EQ(c.rig->MemoryField(RoiField::_isSmpte), 0);

            ASSERT_TRUE(c.rig->ClientSet(smpte, 1u));
            ASSERT_TRUE(WaitFor([&] { return delivery.RunsHandedOver() == 1; }));
            // The test says when the check and the configuration timer come.
            w.RefusalTimer()->stop();
            w.ConfigTimer()->stop();
            EXPECT_FALSE(w.HasCommError()) << "one refusal is no loss";
            EXPECT_EQ(c.rig->Field(RoiField::_isSmpte), 1) << "the block keeps the change through the reread";
            EXPECT_EQ(c.rig->U(Param::InRgbRange), 1u);
            EXPECT_EQ(c.rig->MemoryField(RoiField::_isSmpte), refused ? 0 : 1);
            EXPECT_EQ(w.ChangesReached() > reached, !refused);
            EXPECT_EQ(w.RefusalPending(), refused);

            w.CheckRefusal();
            EXPECT_FALSE(w.HasCommError()) << "kept";
            EXPECT_TRUE(w.StatusPollTimer()->isActive()) << "still polled";
            EXPECT_EQ(w.RefusesWrites(), lasting);
            EXPECT_EQ(c.log.Count(refusesLine), lasting ? 1 : 0) << c.log.Lines().join('\n').toStdString();
            EXPECT_EQ(c.rig->MemoryField(RoiField::_isSmpte), lasting ? 0 : 1);
            EXPECT_EQ(w.ChangesReached() > reached, !lasting);
            // What the converter holds, in the wrapper and in the store.
            EXPECT_EQ(c.rig->Field(RoiField::_isSmpte), lasting ? 0 : 1);
            EXPECT_EQ(c.rig->U(Param::InRgbRange), lasting ? 0u : 1u);
            EXPECT_TRUE(WaitFor([&] { return c.rig->ClientRead(smpte) == (lasting ? 0 : 1); }));
            EXPECT_EQ(GivenUpIn(c.log, configId, LossCause::WritesRefused), lasting ? 1 : 0) << "said at once";

            // A set while it refuses: given up at once, the converter reread.
            ASSERT_TRUE(c.rig->ClientSet(flicker, 1u));
            ASSERT_TRUE(WaitFor([&] { return delivery.RunsHandedOver() == 2; }));
            const bool refusesStill = refused && *r.times == 0;
            EXPECT_EQ(c.rig->MemoryField(RoiField::_flickerFiltering), refusesStill ? 0 : 1);
            EXPECT_EQ(c.rig->Field(RoiField::_flickerFiltering), refusesStill ? 0 : 1);
            EXPECT_FALSE(w.RefusalPending()) << "no second check";
            EXPECT_EQ(c.log.Count(againLine), *r.times == 2 && refused ? 1 : 0);
            // The configuration timer's rewrite and reread say nothing more.
            w.ConfigTimer()->stop();
            w.UpdateConfig();
            EXPECT_EQ(c.log.Count(refusesLine), lasting ? 1 : 0);
            EXPECT_EQ(c.rig->Field(RoiField::_flickerFiltering), refusesStill ? 0 : 1);

            c.rig->Sim().ClearFaults();
            ASSERT_TRUE(c.rig->ClientSet(c.rig->Id(Param::GenHDelay), 300u));
            ASSERT_TRUE(WaitFor([&] { return delivery.RunsHandedOver() == 3; }));
            EXPECT_EQ(c.rig->MemoryField(RoiField::_horizontalDelay), 300) << "the next set reaches it";
            EXPECT_FALSE(w.RefusesWrites());
            EXPECT_EQ(c.log.Count(againLine), lasting ? 1 : 0);
            EXPECT_FALSE(w.HasCommError());
            c.rig.reset();
            LossLine::SayAllHeld();
            EXPECT_EQ(GivenUpIn(c.log, configId, LossCause::WritesRefused), lasting ? (refusesStill ? 2 : 1) : 0) << c.log.Lines().join('\n').toStdString();
            EXPECT_EQ(c.log.Count(QStringLiteral("acknowledged changes given up")),
                      c.log.Count(QStringLiteral("the converter refuses its configuration writes\""))) << "no other loss";
        }
    }
}

// Every value of the config as a client reads it, by parameter name.
std::map<std::string, QString> ConfigShown(WrapperRig& rig)
{
    std::map<std::string, QString> shown;
    for (std::size_t p = 0; p < kParamCount; ++p) {
        const Param param = Param(p);
        if (!rig.Model().Has(param))
            continue;
        const quint32 id = rig.Id(param);
        shown[ParamName(param)] = rig.Value(id).type() == QVariant::String ? rig.ClientText(id)
                                                                           : QString::number(rig.ClientRead(id));
    }
    return shown;
}

std::string Differences(const std::map<std::string, QString>& before, const std::map<std::string, QString>& now)
{
    std::string text;
    for (const auto& v : before)
        if (now.at(v.first) != v.second)
            text += v.first + " " + now.at(v.first).toStdString() + " (held " + v.second.toStdString() + "); ";
    return text;
}

// The registers of the block whose live value differs from the
// configuration memory's, but for the bits the converter reports itself
// (register 20's input-format bit, 23's bit 4, 42 and 43).
std::string LiveApart(WrapperRig& rig)
{
    std::string text;
    for (int reg = 3; reg <= 43; ++reg) {
        const UByte own = reg == 20 ? 0x40 : reg == 23 ? 0x10 : reg >= 42 ? 0xFF : 0x00;
        if ((rig.Live(reg) & ~own) != (rig.Memory(reg) & ~own))
            text += "register " + std::to_string(reg) + " runs " + std::to_string(rig.Live(reg)) + ", holds "
                    + std::to_string(rig.Memory(reg)) + "; ";
    }
    return text;
}

// Once the converter refuses its writes, every value of its config shows
// what it holds, within the reread that follows the refusal said and
// after every set it refuses: the regions, their texts, the selection,
// the fit and the output format too, on every model; and its live
// registers, which took the streams of those sets, run it. Nothing
// changes at the status polls that follow, nor when the converter takes
// writes again before the next set; that set reaches it.
TEST(RoiWrapperWrites, WhileARefusalLastsTheConfigShowsWhatTheConverterHolds)
{
    const struct {
        Param param;
        QVariant value;
    } sets[] = {
        {Param::CfgInX, 300u}, {Param::CfgInY, 200u}, {Param::CfgInW, 640u}, {Param::CfgInH, 360u},
        {Param::CfgOutX, 100u}, {Param::CfgOutY, 50u}, {Param::CfgOutW, 800u}, {Param::CfgOutH, 450u},
        {Param::InScreenProxy, QString("{\"mode\":\"1\",\"x\":\"40\",\"y\":\"30\",\"w\":\"400\",\"h\":\"300\"}")},
        {Param::OutScreenProxy, QString("{\"mode\":\"4\",\"x\":\"60\",\"y\":\"20\",\"w\":\"500\",\"h\":\"400\"}")},
        {Param::CfgInMode, 0u}, {Param::CfgOutMode, 2u}, {Param::OutRoiFormat, 2u}, {Param::GenHDelay, 300u},
        {Param::EDIDFlowThru, 0u}, {Param::CfgOutRotation, 1u},
    };
    for (int type : kScalerTypes) {
        SCOPED_TRACE(ModelName(type));
        RefusalCase c(type);
        ASSERT_TRUE(c.Start(FreshConfigId()));
        WrapperRig& rig = *c.rig;
        tovik::test::MessageLog& log = c.log;
        RoiScalerWrapper& w = c.W();
        ChangeDelivery& delivery = c.Delivery();
        // A free input region, a variable output window: every coordinate
        // setter acts. Taken, then the configuration timer's rewrite.
        ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInMode), 1u));
        ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgOutMode), 4u));
        ASSERT_TRUE(WaitFor([&] { return delivery.RunsHandedOver() >= 1 && delivery.Waiting() == 0; }));
        int runs = delivery.RunsHandedOver();
        w.ConfigTimer()->stop();
        w.UpdateConfig();
        const std::map<std::string, QString> held = ConfigShown(rig);
        ASSERT_EQ(held.at("CfgOutMode"), QString("4"));

        c.Refuse(Kind::ErrorStatus, kWriteConfig, 0);
        bool first = true;
        for (const auto& set : sets) {
            if (!rig.Model().Has(set.param))
                continue;
            SCOPED_TRACE(ParamName(set.param));
            ASSERT_TRUE(rig.ClientSet(rig.Id(set.param), set.value));
            ASSERT_TRUE(WaitFor([&] { return delivery.RunsHandedOver() > runs; }));
            runs = delivery.RunsHandedOver();
            // A region text is written by the configuration timer.
            w.ConfigTimer()->stop();
            if (AfterChange(rig.Model(), rig.Id(set.param)) == After::Publish)
                w.UpdateConfig();
            if (first) {
                ASSERT_TRUE(w.RefusalPending());
                w.RefusalTimer()->stop();
                w.CheckRefusal();
                ASSERT_TRUE(w.RefusesWrites());
                first = false;
            }
            EXPECT_EQ(Differences(held, ConfigShown(rig)), "");
            EXPECT_EQ(LiveApart(rig), "") << "the converter runs what it holds";
        }
        rig.Poll();
        EXPECT_EQ(Differences(held, ConfigShown(rig)), "") << "at a status poll";
        rig.Sim().ClearFaults();
        rig.Poll();
        EXPECT_EQ(Differences(held, ConfigShown(rig)), "") << "after the fault ends";
        ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInX), 10u));
        ASSERT_TRUE(WaitFor([&] { return delivery.RunsHandedOver() > runs; }));
        EXPECT_EQ(rig.ClientRead(rig.Id(Param::CfgInX)), 10);
        EXPECT_EQ(rig.MemoryField(RoiField::_inputHStartOffset), 10) << "the next set reaches it";
        EXPECT_EQ(log.Count(QStringLiteral("takes its configuration writes again")), 1);
    }
}

// While a refused write waits, the changes that come after it are applied
// on the converter as it is to hold them, and the next write taken carries
// them all: nothing is counted as lost. Also when a change of a run writes
// nothing and the run rereads the converter in memory before the next one.
TEST(RoiWrapperWrites, AWriteTakenAfterARefusalCarriesWhatWaited)
{
    const struct {
        const char* name;
        bool readOnlyFirst; // a run: a set of a read-only value, then the flag
    } rows[] = {{"a set", false}, {"a run that rereads before its write", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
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
        if (row.readOnlyFirst) {
            // As the delivery hands a run over.
            w.ApplyRun(ParamChanges{ParamChange{rig.Id(Param::FpgaVersion), QString("9.9"), LumoTimeStamp()},
                                    ParamChange{rig.Id(Param::OutFlickerFiltering), 1u, LumoTimeStamp()}});
        } else {
            ASSERT_TRUE(rig.ClientSet(rig.Id(Param::OutFlickerFiltering), 1u));
            ASSERT_TRUE(WaitFor([&] { return rig.Connection().Delivery()->RunsHandedOver() == 2; }));
        }
        EXPECT_GT(w.ChangesReached(), reached);
        EXPECT_EQ(rig.MemoryField(RoiField::_isSmpte), 1) << "the earlier change, carried";
        EXPECT_EQ(rig.MemoryField(RoiField::_flickerFiltering), 1);
        EXPECT_FALSE(w.RefusalPending()) << "the refusal passed";
        EXPECT_FALSE(w.HasCommError());
    }
}

} // namespace
