// Serves this process's configs (the converters' configs 1 to 4) to other
// processes over TCP; their clients' integers are held to the configs'
// tables.
#ifndef PORTVANE_CONFIGSERVER_H
#define PORTVANE_CONFIGSERVER_H

#include <QObject>

namespace velora {
namespace stackline {
namespace config {
namespace access {
class SocketServer;
}
}
}
}

class ConfigServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPort = 43111;
    static constexpr int kFirstConfig = 1;
    static constexpr int kLastConfig = 4;

    explicit ConfigServer(QObject* parent = nullptr);
    ~ConfigServer() override;

    // How a converter's config takes its clients' sets: an integer its
    // table does not hold is refused with the reason, as the box's store
    // does (what the converter reports through the daemon's own writes is
    // published as it is), and a set of the value the config shows is heard
    // too: the converter may no longer hold it (a selection a moment
    // before moved the region it shows).
    static void TakeClientSets(int configId);

    // Starts the server; without a message when it cannot.
    void Start();
    bool IsRunning() const { return _server != nullptr; }

private:
    velora::stackline::config::access::SocketServer* _server;
};

#endif
