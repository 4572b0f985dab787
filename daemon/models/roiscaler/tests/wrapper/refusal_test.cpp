// A converter that refuses its configuration writes while a client sets it
// at its own pace, on the wrapper's own timers: a refusal the refusal
// check's rewrite mends costs nothing; one it does not mend is said while
// the client still sets (the sets do not put the check off), every set the
// converter did not take is counted in the loss line, the store shows what
// the converter holds, the converter is kept, and once it takes writes
// again the next set reaches it and one line says so.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "changedelivery.h"
#include "lossline.h"
#include "messagelog.h"
#include "wrapperrig.h"

using namespace roiscaler;

namespace {

using Kind = convsim::Fault::Kind;

// Far beyond what the check needs on a loaded machine.
const int kBoundMs = 60000;

int FreshConfigId()
{
    // Ids to 255; one comes again 50 cases later, its last line long said.
    static int sCase = 0;
    return 200 + sCase++ % 50;
}

struct RefusalKind {
    Kind kind;
    const char* answer;
};

void PlayRows(const RefusalKind& k)
{
    // 0: one set, then none.
    const int cadencesMs[] = {0, 33, 500, 2500};
    for (bool lasting : {false, true}) {
        for (int cadenceMs : cadencesMs) {
            SCOPED_TRACE(testing::Message() << k.answer << (lasting ? ", lasting" : ", once") << ", a set every "
                                            << cadenceMs << " ms");
            RefusalCase c(kHestra);
            const int configId = FreshConfigId();
            ASSERT_TRUE(c.Start(configId));
            RoiScalerWrapper& w = c.W();
            ChangeDelivery& delivery = c.Delivery();
            const quint32 hDelay = c.rig->Id(Param::GenHDelay);
            const int held = c.rig->MemoryField(RoiField::_horizontalDelay);
            const quint64 reached = w.ChangesReached();
            c.Refuse(k.kind, 0x8B, lasting ? 0 : 1);
            const QString refusesLine = RefusalCase::RefusesLine(k.answer);
            const QString againLine = RefusalCase::AgainLine();

            // Distinct values, none the converter's.
            int sets = 0;
            int last = held;
            const auto set = [&] {
                last = 100 + sets % 800;
                if (last == held)
                    last += 800;
                ++sets;
                return c.rig->ClientSet(hDelay, quint32(last));
            };
            // Once: done when a write after the refused one settled it.
            const uint64_t mark = c.rig->Mark();
            const auto writes = [&] {
                const std::vector<int> codes = WrapperRig::Codes(c.rig->Since(mark));
                return std::count(codes.begin(), codes.end(), 0x8B);
            };
            const auto done = [&] {
                return lasting ? c.log.Count(refusesLine) > 0 : writes() >= 2 && !w.RefusalPending();
            };
            ASSERT_TRUE(set());
            if (cadenceMs == 0) {
                ASSERT_TRUE(WaitFor(done, kBoundMs)) << c.log.Lines().join('\n').toStdString();
            } else {
                QElapsedTimer bound;
                bound.start();
                // The client keeps setting until the line comes.
                while (!done()) {
                    ASSERT_LT(bound.elapsed(), kBoundMs) << sets << " sets, nothing said";
                    if (WaitFor(done, cadenceMs))
                        break;
                    ASSERT_TRUE(set());
                }
            }
            EXPECT_FALSE(w.HasCommError()) << "kept";
            EXPECT_TRUE(w.StatusPollTimer()->isActive()) << "still polled";
            EXPECT_EQ(c.log.Count(refusesLine), lasting ? 1 : 0) << c.log.Lines().join('\n').toStdString();

            if (lasting) {
                // Every set acknowledged so far given up, each once.
                EXPECT_TRUE(WaitFor([&] {
                    LossLine::SayAllHeld();
                    return GivenUpIn(c.log, configId, LossCause::WritesRefused) >= sets;
                }));
                EXPECT_EQ(GivenUpIn(c.log, configId, LossCause::WritesRefused), sets) << c.log.Lines().join('\n').toStdString();
                EXPECT_EQ(c.rig->MemoryField(RoiField::_horizontalDelay), held);
                EXPECT_TRUE(WaitFor([&] { return c.rig->ClientRead(hDelay) == held; }))
                    << "the store shows what the converter holds, not " << c.rig->ClientRead(hDelay);
                c.rig->Sim().ClearFaults();
                ASSERT_TRUE(set());
                EXPECT_TRUE(WaitFor([&] { return c.rig->MemoryField(RoiField::_horizontalDelay) == last; }))
                    << "the next set reaches it";
                EXPECT_TRUE(WaitFor([&] { return c.log.Count(againLine) == 1; })) << c.log.Lines().join('\n').toStdString();
            } else {
                EXPECT_TRUE(WaitFor([&] { return c.rig->MemoryField(RoiField::_horizontalDelay) == last; }))
                    << "the rewrite took it";
                EXPECT_GT(w.ChangesReached(), reached);
            }
            EXPECT_TRUE(WaitFor([&] { return delivery.Waiting() == 0; }));
            c.rig.reset();
            LossLine::SayAllHeld();
            EXPECT_EQ(c.log.Count(againLine), lasting ? 1 : 0);
            EXPECT_EQ(GivenUpIn(c.log, configId, LossCause::WritesRefused), lasting ? sets - 1 : 0) << "the last set was taken";
            EXPECT_EQ(c.log.Count(QStringLiteral("acknowledged changes given up")),
                      c.log.Count(QStringLiteral("the converter refuses its configuration writes\"")))
                << "no other loss";
        }
    }
}

TEST(RoiWrapperRefusal, AnErrorStatus) { PlayRows({Kind::ErrorStatus, "error status 0x01"}); }

TEST(RoiWrapperRefusal, Garbage) { PlayRows({Kind::Garbage, "a garbled answer"}); }

TEST(RoiWrapperRefusal, NoAnswer) { PlayRows({Kind::Silence, "no answer"}); }

} // namespace
