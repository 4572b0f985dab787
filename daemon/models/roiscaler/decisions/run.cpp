#include "roiscaler/decisions/run.h"

#include <optional>
#include <vector>

#include "roiscaler/decisions/bindings.h"
#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/decisions/next.h"
#include "roiscaler/decisions/readback.h"
#include "roiscaler/decisions/statuspass.h"

namespace roiscaler {

namespace {

// More timer rounds than a change needs to settle.
const int kSettleRounds = 8;

// The converter held in memory: takes the effects of the run's decisions
// on it and the scene, and keeps the last of each kind that talks to the
// converter for the run's end.
class InMemory {
public:
    InMemory(const RoiContext& context, const HeldConverter& converter, const RoiIdentity& identity)
        : _c(context), _memory(converter.memory), _releaseWatches(converter.releaseWatches), _identity(identity)
    {
    }

    // A client's change: its setter, taken, then what follows it, but for
    // the last change of the run, whose reread (or publishing) comes after
    // the block is sent. The timer is the last change's.
    RoiScene Apply(RoiScene scene, const ParamChange& change, bool last);
    RoiScene Take(RoiOutcome outcome);
    // The configuration timer's work, as often as it still changes
    // something: the block written while an input is measured, then read.
    RoiScene Settle(RoiScene scene);
    // What the converter is to get once, after the run's scene.
    RoiOutcome End(RoiScene scene) const;

private:
    void Take(const RoiEffect& effect, RoiScene& scene);
    void Write(const BlockImage& block);
    // The configuration read: the block as the memory gives it, the
    // readback and the status pass. A read replayed: its debug lines are
    // not kept; the converter's own read after the run says what is so.
    RoiScene Read(RoiScene scene);
    RoiScene ReadAndPoll(RoiScene scene);

    const RoiContext& _c;
    BlockImage _memory;
    const bool _releaseWatches;
    RoiIdentity _identity;

    // The debug lines of the changes themselves, not of the reads
    // replayed.
    std::vector<RoiEffect> _lines;
    bool _replaying = false;
    std::optional<QString> _name;
    std::optional<BlockImage> _streamed;
    std::optional<BlockImage> _written;
    bool _writtenLast = false;
    bool _restart = false;
    bool _startIfIdle = false;
    After _after = After::Reread;
};

RoiScene InMemory::Apply(RoiScene scene, const ParamChange& change, bool last)
{
    _restart = _startIfIdle = false;
    scene = Take(ApplyChange(_c, std::move(scene), change.id, change.value));
    _after = AfterChange(_c.model, change.id);
    if (!last && _after == After::Reread)
        scene = Read(std::move(scene));
    return scene;
}

RoiScene InMemory::Take(RoiOutcome outcome)
{
    RoiScene scene = std::move(outcome.scene);
    for (const RoiEffect& e : outcome.effects)
        Take(e, scene);
    if (outcome.next)
        scene = Take(Continue(_c, std::move(scene), *outcome.next));
    return scene;
}

void InMemory::Take(const RoiEffect& effect, RoiScene& scene)
{
    const RoiModel& model = _c.model;
    std::visit(Overloaded{
                   [&](const effect::StreamOut& e) {
                       _streamed = e.block;
                       _writtenLast = false;
                   },
                   [&](const effect::Write& e) { Write(e.block); },
                   [&](const effect::RestartTimer&) { _restart = true; },
                   [&](const effect::StartTimerIfIdle&) { _startIfIdle = true; },
                   [&](const effect::Debug&) {
                       if (!_replaying)
                           _lines.push_back(effect);
                   },
                   [&](const effect::DebugNamed&) {
                       if (!_replaying)
                           _lines.push_back(effect);
                   },
                   [&](const effect::ReadConfig&) { scene = Read(std::move(scene)); },
                   [&](const effect::Readback&) {
                       scene = Take(Readback(_c, std::move(scene), LinkState{true, false}, ReadbackOf::BlockHeld));
                   },
                   [&](const effect::Reread&) { scene.block = ReadBlock(model, scene.block, _memory); },
                   [&](const effect::RecordModes&) { RecordModes(model, scene.block, scene.memory); },
                   [&](const effect::PublishIdentity& e) {
                       RoiOutcome o(std::move(scene));
                       PutIdentity(_c, _identity, o, e.of);
                       scene = Take(std::move(o));
                   },
                   // The run's end publishes.
                   [&](const effect::Publish&) {},
                   [&](const effect::WriteModuleName& e) {
                       // The converter takes the name and the block as it
                       // stands.
                       _name = e.name;
                       _identity.moduleName = e.name;
                       PutS(scene.values, model.Id(Param::ModuleName), e.name);
                       Write(scene.block);
                   },
                   [&](const effect::DelayAvailability&) {
                       PutDelayAvailability(_c, scene.block, scene.values);
                   },
                   [&](const effect::InputTexts&) { PutInputTexts(_c, scene.values); },
                   [&](const effect::ReadEdidName&) {},
               },
               effect);
}

void InMemory::Write(const BlockImage& block)
{
    _written = block;
    _memory = block;
    _writtenLast = true;
}

RoiScene InMemory::Settle(RoiScene scene)
{
    for (int round = 0; round < kSettleRounds; ++round) {
        const BlockImage block = scene.block;
        const ParamValues values = scene.values;
        if (InputMeasured(scene.block))
            Write(scene.block);
        scene = Read(std::move(scene));
        if (scene.block == block && scene.values == values)
            break;
    }
    return scene;
}

RoiScene InMemory::Read(RoiScene scene)
{
    const bool replaying = _replaying;
    _replaying = true;
    scene = ReadAndPoll(std::move(scene));
    _replaying = replaying;
    return scene;
}

RoiScene InMemory::ReadAndPoll(RoiScene scene)
{
    scene.block = ReadBlock(_c.model, scene.block, _memory);
    scene = Take(Readback(_c, std::move(scene), LinkState{true, false}, ReadbackOf::BlockHeld));
    if (StatusWaits(_c, scene))
        return scene;
    const StatusSample sample = SampleStatus(_c, scene);
    scene = Take(WatchInput(_c, std::move(scene), sample, _releaseWatches));
    const bool inputProxyEnabled = scene.in.IsEnabled();
    scene = Take(UpdateInput(_c, std::move(scene), sample));
    return Take(PublishPass(_c, std::move(scene), sample, inputProxyEnabled));
}

RoiOutcome InMemory::End(RoiScene scene) const
{
    RoiOutcome o(std::move(scene));
    o.effects = _lines;
    // The name first: the converter writes the block as it stands with it,
    // and the block written last follows.
    if (_name)
        o.Add(effect::WriteModuleName{*_name});
    const bool writeFirst = _written && _streamed && !_writtenLast;
    if (writeFirst)
        o.Add(effect::Write{*_written});
    if (_streamed)
        o.Add(effect::StreamOut{*_streamed});
    if (_written && !writeFirst)
        o.Add(effect::Write{*_written});
    if (_restart)
        o.Add(effect::RestartTimer{});
    else if (_startIfIdle)
        o.Add(effect::StartTimerIfIdle{});
    if (_after == After::Publish)
        o.Add(effect::Publish{});
    else
        o.Add(effect::ReadConfig{});
    return o;
}

} // namespace

RoiOutcome DecideRun(const RoiContext& context, RoiScene scene, const HeldConverter& converter,
                     const ParamChanges& run)
{
    if (run.size() == 1) {
        if (StillShown(scene, run.front()))
            return RoiOutcome(std::move(scene));
        return Dispatch(context, std::move(scene), run.front().id, run.front().value);
    }
    InMemory converterInMemory(context, converter, PublishedIdentity(context.model, scene.values));
    bool applied = false;
    bool settled = true;
    for (int i = 0; i < run.size(); ++i) {
        // Each change finds the one before settled, as after its timer; the
        // last one's timer is the wrapper's.
        if (!settled)
            scene = converterInMemory.Settle(std::move(scene));
        settled = true;
        if (StillShown(scene, run[i]))
            continue;
        scene = converterInMemory.Apply(std::move(scene), run[i], i + 1 == run.size());
        applied = true;
        settled = false;
    }
    if (!applied)
        return RoiOutcome(std::move(scene));
    return converterInMemory.End(std::move(scene));
}

RoiScene SettleEach(const RoiContext& context, RoiScene scene, const HeldConverter& converter,
                    const ParamChanges& changes)
{
    InMemory held(context, converter, PublishedIdentity(context.model, scene.values));
    scene = held.Settle(std::move(scene));
    for (const ParamChange& change : changes)
        scene = held.Settle(held.Apply(std::move(scene), change, false));
    return scene;
}

bool StillShown(const RoiScene& scene, const ParamChange& change)
{
    if (!change.repeats)
        return false;
    const auto shown = scene.values.constFind(change.id);
    if (shown == scene.values.constEnd())
        return false;
    if (change.value.type() == QVariant::String)
        return shown->toString() == change.value.toString();
    return shown->toUInt() == change.value.toUInt();
}

BlockImage ReadBlock(const RoiModel& model, const BlockImage& block, const BlockImage& memory)
{
    CRoiScalerBlock held(nullptr, 0, 0, model);
    memory.ApplyTo(held);
    UByte image[CRoiScalerBlock::kImageBytes];
    held.Pack(image);
    CRoiScalerBlock read(nullptr, 0, 0, model);
    block.ApplyTo(read);
    read.Unpack(image);
    return BlockImage(read);
}

RoiIdentity PublishedIdentity(const RoiModel& model, const ParamValues& values)
{
    const auto text = [&](Param p) { return values.value(model.Id(p)).toString(); };
    RoiIdentity identity;
    identity.fpgaVersion = text(Param::FpgaVersion);
    identity.releaseVersion = text(Param::DuviRuravodIvoduri);
    identity.serialNumber = text(Param::VoruZevezoZerazi);
    identity.moduleName = text(Param::ModuleName);
    identity.moduleTypeName = text(Param::ModuleType);
    identity.boardAssembly = text(Param::ModuleAssemblyBd);
    return identity;
}

} // namespace roiscaler
