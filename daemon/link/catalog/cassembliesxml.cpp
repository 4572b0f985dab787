/*
 * Reads an assembly catalog from XML. CAssembliesXML parses a file or byte buffer into _file, so
 * load or loadBytes comes before any getter, and hasError and takeError report how that went. The
 * getters wrap elements below its root, Assembly, then FPGA, then LookupTable, in CAssemblyXML,
 * CAssemblyFPGAXML and CAssemblyLookupTableXML. Each getter reads one attribute through the
 * CCommonXML helpers. A missing element or attribute never fails: it gives version 0.0, id 0 or an
 * empty string.
 */
#include "catalog/cassembliesxml.h"

#include "catalog/cmoduletype.h"

namespace {

// A missing attribute, or a null element from an absent child, gives CVersion(0, 0). Present text,
// even empty, goes to CVersion::FromText.
CVersion versionOf(const QDomElement& element, const char* name)
{
    QString text;
    if (!CCommonXML::getStringAttribute(element, QString::fromLatin1(name), text))
        return CVersion(0, 0);
    return CVersion::FromText(text);
}

UByte idOf(const QDomElement& element)
{
    // The getter leaves value untouched when the attribute is missing, so a missing id reads as 0.
    int value = 0;
    CCommonXML::getIntAttribute(element, QStringLiteral("id"), value);
    // Only the low byte is kept: "300" gives 300 & 0xFF = 44, "0x1FF" gives 0xFF, and "-1" gives
    // 255.
    return UByte(value & 0xFF);
}

} // namespace

UByte CAssemblyLookupTableXML::getID() const { return idOf(_element); }
CVersion CAssemblyLookupTableXML::getVersion() const { return versionOf(_element, "version"); }
QString CAssemblyLookupTableXML::getFilename() const { return CCommonXML::stringOf(_element, "filename"); }

UByte CAssemblyFPGAXML::getID() const { return idOf(_element); }
CVersion CAssemblyFPGAXML::getVersion() const { return versionOf(_element, "version"); }
QString CAssemblyFPGAXML::getFilename() const { return CCommonXML::stringOf(_element, "filename"); }

void CAssemblyFPGAXML::getLookupTables(QList<CAssemblyLookupTableXMLIF*>& list) const
{
    listBelow<CAssemblyLookupTableXML>(_element, "LookupTable", list);
}

UByte CAssemblyXML::getID() const { return idOf(_element); }

CVersion CAssemblyXML::getReleaseVersion() const
{
    // getChildElement takes the first Release anywhere below the assembly, not only a direct
    // child. A second one is ignored.
    return versionOf(getChildElement(_element, QStringLiteral("Release")), "version");
}

QString CAssemblyXML::getBoardAssembly() const
{
    return CCommonXML::stringOf(getChildElement(_element, QStringLiteral("BoardAssembly")), "number");
}

QString CAssemblyXML::getModuleTypeFile() const
{
    return CCommonXML::stringOf(getChildElement(_element, QStringLiteral("ModuleType")), "filename");
}

CVersion CAssemblyXML::getSafeBootVersion() const
{
    return versionOf(getChildElement(_element, QStringLiteral("SafeBoot")), "version");
}

QString CAssemblyXML::getSafeBootFile() const
{
    return CCommonXML::stringOf(getChildElement(_element, QStringLiteral("SafeBoot")), "filename");
}

CVersion CAssemblyXML::getCNCAppVersion() const
{
    return versionOf(getChildElement(_element, QStringLiteral("CNCApp")), "version");
}

QString CAssemblyXML::getCNCAppFile() const
{
    return CCommonXML::stringOf(getChildElement(_element, QStringLiteral("CNCApp")), "filename");
}

void CAssemblyXML::getFPGAs(QList<CAssemblyFPGAXMLIF*>& list) const
{
    listBelow<CAssemblyFPGAXML>(_element, "FPGA", list);
}

CAssembliesXML::CAssembliesXML() : _file("CAssembliesXML", "Module", true) {}

CAssembliesXML::~CAssembliesXML() = default;

bool CAssembliesXML::load(const QString& path)
{
    return _file.load(path);
}

bool CAssembliesXML::loadBytes(const QByteArray& bytes)
{
    return _file.loadBytes(bytes);
}

int CAssembliesXML::getModuleType() const
{
    return _file.moduleType();
}

void CAssembliesXML::getAssemblies(QList<CAssemblyXMLIF*>& list) const
{
    // Each Assembly element below the file's root becomes one CAssemblyXML in list.
    listBelow<CAssemblyXML>(_file.root(), "Assembly", list);
}

QString CAssembliesXML::getFormatVersion() const
{
    return _file.formatVersion();
}

bool CAssembliesXML::hasError() const
{
    return _file.hasError();
}

QString CAssembliesXML::takeError()
{
    return _file.takeError();
}
