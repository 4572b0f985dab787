/*
 * Builds the fixture's world: a six-descriptor table under a config id taken in turn, a local
 * store filled with the table's defaults, a ScriptedConfig in front of it, and memory streams
 * catching the interpreter's output and errors. SetUp must run before Run, Table or OtherClient.
 * It picks the id under a mutex, refills the table, opens the store and hands the wrapper to the
 * interpreter and to ActiveConfig. TearDown destroys the interpreter before it clears ActiveConfig
 * and releases the configs.
 */
#include "interpreterfixture.h"

#include <cstdlib>
#include <mutex>

#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "storedefaults.h"
#include "tovikconfig/descriptors.h"

namespace knobtest {

namespace {

// The local config ids the tests take turns with.
const eConfigID_t kFirstConfigID = 20;
// Ids 20 to 255 inclusive, 236 in all; after 255 the turn wraps back to 20.
const eConfigID_t kLastConfigID = 255;

void Common(ParamDescriptor* d, eParam_t id, const char* idName, const char* name)
{
    d->SetParamID(id);
    d->SetParamIDName(idName);
    d->SetName(name);
}

} // namespace

// Clearing first matters because a table is looked up per config id, and ids come round again.
void FillTestTable(DescriptorTable* table)
{
    table->clear();

    auto* level = new IntegerDescriptor;
    Common(level, kLevel, "eParamID_Level", "Output Level");
    level->SetParamType(eCParam_IntegerValue);
    level->SetMinValue(0);
    level->SetMaxValue(100);
    level->SetFactoryDefault(5);
    level->SetUnits("dB");
    level->SetPersistenceType(ePersist_Ephemeral);
    level->SetRegisterType(eUserRegister_Excluded);
    level->SetFactoryResetType(eFactoryReset_ColdHardOnly);
    level->AddClassName("volatile");
    level->AddClassName("readonly");
    level->AddDependentParamID(kMode);
    level->AddDependentParamID(kNoDescriptor);
    level->AddDependsOnParamID(kLabel);
    level->AddAttribute("ParamGroup", 3u);
    level->AddAttribute("DisplayType", 8u);
    level->AddAttribute("EnableParam", std::string("eParamID_Mode"));
    table->AddDescriptor(level);

    auto* mode = new EnumDescriptor;
    Common(mode, kMode, "eParamID_Mode", "Mode");
    mode->SetParamType(eCParam_EnumValue);
    mode->SetMinValue(1);
    mode->SetMaxValue(5);
    mode->SetFactoryDefault(1);
    mode->AddNameValuePair(5, "Off", nullptr, "");
    mode->AddNameValuePair(1, "Auto", nullptr, "");
    mode->AddNameValuePair(2, "Manual", nullptr, "");
    table->AddDescriptor(mode);

    auto* label = new StringDescriptor;
    Common(label, kLabel, "eParamID_Label", "Label");
    label->SetParamType(eCParam_StringValue);
    label->SetFactoryDefault("abc");
    table->AddDescriptor(label);

    auto* blob = new DataDescriptor;
    Common(blob, kBlob, "eParamID_Blob", "Blob");
    blob->SetParamType(eCParam_StringValue);
    table->AddDescriptor(blob);

    auto* gain = new DecimalDescriptor;
    Common(gain, kGain, "eParamID_Gain", "Gain");
    gain->SetParamType(eCParam_IntegerValue);
    gain->SetMaxValue(1000);
    gain->SetDisplayPrecision(1);
    gain->SetDecimalPrecision(2);
    table->AddDescriptor(gain);

    auto* odd = new ParamDescriptor;
    Common(odd, kOdd, "eParamID_Odd", "Odd");
    table->AddDescriptor(odd);
}

// open_memstream keeps _buffer and _size current only after a flush, so Take and All flush before
// reading them.
StreamCapture::StreamCapture() { _file = ::open_memstream(&_buffer, &_size); }

StreamCapture::~StreamCapture()
{
    std::fclose(_file);
    std::free(_buffer);
}

// The stream lock keeps other threads from writing between the flush and the copy. Example: "ab"
// is written, Take gives "ab" and sets _taken to 2; after "c", Take gives just "c".
std::string StreamCapture::Take()
{
    ::flockfile(_file);
    std::fflush(_file);
    std::string text(_buffer + _taken, _size - _taken);
    _taken = _size;
    ::funlockfile(_file);
    return text;
}

std::string StreamCapture::All()
{
    ::flockfile(_file);
    std::fflush(_file);
    std::string text(_buffer, _size);
    ::funlockfile(_file);
    return text;
}

// A hidden id looks exactly like an id with no descriptor.
ParamDescriptor* ScriptedConfig::GetParamDescriptor(eParam_t id)
{
    return hidden.count(id) ? nullptr : _inner->GetParamDescriptor(id);
}

// Looked up by name, then hidden by the found descriptor's id, so the id name of a hidden
// parameter finds nothing too.
ParamDescriptor* ScriptedConfig::GetParamDescriptor(std::string idName)
{
    ParamDescriptor* d = _inner->GetParamDescriptor(idName);
    return d && hidden.count(d->GetParamID()) ? nullptr : d;
}

// Rebuilt on every call and returned by reference to the member, so a caller's list stays valid
// only until the next call.
std::list<eParam_t>& ScriptedConfig::GetParamIDList()
{
    _ids = _inner->GetParamIDList();
    _ids.insert(_ids.end(), extraIds.begin(), extraIds.end());
    return _ids;
}

// Counted before refusing, so sets counts refused sets too, and a refused set never reaches the
// inner store.
bool ScriptedConfig::SetIntegerValue(eParam_t id, int value)
{
    ++sets;
    return !refuseSets && _inner->SetIntegerValue(id, value);
}

bool ScriptedConfig::SetStringValue(eParam_t id, std::string value)
{
    ++sets;
    return !refuseSets && _inner->SetStringValue(id, value);
}

bool ScriptedConfig::SetDataValue(eParam_t id, std::string bytes)
{
    ++sets;
    return !refuseSets && _inner->SetDataValue(id, bytes);
}

void InterpreterTest::SetUp()
{
    // Local stores live for the whole process: the ids take turns, and each
    // test puts every value of its table back to the factory default, so
    // however many tests a process runs, each starts as a fresh store.
    static std::mutex mutex;
    static int turn = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With 236 ids, turn runs 0 to 235: the first test gets 20, the 237th gets 20 again.
        _configID = kFirstConfigID + turn;
        turn = (turn + 1) % (kLastConfigID - kFirstConfigID + 1);
    }
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(_configID);
    FillTestTable(table);
    _local = ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=" + std::to_string(_configID), "");
    ASSERT_NE(_local, nullptr);
    std::string refused;
    // On failure refused holds the store's reason, which is shown with the failed assertion.
    ASSERT_TRUE(tovik::test::PutFactoryDefaults(_local, table, &refused)) << refused;
    _config.reset(new ScriptedConfig(_local));
    ActiveConfig = _config.get();
    _knobctl.reset(new Knobctl(0, nullptr, _config.get(), _config.get(), _out.File(), _err.File()));
    // Replaces the real exit, so "exit" lines return and are counted; every exit must ask for
    // status 0.
    _knobctl->SetExitHandler([this](int status) {
        EXPECT_EQ(status, 0);
        ++_exits;
    });
}

void InterpreterTest::TearDown()
{
    // The interpreter goes before ActiveConfig is cleared and the configs released, since it holds
    // the wrapper over _local.
    _knobctl.reset();
    ActiveConfig = nullptr;
    if (_other)
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(_other);
    if (_local)
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(_local);
}

CommandResult InterpreterTest::Run(const std::string& line)
{
    const int result = _knobctl->ExecuteCommand(line.c_str());
    return {result, _out.Take(), _err.Take()};
}

void InterpreterTest::Table(const std::vector<CommandRow>& rows)
{
    for (const CommandRow& row : rows) {
        SCOPED_TRACE("line: \"" + row.line + "\"");
        const CommandResult r = Run(row.line);
        EXPECT_EQ(r.result, row.result);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
    }
}

Config* InterpreterTest::OtherClient()
{
    // Opened on first use on the same config id, and released in TearDown.
    if (!_other)
        _other = ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=" + std::to_string(_configID), "");
    return _other;
}

} // namespace knobtest
