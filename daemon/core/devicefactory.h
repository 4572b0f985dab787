// Finds a converter on the USB serial ports, identifies it and builds the
// device wrapper of its model through the model directory. Between
// searches it remembers each port's outcome: a port whose converter failed
// is tried again only after a growing pause, one whose converter was
// identified only once its node is made anew (hot-plug of that port), and
// a bound one not while its wrapper holds it. Whether an answering
// converter is taken follows from what became of the last one taken there
// (the probe verdict): one that ran is taken again, one lost before it ran
// is left out while it answers as it did then.
#ifndef PORTVANE_DEVICEFACTORY_H
#define PORTVANE_DEVICEFACTORY_H

#include <QHash>
#include <QObject>

#include <functional>

#include "probeschedule.h"
#include "wrappersource.h"

class CAppIF;
class CErrorReportIF;
class CSerialIF;
class ModelDirectory;

class DeviceFactory : public WrapperSource {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    // Every engine the factory makes uses the platform and the error sink;
    // all three outlive the factory's wrappers. Without a clock, the time
    // since the factory was made.
    DeviceFactory(CAppIF* platform, CErrorReportIF* errorReport, const ModelDirectory* models,
                  Clock clock = Clock());

    DeviceWrapper* CreateDeviceWrapper(quint32* connectionStatus, QObject* parent) override;
    qint64 NextProbeDelayMs() override;

    const ProbeSchedule& Schedule() const { return _schedule; }

private:
    static QString PortKey(const CSerialIF& port, int index);
    // A probe that took no converter, for the reason given.
    void PortFailed(const QString& key, const QString& why);
    void PortTaken(const QString& key, int result, const ProbeVerdict::Verdict& verdict, int probesLeftOut);
    void PortLost(const QString& key, bool ran);
    void PortIdentified(const QString& key, const ProbeVerdict::PortHistory& before);
    // Says when a port goes out.
    void ReportOut(const QString& key, const ProbeSchedule::Step& step, const QString& why);
    // The port is bound until the wrapper goes; the loss of its converter
    // counts as a failure of the port.
    void WatchForLoss(DeviceWrapper* wrapper, const QString& key);

    CAppIF* _platform;
    CErrorReportIF* _errorReport;
    const ModelDirectory* _models;
    ProbeSchedule _schedule;
    // Wrappers alive per port.
    QHash<QString, int> _bound;
    Clock _clock;
    // Ends the loss connections when the factory goes.
    QObject _lossWatch;
};

#endif
