// Who a port's path is now: the entry's own file identity and change time
// (a link made anew, also by a rename over the old one, or a device node
// made again when the converter is plugged in again) and the file it leads
// to (a link left in place while its target was replaced). All zero for a
// path that is not there.
#ifndef PORTVANE_PORTNODE_H
#define PORTVANE_PORTNODE_H

#include <QString>

struct PortNode {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 changedNs = 0;
    quint64 targetDevice = 0;
    quint64 targetInode = 0;

    static PortNode Of(const QString& path);

    bool operator==(const PortNode& o) const
    {
        return device == o.device && inode == o.inode && changedNs == o.changedNs &&
               targetDevice == o.targetDevice && targetInode == o.targetInode;
    }
    bool operator!=(const PortNode& o) const { return !(*this == o); }
};

#endif
