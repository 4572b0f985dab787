// Construction, identification and the module-type step.
#include "engine/ccmdengine.h"

#include <cstdio>

#include "journalstream.h"
#include "catalog/assemblyrecords.h"
#include "catalog/cassembliesxml.h"
#include "catalog/cmoduletypes.h"
#include "catalog/cmoduletypexml.h"
#include "catalog/descriptionpaths.h"
#include "catalog/logonce.h"
#include "fiber/strand.h"
#include "platform/cappif.h"
#include "serial/cserialif.h"

namespace {

// Open refuses a converter whose protocol version differs from this value, returning
// kEngineProtocolMismatch.
const int kSupportedProtocolVersion = 1;
// A type the catalogue lacks is refused as a bad type only above this value. Outside a privileged
// run mode, type 34 gets kEngineBadModuleType and type 12 gets kEngineTypeNotInstalled.
const int kHighestModuleType = 33;

// What an erased serial field reads as.
QString BlankSerial()
{
    return QString(CCommProtocol::kSerialIDWidth, QChar(0xFF));
}

} // namespace

CCmdEngine::CCmdEngine(CSerialIF* port, CErrorReportIF* errorSink, CAppIF* platform,
                       int moduleType, QObject* parent)
    : QObject(parent),
      _port(port),
      _strand(fiber::Strand::Make()),
      _errorSink(errorSink),
      _platform(platform),
      _comm(port, this, nullptr),
      _catalogue(nullptr),
      _htmlLog(kTraceLogLimit, QStringLiteral("<br/>")),
      _textLog(kTraceLogLimit, QStringLiteral("\n"))
{
    connect(&_comm, &CCommProtocol::CommandProtocol, this, &CCmdEngine::DebugCommandProtocol);
    _comm.SetTraced(_traceOn);
    // The catalogue is built before the SetModuleType call below, which dereferences it.
    _catalogue = new CModuleTypes(ResourceDir());
    _catalogue->FindTypes();
    SetModuleType(moduleType, CVersion::_nullVersion);
}

CCmdEngine::~CCmdEngine()
{
    // The port is owned from construction on, and the catalogue is built in the constructor, so
    // both are released here.
    delete _port;
    delete _catalogue;
}

QString CCmdEngine::ResourceDir() const
{
    return _platform ? _platform->GetResourceDir() : QString();
}

bool CCmdEngine::IsPrivilegedRunMode() const
{
    return _platform && (_platform->IsRunModeAbove1() || _platform->IsRunModeAbove2());
}

int CCmdEngine::Open(const QString& expectedSerial)
{
    // Every converter starts from a fresh record: nothing of a converter
    // seen earlier on another port may carry over.
    _module = CModuleType();
    _connected = false;
    _configValid = false;
    _missing = MissingDescription();
    _moduleTypeRead = 0;

    UByte protocolVersion = 0;
    int status = _comm.ReadProtocolVersion(protocolVersion);
    if (status != kOK) {
        // A converter known to answer so (busy, trickling or late) says so
        // at each probe: routine then.
        journal::Printf(stderr, _comm.RepeatsSaidFault() ? journal::kDebug : journal::kWarning,
                        "ReadProtocolVersion failed %d\n", status);
        return kEngineProtocolVersionFailed;
    }
    if (protocolVersion != kSupportedProtocolVersion)
        return kEngineProtocolMismatch;

    if (!ReadModuleInfo())
        return kEngineNoModuleInfo;
    _connected = true;

    // A converter whose description is not in place stops here with kEngineOK, an empty identity
    // and type 0.
    if (_module._moduleState != kModuleStateConfigured)
        return OpenWithoutDescription();

    // The text and version reads leave their presets when they fail.
    QString serial;
    _comm.ReadSerialID(serial);
    _module._serialID = serial;
    // A failed read leaves serial empty, so a converter that fails it is refused as the wrong
    // module when expectedSerial is non-empty. An erased serial passes any expectation.
    if (!expectedSerial.isEmpty() && expectedSerial != serial && serial != BlankSerial())
        return kEngineWrongModule;

    // When the read fails, the record gets release {255, 255}, and SetModuleType then uses that
    // release to choose the assembly.
    UByte major = 255, minor = 255;
    _comm.ReadReleaseVersion(major, minor);
    _module._releaseVersion = CVersion(major, minor);

    QString board;
    _comm.ReadBoardAssemblyID(board);
    _module._boardAssemblyID = board;

    ULWord typeId = 0;
    status = _comm.ReadModuleTypeID(typeId);
    if (status != kOK)
        return MapCommStatus(StatusMapping::ModuleTypeRead, status);

    int type = int(typeId);
    _moduleTypeRead = type;
    // The type is recorded first, so GetModuleTypeRead still shows a refused type.
    // AcceptModuleType may rewrite type to 0 in a privileged run mode, and the description is then
    // set up for 0.
    const int refused = AcceptModuleType(type);
    if (refused != kEngineOK)
        return refused;
    SetModuleType(type, _module._releaseVersion);

    QString name;
    _comm.ReadModuleName(name);
    _module._moduleName = name;

    // The versions are read for the FPGAs and tables of the description SetModuleType just loaded,
    // so this must follow it.
    ReadFirmwareVersions();
    // Open returns what the configuration read gives: on kEngineConfigReadFailed the engine still
    // counts as connected and the platform is still notified.
    const int result = ReadConfiguration();
    if (_platform)
        _platform->NotifyNewConnection();
    return result;
}

int CCmdEngine::OpenWithoutDescription()
{
    _module._moduleTypeID = 0;
    _module._boardAssemblyID.clear();
    _module._moduleName.clear();
    _module._serialID.clear();
    _module._releaseVersion = CVersion(0, 0);
    SetModuleType(0, CVersion::_nullVersion);
    if (_platform)
        _platform->NotifyNewConnection();
    return kEngineOK;
}

// The checks run in order. Type 0 passes untouched, a catalogued type is taken, and a privileged
// run mode turns an unknown type into 0. Only after that is the type refused, and Open's connected
// flag is cleared.
int CCmdEngine::AcceptModuleType(int& type)
{
    if (type == 0)
        return kEngineOK;
    if (_catalogue->HasType(type)) {
        _module._moduleTypeID = type;
        return kEngineOK;
    }
    if (IsPrivilegedRunMode()) {
        type = 0;
        _module._moduleTypeID = 0;
        return kEngineOK;
    }
    _connected = false;
    if (type > kHighestModuleType)
        return kEngineBadModuleType;
    // Only the not-installed refusal fills the missing description; a bad type leaves it empty.
    _missing.path = DescriptionPaths::TypesDir(ResourceDir());
    _missing.why = QStringLiteral("no description of module type %1 loads there").arg(type);
    return kEngineTypeNotInstalled;
}

void CCmdEngine::CloseLink()
{
    if (_platform)
        _platform->CloseLink();
    if (_port)
        _port->Close();
    _connected = false;
}

void CCmdEngine::SetModuleType(int moduleType, const CVersion& release)
{
    // A type the catalogue lacks leaves the record, including its type id, unchanged and sends no
    // notification.
    if (!_catalogue->HasType(moduleType))
        return;
    AssemblyRecords records;
    LoadAssemblies(moduleType, &records);
    // The assembly matching the release names the description file. When there is none, or no
    // platform, only the type id is set and the platform, if any, notified.
    const CAssembly* assembly = records.FindByRelease(release);
    if (assembly && _platform) {
        const QString file = DescriptionPaths::ModuleTypeFile(ResourceDir(), assembly->_moduleTypeFile);
        // An empty path means the named file lies outside the types folder. Nothing is read, and
        // the missing description names the file and that folder.
        CModuleTypeXML* reader = file.isEmpty() ? nullptr : _platform->CreateModuleTypeXML();
        if (file.isEmpty()) {
            DescriptionPaths::ReportOutside(assembly->_moduleTypeFile, DescriptionPaths::TypesDir(ResourceDir()));
            _missing.path = assembly->_moduleTypeFile;
            _missing.why = QStringLiteral("it lies outside %1").arg(DescriptionPaths::TypesDir(ResourceDir()));
        }
        if (reader) {
            // A failed load records the file and the reason LogOnce last kept for it.
            if (!_module.Load(reader, file)) {
                _missing.path = file;
                _missing.why = LogOnce::LastReason(file);
            }
            delete reader;
        }
    }
    _module._moduleTypeID = moduleType;
    if (_platform)
        _platform->NotifyModuleTypeChange();
}

void CCmdEngine::LoadAssemblies(int moduleType, AssemblyRecords* records)
{
    if (!records || !_catalogue->HasType(moduleType) || !_platform)
        return;
    const QString path = _catalogue->FindType(moduleType) + tr("assembly.xml");
    CAssembliesXML* reader = _platform->CreateAssembliesXML();
    if (!reader)
        return;
    // A load error is taken from the reader and dropped; the records are filled from the reader
    // either way.
    if (!reader->load(path))
        reader->takeError();
    records->Fill(reader);
    delete reader;
}

void CCmdEngine::ReadFirmwareVersions()
{
    // One failed FPGA read ends the whole refresh: later FPGAs and all their tables keep the
    // versions they had.
    for (UByte fpgaId : _module.FPGAIds()) {
        CModuleTypeFPGA* fpga = _module.FindFPGA(fpgaId);
        const UByte interfaceId = UByte(fpga->_interfaceID);
        const UByte deviceId = UByte(fpga->_deviceID);
        UByte major = 0, minor = 0;
        if (_comm.ReadFPGAFirmwareVersion(interfaceId, deviceId,
                                          UWord(fpga->_firmware._revisionStart), major, minor) != kOK)
            return;
        fpga->_firmware.version = CVersion(major, minor);
        for (UByte tableId : fpga->LookupTableIds()) {
            CModuleTypeLookupTable* table = fpga->FindLookupTable(tableId);
            // A table's version is read at its start plus one, so _start 0x100 reads at 0x101. A
            // failure skips only that table.
            if (_comm.ReadLUTFirmwareVersion(interfaceId, deviceId, table->_id,
                                             ULWord(table->_start + 1), major, minor) == kOK)
                table->version = CVersion(major, minor);
        }
    }
}

void CCmdEngine::SetProgress(float value)
{
    _progress = value;
}

float CCmdEngine::GetProgress()
{
    return _progress;
}

void CCmdEngine::DebugCommandProtocol(const QString& html, const QString& text)
{
    if (!_traceOn)
        return;
    // Each line is kept twice, joined with <br/> in the HTML log and with newlines in the text
    // log.
    _htmlLog.Append(html);
    _textLog.Append(text);
}
