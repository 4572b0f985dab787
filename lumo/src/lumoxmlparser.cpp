/*
 * Parses an XML-like document in one pass over its bytes and reports what it finds through four
 * hooks, parseNodeOpen, parseNodeClose, parseProperty and parseData, which return true here; a
 * false from any hook stops the parse. parse() jumps between quote, '<' and '>' bytes, hands each
 * tag to getNode, which checks the name and passes the rest to getProperties, and delivers the
 * text between tags through deliverPending. Comments and processing instructions are skipped, with
 * the text around them joined in _spliced. Entity references in text and property values are
 * decoded, and errors reach parseError with a line and column.
 */
#include "lumo/lumoxmlparser.h"

#include "lumoxmlparser_p.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "lumo/lumolog.h"

#define PARSER_TRACE(...)                                                                                          \
    do {                                                                                                           \
        if (gParserDebug.load(std::memory_order_relaxed))                                                          \
            lumoLogOutput(4, QStringLiteral("lumoxmlparser"), __LINE__, __VA_ARGS__);                             \
    } while (0)

namespace {

// Tracing is on when this environment variable is set at startup, and lumoXMLParserSetDebug can
// switch it later.
std::atomic<bool> gParserDebug{getenv("LUMO_LOG_DEBUG_LUMOXMLPARSER") != nullptr};

enum : unsigned char { kWhitespace = 1, kNameChar = 2, kScanStop = 4 };

struct CharClasses {
    // Bit flags per byte value, built at compile time; bytes not listed have no class.
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        for (char c : {'\t', '\n', '\r', ' '})
            of[static_cast<unsigned char>(c)] |= kWhitespace;
        // The range '0' to ':' covers the digits and ':'.
        for (int c = '0'; c <= ':'; ++c)
            of[c] |= kNameChar;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] |= kNameChar;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] |= kNameChar;
        for (char c : {'-', '.', '_'})
            of[static_cast<unsigned char>(c)] |= kNameChar;
        // The bytes parse() stops at; all others are passed over in a tight loop.
        for (char c : {'\'', '"', '<', '>'})
            of[static_cast<unsigned char>(c)] |= kScanStop;
    }
};
constexpr CharClasses kClasses;

inline bool isWhitespace(char c)
{
    return kClasses.of[static_cast<unsigned char>(c)] & kWhitespace;
}

inline bool isNameChar(char c)
{
    return kClasses.of[static_cast<unsigned char>(c)] & kNameChar;
}

inline bool isQuote(char c)
{
    return c == '\'' || c == '"';
}

// The byte an entity name stands for, or 0 for an unknown name.
char entity(char const* name, int length)
{
    // Only the five names lt, gt, amp, apos and quot are known; any other name, including
    // character references such as #60, gives 0.
    switch (length) {
    case 2:
        if (name[1] == 't' && (name[0] == 'l' || name[0] == 'g'))
            return name[0] == 'l' ? '<' : '>';
        return 0;
    case 3:
        return memcmp(name, "amp", 3) == 0 ? '&' : 0;
    case 4:
        if (memcmp(name, "apos", 4) == 0)
            return '\'';
        return memcmp(name, "quot", 4) == 0 ? '"' : 0;
    default:
        return 0;
    }
}

void assign(QByteArray& scratch, char const* bytes, int length)
{
    // Reuses the scratch buffer's storage across calls.
    scratch.resize(length);
    if (length > 0)
        memcpy(scratch.data(), bytes, size_t(length));
}

// The start of the document for the property trace; the log cuts it anyway.
QByteArray traceHead(char const* data, int length)
{
    return QByteArray(data, qMin(length, 511));
}

} // namespace

LumoXMLParser::LumoXMLParser() = default;

LumoXMLParser::~LumoXMLParser() = default;

bool LumoXMLParser::parseData(QByteArray const&)
{
    return true;
}

bool LumoXMLParser::parseNodeOpen(QByteArray const&)
{
    return true;
}

bool LumoXMLParser::parseNodeClose(QByteArray const&)
{
    return true;
}

bool LumoXMLParser::parseProperty(QByteArray const&, QByteArray const&)
{
    return true;
}

void LumoXMLParser::parseError(int position, QString const& message)
{
    const char* data = _document.constData();
    // The document is shown only up to its first NUL byte.
    const QString document = QString::fromLatin1(data, int(qstrnlen(data, uint(_document.size()))));
    LumoLogStream(LumoLog::defaultLog(), QStringLiteral("lumoxmlparser"), __LINE__, 1)
        << QStringLiteral("PARSE ERROR [%1]: %2\n%3\n").arg(QString::number(position), message, document);
    // Setting LumoXML_ABORTONPARSE turns any parse error into a process abort.
    if (getenv("LumoXML_ABORTONPARSE"))
        abort();
}

bool LumoXMLParser::parse(QString const& text)
{
    // Characters outside Latin-1 become '?' in the conversion.
    return parse(text.toLatin1());
}

bool LumoXMLParser::parse(QByteArray const& document)
{
    // A null array is rejected before being stored; an empty one is stored and then rejected.
    if (document.isNull())
        return false;
    _document = document;
    if (document.isEmpty())
        return false;
    char const* const data = _document.constData();
    const int length = _document.size();
    PARSER_TRACE("getNodes: %p %d\n", static_cast<void const*>(data), length);

    int open = -1;      // just after the '<' of the tag being read
    int textStart = -1; // just after the '>' of the last complete tag
    // Comments and processing instructions are cut out of a text run: the
    // run's earlier pieces wait in _spliced, the current piece starts at
    // pieceStart.
    int pieceStart = -1;
    bool spliced = false;
    char quote = 0;
    bool skipping = false; // inside <!...> or <?...>
    for (int i = 0; i < length; ++i) {
        // Skips to the next quote, '<' or '>'.
        while (i < length && !(kClasses.of[static_cast<unsigned char>(data[i])] & kScanStop))
            ++i;
        if (i == length)
            break;
        const char c = data[i];
        if (isQuote(c)) {
            // Quote state is tracked wherever the scan is, not only inside tags; while a quote is
            // open, '<' and '>' are passed over.
            if (skipping)
                continue;
            if (!quote)
                quote = c;
            else if (c == quote)
                quote = 0;
        } else if (c == '<') {
            if (quote || skipping)
                continue;
            // '<!' or '<?' starts a skipped section. If it begins inside a text run, the run so
            // far is saved in _spliced, which is cleared at the run's first cut.
            if (i + 1 < length && (data[i + 1] == '!' || data[i + 1] == '?')) {
                skipping = true;
                if (textStart >= 0) {
                    if (!spliced)
                        _spliced.clear();
                    _spliced.append(data + pieceStart, i - pieceStart);
                    spliced = true;
                }
                continue;
            }
            // A '<' as the last byte, before any tag has closed, is reported here.
            if (textStart < 0 && i + 1 == length) {
                parseErrorInt(data, length, QStringLiteral("reached the end of data and node did not close"));
                return false;
            }
            // Text is delivered only after a tag has closed and only when the run is not empty.
            if (textStart >= 0 && textStart < i && !deliverPending(i, pieceStart, spliced))
                return false;
            open = i + 1;
        } else { // '>'
            if (quote)
                continue;
            if (skipping) {
                // A skipped section ends at '-->' or '?>' and the text run resumes after it.
                // Example: for <a>x<!--c-->y</a> the text delivered is xy.
                if ((i >= 2 && data[i - 1] == '-' && data[i - 2] == '-') || data[i - 1] == '?') {
                    skipping = false;
                    pieceStart = i + 1;
                }
                continue;
            }
            // A '>' with no tag open is an error.
            if (open < 0) {
                parseErrorInt(data, i + 1, QStringLiteral("node close found before open"));
                return false;
            }
            if (!getNode(data, open, i))
                return false;
            textStart = pieceStart = i + 1;
            spliced = false;
            open = -1;
        }
    }
    // A tag still open at the end of the data fails the parse.
    if (open >= 0) {
        parseErrorInt(data, length, QStringLiteral("reached the end of data and node did not close"));
        return false;
    }
    return true;
}

bool LumoXMLParser::getNode(char const* data, int start, int end)
{
    PARSER_TRACE("getNode: %p %d %d\n", static_cast<void const*>(data), start, end);
    // start is just after '<' and end is the '>'; a leading '/' makes a close tag, whose name must
    // be all name bytes.
    if (start < end && data[start] == '/') {
        if (start + 1 == end) {
            parseErrorInt(data, start + 1, QStringLiteral("close node has no name"));
            return false;
        }
        for (int i = start + 1; i < end; ++i) {
            if (!isNameChar(data[i])) {
                parseErrorInt(data, i, QStringLiteral("illegal character in close node"));
                return false;
            }
        }
        assign(_name, data + start + 1, end - start - 1);
        return parseNodeClose(_name);
    }
    if (start == end) {
        parseErrorInt(data, start, QStringLiteral("node does not have a name"));
        return false;
    }
    if (isWhitespace(data[start])) {
        parseErrorInt(data, start, QStringLiteral("whitespace before start of node name"));
        return false;
    }
    int i = start;
    while (i < end && isNameChar(data[i]))
        ++i;
    // The name ends at whitespace, a '/' or the '>'; anything else is an error.
    if (i < end && !isWhitespace(data[i]) && data[i] != '/') {
        parseErrorInt(data, i, QStringLiteral("illegal character in node name"));
        return false;
    }
    assign(_name, data + start, i - start);
    if (!parseNodeOpen(_name))
        return false;
    PARSER_TRACE("getProps: %p %d %d\n", static_cast<void const*>(data), i, end);
    return getProperties(data, i, end);
}

// The properties after the element name, up to the end of the tag or a '/'.
bool LumoXMLParser::getProperties(char const* data, int i, int end)
{
    enum State { Name, AfterName, BeforeValue, Value };
    while (i < end) {
        const char c = data[i];
        if (isWhitespace(c)) {
            ++i;
            continue;
        }
        // A '/' ends the tag as self-closing: the element just opened is closed at once under the
        // same name.
        if (c == '/')
            return parseNodeClose(_name);
        if (!isNameChar(c)) {
            parseErrorInt(data, i, QStringLiteral("illegal character while searching for node properties"));
            return false;
        }
        PARSER_TRACE("getProp: %s %d %d\n", traceHead(data, _document.size()).constData(), i, end);
        const int nameStart = i;
        int nameEnd = i;
        int valueStart = 0;
        char valueQuote = 0;
        State state = Name;
        bool complete = false;
        // Reads one property through the states name, gap, '=' and quoted value; the loop's
        // increment moves i past the closing quote.
        for (; i < end && !complete; ++i) {
            const char b = data[i];
            switch (state) {
            case Name:
                if (isNameChar(b)) {
                    continue;
                } else if (isWhitespace(b) || b == '=') {
                    nameEnd = i;
                    state = b == '=' ? BeforeValue : AfterName;
                } else {
                    parseErrorInt(data, i, QStringLiteral("illegal character in property name"));
                    return false;
                }
                break;
            case AfterName:
                if (b == '=') {
                    state = BeforeValue;
                } else if (!isWhitespace(b)) {
                    parseErrorInt(data, i, QStringLiteral("illegal character between property name and ="));
                    return false;
                }
                break;
            case BeforeValue:
                if (isQuote(b)) {
                    valueQuote = b;
                    valueStart = i + 1;
                    state = Value;
                } else if (!isWhitespace(b)) {
                    parseErrorInt(data, i, QStringLiteral("illegal character between property = and value"));
                    return false;
                }
                break;
            case Value: {
                // The value runs to the next byte equal to its opening quote, so the other quote
                // kind may appear inside.
                char const* close = static_cast<char const*>(memchr(data + i, valueQuote, size_t(end - i)));
                if (!close) {
                    // No closing quote before the tag ends: the increment takes i to end, leaving
                    // the property incomplete.
                    i = end - 1;
                    break;
                }
                i = int(close - data);
                complete = true;
                break;
            }
            }
        }
        // This also catches a name or '=' with no value before the tag ends.
        if (!complete) {
            parseErrorInt(data, end, QStringLiteral("mangled property"));
            return false;
        }
        // i is just after the closing quote.
        if (!deliverProperty(i, data + nameStart, nameEnd - nameStart, data + valueStart, i - 1 - valueStart))
            return false;
    }
    return true;
}

bool LumoXMLParser::decode(char const* text, int length, QByteArray& into)
{
    char const* amp = static_cast<char const*>(memchr(text, '&', size_t(length)));
    if (!amp) {
        assign(into, text, length);
        return true;
    }
    // Every entity is longer than its byte, so the output never outgrows the input and one resize
    // up front is enough.
    into.resize(length);
    char* out = into.data();
    int written = 0;
    int i = 0;
    while (amp) {
        const int at = int(amp - text);
        memcpy(out + written, text + i, size_t(at - i));
        written += at - i;
        // The ';' stands at most seven bytes after the '&'.
        const int limit = qMin(length, at + 8);
        int semicolon = at + 1;
        while (semicolon < limit && text[semicolon] != ';')
            ++semicolon;
        // No ';' within reach, or an unknown name, fails the decode. Example: a&amp;b decodes to
        // a&b, written ending at 3.
        if (semicolon >= limit)
            return false;
        const char byte = entity(text + at + 1, semicolon - at - 1);
        if (!byte)
            return false;
        out[written++] = byte;
        i = semicolon + 1;
        amp = static_cast<char const*>(memchr(text + i, '&', size_t(length - i)));
    }
    memcpy(out + written, text + i, size_t(length - i));
    written += length - i;
    // Shrinks to the bytes actually written.
    into.resize(written);
    return true;
}

// The text run that ends at the '<' at position, without its leading
// whitespace; nothing when that is all it holds.
bool LumoXMLParser::deliverPending(int position, int pieceStart, bool spliced)
{
    char const* data = _document.constData();
    char const* text = data + pieceStart;
    int length = position - pieceStart;
    // When a comment was cut out, the current piece joins the saved pieces so they are delivered
    // as one text.
    if (spliced) {
        _spliced.append(text, length);
        text = _spliced.constData();
        length = _spliced.size();
    }
    int from = 0;
    // Only leading whitespace is dropped; trailing whitespace stays in the text.
    while (from < length && isWhitespace(text[from]))
        ++from;
    const bool ok = from == length || deliverText(position, text + from, length - from);
    // Removes the piece just appended, leaving _spliced as it was before this call.
    if (spliced)
        _spliced.chop(position - pieceStart);
    return ok;
}

bool LumoXMLParser::deliverText(int position, char const* text, int length)
{
    // decode fills _text, which parseData then receives.
    if (!decode(text, length, _text)) {
        parseErrorInt(_document.constData(), position, QStringLiteral("data parse error"));
        return false;
    }
    return parseData(_text);
}

bool LumoXMLParser::deliverProperty(int position, char const* name, int nameLength, char const* value,
                                    int valueLength)
{
    if (!decode(value, valueLength, _value)) {
        parseErrorInt(_document.constData(), position, QStringLiteral("property parse error"));
        return false;
    }
    assign(_propertyName, name, nameLength);
    return parseProperty(_propertyName, _value);
}

bool LumoXMLParser::parseDataInt(char const*, int position, char const* text)
{
    // NUL-terminated variant; the first argument is not used.
    return deliverText(position, text, int(strlen(text)));
}

bool LumoXMLParser::parsePropertyInt(char const*, int position, char const* name, char const* value)
{
    // NUL-terminated variant; the first argument is not used, and the position is only for error
    // reports.
    return deliverProperty(position, name, int(strlen(name)), value, int(strlen(value)));
}

void LumoXMLParser::parseErrorInt(char const* data, int position, QString const& message)
{
    // Lines count from 1; char is the distance from the last line feed, or
    // the position itself on the first line.
    int line = 1;
    int lastLineFeed = -1;
    // Counts line feeds before position, stopping early at a NUL byte.
    for (int i = 0; i < position && data[i]; ++i) {
        if (data[i] == '\n') {
            ++line;
            lastLineFeed = i;
        }
    }
    const int column = lastLineFeed < 0 ? position : position - lastLineFeed;
    parseError(position, message + QString::asprintf(" at line %d, char %d", line, column));
}

// --- seams ----------------------------------------------------------------------

bool lumoXMLParserDebug()
{
    return gParserDebug.load();
}

void lumoXMLParserSetDebug(bool on)
{
    // Takes effect at the next PARSER_TRACE, which reads the flag each time.
    gParserDebug = on;
}
