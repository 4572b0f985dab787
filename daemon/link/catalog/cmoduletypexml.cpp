/*
 * Reads a module-type description. CModuleTypeXML loads the file through CDescriptionDocument with
 * root element ModuleType, and getFPGAs hands out one CModuleTypeFPGAXML per FPGA element. Each of
 * those in turn hands out readers for its ParamBlock and LookupTable elements. Every element
 * reader keeps only its QDomElement and reads attributes at each call, masking numbers down to the
 * width of its return type. The list methods append new objects that the caller must delete.
 */
#include "catalog/cmoduletypexml.h"

#include "catalog/cmoduletype.h"
#include "base/quoteddebug.h"

namespace {

// The fallback only covers a missing attribute; a present one that does not parse reads 0 through
// NumberFromText.
int numberOf(const QDomElement& element, const char* name, int fallback = 0)
{
    int value = fallback;
    CCommonXML::getIntAttribute(element, QString::fromLatin1(name), value);
    return value;
}

// -1 when the attribute is missing; otherwise InterfaceFromName of its text.
int interfaceOf(const QDomElement& element)
{
    QString name;
    if (!CCommonXML::getStringAttribute(element, QStringLiteral("interfaceID"), name))
        return -1;
    return InterfaceFromName(name);
}

// Attribute of the first child element of that name: elementMissing when
// there is no such element, attributeMissing when it lacks the attribute.
int childNumberOf(const QDomElement& parent, const char* child, const char* name,
                  int elementMissing, int attributeMissing)
{
    const QDomElement element = CCommonXML::getChildElement(parent, QString::fromLatin1(child));
    if (element.isNull())
        return elementMissing;
    return numberOf(element, name, attributeMissing);
}

} // namespace

// Masking keeps the low byte: an id of "300" reads 44, and "0x1FF" reads 255.
UByte CModuleTypeBlockXML::getID() const { return UByte(numberOf(_element, "id") & 0xFF); }
QString CModuleTypeBlockXML::getName() const { return CCommonXML::stringOf(_element, "name"); }
// Same for 16 bits: a start of 70000 reads 70000 - 65536 = 4464.
UWord CModuleTypeBlockXML::getStart() const { return UWord(numberOf(_element, "start") & 0xFFFF); }
UWord CModuleTypeBlockXML::getLength() const { return UWord(numberOf(_element, "length") & 0xFFFF); }

UByte CModuleTypeLookupTableXML::getID() const { return UByte(numberOf(_element, "id") & 0xFF); }
QString CModuleTypeLookupTableXML::getName() const { return CCommonXML::stringOf(_element, "name"); }
UByte CModuleTypeLookupTableXML::getDeviceID() const { return UByte(numberOf(_element, "deviceID") & 0xFF); }
// Not masked, so negative or large values pass through as read.
std::int32_t CModuleTypeLookupTableXML::getStart() const { return numberOf(_element, "start"); }
std::int32_t CModuleTypeLookupTableXML::getLength() const { return numberOf(_element, "length"); }

UByte CModuleTypeFPGAXML::getID() const { return UByte(numberOf(_element, "id") & 0xFF); }
QString CModuleTypeFPGAXML::getName() const { return CCommonXML::stringOf(_element, "name"); }
std::int32_t CModuleTypeFPGAXML::getInterfaceID() const { return interfaceOf(_element); }
UByte CModuleTypeFPGAXML::getDeviceID() const { return UByte(numberOf(_element, "deviceID") & 0xFF); }

void CModuleTypeFPGAXML::getParamBlocks(QList<CModuleTypeBlockXMLIF*>& list) const
{
    // Any depth below the FPGA element counts, so blocks nested in deeper elements are listed too.
    listBelow<CModuleTypeBlockXML>(_element, "ParamBlock", list);
}

void CModuleTypeFPGAXML::getLookupTables(QList<CModuleTypeLookupTableXMLIF*>& list) const
{
    listBelow<CModuleTypeLookupTableXML>(_element, "LookupTable", list);
}

std::int32_t CModuleTypeFPGAXML::getFirmwareInterfaceID() const
{
    // getChildElement gives a null element when there is no Firmware element, and interfaceOf then
    // returns -1.
    return interfaceOf(getChildElement(_element, QStringLiteral("Firmware")));
}

UByte CModuleTypeFPGAXML::getFirmwareDeviceID() const
{
    return UByte(childNumberOf(_element, "Firmware", "deviceID", 0, 102) & 0xFF);
}

std::int32_t CModuleTypeFPGAXML::getFirmwareStart() const
{
    return childNumberOf(_element, "Firmware", "start", 0, 119);
}

std::int32_t CModuleTypeFPGAXML::getFirmwareRevisionStart() const
{
    return childNumberOf(_element, "FirmwareRevision", "start", 0, 85);
}

std::int32_t CModuleTypeFPGAXML::getLookupTableRegisterStart() const
{
    return childNumberOf(_element, "LookupTableRegister", "start", 0, 85);
}

// Errors name the reader CModuleTypeXML; an open failure is reported without the file error code.
CModuleTypeXML::CModuleTypeXML() : _file("CModuleTypeXML", "ModuleType", false) {}

CModuleTypeXML::~CModuleTypeXML() = default;

void CModuleTypeXML::reportError() const
{
    if (!_file.failurePrinted())
        return;
    // Quoted closes before the text's line end.
    DebugQuoted(_file.error());
}

bool CModuleTypeXML::load(const QString& path)
{
    if (_file.load(path))
        return true;
    reportError();
    return false;
}

bool CModuleTypeXML::loadBytes(const QByteArray& bytes)
{
    // Every failure here is printed, since loadBytes never leaves a size refusal to LogOnce.
    if (_file.loadBytes(bytes))
        return true;
    reportError();
    return false;
}

QString CModuleTypeXML::getFormatVersion() const
{
    return _file.formatVersion();
}

int CModuleTypeXML::getModuleType() const
{
    return _file.moduleType();
}

UByte CModuleTypeXML::getFpgaID() const
{
    // 0 before a successful load; a missing fpgaID attribute also reads 0.
    if (!_file.isLoaded())
        return 0;
    return UByte(numberOf(_file.root(), "fpgaID") & 0xFF);
}

UWord CModuleTypeXML::getAddr() const
{
    if (!_file.isLoaded())
        return 0;
    return UWord(numberOf(_file.root(), "addr") & 0xFFFF);
}

void CModuleTypeXML::getFPGAs(QList<CModuleTypeFPGAXMLIF*>& list) const
{
    // With nothing loaded, root() is null and listBelow adds nothing.
    listBelow<CModuleTypeFPGAXML>(_file.root(), "FPGA", list);
}

bool CModuleTypeXML::hasError() const
{
    return _file.hasError();
}

QString CModuleTypeXML::takeError()
{
    // Hands over the accumulated text and empties it, so later failures start a fresh text.
    return _file.takeError();
}
