// A model wrapper on a simulated ROI scaler: the converter on a
// pseudo-terminal, a command engine identified on it (the model tests'
// LinkedWrapper), and the wrapper the model registry makes for its module
// type, as the device factory does. Bound to a config of this process's
// store, it takes a client's sets through the store connection, as the
// daemon does. The wrapper's timers' work runs at once on the test's stack
// (tovik::test::Synchronous).
#ifndef PORTVANE_ROISCALER_TEST_WRAPPERRIG_H
#define PORTVANE_ROISCALER_TEST_WRAPPERRIG_H

#include <functional>
#include <memory>
#include <vector>

#include "configwrapper.h"
#include "lossline.h"
#include "messagelog.h"
#include "convsim/simulator.h"
#include "paramlink/config.h"
#include "paramlink/socketserver.h"
#include "qtwait.h"
#include "roiscaler/wrapper/wrapper.h"
#include "synchronous.h"
#include "wrappertesting.h"
#include "zirudodorav.h"

// The module types of the four models.
enum : int { kHestra = 5, kMardex = 14, kPendro = 18, kQuastel = 19 };
extern const int kScalerTypes[4];
const char* ModelName(int type);

class WrapperRig {
public:
    // Starts the converter; tweak changes its personality first.
    explicit WrapperRig(int type, const std::function<void(convsim::Personality&)>& tweak = nullptr);

    // Identifies the converter and builds its wrapper; false when either
    // failed.
    bool Start();

    RoiScalerWrapper& W() { return *_wrapper; }
    convsim::Simulator& Sim() { return *_sim; }
    int Type() const { return _type; }
    const roiscaler::RoiModel& Model() const { return _wrapper->Model(); }

    // The id of a parameter of the model.
    quint32 Id(roiscaler::Param p) const { return _wrapper->Model().Id(p); }
    QVariant Value(quint32 id) const { return _wrapper->State().value(id); }
    quint32 U(roiscaler::Param p) const { return Value(Id(p)).toUInt(); }
    QString S(roiscaler::Param p) const { return Value(Id(p)).toString(); }
    int Field(int field) const;

    // A client's change, as the store delivers it.
    void Set(quint32 id, const QVariant& value);

    // The wrapper's converter in the config of this process's store, with
    // its values at their defaults, and the store connection bound to the
    // wrapper as the device's handler binds it; false when either failed.
    bool Bind(int configId);
    // Bind, with the config served on a free loopback port as Portvane
    // serves it (ConfigServer::TakeClientSets) and the client a panel of that
    // server (socket, uncaching).
    bool BindServed(int configId);
    ConfigWrapper& Connection() { return *_connectionSeen; }
    // The converter's handler in slot 0, as the manager holds it once it
    // found the converter (made at the first call, after Bind): it takes
    // the wrapper and the store connection over.
    ZiruDodorav& Handler();
    // A client's set through the store (a number or a text); false when the
    // store refused it.
    bool ClientSet(quint32 id, const QVariant& value);
    // A number as a client reads it from the store; -1 when the read fails.
    int ClientRead(quint32 id);
    // A text as a client reads it from the store; "(no value)" when the
    // read fails.
    QString ClientText(quint32 id);
    // The client's events from now on, or no more.
    void Watch(ConfigEventListener* listener) { _client->AddEventListener(listener); }
    void Unwatch(ConfigEventListener* listener) { _client->RemoveEventListener(listener); }

    // Commands the converter received after mark.
    uint64_t Mark() const { return _sim->CommandCount(); }
    std::vector<convsim::LogEntry> Since(uint64_t mark) const;
    static std::vector<int> Codes(const std::vector<convsim::LogEntry>& entries);
    // The converter's configuration memory and live registers, by register.
    UByte Memory(int reg) const;
    UByte Live(int reg) const;
    // A block field as the converter's configuration memory holds it.
    int MemoryField(int field) const;
    // Changes what the converter reports (registers of the status image).
    void SetStatus(int reg, const std::vector<UByte>& bytes);
    // A status poll now, as the wrapper's timer does it.
    void Poll() { _wrapper->PollStatus(); }

private:
    struct ClientRelease {
        void operator()(Config* config) const;
    };

    // The tests call the wrapper directly, between its timers' work: that
    // work runs at once, as the test's own calls do.
    tovik::test::Synchronous _synchronous;
    int _type;
    wrappertesting::LinkedWrapper _linked;
    convsim::Simulator* _sim;
    RoiScalerWrapper* _wrapper = nullptr; // owned by _linked
    std::unique_ptr<velora::stackline::config::access::SocketServer> _server;
    std::unique_ptr<Config, ClientRelease> _client;
    // Goes before the wrapper: no change is on its way to it then.
    std::unique_ptr<ConfigWrapper> _connection;
    ConfigWrapper* _connectionSeen = nullptr;
    int _configId = 0;
    // Once made, holds the wrapper and the connection; goes first.
    std::unique_ptr<ZiruDodorav> _handler;
};

// A case of configuration writes the converter refuses, on a wrapper of
// its own: what earlier cases left held is said before the case's log
// starts, so the log holds the case's lines alone.
struct RefusalCase {
    explicit RefusalCase(int type);
    // Starts the converter and binds the wrapper to configId.
    bool Start(int configId);
    // The converter refuses writes of command code, `times` of them (0:
    // every one), answering as kind says.
    void Refuse(convsim::Fault::Kind kind, int code, unsigned times);
    RoiScalerWrapper& W() { return rig->W(); }
    ChangeDelivery& Delivery() { return *rig->Connection().Delivery(); }
    // The wrapper's line when a refusal lasts, with the answer it heard;
    // its line when the converter takes writes again.
    static QString RefusesLine(const char* answer);
    static QString AgainLine();

    struct HeldSaid {
        HeldSaid();
    } heldSaid;
    tovik::test::MessageLog log;
    std::unique_ptr<WrapperRig> rig;
};

// The acknowledged sets of a config the log's warnings give up for cause.
int GivenUpIn(const tovik::test::MessageLog& log, int configId, LossCause cause);

#endif
