/*
 * Connects to a converter config on port 43111 without caching, turns one parameter name into its
 * id through that config's descriptor table, and records integer events for that id. Static state
 * shared by all instances remembers which model each config id's table was last filled for, and
 * the table is refilled under a mutex only when the model differs. Connect can be retried until
 * the server answers; Set, Read and ReadText use _config directly, so they need a Connect that
 * succeeded. FirstTakenSet runs two such clients on its own thread and retries every millisecond
 * until a set is accepted, then stores a read.
 */
#include "converterclient.h"

#include <chrono>
#include <map>

#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

ConverterClient::ConverterClient(const std::string& idName, int modelNumber, int configId)
    : _url("socket://localhost:43111?caching=false&configid=" + std::to_string(configId))
{
    // Filled when the config's table is another model's: clients of the
    // same model made on other threads look names up meanwhile.
    static std::mutex filling;
    // A missing entry reads as 0. Clients for model 6 and then model 15 on config 1 each refill
    // the table; a second model-6 client after them refills it again.
    static std::map<int, int> modelOf;
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(eConfigID_t(configId));
    {
        std::lock_guard<std::mutex> lock(filling);
        if (modelOf[configId] != modelNumber) {
            table->clear();
            tovikconfig::TovikConfig::AddParamDescriptors(table, tovikconfig::ViveRode_t(modelNumber));
            modelOf[configId] = modelNumber;
        }
    }
    // An unknown name leaves _id at 0, so Ok() is false.
    if (ParamDescriptor* d = table->GetDescriptor(idName))
        _id = d->GetParamID();
    // A failed first connection is not fatal; Connect can be called again later.
    Connect();
}

ConverterClient::~ConverterClient()
{
    if (!_config)
        return;
    _config->RemoveEventListener(this);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
}

bool ConverterClient::Connect()
{
    if (_config)
        return true;
    std::string error;
    _config = TryCreateConfig(_url, error);
    if (_config)
        _config->AddEventListener(this);
    return _config != nullptr;
}

std::string ConverterClient::Set(int value)
{
    return _config->SetIntegerValue(_id, value) ? std::string() : "refused: " + LastWriteRefusal(_config);
}

int ConverterClient::Read()
{
    int value = -1;
    // A stored value of -1 cannot be told apart from a failed read.
    return _config->GetIntegerValue(_id, value) ? value : -1;
}

std::string ConverterClient::ReadText()
{
    std::string value;
    return _config->GetStringValue(_id, value) ? value : "?";
}

std::vector<int> ConverterClient::TakeEvents()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<int> events;
    // The swap hands over the events and empties the list under the same lock that IntegerChanged
    // takes.
    events.swap(_events);
    return events;
}

int ConverterClient::IntegerChanged(eParam_t id, int value, timeval)
{
    // Events for other ids are ignored.
    if (id == _id) {
        std::lock_guard<std::mutex> lock(_mutex);
        _events.push_back(value);
    }
    return 0;
}

FirstTakenSet::FirstTakenSet(const std::string& readIdName, const std::string& setIdName, int setValue)
    : _thread([this, readIdName, setIdName, setValue] { Run(readIdName, setIdName, setValue); })
{
}

FirstTakenSet::~FirstTakenSet()
{
    // Run checks _stop only between attempts, so join waits for any attempt under way.
    _stop = true;
    _thread.join();
}

void FirstTakenSet::Run(const std::string& readIdName, const std::string& setIdName, int setValue)
{
    ConverterClient set(setIdName);
    ConverterClient read(readIdName);
    while (!_stop) {
        // Evaluation stops at the first failure, so the read happens only after a set has been
        // accepted.
        if (set.Connect() && read.Connect() && set.Set(setValue).empty()) {
            _read = read.Read();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
