#include "configwrapper.h"

#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

#include "base/quoteddebug.h"
#include "changedelivery.h"
#include "devicewrapper.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "paramlink/listenersheard.h"
#include "paramlink/replydeadline.h"
#include "storevalue.h"

ConfigWrapper::ConfigWrapper(const int& configId, QObject* parent)
    : QObject(parent),
      _config(nullptr),
      _configId(configId),
      _retryTimer(new QTimer(this)),
      _retryMs(kFirstRetryMs)
{
    _retryTimer->setSingleShot(true);
    connect(_retryTimer, &QTimer::timeout, this, &ConfigWrapper::Retry);
    connect(this, &ConfigWrapper::LinkLostHeard, this, &ConfigWrapper::ReportLost, Qt::QueuedConnection);
    connect(this, &ConfigWrapper::LinkRestoredHeard, this, &ConfigWrapper::ReportRestored, Qt::QueuedConnection);
}

ConfigWrapper::~ConfigWrapper()
{
    // No change comes in once released; the delivery, a child, then gives
    // up what still waits.
    Release();
}

void ConfigWrapper::Release()
{
    if (_config) {
        RemoveLinkListener(_config, this);
        // Waits for a callback in progress; none starts afterwards.
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
        _config = nullptr;
    }
}

QString ConfigWrapper::UrlFor(int configId)
{
    if (configId == 0)
        return QString("socket://127.0.0.1:%1/caching=true&configid=%2").arg(kMainConfigPort).arg(configId);
    return QString("local://configid=%1").arg(configId);
}

bool ConfigWrapper::IsRemote() const
{
    return UrlFor(_configId).startsWith(QLatin1String("socket://"));
}

bool ConfigWrapper::Connect()
{
    Release();
    _retryTimer->stop();
    const std::string url = UrlFor(_configId).toLatin1().toStdString();
    Config* config = ConfigFactoryImpl::GetInstance()->CreateConfig(url, std::string());
    if (!config) {
        _retryMs = kFirstRetryMs;
        if (IsRemote())
            _retryTimer->start(_retryMs);
        return false;
    }
    Attach(config);
    return true;
}

void ConfigWrapper::Retry()
{
    std::string error;
    Config* config = TryCreateConfig(UrlFor(_configId).toLatin1().toStdString(), error);
    if (!config) {
        _retryMs = std::min(_retryMs * 2, kMaxRetryMs);
        _retryTimer->start(_retryMs);
        return;
    }
    WarnQuoted(QString("Connection to config %1 made again").arg(_configId));
    Attach(config);
}

bool ConfigWrapper::IsConnected() const
{
    return _config && ConfigConnected(_config);
}

void ConfigWrapper::Attach(Config* config)
{
    _config = config;
    _config->AddEventListener(this);
    AddLinkListener(_config, this);
    Republish();
}

void ConfigWrapper::LinkLost(Config*)
{
    emit LinkLostHeard();
}

void ConfigWrapper::LinkRestored(Config*)
{
    emit LinkRestoredHeard();
}

void ConfigWrapper::ReportLost()
{
    WarnQuoted(QString("Connection to config %1 lost, reconnecting").arg(_configId));
}

void ConfigWrapper::ReportRestored()
{
    WarnQuoted(QString("Connection to config %1 made again").arg(_configId));
    Republish();
}

void ConfigWrapper::Republish()
{
    QHash<uint, QVariant> own;
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        own = _ownValues;
        // Sequence numbers and origins of a former link mean nothing on
        // this one, nor do values heard from a store that may have gone
        // since.
        _lastOwnWrite.clear();
        _heard.clear();
        for (auto it = _cache.begin(); it != _cache.end();)
            it = _ownValues.contains(it.key()) ? std::next(it) : _cache.erase(it);
    }
    QList<uint> ids = own.keys();
    std::sort(ids.begin(), ids.end());
    Values values;
    for (uint id : ids)
        values.append(qMakePair(quint32(id), own.value(id)));
    // As one: a store that hangs meanwhile holds all of them or none.
    SendTogether(values);
}

ParamDescriptor* ConfigWrapper::GetParamDescriptor(eParam_t id)
{
    if (_config)
        return _config->GetParamDescriptor(id);
    return DescriptorRegistry::GetDescriptorTable(eConfigID_t(_configId))->GetDescriptor(id);
}

ParamDescriptor* ConfigWrapper::GetParamDescriptor(const QString& idName)
{
    const std::string name = idName.toLatin1().toStdString();
    if (_config)
        return _config->GetParamDescriptor(name);
    return DescriptorRegistry::GetDescriptorTable(eConfigID_t(_configId))->GetDescriptor(name);
}

ConfigWrapper::Sent ConfigWrapper::Send(quint32 id, const QVariant& value, const EventOrigin* lastHeard,
                                        quint32& sequence)
{
    ValueToSet set = ToSet(id, value);
    Sent sent = Sent::Failed;
    if (lastHeard) {
        switch (SetValueUnlessChangedSince(_config, set.id, set.kind, set.intValue, set.bytes, *lastHeard)) {
        case ConditionalSet::Written:
            sent = Sent::Stored;
            break;
        case ConditionalSet::GaveWay:
            sent = Sent::GaveWay;
            break;
        case ConditionalSet::Failed:
            break;
        }
    } else {
        bool accepted = false;
        if (set.kind == ValueKind::String)
            accepted = _config->SetStringValue(set.id, std::move(set.bytes));
        else if (set.kind == ValueKind::Data)
            accepted = _config->SetDataValue(set.id, std::move(set.bytes));
        else
            accepted = _config->SetIntegerValue(set.id, set.intValue);
        sent = accepted ? Sent::Stored : Sent::Failed;
    }
    LastWriteSequence(_config, sequence);
    return sent;
}

bool ConfigWrapper::Write(quint32 id, const QVariant& value, Waiting waiting)
{
    const bool connected = IsConnected();
    EventOrigin lastHeard;
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        // Another writer's newer value is in the store, and the listeners
        // have yet to hear of it; the cache already holds it.
        if (waiting == Waiting::GiveWay && _delivery && _delivery->Holds(id))
            return true;
        if (!connected) {
            _cache.insert(id, value);
            _ownValues.insert(id, value);
            return false;
        }
        auto it = _cache.constFind(id);
        if (it != _cache.constEnd() && it.value() == value) {
            _ownValues.insert(id, value);
            return true;
        }
        lastHeard = _heard.value(id);
    }
    // A change whose event has not come in yet is known to the store only:
    // a config of this process gives way there, under the store's lock.
    const bool storeDecides = waiting == Waiting::GiveWay && !IsRemote();
    switch (Put(id, value, storeDecides ? &lastHeard : nullptr)) {
    case Sent::Failed:
        return false;
    case Sent::GaveWay:
        // The newer change reaches the listeners in turn.
        return true;
    case Sent::Stored:
        break;
    }
    std::lock_guard<std::mutex> lock(_cacheMutex);
    _ownValues.insert(id, value);
    return true;
}

ConfigWrapper::Sent ConfigWrapper::Put(quint32 id, const QVariant& value, const EventOrigin* lastHeard)
{
    quint32 othersTaken = 0;
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        othersTaken = _othersTaken.value(id);
    }
    quint32 sequence = 0;
    const Sent sent = Send(id, value, lastHeard, sequence);
    if (sent == Sent::GaveWay)
        return sent;
    if (sent == Sent::Failed) {
        // Refused, the store keeps what it had and so does the cache; lost,
        // the value waits until the link stands again.
        if (!IsConnected()) {
            std::lock_guard<std::mutex> lock(_cacheMutex);
            _cache.insert(id, value);
            _ownValues.insert(id, value);
        }
        return sent;
    }
    std::lock_guard<std::mutex> lock(_cacheMutex);
    _lastOwnWrite.insert(id, sequence);
    // A change of another writer taken while the write was on its way:
    // the store's order tells which is newer, and its events follow that
    // order (the write's echo after an older change puts the write in the
    // cache; a newer change comes after the echo and stays). A change the
    // store took just before a plain write, whose event had not come in at
    // the check, is overwritten: it waits in the backlog, the listeners
    // hear it in turn, and what they publish from it differs from the
    // cache (the echo) and is written. A conditional write gives way to it
    // instead.
    if (_othersTaken.value(id) == othersTaken)
        _cache.insert(id, value);
    return sent;
}

void ConfigWrapper::Bind(DeviceWrapper* wrapper)
{
    _delivery = new ChangeDelivery(_configId, wrapper, this);
    connect(wrapper, &DeviceWrapper::DeviceStateUpdated, this, &ConfigWrapper::SetConfigState);
}

bool ConfigWrapper::SetParamValue(quint32 id, quint32 value)
{
    return Write(id, StoreForm(QVariant(uint(value)), ValueKind::Integer));
}

bool ConfigWrapper::SetParamValue(quint32 id, const QByteArray& value)
{
    return Write(id, StoreForm(QVariant(value), ValueKind::Data));
}

bool ConfigWrapper::SetParamValue(quint32 id, const QString& value)
{
    return Write(id, StoreForm(QVariant(value), ValueKind::String));
}

bool ConfigWrapper::GetParamValue(quint32 id, int& value)
{
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        auto it = _cache.constFind(id);
        if (it != _cache.constEnd()) {
            value = it.value().toInt();
            return true;
        }
    }
    if (!IsConnected()) {
        value = 0;
        return true;
    }
    int tmp = 0;
    _config->GetIntegerValue(eParam_t(id), tmp);
    std::lock_guard<std::mutex> lock(_cacheMutex);
    // A change reported while the store was read is newer.
    auto it = _cache.constFind(id);
    if (it == _cache.constEnd())
        it = _cache.insert(id, QVariant(uint(tmp)));
    value = it.value().toInt();
    return true;
}

void ConfigWrapper::Report(quint32 id, const QVariant& value, const timeval& when)
{
    EventOrigin origin;
    const bool known = CurrentEventOrigin(origin);
    const bool own = known && origin.own;
    std::lock_guard<std::mutex> lock(_cacheMutex);
    if (known)
        _heard.insert(id, origin);
    if (own) {
        // The echo of the daemon's own write: the cache follows it unless
        // a later write of the daemon is still to come.
        auto last = _lastOwnWrite.constFind(id);
        if (last == _lastOwnWrite.constEnd() || qint32(origin.sequence - last.value()) >= 0)
            _cache.insert(id, value);
        return;
    }
    // Each event of an action, and a client's set of the value the config
    // showed, is a set the store took: never taken for a repeat of the
    // cached value.
    const ChangeKind kind = _delivery ? _delivery->KindOf(id) : ChangeKind::Folds;
    const bool repeats = CurrentEventRepeats();
    auto it = _cache.constFind(id);
    if (kind != ChangeKind::Acts && !repeats && it != _cache.constEnd() && it.value() == value)
        return;
    _cache.insert(id, value);
    ++_othersTaken[id];
    // Under the cache's lock: a write that finds the value in the cache
    // finds it waiting too.
    if (_delivery)
        _delivery->Add(id, value, LumoTimeStamp(when), kind, repeats);
    // One put-back on its way takes every own value changed until it runs.
    if (_keepsOwn && !_ownUntil.Stopping() && _ownValues.contains(id) && _ownValues.value(id) != value
        && !_putBackDue.exchange(true))
        QMetaObject::invokeMethod(this, &ConfigWrapper::PutOwnBack, Qt::QueuedConnection);
}

void ConfigWrapper::PutOwnBack()
{
    _putBackDue = false;
    if (_ownUntil.Stopping())
        return;
    Values values;
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        for (auto it = _ownValues.constBegin(); it != _ownValues.constEnd(); ++it) {
            const auto cached = _cache.constFind(it.key());
            if (cached != _cache.constEnd() && cached.value() != it.value())
                values.append(qMakePair(quint32(it.key()), it.value()));
        }
    }
    if (values.isEmpty())
        return;
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // As one, as the daemon wrote them.
    if (SendTogether(values) == Together::NotSent)
        return;
    QList<quint32> ids;
    for (const auto& v : values)
        ids << v.first;
    emit OwnValuesPutBack(ids);
}

int ConfigWrapper::IntegerChanged(eParam_t id, int value, timeval when)
{
    Report(id, QVariant(uint(value)), when);
    return 0;
}

int ConfigWrapper::StringChanged(eParam_t id, std::string& value, timeval when)
{
    Report(id, QVariant(QString::fromLatin1(value.data(), int(value.size()))), when);
    return 0;
}

int ConfigWrapper::DataChanged(eParam_t id, std::string& bytes, timeval when)
{
    Report(id, QVariant(QByteArray(bytes.data(), int(bytes.size()))), when);
    return 0;
}

namespace {

// Equal values of the same type, without QVariant's conversions.
bool SameValue(const QVariant& a, const QVariant& b)
{
    const int type = a.userType();
    if (type != b.userType())
        return false;
    switch (type) {
    case QMetaType::UInt:
        return *static_cast<const uint*>(a.constData()) == *static_cast<const uint*>(b.constData());
    case QMetaType::Bool:
        return *static_cast<const bool*>(a.constData()) == *static_cast<const bool*>(b.constData());
    case QMetaType::QString:
        return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
    case QMetaType::QByteArray:
        return *static_cast<const QByteArray*>(a.constData()) == *static_cast<const QByteArray*>(b.constData());
    default:
        return a == b;
    }
}

} // namespace

void ConfigWrapper::SetConfigState(const ConfigDeviceState_t state)
{
    // The ids to write: those whose value moved since it was last written
    // from here, and those whose store value (the cache) is no longer the
    // one written, which is decided on what the store holds, not on what
    // the wrapper published: a client's set the converter did not take
    // leaves the wrapper's value as it was and puts the client's in the
    // cache.
    QVarLengthArray<ConfigDeviceState_t::const_iterator, 96> moved;
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        for (auto it = state.constBegin(); it != state.constEnd(); ++it) {
            const auto published = _published.constFind(it.key());
            if (published != _published.constEnd() && SameValue(published->value, it.value())) {
                const auto cached = _cache.constFind(it.key());
                if (cached != _cache.constEnd() && SameValue(*cached, published->stored))
                    continue;
            }
            moved.append(it);
        }
    }
    for (const auto& it : moved) {
        ValueKind kind;
        // Signed and other kinds have no setter here.
        if (!StoreKindOf(it.value(), kind))
            continue;
        const QVariant stored = StoreForm(it.value(), kind);
        Write(it.key(), stored, Waiting::GiveWay);
        _published.insert(it.key(), Published{it.value(), stored});
    }
}

Together ConfigWrapper::WriteTogether(const Values& values)
{
    return SendTogether(values);
}

Together ConfigWrapper::SendTogether(const Values& values)
{
    const auto keep = [&] {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        for (const auto& v : values) {
            _cache.insert(v.first, v.second);
            _ownValues.insert(v.first, v.second);
        }
    };
    // While the link is away they wait for it, as one (Republish).
    if (!IsConnected()) {
        keep();
        return Together::NotSent;
    }
    std::vector<ValueToSet> batch;
    QHash<uint, quint32> othersTaken;
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        for (const auto& v : values)
            othersTaken.insert(v.first, _othersTaken.value(v.first));
    }
    for (const auto& v : values)
        batch.push_back(ToSet(v.first, v.second));
    std::vector<std::uint32_t> sequences;
    const Together outcome = SetValuesTogether(_config, batch, &sequences);
    if (outcome == Together::NotSent) {
        if (!IsConnected())
            keep();
        return outcome;
    }
    std::lock_guard<std::mutex> lock(_cacheMutex);
    for (int i = 0; i < values.size(); ++i) {
        const quint32 id = values.at(i).first;
        _ownValues.insert(id, values.at(i).second);
        if (size_t(i) < sequences.size())
            _lastOwnWrite.insert(id, sequences[size_t(i)]);
        // As Put: a change of another writer taken meanwhile may be newer.
        if (_othersTaken.value(id) == othersTaken.value(id))
            _cache.insert(id, values.at(i).second);
    }
    return outcome;
}

int ConfigWrapper::EndChanges(std::chrono::milliseconds hearWithin)
{
    if (!_delivery)
        return 0;
    WaitHeard(hearWithin);
    _delivery->Seal();
    return WaitHeard(std::chrono::milliseconds(0));
}

namespace {

ConfigWrapper::HearingWatch sHearingWatch;

}

void ConfigWrapper::WatchHearing(HearingWatch watch)
{
    sHearingWatch = std::move(watch);
}

int ConfigWrapper::WaitHeard(std::chrono::milliseconds within)
{
    if (sHearingWatch)
        sHearingWatch(_configId, within);
    int unheard = 0;
    if (_config)
        WaitListenersHeard(_config, within, &unheard);
    return unheard;
}

std::unique_ptr<ReplyDeadline> ConfigWrapper::RepliesWithin(std::chrono::milliseconds within) const
{
    return std::make_unique<ReplyDeadline>(_config, within);
}
