/*
 * Binds the Jastel converter's settings to a CJastel block and mirrors them into the pending
 * state. UpdateDevice publishes the versions, each mapped field and, once per refresh flag, a LUT
 * sector's name. ApplyChange sets one setting in the block, sends it and reads the converter
 * again. WriteBlock reports each send to ConfigWriteTaken or ConfigWriteRefused; while a refusal
 * waits, the block keeps the refused values, so RewriteRefused sends them again and RefusalLasts
 * drops them by rereading. Slot names come from each sector's flash header: a type byte, a length
 * byte, then the name.
 */
#include "jastel/jastelwrapper.h"

#include <cstring>

#include "wrappersupport/debugline.h"
#include "wrappersupport/modeldescriptors.h"
#include "engine/ccmdengine.h"
#include "jastel/cjastel.h"
#include "jastel/jastelparams.h"
#include "tovikconfig/models/jastelparamids.h"

using namespace tovikconfig::jastel;

namespace {

// Bytes of the stored name read per command.
const int kNameChunk = 32;

// The text for a sector with no table; GetLutSlotName also returns it when the header read fails.
const char* const kSlotEmpty = "Slot Empty";
// File kinds 0 to 3 of a sector's type byte (bits 1-3); 4 to 7: no table.
const char* const kExtensions[] = {"cube", "3dl", "lut", "txt"};

// 0, 1, 2 stay, every other SDI source is 3; the channel source adds 1.
uint AudioSourceCode(int sdiSource, int channelSource)
{
    // Gives codes 0 to 7. Example: SDI source 1 with the channel source set gives 2 * 1 + 1 = 3;
    // SDI source 5 folds to 3, and with channel source 0 gives 6.
    const int s = sdiSource >= 0 && sdiSource <= 2 ? sdiSource : 3;
    return uint(2 * s + (channelSource != 0 ? 1 : 0));
}

} // namespace

JastelWrapper::JastelWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                             QObject* parent)
    : DeviceWrapper(engine, records, moduleRecord, parent)
{
    // Every flag starts false, so no name is read before InitDevice sets them.
    std::memset(_refreshSlotName, 0, sizeof _refreshSlotName);
    // Kept in the base's _configBlock; Block() casts it back to CJastel.
    _configBlock = new CJastel(_engine, 0, 0);
    StartDevice();
}

CJastel* JastelWrapper::Block() const
{
    return static_cast<CJastel*>(_configBlock);
}

void JastelWrapper::InitDeviceDescriptors(int configId)
{
    FillModelDescriptors(configId, kModelNumber);
}

// Only rows whose writes are not Folds are listed; in the parameter table these are the four
// slot-name rows.
QHash<quint32, ChangeKind> JastelWrapper::ChangeKinds() const
{
    QHash<quint32, ChangeKind> kinds;
    for (const JastelParam& param : JastelParams())
        if (param.writes != ChangeKind::Folds)
            kinds.insert(param.id, param.writes);
    return kinds;
}

void JastelWrapper::InitDevice()
{
    // The next UpdateDevice then reads all four sector names from flash.
    for (bool& refresh : _refreshSlotName)
        refresh = true;
}

void JastelWrapper::DisconnectDevice()
{
    StopDevice();
}

void JastelWrapper::UpdateDevice()
{
    if (!EngineConnected() || !_connected || _busy)
        return;
    _state.insert(eParamID_FpgaVersion, QVariant(GetFirmwareVersion()));
    _state.insert(eParamID_DuviRuravodIvoduri, QVariant(GetReleaseVersion()));
    _state.insert(eParamID_VoruZevezoZerazi, QVariant(GetSerialNumber()));

    const CJastel& block = *Block();
    for (const JastelParam& param : JastelParams()) {
        switch (param.binding) {
        case JastelParam::Field:
        case JastelParam::AudioOffset:
            // Field and AudioOffset rows read the same way; the low-8-bit mask of AudioOffset
            // applies only on write.
            _state.insert(param.id, QVariant(uint(block.Field(param.field))));
            break;
        case JastelParam::AudioSource:
            // Two block fields fold into one published code through AudioSourceCode.
            _state.insert(param.id, QVariant(AudioSourceCode(block.Field(JastelField::_inputAudioSDISource),
                                                             block.Field(JastelField::_inputAudioChannelSource))));
            break;
        case JastelParam::SlotName:
            // Names are flash reads, so a sector is read only while its flag is set; after an
            // upload the new name is published by the upload path instead.
            if (_refreshSlotName[param.sector]) {
                _state.insert(param.id, QVariant(GetLutSlotName(param.sector)));
                _refreshSlotName[param.sector] = false;
            }
            break;
        }
    }
}

bool JastelWrapper::WriteBlock()
{
    // With no engine the write counts as taken, so callers go on as after a taken write.
    if (!_engine)
        return true;
    if (_engine->WriteConfigBlockTaken(_configBlock->FPGAID(), _configBlock->BlockID())) {
        ConfigWriteTaken();
        return true;
    }
    // While the refusal check waits, the block keeps what was refused (no
    // reread): the check writes it once more.
    ConfigWriteRefused();
    return false;
}

void JastelWrapper::RewriteRefused()
{
    // Taken: read again, as after every write taken.
    if (WriteBlock())
        ReadDeviceConfig();
}

void JastelWrapper::RefusalLasts()
{
    ReadDeviceConfig();
}

void JastelWrapper::ApplyChange(const ParamChange& change)
{
    const JastelParam* param = FindJastelParam(change.id);
    if (!param) {
        DebugLine() << "Not a valid param - " << change.id;
    } else {
        CJastel& block = *Block();
        switch (param->binding) {
        case JastelParam::Field:
            block.SetField(param->field, int(change.value.toUInt()));
            WriteBlock();
            break;
        case JastelParam::AudioOffset:
            // Example: a value of 300 stores 300 & 0xFF = 44.
            block.SetField(param->field, change.value.toInt() & 0xFF);
            WriteBlock();
            break;
        case JastelParam::AudioSource:
            // The SDI source goes to 0 and is sent alone before the channel source takes the
            // value; only when that first send is taken is the second one sent.
            block.SetField(JastelField::_inputAudioSDISource, 0);
            // Refused, the block keeps both for the refusal check's rewrite.
            if (WriteBlock()) {
                block.SetField(JastelField::_inputAudioChannelSource, int(change.value.toUInt()));
                WriteBlock();
            } else {
                block.SetField(JastelField::_inputAudioChannelSource, int(change.value.toUInt()));
            }
            break;
        case JastelParam::SlotName:
            // The upload stops status polling while it runs and publishes the sector's new name
            // itself; the reread below follows it too.
            UploadLutTableSingleThread(change.value.toString(), param->sector);
            break;
        }
    }
    // Not read again once lost, nor while a refused write waits in the block.
    if (!HasCommError() && !RefusalPending())
        ReadDeviceConfig();
}

QString JastelWrapper::GetLutSlotName(int sector)
{
    QString name;
    // A failed read and a sector without a table both give "Slot Empty".
    return ReadLutSlotName(sector, name) ? name : QString(QLatin1String(kSlotEmpty));
}

bool JastelWrapper::ReadLutSlotName(int sector, QString& name)
{
    if (!EngineConnected() || sector < 0 || sector >= kLutSectorCount)
        return false;
    // Example: sector 2 starts at 0x60000 + 0x8000 * 2 = 0x70000.
    const ULWord base = kFirstLutSector + kLutSectorBytes * ULWord(sector);
    UByte type = 0;
    if (_engine->ReadRegister(kInterface, kDevice, base, &type) != 0)
        return false;
    // Example: type byte 0x05 gives (0x05 >> 1) & 7 = 2, the "lut" kind; kinds 4 to 7 return true
    // with "Slot Empty".
    const int kind = type >> 1 & 0x07;
    if (kind >= int(sizeof kExtensions / sizeof kExtensions[0])) {
        name = QLatin1String(kSlotEmpty);
        return true;
    }
    UByte length = 0;
    if (_engine->ReadRegister(kInterface, kDevice, base + 1, &length) != 0)
        return false;
    QByteArray stored;
    // The length byte caps the name at 255 bytes. Example: length 70 is read as 32, 32 and 6
    // bytes.
    for (int at = 0; at < length; at += kNameChunk) {
        const int count = qMin(kNameChunk, length - at);
        UByte chunk[kNameChunk];
        if (_engine->ReadDeviceDataImmediate(kInterface, kDevice, base + 2 + ULWord(at), chunk, UByte(count)) != 0)
            return false;
        stored.append(reinterpret_cast<const char*>(chunk), count);
    }
    // The name ends at the first NUL; without one, every stored byte is used.
    const int end = stored.indexOf('\0');
    name = QStringLiteral("%1.%2").arg(QString::fromLatin1(end < 0 ? stored : stored.left(end)),
                                      QLatin1String(kExtensions[kind]));
    return true;
}
