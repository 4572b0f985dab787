/*
 * Turns a constant Row plus a RowContext into a new descriptor and offers it to a DescriptorTable.
 * BuildDescriptor creates a descriptor of the row's kind and sets its id and texts. It then fills
 * the descriptor by the Box or Converter recipe, using helpers for integer values, string values,
 * enumeration items and markers. A row's Source swaps a default or maximum for a value read at
 * build time. The three add functions differ only in what a refusal does.
 */
#include "tables/tablerow.h"

#include "paramlink/descriptortable.h"
#include "tables/platformseam.h"
#include "tovikconfig/commonconfig.h"
#include "tovikconfig/descriptors.h"

namespace tovikconfig {
namespace tables {

namespace {

// With n = 0 the text is returned unchanged, so a "%d" stays in it literally.
std::string Text(const char* text, const RowContext& context)
{
    return context.n > 0 ? ExpandTemplate(text, context.n) : std::string(text);
}

// Narrows to unsigned int; callers skip kUnset first, so -1 never reaches it.
unsigned int U(std::int64_t value)
{
    return static_cast<unsigned int>(value);
}

// Sources without a text value give an empty string.
std::string DynamicText(Source source)
{
    switch (source) {
    case Source::MacAddress:
        return platform::MacAddressText();
    case Source::SystemName:
        return CommonConfig::GetDefaultSystemName();
    case Source::SerialNumber:
        return CommonConfig::GetSerialNumber();
    default:
        return std::string();
    }
}

// Integer values of both recipes. Each setter keeps a field of its own, so
// their order does not change what the descriptor holds.
void SetNumbers(IntegerDescriptor* d, const Row& row, const RowContext& context)
{
    const Numbers& v = row.numbers;
    if (v.min != kUnset)
        d->SetMinValue(U(v.min));
    // A preset-count row ignores v.max: with presetCount 8 the maximum is 8 whatever the row says.
    if (row.source == Source::PresetCount)
        d->SetMaxValue(static_cast<unsigned int>(context.presetCount));
    else if (v.max != kUnset)
        d->SetMaxValue(U(v.max));
    if (v.def != kUnset)
        d->SetFactoryDefault(U(v.def));
    if (v.adjust != kUnset)
        d->SetAdjustBy(U(v.adjust));
    if (v.scale != kUnset)
        d->SetScaleBy(U(v.scale));
    if (v.offset != kUnset)
        d->SetOffsetBy(U(v.offset));
    if (v.precision != kUnset)
        d->SetDisplayPrecision(U(v.precision));
    if (v.units)
        d->SetUnits(v.units);
}

void SetTexts(StringDescriptor* d, const Row& row, const RowContext& context)
{
    const Texts& v = row.texts;
    if (v.minLength != kUnset)
        d->SetMinLength(U(v.minLength));
    if (v.maxLength != kUnset)
        d->SetMaxLength(U(v.maxLength));
    if (v.minIndex != kUnset)
        d->SetMinIndex(U(v.minIndex));
    if (v.maxIndex != kUnset)
        d->SetMaxIndex(U(v.maxIndex));
    // A dynamic source wins over the row's own default text.
    if (row.source == Source::MacAddress || row.source == Source::SystemName
        || row.source == Source::SerialNumber)
        d->SetFactoryDefault(DynamicText(row.source));
    else if (v.def)
        d->SetFactoryDefault(Text(v.def, context));
}

void AddItems(EnumDescriptor* d, const Row& row)
{
    // A null short name is replaced by the name.
    for (const Item& item : row.items)
        d->AddNameValuePair(item.value, item.name, item.shortName ? item.shortName : item.name,
                            nullptr, std::string());
}

void AddMarkers(ParamDescriptor* d, const Row& row, const RowContext& context)
{
    // Markers go on in row order, and text values get "%d" expanded with n.
    for (const Marker& marker : row.markers) {
        switch (marker.kind) {
        case MarkerKind::ClassName:
            d->AddClassName(marker.key);
            break;
        case MarkerKind::Number:
            d->AddAttribute(marker.key, marker.number);
            break;
        case MarkerKind::Text:
            d->AddAttribute(std::string(marker.key), Text(marker.text, context));
            break;
        }
    }
}

void FillConverterDescriptor(ParamDescriptor* d, const Row& row, const RowContext& context)
{
    if (row.kind == Kind::String) {
        if (row.texts.def)
            static_cast<StringDescriptor*>(d)->SetFactoryDefault(Text(row.texts.def, context));
    } else if (row.kind == Kind::Integer) {
        d->SetRegEx("*");
        SetNumbers(static_cast<IntegerDescriptor*>(d), row, context);
    }
    if (row.access.set)
        d->SetAccessType(row.access.value);
    if (row.feature.set)
        d->SetFeatureType(row.feature.value);
    if (row.kind == Kind::Enum) {
        auto* e = static_cast<EnumDescriptor*>(d);
        if (row.numbers.def != kUnset)
            e->SetFactoryDefault(U(row.numbers.def));
        AddItems(e, row);
    }
}

ParamDescriptor* NewOfKind(Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return new IntegerDescriptor();
    case Kind::Enum:
        return new EnumDescriptor();
    case Kind::String:
        return new StringDescriptor();
    }
    return nullptr;
}

} // namespace

// Scans for the two characters "%d" and copies everything else: "Dev%dSN" with n = 3 gives
// "Dev3SN", and a "%" before any other character is kept.
std::string ExpandTemplate(const char* text, int n)
{
    const std::string number = std::to_string(n);
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            out += number;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

ParamDescriptor* BuildDescriptor(const Row& row, const RowContext& context)
{
    ParamDescriptor* d = NewOfKind(row.kind);
    // A nonzero context id, as set for row families, replaces the row's id.
    d->SetParamID(static_cast<eParam_t>(context.id ? context.id : row.id));
    d->SetParamIDName(Text(row.idName, context));
    d->SetName(Text(row.name, context));
    d->SetShortName(Text(row.shortName, context));
    d->SetParamType(row.paramType);
    // The converter path returns here, so it never sets the persistence, register or reset types
    // or the Box regex.
    if (row.recipe == Recipe::Converter) {
        FillConverterDescriptor(d, row, context);
        AddMarkers(d, row, context);
        return d;
    }
    if (row.access.set)
        d->SetAccessType(row.access.value);
    if (row.feature.set)
        d->SetFeatureType(row.feature.value);
    d->SetPersistenceType(row.persist);
    d->SetRegisterType(row.registerType);
    d->SetFactoryResetType(row.reset);
    d->SetRegEx("*");

    if (row.kind == Kind::String) {
        SetTexts(static_cast<StringDescriptor*>(d), row, context);
    } else if (row.kind == Kind::Enum && row.itemOrder == ItemOrder::ItemsFirst) {
        auto* e = static_cast<EnumDescriptor*>(d);
        AddItems(e, row);
        // An EnumDescriptor* is passed where SetNumbers takes an IntegerDescriptor*, so the
        // enumeration class derives from the integer class and both branches share SetNumbers.
        SetNumbers(e, row, context);
    } else {
        SetNumbers(static_cast<IntegerDescriptor*>(d), row, context);
        if (row.kind == Kind::Enum)
            AddItems(static_cast<EnumDescriptor*>(d), row);
    }
    AddMarkers(d, row, context);
    return d;
}

bool AddRow(DescriptorTable* table, const Row& row, const RowContext& context)
{
    // A null table returns before anything is built, so no descriptor is allocated.
    if (!table)
        return false;
    return table->AddDescriptor(BuildDescriptor(row, context));
}

void AddEveryRow(DescriptorTable* table, List<Row> rows, const RowContext& context)
{
    if (!table)
        return;
    // Each AddRow answer is dropped.
    for (const Row& row : rows)
        AddRow(table, row, context);
}

bool AddRowsUntilRefused(DescriptorTable* table, List<Row> rows, const RowContext& context)
{
    if (!table)
        return false;
    // Rows added before a refusal stay in the table.
    for (const Row& row : rows) {
        if (!AddRow(table, row, context))
            return false;
    }
    return true;
}

} // namespace tables
} // namespace tovikconfig
