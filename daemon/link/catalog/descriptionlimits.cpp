/*
 * Checks raw description bytes against limits on size, tag count, nesting, node count, and name
 * and value length before any DOM is built, streaming them once with QXmlStreamReader. Check
 * returns the first limit passed as a Breach, carrying the reader's line and column when the
 * breach was found while streaming. A default Breach means the bytes are within every limit. Text
 * that is not well-formed XML ends the scan, with the reader's error string in unreadable.
 */
#include "catalog/descriptionlimits.h"

#include <QXmlStreamReader>

namespace DescriptionLimits {

namespace {

// The position is where the reader stands after the offending token.
Breach At(const QXmlStreamReader& reader, const QString& what)
{
    Breach breach;
    breach.what = what;
    breach.line = int(reader.lineNumber());
    breach.column = int(reader.columnNumber());
    return breach;
}

// For checks made before any parsing, so no position is set here.
Breach Unread(const QString& what)
{
    Breach breach;
    breach.what = what;
    return breach;
}

Breach Unreadable(const QXmlStreamReader& reader)
{
    Breach breach = At(reader, QString());
    breach.unreadable = reader.errorString();
    return breach;
}

// TooLong("text", 5000, 4096) gives "text of 5000 characters, more than 4096".
QString TooLong(const char* kind, int length, int limit)
{
    return QStringLiteral("%1 of %2 characters, more than %3").arg(QLatin1String(kind)).arg(length).arg(limit);
}

// The limit an element's own name and attributes pass, or empty text.
QString ElementBreach(const QXmlStreamReader& reader, const Limits& limits)
{
    // Checked in order: name length, attribute count, then each attribute's name and value; the
    // first to fail is reported. Qualified names count any namespace prefix.
    if (reader.qualifiedName().size() > limits.nameLength)
        return TooLong("element name", reader.qualifiedName().size(), limits.nameLength);
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.size() > limits.attributes)
        return QStringLiteral("%1 attributes on one element, more than %2")
            .arg(attributes.size())
            .arg(limits.attributes);
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.qualifiedName().size() > limits.nameLength)
            return TooLong("attribute name", attribute.qualifiedName().size(), limits.nameLength);
        if (attribute.value().size() > limits.valueLength)
            return TooLong("attribute value", attribute.value().size(), limits.valueLength);
    }
    return QString();
}

}

Breach Check(const QByteArray& bytes, const Limits& limits)
{
    if (bytes.size() > limits.fileSize)
        return Unread(QStringLiteral("%1 bytes, more than %2").arg(bytes.size()).arg(limits.fileSize));
    // Counting '<' bytes refuses an oversized tag count before any streaming. With a node limit of
    // 1000, the bound is 2 * 1000 + 8 = 2008.
    const int tags = bytes.count('<');
    if (tags > 2 * limits.nodes + 8)
        return Unread(QStringLiteral("%1 tags, more than %2").arg(tags).arg(2 * limits.nodes + 8));
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int nodes = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Depth counts open elements, and the document element is depth 1, so a limit of 3
            // allows the root, a child and a grandchild.
            if (++depth > limits.depth)
                return At(reader, QStringLiteral("elements nested more than %1 deep").arg(limits.depth));
            const QString breach = ElementBreach(reader, limits);
            if (!breach.isEmpty())
                return At(reader, breach);
            ++nodes;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only text such as indentation is neither measured nor counted as a node.
            if (reader.isWhitespace())
                break;
            if (reader.text().size() > limits.valueLength)
                return At(reader, TooLong("text", reader.text().size(), limits.valueLength));
            ++nodes;
            break;
        case QXmlStreamReader::DTD:
            // Each entity declared in the DTD counts as a node, so many declarations use up the
            // budget before any is referenced.
            nodes += reader.entityDeclarations().size();
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            ++nodes;
            break;
        case QXmlStreamReader::Invalid:
            // Malformed XML ends the scan here with the reader's error string.
            return Unreadable(reader);
        default:
            break;
        }
        // Tested after every token, so the scan stops at the first node beyond the limit.
        if (nodes > limits.nodes)
            return At(reader, QStringLiteral("more than %1 elements and other nodes").arg(limits.nodes));
    }
    return Breach();
}

QString Summary()
{
    // Reports the compile-time constants, not the Limits given to Check. The file size is shown in
    // whole KiB by integer division.
    return QStringLiteral("%1 KiB, %2 nodes, %3 levels, %4 attributes on an element, names of %5 and values of %6 "
                          "characters")
        .arg(kMaxFileSize / 1024)
        .arg(kMaxNodes)
        .arg(kMaxDepth)
        .arg(kMaxAttributes)
        .arg(kMaxNameLength)
        .arg(kMaxValueLength);
}

}
