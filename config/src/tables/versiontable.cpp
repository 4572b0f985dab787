/*
 * Describes the software version, firmware update and reboot parameters as constant rows and
 * offers them to a table. VersionRow builds the read-only string row shared by the version rows
 * and by CreateVersionDescriptor, which adds one such row for a caller's id and names.
 * AddParamDescriptors offers every row of kVersionRows in array order, skips refusals and returns
 * true. Rows given kKeep for feature or access build a Flag with set false, so the builder leaves
 * those at the descriptor class's own values.
 */
#include "tovikconfig/commonconfig.h"

#include "tables/tablerow.h"
#include "tovikconfig/boxparamids.h"

namespace CommonConfig {

namespace {

using namespace tovikconfig;
using namespace tovikconfig::tables;

// Read-only plus a DisplayType attribute, applied in that order.
constexpr Marker kVersionMarkers[] = {ClassName("readonly"), NumberAttr("DisplayType", 0x2002)};

// A string row with default "Unknown Version", ephemeral, excluded from user registers and reset
// only by a cold hard reset.
constexpr Row VersionRow(std::uint32_t id, const char* idName, const char* name, const char* shortName)
{
    return Row{id, idName, name, shortName, Kind::String, eCParam_StringValue,
               eFeature_ClassTwo, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_ColdHardOnly,
               kNoNumbers, Default("Unknown Version"), kNoItems, ItemOrder::DefaultFirst, ListOf(kVersionMarkers),
               Source::Row};
}

// Values 0..8 match the update state row's Limits(0, 8, 0, 1), whose default 0 is "Update Idle".
constexpr Item kUpdateStateItems[] = {
    {0, "Update Idle", "Idle"},          {1, "Update Uploading", "Uploading"},
    {2, "Update Uploaded", "Uploaded"},  {3, "Update Verifying", "Verifying"},
    {4, "Update Verified", "Verified"},  {5, "Update Committing", "Committing"},
    {6, "Update Committed", "Committed"}, {7, "Update Rebooting", "Rebooting"},
    {8, "Update Aborted", "Aborted"},
};
// Values 0..6; the row's default of 1 selects "Nothing Uploaded Yet".
constexpr Item kVerificationItems[] = {
    {0, "Image Valid", "Valid"},
    {1, "Nothing Uploaded Yet", "No Upload"},
    {2, "Wrong product", "Wrong Product"},
    {3, "Image Incomplete", "Incomplete"},
    {4, "Image Too Big", "Too Big"},
    {5, "Image Checksum Mismatch", "Bad Chksum"},
    {6, "Image Digitial Signature Failure", "Bad Signature"},
};
// Values 0..3 match the commit state range, whose default 0 is "Idle".
constexpr Item kCommitStateItems[] = {
    {0, "Idle", "Idle"}, {1, "In Progress", "In Progress"}, {2, "Failed", "Failed"}, {3, "Complete", "Complete"}};
// Values 1 and 2 match the reboot range 1..2, whose default 1 is "Most Recent".
constexpr Item kRebootItems[] = {{1, "Most Recent", "Newest"}, {2, "Safeboot", "Safeboot"}};

// The update state row gets only a description and DisplayType 1, with neither the readonly nor
// the volatile class.
constexpr Marker kUpdateStateMarkers[] = {TextAttr("description", "The current system update state."),
                                          NumberAttr("DisplayType", 1)};
// Read-only result markers; kCommitStateMarkers below has the same shape.
constexpr Marker kVerificationMarkers[] = {
    TextAttr("description", "Result of validity check on an uploaded firmware image."),
    ClassName("readonly"), NumberAttr("DisplayType", 1)};
constexpr Marker kCommitStateMarkers[] = {TextAttr("description", "Status of firmware commit process."),
                                          ClassName("readonly"), NumberAttr("DisplayType", 1)};
// Shared by the commit percentage row.
constexpr Marker kReadonlyDisplay1[] = {ClassName("readonly"), NumberAttr("DisplayType", 1)};
// The reboot row is volatile and, unlike the status rows, carries no readonly class.
constexpr Marker kRebootMarkers[] = {TextAttr("description", "Reboot to a specified image."),
                                     ClassName("volatile"), NumberAttr("DisplayType", 1)};
// Used by the update-from-file row: no class name, only the DisplayType attribute.
constexpr Marker kDisplayText[] = {NumberAttr("DisplayType", 0x2002)};
// Used by the upload path row; these are the same markers as kVersionMarkers.
constexpr Marker kReadonlyText[] = {ClassName("readonly"), NumberAttr("DisplayType", 0x2002)};

// id, id name, name, short name, class, param type, feature, access, persist,
// register, reset, numbers, texts, items, item order, markers, source
constexpr Row kVersionRows[] = {
    VersionRow(TOVIK_PARAM(eParamID_CurrentlyRunningImageVersion), "Current SW Version", "Curr Ver"),
    VersionRow(TOVIK_PARAM(eParamID_MostRecentImageVersion), "Most recently updated SW Version", "Recent Ver"),
    VersionRow(TOVIK_PARAM(eParamID_SafebootImageVersion), "Safeboot SW Version", "Safeboot Ver"),
    VersionRow(TOVIK_PARAM(eParamID_BootloaderVersion), "Bootloader Version", "Bootload Ver"),
    {TOVIK_PARAM(eParamID_FirmwareUpdateState), "Firmware Update State", "FW Update", Kind::Enum, eCParam_EnumValue,
     kKeep, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_WarmFuzzy,
     Limits(0, 8, 0, 1), kNoTexts, ListOf(kUpdateStateItems), ItemOrder::DefaultFirst, ListOf(kUpdateStateMarkers),
     Source::Row},
    VersionRow(TOVIK_PARAM(eParamID_UploadedImageVersion), "Uploaded Image Version", "Uploaded Ver"),
    {TOVIK_PARAM(eParamID_UploadedImageVerification), "Uploaded Image Verification", "Upload Verify", Kind::Enum,
     eCParam_EnumValue, kKeep, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_WarmFuzzy,
     Limits(0, 6, 1, 1), kNoTexts, ListOf(kVerificationItems), ItemOrder::DefaultFirst, ListOf(kVerificationMarkers),
     Source::Row},
    // A trigger: any value may be written.
    {TOVIK_PARAM(eParamID_UploadedImageCommit), "Uploaded Image Commit Trigger", "Upload Commit", Kind::Integer,
     eCParam_IntegerValue, eFeature_ClassFive, kKeep, ePersist_Ephemeral, eUserRegister_Excluded,
     eFactoryReset_Excluded,
     Limits(0, kAnyValue, 0), kNoTexts, kNoItems, ItemOrder::DefaultFirst, ListOf(kVolatileDisplay1), Source::Row},
    {TOVIK_PARAM(eParamID_CommitStatusState), "State of Firmware Commit", "FW Commit State", Kind::Enum,
     eCParam_EnumValue, kKeep, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_WarmFuzzy,
     Limits(0, 3, 0, 1), kNoTexts, ListOf(kCommitStateItems), ItemOrder::DefaultFirst, ListOf(kCommitStateMarkers),
     Source::Row},
    {TOVIK_PARAM(eParamID_CommitStatusPercentage), "Commit Status Percentage", "Commit Pct", Kind::Integer,
     eCParam_PercentValue, eFeature_ClassFive, kKeep, ePersist_Ephemeral, eUserRegister_Excluded,
     eFactoryReset_Excluded,
     Limits(0, 100, 0), kNoTexts, kNoItems, ItemOrder::DefaultFirst, ListOf(kReadonlyDisplay1), Source::Row},
    {TOVIK_PARAM(eParamID_Reboot), "System Reboot Trigger", "Reboot", Kind::Enum, eCParam_EnumValue,
     kKeep, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     Limits(1, 2, 1, 1), kNoTexts, ListOf(kRebootItems), ItemOrder::DefaultFirst, ListOf(kRebootMarkers), Source::Row},
    {TOVIK_PARAM(eParamID_UpdateFirmwareFromFile), "Update firmware from file", "UpdateFWFile", Kind::String,
     eCParam_StringValue, eFeature_ClassTwo, kKeep, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     kNoNumbers, Default(""), kNoItems, ItemOrder::DefaultFirst, ListOf(kDisplayText), Source::Row},
    // A trigger: any value may be written.
    {TOVIK_PARAM(eParamID_UploadRequest), "Upload area access request", "Upload Request", Kind::Integer,
     eCParam_IntegerValue, eFeature_ClassFive, kKeep, ePersist_Ephemeral, eUserRegister_Excluded,
     eFactoryReset_Excluded,
     Limits(0, kAnyValue, 0), kNoTexts, kNoItems, ItemOrder::DefaultFirst, ListOf(kVolatileDisplay1), Source::Row},
    {TOVIK_PARAM(eParamID_UploadPath), "Path to directory store uploaded files into", "Upload path", Kind::String,
     eCParam_StringValue, eFeature_ClassTwo, kKeep, ePersist_Ephemeral, eUserRegister_Excluded,
     eFactoryReset_ColdHardOnly,
     kNoNumbers, Default(""), kNoItems, ItemOrder::DefaultFirst, ListOf(kReadonlyText), Source::Row},
};

} // namespace

// Lets a caller add one more version row with its own id and names. Any null name returns false
// before the table is touched, and a null table makes AddRow return false; otherwise the answer is
// the table's.
bool VersionConfig::CreateVersionDescriptor(DescriptorTable* table, unsigned int id, char const* idName,
                                            char const* name, char const* shortName)
{
    if (!idName || !name || !shortName)
        return false;
    return AddRow(table, VersionRow(id, idName, name, shortName));
}

// Refusals do not stop the walk, and the result is true even for a null table. The commit and
// upload triggers in the list take kAnyValue as their maximum, which U() passes on as 4294967295.
bool VersionConfig::AddParamDescriptors(DescriptorTable* table)
{
    AddEveryRow(table, ListOf(kVersionRows));
    return true;
}

} // namespace CommonConfig
