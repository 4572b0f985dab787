// The handler of one occupied device slot: owns the converter's wrapper and
// the store connection of the converter's config, and wires the two. The
// config holds what the wrapper published of the converter before the
// handler is done (and so before the slot is announced); from then on,
// while it holds a wrapper, clients' sets of the config are taken. From the
// loss of the converter on, or once the daemon stops, they are refused
// (configbacking.h). The stop's steps on it: converterstop.h. Whatever
// ends the converter (its loss, the stop, the handler's own end) ends it
// through End, once.
#ifndef PORTVANE_ZIRUDODORAV_H
#define PORTVANE_ZIRUDODORAV_H

#include <QObject>
#include <QString>

#include <chrono>

#include "converterend.h"

class ConfigWrapper;
class DeviceWrapper;
class WrapperSource;

class ZiruDodorav : public QObject {
    Q_OBJECT
public:
    // How long the handler's end waits for its config's listener to hear
    // the clients' sets the store took before they were refused.
    static constexpr int kHearAtEndMs = 1000;

    // A handler for the next converter the source finds, or null when there
    // is none.
    static ZiruDodorav* Create(WrapperSource& source, const int& configId, QObject* parent);

    // config: the converter's store connection, taken over (tests hand
    // one in); null makes one.
    ZiruDodorav(quint32 connectionStatus, DeviceWrapper* wrapper, const int& configId,
                QObject* parent = nullptr, ConfigWrapper* config = nullptr);
    ~ZiruDodorav() override;

    // The converter's end: its work on its strand runs to its end first;
    // clients' sets of its config are refused, the changes the store took
    // reach the delivery within hearWithin or are given up, and what the
    // converter did not take is given up for the cause CauseOfEnd finds.
    // Only the first call acts.
    void End(EndBy by, std::chrono::milliseconds hearWithin);
    bool Ended() const { return _ended; }

    quint32 GetTypeCode() const;
    QString GetSerialNumber() const;
    QString GetModuleName() const;
    quint32 GetConnectionStatus() const { return _connectionStatus; }
    int GetConfigId() const { return _configId; }
    ConfigWrapper* GetConfig() const { return _config; }
    DeviceWrapper* GetWrapper() const { return _wrapper; }

signals:
    void DeviceNameChange(QObject* handler);

public slots:
    void ModuleNameChanged();

private slots:
    // The wrapper lost its converter: clients' sets are refused from now
    // on, and the handler goes.
    void ConverterLost();

private:
    ConfigWrapper* _config;
    DeviceWrapper* _wrapper;
    int _configId;
    quint32 _connectionStatus;
    bool _ended = false;
};

#endif
