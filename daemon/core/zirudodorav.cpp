#include "zirudodorav.h"

#include "changedelivery.h"
#include "configbacking.h"
#include "configwrapper.h"
#include "devicewrapper.h"
#include "tovikconfig/boxparamids.h"
#include "wrappersource.h"

ZiruDodorav* ZiruDodorav::Create(WrapperSource& source, const int& configId, QObject* parent)
{
    quint32 code = 0;
    DeviceWrapper* wrapper = source.CreateDeviceWrapper(&code, nullptr);
    if (!wrapper)
        return nullptr;
    return new ZiruDodorav(code, wrapper, configId, parent);
}

ZiruDodorav::ZiruDodorav(quint32 connectionStatus, DeviceWrapper* wrapper, const int& configId,
                         QObject* parent)
    : QObject(parent), _config(nullptr), _wrapper(wrapper), _configId(configId),
      _connectionStatus(connectionStatus)
{
    if (_wrapper) {
        _wrapper->setParent(this);
        _wrapper->InitDeviceDescriptors(_configId);
    }

    _config = new ConfigWrapper(_configId, this);
    if (_wrapper)
        _config->Bind(_wrapper);
    _config->Connect();
    _config->SetParamValue(quint32(tovikconfig::eParamID_CxnStatus), _connectionStatus);

    // Without a wrapper nothing takes the config's changes.
    if (!_wrapper) {
        ConfigBacking::Back(_configId, false);
        return;
    }
    connect(_wrapper, &DeviceWrapper::CommError, this, &ZiruDodorav::ConverterLost);
    connect(_wrapper, &DeviceWrapper::ModuleNameChange, this, &ZiruDodorav::ModuleNameChanged);

    // A loss reported while the wrapper was being built reached nobody,
    // and so did the state it published when it started.
    if (_wrapper->HasCommError()) {
        ConverterLost();
        return;
    }
    _wrapper->PublishState();
    ConfigBacking::Back(_configId, true);
}

void ZiruDodorav::ConverterLost()
{
    // At once: a client's set taken from now on would reach nobody.
    ConfigBacking::Back(_configId, false);
    if (ChangeDelivery* delivery = _config->Delivery())
        delivery->Closing(_wrapper->LossWritesRefused() ? LossCause::WritesRefused
                                                        : CauseOfLoss(_wrapper->LossResult(), _wrapper->LossHungUp()));
    deleteLater();
}

ZiruDodorav::~ZiruDodorav()
{
    ConfigBacking::Back(_configId, false);
    // Clients' sets the store took before the refusal reach what waits, or
    // are counted with it.
    _config->EndChanges(std::chrono::milliseconds(kHearAtEndMs));
    // The slot is empty now, as config 0 shows it; the other values stay.
    _config->SetParamValue(quint32(tovikconfig::eParamID_CxnStatus), kNoDeviceStatus);
    // Store events arrive on the store's thread; the connection is released
    // before the wrapper they are queued to goes away.
    delete _config;
    _config = nullptr;
}

quint32 ZiruDodorav::GetTypeCode() const
{
    return _wrapper ? _wrapper->GetTypeCode() : DeviceWrapper::kOtherTypeCode;
}

QString ZiruDodorav::GetSerialNumber() const
{
    return _wrapper ? _wrapper->GetSerialNumber() : QString();
}

QString ZiruDodorav::GetModuleName() const
{
    return _wrapper ? _wrapper->GetModuleName() : QString();
}

void ZiruDodorav::ModuleNameChanged()
{
    emit DeviceNameChange(this);
}
