/*
 * Reads attributes from DOM elements with defaults, and parses XML under size and content limits.
 * The attribute getters return false and leave value untouched when the element is null or lacks
 * the attribute, so a caller's initial value is its default. ParseFile refuses special files and
 * oversized files before parsing, and ParseBytes parses a buffer as it is. Both go through Parse,
 * which runs the DescriptionLimits check, then the DOM parse, then the check's unreadable verdict.
 * On any failure Parse empties the document and appends reasons to error.
 */
#include "catalog/ccommonxml.h"

#include "catalog/logonce.h"

#include <QByteArray>
#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

// elementsByTagName searches every descendant in document order, so the first match may be a
// grandchild.
QDomElement CCommonXML::getChildElement(const QDomElement& element, const QString& name)
{
    if (element.isNull())
        return QDomElement();
    const QDomNodeList list = element.elementsByTagName(name);
    if (list.isEmpty())
        return QDomElement();
    return list.item(0).toElement();
}

// A present attribute that does not parse still returns true, with value 0 (see NumberFromText).
bool CCommonXML::getIntAttribute(const QDomElement& element, const QString& name, int& value)
{
    if (element.isNull() || !element.hasAttribute(name))
        return false;
    value = NumberFromText(element.attribute(name));
    return true;
}

bool CCommonXML::getBoolAttribute(const QDomElement& element, const QString& name, bool& value)
{
    if (element.isNull() || !element.hasAttribute(name))
        return false;
    // Only the exact text "YES" is true. "yes" or "1" gives false, yet the call still returns
    // true.
    value = element.attribute(name) == QLatin1String("YES");
    return true;
}

QString CCommonXML::stringOf(const QDomElement& element, const char* name)
{
    QString value;
    getStringAttribute(element, QString::fromLatin1(name), value);
    return value;
}

bool CCommonXML::getStringAttribute(const QDomElement& element, const QString& name, QString& value)
{
    if (element.isNull() || !element.hasAttribute(name))
        return false;
    value = element.attribute(name);
    return true;
}

// Only a lowercase "0x" prefix means hex: "0x1F" gives 31. "0X1F" fails as decimal and gives 0, as
// does "abc", so a bad number reads the same as "0".
int CCommonXML::NumberFromText(const QString& text)
{
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1String("0x")))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Exactly one match in the whole document is required. None, or duplicates, give a null element.
QDomElement CCommonXML::singleElement(const QDomDocument& doc, const QString& name)
{
    if (doc.isNull())
        return QDomElement();
    const QDomNodeList list = doc.elementsByTagName(name);
    if (list.count() != 1)
        return QDomElement();
    return list.item(0).toElement();
}

QDomElement CCommonXML::firstBelowRoot(const QDomDocument& doc, const QString& name)
{
    if (doc.isNull())
        return QDomElement();
    return getChildElement(doc.documentElement(), name);
}

namespace {

void LogRefusal(const QString& path, const QString& what)
{
    LogOnce::Refused(path, what, DescriptionLimits::Summary());
}

// An empty path means bytes with no file behind them: no refusal or load failure is logged.
CCommonXML::ParseOutcome Parse(const QByteArray& bytes, const char* who, const QString& path, QDomDocument& doc,
                               int& errorLine, int& errorColumn, QString& error)
{
    QString parserMessage;
    int line = 0;
    int column = 0;
    bool ok = false;
    // The limits are checked on the raw bytes before the DOM parser sees them. A breach's what
    // refuses the text without any parse.
    const DescriptionLimits::Breach breach = DescriptionLimits::Check(bytes);
    // Our own reasons end their line, so the parse failure that follows
    // stands on a line of its own.
    if (!breach.what.isEmpty()) {
        parserMessage = breach.what + QLatin1Char('\n');
        line = breach.line;
        column = breach.column;
        if (!path.isEmpty())
            LogRefusal(path, breach.what);
    } else {
        // The second argument turns on namespace processing. On failure the parser fills
        // parserMessage, line and column.
        ok = doc.setContent(bytes, true, &parserMessage, &line, &column);
        if (!ok && !path.isEmpty())
            LogOnce::NotLoaded(path, QStringLiteral("%1 (line %2, column %3)").arg(parserMessage).arg(line).arg(column));
        // What the walk could not read is not taken on the DOM parser's word.
        if (ok && !breach.unreadable.isEmpty()) {
            ok = false;
            parserMessage = breach.unreadable + QLatin1Char('\n');
            line = breach.line;
            column = breach.column;
            if (!path.isEmpty())
                LogRefusal(path, breach.unreadable);
        }
    }
    if (!ok) {
        errorLine = line;
        errorColumn = column;
        // The document is emptied, so a caller never keeps a partial tree after a failure.
        doc = QDomDocument();
        // Append mode adds each failure's text after what error already holds.
        QTextStream out(&error, QIODevice::WriteOnly | QIODevice::Append);
        out << parserMessage;
        out << who << "::load - Parse failed line=" << line << " colomn=" << column << "\n";
        return CCommonXML::ParseOutcome::Malformed;
    }
    return CCommonXML::ParseOutcome::Parsed;
}

} // namespace

CCommonXML::ParseOutcome CCommonXML::ParseFile(const QString& path, const char* who, bool withFileError,
                                               QDomDocument& doc, int& errorLine, int& errorColumn, QString& error)
{
    QByteArray bytes;
    {
        QTextStream out(&error, QIODevice::WriteOnly | QIODevice::Append);
        QFile file(path);
        // A pipe or a device could block the open or the read for ever.
        const QFileInfo info(path);
        // Only an existing path that is not a regular file is special. A missing path falls
        // through to the open failure below.
        const bool special = info.exists() && !info.isFile();
        if (special)
            LogRefusal(path, QStringLiteral("not a regular file"));
        if (special || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            out << who << "::load - File open failed: " << path;
            if (withFileError)
                out << " fileError=" << int(special ? QFileDevice::OpenError : file.error());
            out << "\n";
            // A special file was already logged as refused, so it is not logged a second time as
            // not loaded.
            if (!special)
                LogOnce::NotLoaded(path, QStringLiteral("cannot open it (%1)").arg(file.errorString()));
            return ParseOutcome::NotOpened;
        }
        // Reading one byte past the limit tells a file of exactly kMaxFileSize bytes, which is
        // accepted, from a larger one, which is refused.
        bytes = file.read(kMaxFileSize + 1);
        if (bytes.size() > kMaxFileSize) {
            out << who << "::load - File too large: " << path << "\n";
            LogRefusal(path, QStringLiteral("more than %1 bytes").arg(kMaxFileSize));
            return ParseOutcome::TooLarge;
        }
    }
    return Parse(bytes, who, path, doc, errorLine, errorColumn, error);
}

CCommonXML::ParseOutcome CCommonXML::ParseBytes(const QByteArray& bytes, const char* who, QDomDocument& doc,
                                                int& errorLine, int& errorColumn, QString& error)
{
    return Parse(bytes, who, QString(), doc, errorLine, errorColumn, error);
}
