// Why a converter's config gives up what its converter did not take: the
// one decision of a loss's cause, from how the converter's end came and
// what its wrapper and delivery show at that moment.
#ifndef PORTVANE_CONVERTEREND_H
#define PORTVANE_CONVERTEREND_H

#include "lossline.h"
#include "protocol/ccommprotocol.h"

// What ends a converter.
enum class EndBy {
    // Its wrapper reported the loss of its converter.
    Loss,
    // The daemon's stop let it go.
    Stop,
    // Its handler went without either (the manager's own end).
    HandlerGone,
};

struct EndFacts {
    EndBy by = EndBy::HandlerGone;
    // The wrapper reported a loss (also one that came before the stop).
    bool lost = false;
    // The engine's result that ended the link (0: none given) and whether
    // the line had hung up.
    int lossResult = 0;
    bool hungUp = false;
    // How the converter's last unanswered command ended.
    CCommProtocol::Unanswered unanswered = CCommProtocol::Unanswered::None;
    // How late its last late answer began, in ms.
    qint64 lateMs = 0;
    // Changes wait in the delivery, and whether the wrapper takes them.
    bool changesWait = false;
    bool wrapperTakes = true;
};

LossCause CauseOfEnd(const EndFacts& facts);

#endif
