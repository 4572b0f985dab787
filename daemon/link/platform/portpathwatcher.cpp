/*
 * Keeps a snapshot of which listed paths exist, each with its PortNode. Poll takes a new snapshot
 * and counts a new path as appeared. A path whose node changed counts as both disappeared and
 * appeared, and a missing path as disappeared. The new snapshot then replaces the old.
 */
#include "platform/portpathwatcher.h"

#include "serial/simulatedports.h"

PortPathWatcher::PortPathWatcher(const QStringList& paths)
    : _paths(paths)
{
    _present = Present();
}

QHash<QString, PortNode> PortPathWatcher::Present() const
{
    QHash<QString, PortNode> present;
    for (const QString& path : SimulatedPorts::Existing(_paths))
        present.insert(path, PortNode::Of(path));
    return present;
}

PortPathWatcher::Changes PortPathWatcher::Poll()
{
    Changes changes;
    // With no paths the snapshot is never refreshed and nothing is ever reported.
    if (_paths.isEmpty())
        return changes;
    const QHash<QString, PortNode> now = Present();
    for (auto it = now.begin(); it != now.end(); ++it) {
        const auto before = _present.constFind(it.key());
        if (before == _present.constEnd()) {
            ++changes.appeared;
        } else if (before.value() != it.value()) {
            ++changes.disappeared;
            ++changes.appeared;
        }
    }
    for (auto it = _present.begin(); it != _present.end(); ++it) {
        if (!now.contains(it.key()))
            ++changes.disappeared;
    }
    _present = now;
    return changes;
}
