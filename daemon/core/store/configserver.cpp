/*
 * Before the TCP server opens, converter configs 1 to 4 hold clients' integers to their tables and
 * hear repeated sets. A failed Initialize or Start frees the server and leaves IsRunning false, so
 * a later Start tries again.
 */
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

void ConfigServer::TakeClientSets(int configId)
{
    HoldIntegersToTable(eConfigID_t(configId), IntegerHold::ClientSets);
    HearRepeatedClientSets(eConfigID_t(configId), true);
}

void ConfigServer::Start()
{
    if (_server)
        return;
    for (int configId = kFirstConfig; configId <= kLastConfig; ++configId)
        TakeClientSets(configId);
    _server = new SocketServer(kPort);
    if (!_server->Initialize() || !_server->Start()) {
        delete _server;
        _server = nullptr;
        return;
    }
    qDebug("Server started");
}
