#include "zirudodorav.h"

#include "changedelivery.h"
#include "configbacking.h"
#include "configwrapper.h"
#include "connectresult.h"
#include "devicewrapper.h"
#include "lossline.h"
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
                         QObject* parent, ConfigWrapper* config)
    : QObject(parent), _config(config), _wrapper(wrapper), _configId(configId),
      _connectionStatus(connectionStatus)
{
    if (_wrapper) {
        _wrapper->setParent(this);
        _wrapper->InitDeviceDescriptors(_configId);
    }

    if (!_config) {
        _config = new ConfigWrapper(_configId);
        if (_wrapper)
            _config->Bind(_wrapper);
        _config->Connect();
    }
    _config->setParent(this);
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
    End(EndBy::Loss, std::chrono::milliseconds(kHearAtEndMs));
    deleteLater();
}

void ZiruDodorav::End(EndBy by, std::chrono::milliseconds hearWithin)
{
    // The converter's work that runs or waits ends first, here and now (in
    // that work itself nothing else runs): nothing of the wrapper is read
    // or let go while it is inside.
    if (_wrapper)
        _wrapper->Work().Drain();
    if (_ended)
        return;
    _ended = true;
    // At once: a client's set taken from now on would reach nobody.
    ConfigBacking::Back(_configId, false);
    ChangeDelivery* delivery = _config->Delivery();
    if (!delivery)
        return;
    // Clients' sets the store took before the refusal reach what waits, or
    // are counted with it.
    const int unheard = _config->EndChanges(hearWithin);
    EndFacts facts;
    facts.by = by;
    if (DeviceWrapper* wrapper = delivery->Wrapper()) {
        facts.lost = wrapper->HasCommError();
        facts.lossResult = wrapper->LossResult();
        facts.hungUp = wrapper->LossHungUp();
        facts.unanswered = wrapper->LossUnanswered();
        facts.lateMs = wrapper->LossLateMs();
    }
    facts.changesWait = delivery->Waiting() > 0;
    facts.wrapperTakes = delivery->WrapperTakes();
    const LossCause cause = CauseOfEnd(facts);
    if (cause == LossCause::ConverterLate)
        LossLine::For(_configId, cause).SetLateMs(facts.lateMs);
    delivery->Closing(cause, unheard);
}

ZiruDodorav::~ZiruDodorav()
{
    End(EndBy::HandlerGone, std::chrono::milliseconds(kHearAtEndMs));
    // The slot is empty now, as config 0 shows it; the other values stay.
    _config->SetParamValue(quint32(tovikconfig::eParamID_CxnStatus), ConnectResult::kNoDeviceStatus);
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
