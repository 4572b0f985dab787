/*
 * Loads one description document through CCommonXML and keeps it only when its root-named element
 * carries the expected data format version "0.1". Each load first drops the previous document, so
 * a failed load leaves nothing loaded. Error text is appended across loads until takeError empties
 * it. The accessors read the kept document: formatVersion and moduleType look for the single
 * root-named element in the whole document, while root takes the first one below the document
 * element.
 */
#include "catalog/cdescriptiondocument.h"

#include <QTextStream>

#include "catalog/ccommonxml.h"
#include "catalog/cmoduletype.h"
#include "catalog/logonce.h"

CDescriptionDocument::CDescriptionDocument(const char* reader, const char* rootName, bool withFileError)
    : _reader(reader),
      _rootName(QString::fromLatin1(rootName)),
      _withFileError(withFileError),
      _expectedVersion(QStringLiteral("0.1"))
{
}

CDescriptionDocument::~CDescriptionDocument() = default;

bool CDescriptionDocument::load(const QString& path)
{
    // Dropped before parsing so that isLoaded is false whenever this load fails, even after an
    // earlier success.
    _doc.reset();
    auto doc = std::make_unique<QDomDocument>();
    const CCommonXML::ParseOutcome outcome =
        CCommonXML::ParseFile(path, _reader, _withFileError, *doc, _errorLine, _errorColumn, _error);
    // Only a size refusal is left to LogOnce; every other outcome, success included, marks the
    // error text as one the module-type reader prints.
    _failurePrinted = outcome != CCommonXML::ParseOutcome::TooLarge;
    if (outcome != CCommonXML::ParseOutcome::Parsed)
        return false;
    return accept(std::move(doc), path);
}

bool CDescriptionDocument::loadBytes(const QByteArray& bytes)
{
    _doc.reset();
    auto doc = std::make_unique<QDomDocument>();
    // ParseBytes logs nothing, so the reader's print is the only report of a failure here.
    _failurePrinted = true;
    if (CCommonXML::ParseBytes(bytes, _reader, *doc, _errorLine, _errorColumn, _error) !=
        CCommonXML::ParseOutcome::Parsed)
        return false;
    return accept(std::move(doc), QString());
}

bool CDescriptionDocument::accept(std::unique_ptr<QDomDocument> doc, const QString& path)
{
    // Stored before the check because formatVersion reads _doc. A missing version attribute
    // compares as "unknown" and fails.
    _doc = std::move(doc);
    const QString version = formatVersion();
    if (version == _expectedVersion)
        return true;
    // Bytes read from memory have no path, so they are not logged.
    if (!path.isEmpty())
        LogOnce::NotLoaded(path, QStringLiteral("data format version '%1', expected '%2'").arg(version, _expectedVersion));
    QTextStream out(&_error, QIODevice::WriteOnly | QIODevice::Append);
    out << "Expected data format version '" << _expectedVersion << "', received '" << version << "\n";
    out.flush();
    _doc.reset();
    return false;
}

QDomElement CDescriptionDocument::root() const
{
    if (!_doc)
        return QDomElement();
    return CCommonXML::firstBelowRoot(*_doc, _rootName);
}

QString CDescriptionDocument::formatVersion() const
{
    QString version = QStringLiteral("unknown");
    if (_doc)
        CCommonXML::getStringAttribute(CCommonXML::singleElement(*_doc, _rootName), QStringLiteral("version"),
                                       version);
    return version;
}

int CDescriptionDocument::moduleType() const
{
    if (!_doc)
        return 0;
    QString type;
    if (!CCommonXML::getStringAttribute(CCommonXML::singleElement(*_doc, _rootName), QStringLiteral("type"), type))
        return 0;
    return ModuleTypeFromName(type);
}

QString CDescriptionDocument::takeError()
{
    QString error;
    // Swapping leaves _error empty, so hasError is false until a later load fails.
    error.swap(_error);
    return error;
}
