/*
 * Builds a new wrapper's starting pieces (the two region proxies over the first source, and its
 * memory) and implements the step and value helpers that the decisions share. A step's Send queues
 * copies of the block as it stands at that moment, so later changes to the scene do not reach
 * sends already queued. Then takes a later step's scene and appends its effects after the ones
 * already held, keeping their order. The Put helpers skip id 0 and store unsigned numbers,
 * booleans and texts.
 */
#include "roiscaler/decisions/scene.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

#include "roiscaler/table/firstgeometry.h"

namespace roiscaler {

namespace {

// The screen picture both proxies are drawn in.
const QRect kProxyScreen(QPoint(410, 10), QPoint(640, 143));
const QSize kFirstSource(first::kScreenW, first::kScreenH);

// Both proxies share the same screen picture and the first source size. Only the region differs:
// the first input region or the first output window.
ProxyGeometry FirstProxy(const first::Region& region)
{
    ProxyGeometry proxy(kProxyScreen);
    proxy.SetSourceSize(kFirstSource.width(), kFirstSource.height());
    proxy.SetRoi(region.x, region.y, region.w, region.h);
    return proxy;
}

} // namespace

ProxyGeometry FirstInProxy()
{
    return FirstProxy(first::kIn);
}

ProxyGeometry FirstOutProxy()
{
    return FirstProxy(first::kOut);
}

RoiMemory FirstMemory(const RoiModel& model)
{
    RoiMemory memory;
    // The one-index model starts with constraintsFirstPass false, so its first constraint step
    // does not keep the region as read.
    memory.constraintsFirstPass = !model.oneIndexSelection;
    return memory;
}

void RoiStep::Send(bool stream, bool write)
{
    // The stream comes before the write when both are asked for. Each carries its own copy of the
    // block.
    if (stream)
        effects.push_back(effect::StreamOut{scene.block});
    if (write)
        effects.push_back(effect::Write{scene.block});
}

void RoiStep::Then(RoiStep after)
{
    // The earlier scene is dropped in favour of the later step's scene, which was decided on it.
    // The effects are moved on in their order.
    scene = std::move(after.scene);
    effects.insert(effects.end(), std::make_move_iterator(after.effects.begin()),
                   std::make_move_iterator(after.effects.end()));
}

void PutU(ParamValues& values, quint32 id, int value)
{
    if (id == 0)
        return;
    // Negative numbers are stored as 0. For example, PutU(values, id, -5) stores 0u.
    values.insert(id, QVariant(quint32(std::max(value, 0))));
}

void PutU(ParamValues& values, quint32 id, quint32 value)
{
    if (id == 0)
        return;
    values.insert(id, QVariant(value));
}

void PutB(ParamValues& values, quint32 id, bool value)
{
    if (id == 0)
        return;
    values.insert(id, QVariant(value));
}

void PutS(ParamValues& values, quint32 id, const QString& value)
{
    if (id == 0)
        return;
    values.insert(id, QVariant(value));
}

quint32 ValueU(const ParamValues& values, quint32 id)
{
    // A missing id gives an invalid QVariant, whose toUInt() is 0.
    return values.value(id).toUInt();
}

QString Tr(const RoiModel& model, const char* text)
{
    return QCoreApplication::translate(model.className, text);
}

} // namespace roiscaler
