// A table row names its descriptor's type and flags in words: a number
// does not stand for them, so a row with a 7, or with 0 and 1 in each
// other's place, does not compile. Rows of the converter models give the
// access class as 0 or 1, which ConverterAccess turns into its name.
#include <gtest/gtest.h>

#include <type_traits>

#include "tables/models/convertertable.h"
#include "tables/tablerow.h"

namespace {

using namespace tovikconfig::tables;

template <typename Field>
constexpr bool kTakesANumber = std::is_convertible<int, Field>::value || std::is_convertible<unsigned, Field>::value ||
                               std::is_convertible<std::int64_t, Field>::value;

static_assert(!kTakesANumber<decltype(Row::paramType)>, "a param type is named");
static_assert(!kTakesANumber<decltype(Row::feature)>, "a feature class is named, or kKeep");
static_assert(!kTakesANumber<decltype(Row::access)>, "an access class is named, or kKeep");
static_assert(!kTakesANumber<decltype(Row::persist)>, "persistence is named");
static_assert(!kTakesANumber<decltype(Row::registerType)>, "preset membership is named");
static_assert(!kTakesANumber<decltype(Row::reset)>, "the factory reset is named");
static_assert(!kTakesANumber<Kind> && !kTakesANumber<ItemOrder> && !kTakesANumber<Source> && !kTakesANumber<Recipe>,
              "the row's other enumerations are named");

TEST(RowFlags, AFlagIsSetOrKept)
{
    constexpr Flag<eAccess_t> set = eAccess_ClassOne;
    constexpr Flag<eAccess_t> kept = kKeep;
    static_assert(set.set && set.value == eAccess_ClassOne, "set");
    static_assert(!kept.set, "kept");
    // A converter row's number, as the models write it.
    static_assert(ConverterAccess(0).set && ConverterAccess(0).value == eAccess_ClassZero, "0");
    static_assert(ConverterAccess(1).set && ConverterAccess(1).value == eAccess_ClassOne, "1");
    // ConverterAccess(7) in a row does not compile: NoSuchAccessClass is
    // no constant expression.
    constexpr Row row = StringRow(eParam_t(1), "eParamID_X", "X", "X", 1, kNoMarkers);
    EXPECT_EQ(row.access.value, eAccess_ClassOne);
}

} // namespace
