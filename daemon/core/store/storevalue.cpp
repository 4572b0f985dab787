/*
 * Maps a QVariant's type to a ValueKind and converts the value for that kind, either back into a
 * QVariant for comparing with the store's reports or into a ValueToSet for its setters.
 */
#include "storevalue.h"

#include <QByteArray>
#include <QString>

bool StoreKindOf(const QVariant& value, ValueKind& kind)
{
    switch (int(value.type())) {
    case QMetaType::QString:
        kind = ValueKind::String;
        return true;
    case QMetaType::QByteArray:
        kind = ValueKind::Data;
        return true;
    case QMetaType::Bool:
    case QMetaType::UInt:
        kind = ValueKind::Integer;
        return true;
    default:
        return false;
    }
}

QVariant StoreForm(const QVariant& value, ValueKind kind)
{
    switch (kind) {
    case ValueKind::String:
        // The round trip through Latin-1 leaves characters outside it as toLatin1 turns them, so
        // the result matches what storing the string yields.
        return QString::fromLatin1(value.toString().toLatin1());
    case ValueKind::Data:
        return value.toByteArray();
    case ValueKind::Integer:
        break;
    }
    // Integers and bools end here; a true bool becomes 1.
    return uint(value.toUInt());
}

ValueToSet ToSet(quint32 id, const QVariant& value)
{
    ValueToSet set;
    set.id = eParam_t(id);
    StoreKindOf(value, set.kind);
    switch (set.kind) {
    case ValueKind::String:
        set.bytes = value.toString().toLatin1().toStdString();
        break;
    case ValueKind::Data: {
        const QByteArray data = value.toByteArray();
        set.bytes.assign(data.constData(), size_t(data.size()));
        break;
    }
    case ValueKind::Integer:
        // The uint's bits go into intValue as an int32_t.
        set.intValue = std::int32_t(value.toUInt());
        break;
    }
    return set;
}
