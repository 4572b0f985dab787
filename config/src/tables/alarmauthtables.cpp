/*
 * Defines the constant description rows of the safeboot alarm and of the authentication switch and
 * system password, and has AlarmConfig and AuthConfig each add their own rows to a DescriptorTable
 * through AddEveryRow. The rows differ in lifetime: the safeboot row is ephemeral and left out of
 * factory resets, while both authentication rows persist and take part only in the ColdHardOnly
 * kind of reset.
 */
#include "tovikconfig/commonconfig.h"

#include "tables/tablerow.h"
#include "tovikconfig/boxparamids.h"

namespace CommonConfig {

namespace {

using namespace tovikconfig;
using namespace tovikconfig::tables;

constexpr Item kSafebootItems[] = {{0, "NORMAL BOOT", "NORMAL"}, {1, "SAFEBOOT MODE", "SAFEBOOT"}};
constexpr Item kAuthItems[] = {{0, "Disabled", "Disabled"}, {1, "Enabled", "Enabled"}};

constexpr Marker kAuthMarkers[] = {NumberAttr("DisplayType", 0x1000), ClassName("volatile")};
constexpr Marker kPasswordMarkers[] = {ClassName("volatile"), NumberAttr("DisplayType", 0x2000)};

// id, id name, name, short name, class, param type, feature, access, persist,
// register, reset, numbers, texts, items, item order, markers, source
constexpr Row kAlarmRows[] = {
    {TOVIK_PARAM(eParamID_SafebootMode), "Safeboot Alarm", "Safeboot", Kind::Enum, eCParam_EnumValue,
     eFeature_ClassThree, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     Limits(0, 1, 0, 1), kNoTexts, ListOf(kSafebootItems), ItemOrder::DefaultFirst, kNoMarkers, Source::Row},
};

constexpr Row kAuthRows[] = {
    {TOVIK_PARAM(eParamID_Authentication), "Authentication", "Auth", Kind::Enum, eCParam_EnumValue,
     eFeature_ClassThree, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_ColdHardOnly,
     Limits(0, 1, 0, 1), kNoTexts, ListOf(kAuthItems), ItemOrder::DefaultFirst, ListOf(kAuthMarkers), Source::Row},
    {TOVIK_PARAM(eParamID_SystemPassword), "System Password", "Password", Kind::String, eCParam_StringValue,
     eFeature_ClassThree, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_ColdHardOnly,
     kNoNumbers, Lengths(0, 20, 0, 19, "quenbird"), kNoItems, ItemOrder::DefaultFirst, ListOf(kPasswordMarkers),
     Source::Row},
};

} // namespace

// Returns true in every case, whatever the table or the rows; AuthConfig below works the same way
// on its own rows.
bool AlarmConfig::AddParamDescriptors(DescriptorTable* table)
{
    AddEveryRow(table, ListOf(kAlarmRows));
    return true;
}

bool AuthConfig::AddParamDescriptors(DescriptorTable* table)
{
    AddEveryRow(table, ListOf(kAuthRows));
    return true;
}

} // namespace CommonConfig
