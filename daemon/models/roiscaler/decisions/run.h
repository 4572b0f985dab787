// A run of clients' changes applied as one, so that the converter gets the
// block once however many changes waited. Each change's decision is taken
// in turn as the wrapper takes a change on its own (its setter, then the
// configuration read with its readback and status pass), on the scene the
// change before left once its configuration timer had rewritten and reread
// the converter as often as that changed something; but on the converter
// as held in memory: it holds what it is sent, a reread reads the image
// written last, its status is the image read last, its identity the one
// published and its monitor's name the one shown. The scene ends as the
// changes one by one, each left to settle, would leave it. What talks to
// the converter comes once: the module name and the block streamed and
// written as the last of each left them (in the order the last two came),
// then what the last change asks: the timer, and the configuration read or
// the values published. The debug lines come as the converter's own reads
// would give them: the changes' own lines once each, none of the reads
// replayed in memory (the read after the run gives its lines).
#ifndef PORTVANE_ROISCALER_DECISIONS_RUN_H
#define PORTVANE_ROISCALER_DECISIONS_RUN_H

#include "paramchange.h"
#include "roiscaler/decisions/scene.h"

namespace roiscaler {

// What the wrapper knows of its converter beyond the scene.
struct HeldConverter {
    // The converter's configuration memory: what a reread reads, but for
    // the status mirrors, which the block keeps.
    BlockImage memory;
    // The converter's release watches the input format (WatchInput).
    bool releaseWatches;
};

// What a run of changes does, in order, on a linked converter, as the
// delivery (ChangeDelivery) hands them over (their times go unused): one
// change is its Dispatch, whose effects the wrapper takes as ever; more are
// applied in memory and their effects come once. A client's set of the
// value its config showed that the scene still shows when its turn comes
// (StillShown) is passed over; a run of nothing else leaves the scene.
RoiOutcome DecideRun(const RoiContext& context, RoiScene scene, const HeldConverter& converter,
                     const ParamChanges& run);

// Whether the change repeats the value its config showed (a client set it
// again) and the scene shows that value still: then it changes nothing. An
// action's value is never shown (its parameter shows 0), so a request
// pressed again is done again.
bool StillShown(const RoiScene& scene, const ParamChange& change);

// The scene the changes leave one after the other on the converter held in
// memory, each left to settle (its configuration timer's rewrites and
// rereads as often as they change something), as a wrapper that took them
// one by one would end; the scene settled first.
RoiScene SettleEach(const RoiContext& context, RoiScene scene, const HeldConverter& converter,
                    const ParamChanges& changes);

// The block a read of the converter gives: the fields of the image its
// configuration memory holds, the others (the status mirrors) as the block
// has them.
BlockImage ReadBlock(const RoiModel& model, const BlockImage& block, const BlockImage& memory);

// The identity as the values publish it.
RoiIdentity PublishedIdentity(const RoiModel& model, const ParamValues& values);

} // namespace roiscaler

#endif
