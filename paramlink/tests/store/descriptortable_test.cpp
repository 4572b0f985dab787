/*
 * Tests for DescriptorTable, its registry and the kind information it derives from each
 * descriptor. Each test adds heap-allocated descriptors and then checks several things: the order
 * the ids come back in, lookups by id and by full name, whether refused descriptors get deleted,
 * what clear() does, and how values an integer parameter holds are read lazily. CountedDescriptor
 * feeds the process-wide g_alive counter, so a test can check that the table deleted exactly the
 * instances it refused or cleared. A last test runs readers on other threads while the table is
 * cleared and refilled, and relies on a memory checker rather than on return values.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "paramlink/descriptortable.h"
#include "tovikconfig/descriptors.h"

namespace {

// Goes up in each CountedDescriptor constructor and down in its destructor. SetUp zeroes it, so it
// counts only the current test's live instances.
std::atomic<int> g_alive{0};

// Counts live instances, so a refused or cleared descriptor is seen freed.
class CountedDescriptor : public IntegerDescriptor {
public:
    CountedDescriptor(std::uint32_t id, const std::string& name)
    {
        ++g_alive;
        SetParamID(id);
        SetParamIDName(name);
    }
    ~CountedDescriptor() override { --g_alive; }
};

// Each test gets a table built directly for config id 99, separate from whatever the registry
// hands out for id 99.
class DescriptorTableTest : public ::testing::Test {
protected:
    void SetUp() override { g_alive = 0; }
    DescriptorTable _table{99};
};

TEST_F(DescriptorTableTest, KeepsInsertionOrderAndFindsByIdAndName)
{
    // The ids are deliberately out of numeric order, so a list reading 30, 10, 20 shows that
    // GetParamIDs follows insertion order rather than sorting by id.
    const std::uint32_t ids[] = {30, 10, 20};
    for (auto id : ids)
        ASSERT_TRUE(_table.AddDescriptor(new CountedDescriptor(id, "eParamID_P" + std::to_string(id))));
    auto list = _table.GetParamIDs();
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(list[i], eParam_t(ids[i]));
    EXPECT_EQ(_table.GetDescriptor(eParam_t(10))->GetParamIDName(), "eParamID_P10");
    EXPECT_EQ(_table.GetDescriptor(std::string("eParamID_P20"))->GetParamID(), eParam_t(20));
    EXPECT_EQ(_table.GetDescriptor(eParam_t(11)), nullptr);
    // Name lookup is an exact match on the full string, so a suffix of a stored name finds
    // nothing.
    EXPECT_EQ(_table.GetDescriptor(std::string("P20")), nullptr) << "the prefix is part of the name";
}

TEST_F(DescriptorTableTest, RefusedDescriptorsAreFreed)
{
    ASSERT_TRUE(_table.AddDescriptor(new CountedDescriptor(1, "eParamID_A")));
    EXPECT_FALSE(_table.AddDescriptor(new CountedDescriptor(1, "eParamID_Again")));
    EXPECT_FALSE(_table.AddDescriptor(nullptr));
    // The hook returns true to refuse: id 2 fails below while id 3 passes.
    _table.SetRefusalHook([](ParamDescriptor* d) { return d->GetParamID() == 2; });
    EXPECT_FALSE(_table.AddDescriptor(new CountedDescriptor(2, "eParamID_B")));
    EXPECT_TRUE(_table.AddDescriptor(new CountedDescriptor(3, "eParamID_C")));
    // Four instances were created and "Again" and "B" were refused, so 4 - 2 = 2 remain alive,
    // both owned by the table.
    EXPECT_EQ(g_alive, 2);
    EXPECT_EQ(_table.size(), 2u);
    EXPECT_EQ(_table.GetDescriptor(std::string("eParamID_Again")), nullptr);
    EXPECT_EQ(_table.GetDescriptor(eParam_t(1))->GetParamIDName(), "eParamID_A");
}

TEST_F(DescriptorTableTest, ClearFreesEverythingAndAllowsRefill)
{
    ASSERT_TRUE(_table.AddDescriptor(new CountedDescriptor(1, "eParamID_A")));
    // The generation must change across clear(), so anything keyed on the old value can tell the
    // table was refilled.
    const auto before = _table.GetGeneration();
    _table.clear();
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(_table.size(), 0u);
    EXPECT_NE(_table.GetGeneration(), before);
    // Re-adding the same id and name succeeds, so clear() dropped both lookup keys.
    EXPECT_TRUE(_table.AddDescriptor(new CountedDescriptor(1, "eParamID_A")));
}

// What an integer parameter holds is read at its first LookupHeld and
// kept; LookupKind leaves it alone, and a refill reads the new table's.
TEST_F(DescriptorTableTest, HeldIntegersAreReadWhenFirstLookedFor)
{
    // Builds an enum descriptor with id 0x20 and one name-value pair per given value, all named
    // "V".
    auto choice = [](std::initializer_list<unsigned> values) {
        auto* d = new EnumDescriptor;
        d->SetParamID(0x20);
        d->SetParamIDName("eParamID_Choice");
        for (unsigned v : values)
            d->AddNameValuePair(v, "V", nullptr, "");
        return d;
    };
    ASSERT_TRUE(_table.AddDescriptor(choice({1, 2})));
    DescriptorKindInfo info;
    ASSERT_TRUE(_table.LookupKind(eParam_t(0x20), info));
    // LookupKind does not read the pairs, so the rule is still Any.
    EXPECT_EQ(info.held.rule, HeldIntegers::Rule::Any);
    // Two rounds: the first LookupHeld reads the items and the second must return the same list.
    for (int lookup = 0; lookup < 2; ++lookup) {
        ASSERT_TRUE(_table.LookupHeld(eParam_t(0x20), info));
        ASSERT_EQ(info.held.rule, HeldIntegers::Rule::Items);
        EXPECT_EQ(*info.held.items, (std::vector<std::uint32_t>{1, 2}));
    }
    EXPECT_FALSE(_table.LookupHeld(eParam_t(0x21), info));

    // After clear() and a refill with {0, 7}, LookupHeld must read the new descriptor, not return
    // the earlier {1, 2}.
    _table.clear();
    ASSERT_TRUE(_table.AddDescriptor(choice({0, 7})));
    ASSERT_TRUE(_table.LookupHeld(eParam_t(0x20), info));
    EXPECT_EQ(*info.held.items, (std::vector<std::uint32_t>{0, 7}));
}

TEST(DescriptorRegistryTest, OneTablePerConfigId)
{
    DescriptorTable* a = DescriptorRegistry::GetDescriptorTable(7);
    EXPECT_EQ(a, DescriptorRegistry::GetDescriptorTable(7));
    EXPECT_NE(a, DescriptorRegistry::GetDescriptorTable(8));
    EXPECT_EQ(a->GetConfigID(), 7);
}

TEST(DescriptorKindTest, KindAndDefaultFollowTheDescriptorClass)
{
    DescriptorTable table(98);
    auto* number = new IntegerDescriptor;
    number->SetParamID(1u);
    // The unsigned 0xFFFFFFFE comes back as the signed 32-bit default -2.
    number->SetFactoryDefault(0xFFFFFFFEu);
    auto* choice = new EnumDescriptor;
    choice->SetParamID(2u);
    choice->SetFactoryDefault(3);
    auto* text = new StringDescriptor;
    text->SetParamID(3u);
    text->SetFactoryDefault("hello");
    auto* data = new DataDescriptor;
    data->SetParamID(4u);
    // The explicit length keeps the embedded NUL, so the whole 3-byte default is compared.
    data->SetFactoryDefault(std::string("a\0b", 3));
    // A plain ParamDescriptor whose type is set to a string value reports String with an empty
    // default (case 5). bareNumber has no type set and reports Integer with 0 (case 6).
    auto* bare = new ParamDescriptor;
    bare->SetParamID(5u);
    bare->SetParamType(eCParam_StringValue);
    auto* bareNumber = new ParamDescriptor;
    bareNumber->SetParamID(6u);
    for (ParamDescriptor* d : {static_cast<ParamDescriptor*>(number), static_cast<ParamDescriptor*>(choice),
                               static_cast<ParamDescriptor*>(text), static_cast<ParamDescriptor*>(data), bare,
                               bareNumber})
        ASSERT_TRUE(table.AddDescriptor(d));

    struct Case {
        std::uint32_t id;
        ValueKind kind;
        std::int32_t intDefault;
        std::string stringDefault;
    } cases[] = {
        {1, ValueKind::Integer, -2, ""},
        {2, ValueKind::Integer, 3, ""},
        {3, ValueKind::String, 0, "hello"},
        {4, ValueKind::Data, 0, std::string("a\0b", 3)},
        {5, ValueKind::String, 0, ""},
        {6, ValueKind::Integer, 0, ""},
    };
    for (const auto& c : cases) {
        DescriptorKindInfo info;
        ASSERT_TRUE(table.LookupKind(eParam_t(c.id), info)) << c.id;
        EXPECT_EQ(info.kind, c.kind) << c.id;
        EXPECT_EQ(info.integerDefault, c.intDefault) << c.id;
        EXPECT_EQ(info.stringDefault, c.stringDefault) << c.id;
    }
    DescriptorKindInfo none;
    EXPECT_FALSE(table.LookupKind(eParam_t(7), none));
}

// Lookups on other threads while the table is cleared and refilled must
// never reach freed memory (AddressSanitizer watches).
TEST(DescriptorTableConcurrencyTest, LookupsDuringRefill)
{
    // Four readers loop over ids 1 to 50 and ignore every result. The main thread runs 200 rounds
    // of clear() followed by 50 string descriptors with 64-byte defaults.
    DescriptorTable table(97);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            DescriptorKindInfo info;
            while (!stop.load()) {
                for (std::uint32_t id = 1; id <= 50; ++id) {
                    table.LookupKind(eParam_t(id), info);
                    table.GetParamIDs();
                    table.GetDescriptor(std::string("eParamID_X"));
                }
            }
        });
    for (int round = 0; round < 200; ++round) {
        table.clear();
        for (std::uint32_t id = 1; id <= 50; ++id) {
            auto* s = new StringDescriptor;
            s->SetParamID(id);
            s->SetFactoryDefault(std::string(64, 'x'));
            table.AddDescriptor(s);
        }
    }
    stop = true;
    for (auto& r : readers)
        r.join();
    // Only the last round's 50 descriptors remain after the readers stop.
    EXPECT_EQ(table.size(), 50u);
}

} // namespace
