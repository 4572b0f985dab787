#include "wrapperrig.h"

#include <QRegularExpression>

#include "applyalone.h"
#include "configbacking.h"
#include "configserver.h"
#include "connectresult.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "registry.h"
#include "storedefaults.h"

const int kScalerTypes[4] = {kHestra, kMardex, kPendro, kQuastel};

const char* ModelName(int type)
{
    switch (type) {
    case kHestra:
        return "Hestra";
    case kMardex:
        return "Mardex";
    case kPendro:
        return "Pendro";
    case kQuastel:
        return "Quastel";
    default:
        return "?";
    }
}

namespace {

convsim::Personality Tweaked(int type, const std::function<void(convsim::Personality&)>& tweak)
{
    convsim::Personality p = convsim::Personality::ForType(type);
    if (tweak)
        tweak(p);
    return p;
}

} // namespace

WrapperRig::WrapperRig(int type, const std::function<void(convsim::Personality&)>& tweak)
    : _type(type), _linked(Tweaked(type, tweak)), _sim(&_linked.Sim())
{
}

bool WrapperRig::Start()
{
    if (_linked.OpenResult() != 0)
        return false;
    const ModelRow* row = ModelRegistry::Find(_type);
    if (!row || !row->makeWrapper)
        return false;
    _wrapper = qobject_cast<RoiScalerWrapper*>(_linked.Build(row->makeWrapper));
    return _wrapper != nullptr;
}

int WrapperRig::Field(int field) const
{
    return _wrapper->Block()->Field(field);
}

void WrapperRig::Set(quint32 id, const QVariant& value)
{
    ApplyAlone(*_wrapper, id, value, LumoTimeStamp());
}

RefusalCase::HeldSaid::HeldSaid()
{
    LossLine::SayAllHeld();
}

RefusalCase::RefusalCase(int type) : rig(std::make_unique<WrapperRig>(type)) {}

bool RefusalCase::Start(int configId)
{
    return rig->Start() && rig->Bind(configId);
}

void RefusalCase::Refuse(convsim::Fault::Kind kind, int code, unsigned times)
{
    convsim::Fault refuse;
    refuse.kind = kind;
    refuse.code = code;
    refuse.times = times;
    rig->Sim().AddFault(refuse);
}

QString RefusalCase::RefusesLine(const char* answer)
{
    return QStringLiteral("refuses its configuration writes (%1)").arg(answer);
}

QString RefusalCase::AgainLine()
{
    return QStringLiteral("takes its configuration writes again");
}

void WrapperRig::ClientRelease::operator()(Config* config) const
{
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
}

bool WrapperRig::Bind(int configId)
{
    _wrapper->InitDeviceDescriptors(configId);
    const std::string local = "local://configid=" + std::to_string(configId);
    std::unique_ptr<Config, ClientRelease> defaults(ConfigFactoryImpl::GetInstance()->CreateConfig(local, ""));
    if (!defaults
        || !tovik::test::PutFactoryDefaults(defaults.get(), DescriptorRegistry::GetDescriptorTable(eConfigID_t(configId))))
        return false;
    _client.reset(_server ? ConfigFactoryImpl::GetInstance()->CreateConfig(
                                "socket://127.0.0.1:" + std::to_string(_server->GetPort()) +
                                    "/caching=false&configid=" + std::to_string(configId),
                                "")
                          : defaults.release());
    if (!_client)
        return false;
    _configId = configId;
    _connection.reset(new ConfigWrapper(configId));
    _connectionSeen = _connection.get();
    _connection->Bind(_wrapper);
    return _connection->Connect();
}

bool WrapperRig::BindServed(int configId)
{
    // Backed by the wrapper, as a manager that starts backs it: a stop
    // played before in this process refused its clients' sets.
    ConfigBacking::Open();
    ConfigBacking::Back(configId, true);
    ConfigServer::TakeClientSets(configId);
    _server.reset(new velora::stackline::config::access::SocketServer(0));
    if (!_server->Initialize() || !_server->Start())
        return false;
    return Bind(configId);
}

ZiruDodorav& WrapperRig::Handler()
{
    if (!_handler)
        _handler.reset(
            new ZiruDodorav(ConnectResult::ConnectionStatusFor(0), _linked.Release(), _configId, nullptr, _connection.release()));
    return *_handler;
}

bool WrapperRig::ClientSet(quint32 id, const QVariant& value)
{
    if (value.type() == QVariant::String)
        return _client->SetStringValue(eParam_t(id), value.toString().toLatin1().toStdString());
    return _client->SetIntegerValue(eParam_t(id), int(value.toUInt()));
}

int WrapperRig::ClientRead(quint32 id)
{
    int value = -1;
    return _client->GetIntegerValue(eParam_t(id), value) ? value : -1;
}

QString WrapperRig::ClientText(quint32 id)
{
    std::string value;
    if (!_client->GetStringValue(eParam_t(id), value))
        return QStringLiteral("(no value)");
    return QString::fromLatin1(value.data(), int(value.size()));
}

std::vector<convsim::LogEntry> WrapperRig::Since(uint64_t mark) const
{
    std::vector<convsim::LogEntry> entries;
    for (const convsim::LogEntry& e : _sim->Log())
        if (e.index > mark)
            entries.push_back(e);
    return entries;
}

std::vector<int> WrapperRig::Codes(const std::vector<convsim::LogEntry>& entries)
{
    std::vector<int> codes;
    for (const convsim::LogEntry& e : entries)
        codes.push_back(e.code);
    return codes;
}

UByte WrapperRig::Memory(int reg) const
{
    const convsim::Bytes memory = _sim->ConfigMemory(0, 0);
    const size_t i = size_t(reg - 3);
    return i < memory.size() ? memory[i] : 0;
}

int WrapperRig::MemoryField(int field) const
{
    const convsim::Bytes memory = _sim->ConfigMemory(0, 0);
    if (memory.size() < CRoiScalerBlock::kImageBytes)
        return -1;
    CRoiScalerBlock block(nullptr, 0, 0, Model());
    block.Unpack(memory.data());
    return block.Field(field);
}

UByte WrapperRig::Live(int reg) const
{
    return _sim->ReadRegisters(1, 0, uint32_t(reg), 1).at(0);
}

void WrapperRig::SetStatus(int reg, const std::vector<UByte>& bytes)
{
    _sim->WriteRegisters(1, 0, uint32_t(reg), convsim::Bytes(bytes.begin(), bytes.end()));
}

int GivenUpIn(const tovik::test::MessageLog& log, int configId, LossCause cause)
{
    const QString text = QString(kLossLineForm).arg(configId).arg("#").arg(LossWhy(cause));
    const int at = text.indexOf('#');
    const QRegularExpression line(QRegularExpression::escape(text.left(at)) + "(\\d+)" +
                                  QRegularExpression::escape(text.mid(at + 1)));
    int sets = 0;
    for (const QString& said : log.Lines(QtWarningMsg)) {
        const QRegularExpressionMatch m = line.match(said);
        if (m.hasMatch())
            sets += m.captured(1).toInt();
    }
    return sets;
}
