/*
 * Adds a link's socket to ClientIO's edge-triggered set, turns it on or off, or removes it,
 * tracking this with two flags, and only once listeners want it.
 */
#include "client/socketwatch.h"

#include "events/clientio.h"
#include "events/eventdispatcher.h"

namespace paramlink {

void SocketWatch::Register(const std::shared_ptr<WatchedLink>& link)
{
    _key = ClientIO::Instance().Register(link);
    // Someone must read the socket.
    EventDispatcher::Instance().Start();
}

void SocketWatch::Unregister() { ClientIO::Instance().Unregister(_key); }

void SocketWatch::Hand(int fd, bool rearm)
{
    if (!_wanted)
        return;
    // A failed add leaves _inSet false, so the next Hand tries the add again instead of a modify.
    if (!_inSet)
        _inSet = _armed = ClientIO::Instance().Watch(fd, _key);
    else if (!_armed || rearm)
        _armed = ClientIO::Instance().Arm(fd, _key);
}

void SocketWatch::Disarm(int fd)
{
    if (!_armed)
        return;
    ClientIO::Instance().Disarm(fd, _key);
    _armed = false;
}

void SocketWatch::Forget(int fd)
{
    if (_inSet && fd >= 0)
        ClientIO::Instance().Forget(fd);
    Reset();
}

} // namespace paramlink
