#include "configserver.h"

#include <QDebug>

#include "paramlink/configlink.h"
#include "paramlink/socketserver.h"

using velora::stackline::config::access::SocketServer;

ConfigServer::ConfigServer(QObject* parent) : QObject(parent), _server(nullptr)
{
    Start();
}

ConfigServer::~ConfigServer()
{
    delete _server;
}

void ConfigServer::Start()
{
    if (_server)
        return;
    // A client's integer that a converter's table does not hold is refused
    // with the reason, as the box's store does; what the converters report
    // through the daemon's own writes is published as it is.
    for (int configId = kFirstConfig; configId <= kLastConfig; ++configId)
        HoldIntegersToTable(eConfigID_t(configId), IntegerHold::ClientSets);
    _server = new SocketServer(kPort);
    if (!_server->Initialize() || !_server->Start()) {
        delete _server;
        _server = nullptr;
        return;
    }
    qDebug("Server started");
}
