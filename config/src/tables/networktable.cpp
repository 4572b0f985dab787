/*
 * Defines the constant description rows of the box's network parameters and has NetworkConfig add
 * them all to a DescriptorTable through AddEveryRow. The configured settings, such as the IP type,
 * address, mask, gateway, system name and UPnP host, are marked ePersist_Persists. The MAC address
 * and the actual, offered, status and trigger rows are ephemeral. Address-like strings share one
 * set of lengths through Address, and two rows, the system name and the MAC address, name a Source
 * other than the row itself.
 */
#include "tovikconfig/commonconfig.h"

#include "tables/tablerow.h"
#include "tovikconfig/boxparamids.h"

namespace CommonConfig {

namespace {

using namespace tovikconfig;
using namespace tovikconfig::tables;

// IP address types start at 1, not 0: DHCP is 1 and Static Addr is 2.
constexpr Item kIPConfigItems[] = {{1, "DHCP", "DHCP"}, {2, "Static Addr", "Static"}};
// kEnableItems serves the UPnP host row.
constexpr Item kEnableItems[] = {{0, "Disable", "Disable"}, {1, "Enable", "Enable"}};
// kYesNoItems serves the network-connected row.
constexpr Item kYesNoItems[] = {{0, "No", "No"}, {1, "Yes", "Yes"}};

// Used by the two enumerated settings, the IP address type and the UPnP host.
constexpr Marker kVolatileDisplay8[] = {ClassName("volatile"), NumberAttr("DisplayType", 8)};
// Used by the configured IP address, the subnet mask and the system name.
constexpr Marker kDisplayAddress[] = {NumberAttr("DisplayType", 0x2000)};
// Used only by the configured default gateway.
constexpr Marker kVolatileAddress[] = {ClassName("volatile"), NumberAttr("DisplayType", 0x2000)};
// Used by the actual default gateway, the one row that is both volatile and readonly.
constexpr Marker kVolatileReadonlyAddress[] = {ClassName("volatile"), ClassName("readonly"),
                                               NumberAttr("DisplayType", 0x2000)};
// Used by the actual IP address, the actual subnet mask and the MAC address, all of them
// ephemeral.
constexpr Marker kReadonlyAddress[] = {ClassName("readonly"), NumberAttr("DisplayType", 0x2000)};
// Used by the offered IP address and the DHCP state.
constexpr Marker kDisplay1[] = {NumberAttr("DisplayType", 1)};

// Address-like strings all pass the Lengths arguments 0, 20, 0 and 19 and differ only in their
// default. Address(nullptr), as used by the MAC row, passes no default, unlike Address("").
constexpr Texts Address(const char* def) { return Lengths(0, 20, 0, 19, def); }

// id, id name, name, short name, class, param type, feature, access, persist,
// register, reset, numbers, texts, items, item order, markers, source
constexpr Row kNetworkRows[] = {
    {TOVIK_PARAM(eParamID_IPConfig), "IP Address Type", "IP Type", Kind::Enum, eCParam_EnumValue,
     eFeature_ClassOne, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_ColdHardOnly,
     Limits(0, 2, 1, 1), kNoTexts, ListOf(kIPConfigItems), ItemOrder::DefaultFirst, ListOf(kVolatileDisplay8),
     Source::Row},
    {TOVIK_PARAM(eParamID_IPAddress), "IP Address", "IP Addr", Kind::String, eCParam_StringValue,
     eFeature_ClassTwo, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_Excluded,
     kNoNumbers, Address("192.168.0.2"), kNoItems, ItemOrder::DefaultFirst, ListOf(kDisplayAddress), Source::Row},
    {TOVIK_PARAM(eParamID_SubnetMask), "Subnet Mask", "SbnetMsk", Kind::String, eCParam_StringValue,
     eFeature_ClassTwo, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_Excluded,
     kNoNumbers, Address("255.255.255.0"), kNoItems, ItemOrder::DefaultFirst, ListOf(kDisplayAddress), Source::Row},
    {TOVIK_PARAM(eParamID_DefaultGateway), "Default Gateway", "DfltGtwy", Kind::String, eCParam_StringValue,
     eFeature_ClassOne, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_Excluded,
     kNoNumbers, Address("192.168.0.1"), kNoItems, ItemOrder::DefaultFirst, ListOf(kVolatileAddress), Source::Row},
    {TOVIK_PARAM(eParamID_DefaultGateway_Actual), "Default Gateway - Actual", "DfltGtwyAct", Kind::String,
     eCParam_StringValue, eFeature_ClassOne, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded,
     eFactoryReset_Excluded,
     kNoNumbers, Address("192.168.0.1"), kNoItems, ItemOrder::DefaultFirst, ListOf(kVolatileReadonlyAddress),
     Source::Row},
    {TOVIK_PARAM(eParamID_IPAddress_Actual), "IP Address", "IP Addr", Kind::String, eCParam_StringValue,
     eFeature_ClassFive, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     kNoNumbers, Address(""), kNoItems, ItemOrder::DefaultFirst, ListOf(kReadonlyAddress), Source::Row},
    {TOVIK_PARAM(eParamID_SubnetMask_Actual), "Subnet Mask", "SbnetMsk", Kind::String, eCParam_StringValue,
     eFeature_ClassFive, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     kNoNumbers, Address(""), kNoItems, ItemOrder::DefaultFirst, ListOf(kReadonlyAddress), Source::Row},
    {TOVIK_PARAM(eParamID_SystemName), "System Name", "Sys Name", Kind::String, eCParam_StringValue,
     eFeature_ClassThree, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_ColdHardOnly,
     kNoNumbers, Lengths(1, 63, 0, 62, nullptr), kNoItems, ItemOrder::DefaultFirst, ListOf(kDisplayAddress),
     Source::SystemName},
    {TOVIK_PARAM(eParamID_MACAddress), "MAC Address", "MAC Addr", Kind::String, eCParam_StringValue,
     eFeature_ClassTwo, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_ColdHardOnly,
     kNoNumbers, Address(nullptr), kNoItems, ItemOrder::DefaultFirst, ListOf(kReadonlyAddress), Source::MacAddress},
    {TOVIK_PARAM(eParamID_IPAddress_Offered), "IP Address Offered", "IP Addr Offered", Kind::String,
     eCParam_StringValue, eFeature_ClassFive, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded,
     eFactoryReset_Excluded,
     kNoNumbers, Address(""), kNoItems, ItemOrder::DefaultFirst, ListOf(kDisplay1), Source::Row},
    // A trigger: any value may be written.
    {TOVIK_PARAM(eParamID_IPChangeCommit), "DHCP Commit", "DHCP Commit", Kind::Integer, eCParam_IntegerValue,
     eFeature_ClassFive, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     Limits(0, kAnyValue, 0, 1), kNoTexts, kNoItems, ItemOrder::DefaultFirst, ListOf(kVolatileDisplay1), Source::Row},
    {TOVIK_PARAM(eParamID_DHCPState), "DHCP State", "DHCP State", Kind::String, eCParam_StringValue,
     eFeature_ClassFive, eAccess_ClassOne, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     kNoNumbers, Address("None"), kNoItems, ItemOrder::DefaultFirst, ListOf(kDisplay1), Source::Row},
    {TOVIK_PARAM(eParamID_SSDP_Enable_Host), "UPnP Host", "UPnP", Kind::Enum, eCParam_EnumValue,
     eFeature_ClassOne, eAccess_ClassZero, ePersist_Persists, eUserRegister_Excluded, eFactoryReset_ColdHardOnly,
     Limits(0, 1, 1, 1), kNoTexts, ListOf(kEnableItems), ItemOrder::DefaultFirst, ListOf(kVolatileDisplay8),
     Source::Row},
    // The range covers both items.
    {TOVIK_PARAM(eParamID_NetworkConnected), "Network Connected", "NetAvail", Kind::Enum, eCParam_EnumValue,
     eFeature_ClassFive, eAccess_ClassZero, ePersist_Ephemeral, eUserRegister_Excluded, eFactoryReset_Excluded,
     Limits(0, 1, 0, 1), kNoTexts, ListOf(kYesNoItems), ItemOrder::DefaultFirst, ListOf(kVolatileDisplay1),
     Source::Row},
};

} // namespace

// Returns true in every case; all rows are fixed at compile time, because kNetworkRows is
// constexpr.
bool NetworkConfig::AddParamDescriptors(DescriptorTable* table)
{
    AddEveryRow(table, ListOf(kNetworkRows));
    return true;
}

} // namespace CommonConfig
