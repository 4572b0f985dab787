/*
 * Describes the preset and persistence parameters as constant rows and offers them to a descriptor
 * table. Both PersistenceConfig entry points pass GetMaxConfigID() as the preset count, and
 * UsablePresetCount clamps it into 0..kPresetNameCount. Preset names are a row family: each n from
 * 1 gets its own id and expanded texts. The other rows share one context whose presetCount becomes
 * the maximum of every trigger. AddPersistenceDescriptors adds the names first, then the remaining
 * rows in array order; refused rows are skipped and both entry points still return true.
 */
#include "tovikconfig/commonconfig.h"

#include "paramlink/maxconfigid.h"
#include "tables/persistenceinternal.h"
#include "tables/tablerow.h"
#include "tovikconfig/boxparamids.h"

namespace CommonConfig {

namespace {

using namespace tovikconfig;
using namespace tovikconfig::tables;

// The menu number is a template: with n = 3 the attribute becomes "0.3", because text markers are
// expanded with the family's n.
constexpr Marker kPresetNameMarkers[] = {
    TextAttr("menu_number", "0.%d"), ClassName("panel_hidden"),
    TextAttr("description", "The user-assignable name of this preset.")};

// One row for every preset name; the family loop gives n and the id.
constexpr Row kPresetNameRow{0, "eParamID_PresetName_%d", "Preset #%d", "Name Pre", Kind::String, eCParam_StringValue,
                             eFeature_ClassTwo, kKeep, ePersist_Persists, eUserRegister_Excluded,
                             eFactoryReset_Excluded,
                             kNoNumbers, Default("Preset %d"), kNoItems, ItemOrder::DefaultFirst,
                             ListOf(kPresetNameMarkers), Source::Row};

// Preset triggers: 1 .. preset count, offset 1.
constexpr Numbers TriggerNumbers(std::int64_t def) { return Numbers{1, kUnset, def, 1, 1, 1, 0, ""}; }
// Result range 0..4 with default 0 and step 1, covering the item values 0 to 4 of every result
// list below.
constexpr Numbers kResultNumbers{0, 4, 0, 1, 1, 1, 0, ""};
// Status range 0..2 with default 0 and step 1, the values of the persist status items.
constexpr Numbers kStatusNumbers = Limits(0, 2, 0, 1);

// Items are added in array order, so value 4 is listed before value 3; the value, not the
// position, is what the parameter holds.
constexpr Item kRecallItems[] = {{0, "", ""}, {1, "Recalling...", "Recallng"}, {2, "Complete", "Complete"},
                                 {4, "Preset Empty", "Empty"}, {3, "Recall Failed", "Failed"}};
constexpr Item kSaveItems[] = {{0, "", ""}, {1, "Saving...", "Saving."}, {2, "Complete", "Complete"},
                               {4, "Preset Empty", "Empty"}, {3, "Save Failed", "Failed"}};
// Shared by the Load Result and Export Result rows.
constexpr Item kExportItems[] = {{0, "", ""}, {1, "Exporting...", "Exporting"},
                                 {2, "Export Complete", "Complete"}, {4, "Preset Empty", "Empty"},
                                 {3, "Export Failed", "Failed"}};
// Shared by the Store Result and Import Result rows.
constexpr Item kImportItems[] = {{0, "", ""}, {1, "Importing...", "Importing"},
                                 {2, "Import Complete", "Complete"}, {4, "Preset Empty", "Empty"},
                                 {3, "Import Failed", "Failed"}};
constexpr Item kPersistItems[] = {{0, "Good", "Good"}, {1, "Load Error", "Load Error"},
                                  {2, "Load Failed", "Load Failed"}};
constexpr Item kFactoryItems[] = {{1, "Soft Factory Reset", "Soft Factory Reset"},
                                  {2, "Hard Factory Reset", "Hard Factory Reset"}};

constexpr Marker kRecallMarkers[] = {ClassName("volatile"), ClassName("do_not_validate"),
                                     TextAttr("description", "Recall a preset from internal flash storage.")};
constexpr Marker kRecallResultMarkers[] = {
    ClassName("readonly"), TextAttr("description", "Human-readable result of a preset recall operation.")};
constexpr Marker kSaveMarkers[] = {ClassName("volatile"),
                                   TextAttr("description", "Save a preset to internal flash storage.")};
constexpr Marker kSaveResultMarkers[] = {
    ClassName("volatile"), ClassName("readonly"),
    TextAttr("description", "Human-readable result of a preset save operation.")};
constexpr Marker kLoadMarkers[] = {ClassName("volatile"), ClassName("panel_hidden"),
                                   TextAttr("description", "Export a preset to an external device.")};
constexpr Marker kLoadResultMarkers[] = {
    ClassName("volatile"), ClassName("readonly"), ClassName("panel_hidden"),
    TextAttr("description", "Human-readable result of a preset export operation.")};
constexpr Marker kStoreMarkers[] = {ClassName("volatile"), ClassName("panel_hidden"),
                                    TextAttr("description", "Import a preset from an external device.")};
constexpr Marker kStoreResultMarkers[] = {
    ClassName("volatile"), ClassName("readonly"), ClassName("panel_hidden"),
    TextAttr("description", "Human-readable result of a preset import operation.")};
constexpr Marker kExportResultMarkers[] = {
    ClassName("volatile"), ClassName("readonly"),
    TextAttr("description", "Human-readable result of a preset export operation.")};
constexpr Marker kImportResultMarkers[] = {
    ClassName("volatile"), ClassName("readonly"),
    TextAttr("description", "Human-readable result of a preset import operation.")};
constexpr Marker kPersistMarkers[] = {ClassName("hidden_param"), TextAttr("description", "Persistence Status")};
constexpr Marker kFactoryMarkers[] = {TextAttr("description", "Recalls factory default settings."),
                                      ClassName("volatile")};

// A trigger row is an integer whose maximum comes from context.presetCount at build time
// (Source::PresetCount). Its minimum, step, scale and offset are 1 and its precision is 0, so with
// 8 usable presets the range is 1..8. It is ephemeral and excluded from user registers and factory
// reset.
constexpr Row Trigger(std::uint32_t id, const char* idName, const char* name, const char* shortName,
                      std::int64_t def, List<Marker> markers)
{
    return Row{id, idName, name, shortName, Kind::Integer, eCParam_IntegerValue,
               eFeature_ClassThree, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
               TriggerNumbers(def), kNoTexts, kNoItems, ItemOrder::DefaultFirst, markers, Source::PresetCount};
}

// An enumeration result row with range 0..4; because of DefaultFirst the builder sets the numbers
// before adding the items.
constexpr Row Result(std::uint32_t id, const char* idName, const char* name, const char* shortName,
                     List<Item> items, List<Marker> markers)
{
    return Row{id, idName, name, shortName, Kind::Enum, eCParam_EnumValue,
               eFeature_ClassThree, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
               kResultNumbers, kNoTexts, items, ItemOrder::DefaultFirst, markers, Source::Row};
}

// Same as Result except for feature class two and the 0..2 status range.
constexpr Row Status(std::uint32_t id, const char* idName, const char* name, const char* shortName,
                     List<Item> items, List<Marker> markers)
{
    return Row{id, idName, name, shortName, Kind::Enum, eCParam_EnumValue,
               eFeature_ClassTwo, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
               kStatusNumbers, kNoTexts, items, ItemOrder::DefaultFirst, markers, Source::Row};
}

// Added with one context that holds only presetCount, so n and id are zero: each row keeps its own
// id and its texts are used as written.
constexpr Row kPersistenceRows[] = {
    Trigger(TOVIK_PARAM(eParamID_RegisterRecall), "Recall Preset", "RecllPre", 1, ListOf(kRecallMarkers)),
    Result(TOVIK_PARAM(eParamID_RegisterRecallResult), "Recall Result", "RecallR", ListOf(kRecallItems),
           ListOf(kRecallResultMarkers)),
    Trigger(TOVIK_PARAM(eParamID_RegisterSave), "Save Preset", "Pre Save", 1, ListOf(kSaveMarkers)),
    Result(TOVIK_PARAM(eParamID_RegisterSaveResult), "Save Result", "Save R", ListOf(kSaveItems),
           ListOf(kSaveResultMarkers)),
    Trigger(TOVIK_PARAM(eParamID_RegisterLoad), "Load Preset", "LoadP", 0, ListOf(kLoadMarkers)),
    Result(TOVIK_PARAM(eParamID_RegisterLoadResult), "Load Result", "LoadR", ListOf(kExportItems),
           ListOf(kLoadResultMarkers)),
    Trigger(TOVIK_PARAM(eParamID_RegisterStore), "Store Preset", "StoreP", 0, ListOf(kStoreMarkers)),
    Result(TOVIK_PARAM(eParamID_RegisterStoreResult), "Store Result", "StoreR", ListOf(kImportItems),
           ListOf(kStoreResultMarkers)),
    Result(TOVIK_PARAM(eParamID_RegisterExportResult), "Export Result", "ExptR", ListOf(kExportItems),
           ListOf(kExportResultMarkers)),
    Result(TOVIK_PARAM(eParamID_RegisterImportResult), "Import Result", "ImptR", ListOf(kImportItems),
           ListOf(kImportResultMarkers)),
    Status(TOVIK_PARAM(eParamID_PersistStatus), "Persist Status", "PStatus", ListOf(kPersistItems),
           ListOf(kPersistMarkers)),
    Status(TOVIK_PARAM(eParamID_FactorySettings), "Factory Reset", "Factory", ListOf(kFactoryItems),
           ListOf(kFactoryMarkers)),
};

} // namespace

namespace internal {

// Clamps a raw count into 0..kPresetNameCount: a negative count gives 0, a count above
// kPresetNameCount gives kPresetNameCount, and any other count passes through unchanged.
int UsablePresetCount(int count)
{
    if (count < 0)
        return 0;
    return count > tovikconfig::kPresetNameCount ? tovikconfig::kPresetNameCount : count;
}

// Adds preset names 1..presets; a count of 0 or less adds none. For n = 2 the row gives id
// PresetNameParamID(2), id name "eParamID_PresetName_2", name "Preset #2" and default "Preset 2".
// Refusals by the table are ignored and the result is always true.
bool AddPresetNameDescriptors(DescriptorTable* table, int count)
{
    const int presets = UsablePresetCount(count);
    for (int n = 1; n <= presets; ++n) {
        RowContext context;
        context.n = n;
        context.id = tovikconfig::PresetNameParamID(n);
        AddRow(table, kPresetNameRow, context);
    }
    return true;
}

// Preset names go in before the persistence rows. The same clamp feeds presetCount, so a trigger's
// maximum never exceeds the number of preset names added.
bool AddPersistenceDescriptors(DescriptorTable* table, int count)
{
    AddPresetNameDescriptors(table, count);
    RowContext context;
    context.presetCount = UsablePresetCount(count);
    AddEveryRow(table, ListOf(kPersistenceRows), context);
    return true;
}

} // namespace internal

// The preset count is whatever GetMaxConfigID() returns, clamped further down.
bool PersistenceConfig::CreateParamDescriptor_PresetNames(DescriptorTable* table)
{
    return internal::AddPresetNameDescriptors(table, GetMaxConfigID());
}

// Adds the preset names and the persistence rows together; always true.
bool PersistenceConfig::AddParamDescriptors(DescriptorTable* table)
{
    return internal::AddPersistenceDescriptors(table, GetMaxConfigID());
}

} // namespace CommonConfig
