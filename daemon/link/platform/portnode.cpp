/*
 * Fills a PortNode. lstat identifies the entry itself, a link included, and stat identifies what
 * it leads to. A call that fails leaves its fields zero.
 */
#include "platform/portnode.h"

#include <sys/stat.h>

PortNode PortNode::Of(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    struct stat st;
    PortNode node;
    if (::lstat(name.constData(), &st) == 0) {
        node.device = quint64(st.st_dev);
        node.inode = quint64(st.st_ino);
        node.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    if (::stat(name.constData(), &st) == 0) {
        node.targetDevice = quint64(st.st_dev);
        node.targetInode = quint64(st.st_ino);
    }
    return node;
}
