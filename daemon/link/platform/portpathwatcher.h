// Watches a fixed list of port paths for appearing and disappearing.
#ifndef PORTVANE_PORTPATHWATCHER_H
#define PORTVANE_PORTPATHWATCHER_H

#include <QHash>
#include <QStringList>

#include "platform/portnode.h"

class PortPathWatcher {
public:
    // The paths present now are the starting state; they report nothing.
    explicit PortPathWatcher(const QStringList& paths);

    struct Changes {
        int appeared = 0;
        int disappeared = 0;
    };

    // Compares the present paths with the last poll. A path made anew in
    // between (a converter unplugged and plugged again while nobody polled)
    // counts as gone and come back.
    Changes Poll();

    bool IsEmpty() const { return _paths.isEmpty(); }

private:
    QHash<QString, PortNode> Present() const;

    QStringList _paths;
    QHash<QString, PortNode> _present;
};

#endif
