// The register block base: defaults, settings, and the image read from and
// written to a simulated converter's configuration memory.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <vector>

#include "blocksupport/registerblock.h"
#include "convsim/personality.h"
#include "linkrig.h"

namespace {

using tovik::test::SimLink;

// Field indexes in kFields order; kBlockFieldCount is one past the last and serves below as an
// out-of-range index.
enum BlockField { kInPixels, kRoiCtrl, kSmpte, kLinkMode, kPulldown, kUnsaved, kBlockFieldCount };

// A block over the scalers' 41-byte configuration memory (registers 3 to 43).
constexpr FieldDef kFields[] = {
    Setting("_inputActivePixels", 720, FieldType::Word),
    Setting("_roiCtrl", 0x57, FieldType::Byte),
    Setting("_isSmpte", 0, FieldType::Bool),
    Setting("_inputLinkMode", 0, FieldType::Int, "_input3G_BMode"),
    BoolSetting("_add32Pulldown", false),
    StatusField(FieldType::Byte), // neither saved nor reset
};
// Each row reads as field, image byte, lowest bit in that byte, bit width, and the field bit the
// run starts at; image byte plus 3 gives the register. For 720 = 0x2D0 the first row puts 0xD0 in
// byte 0 and the second puts bits 8 to 11 (0x2) at bit 4 of byte 1, giving 0x20.
constexpr FieldBits kBlockBits[] = {
    {kInPixels, 0, 0, 8, 0}, {kInPixels, 1, 4, 4, 8}, // registers 3 and 4
    {kRoiCtrl, 12, 0, 8, 0},                          // register 15
    {kSmpte, 20, 6, 1, 0},                            // register 23 bit 6
    {kLinkMode, 22, 0, 3, 0},                         // register 25 bits 2..0
    {kPulldown, 36, 0, 1, 0},                         // register 39 bit 0
    {kUnsaved, 40, 0, 8, 0},                           // register 43
};
// A 41-byte image whose byte 0 is register 3.
constexpr BlockLayout kLayout = MakeLayout(41, 3, kFields, kBlockBits);

// Collects every field in enum order, the status field included, so one vector compare checks the
// whole block.
std::vector<int> Fields(const RegisterBlock& block)
{
    std::vector<int> values;
    for (int f = 0; f < kBlockFieldCount; ++f)
        values.push_back(block.Field(f));
    return values;
}

TEST(RegisterBlock, StartsAtItsDefaults)
{
    // An empty string from CheckLayout means the layout passed.
    EXPECT_EQ(CheckLayout(kLayout), "");
    RegisterBlock block(nullptr, 0, 0, kLayout);
    EXPECT_EQ(Fields(block), (std::vector<int>{720, 0x57, 0, 0, 0, 0}));
    EXPECT_EQ(block.FPGAID(), 0);
    EXPECT_EQ(block.BlockID(), 0);

    // Registers are numbered from the layout's first register.
    EXPECT_EQ(block.PackRegister(3), 0xD0);
    EXPECT_EQ(block.PackRegister(4), 0x20);
    EXPECT_EQ(block.PackRegister(15), 0x57);
    // Register 5 is inside the image but holds no field bits, and 2 and 44 fall outside registers
    // 3 to 43, so all three pack as 0.
    EXPECT_EQ(block.PackRegister(5), 0);
    EXPECT_EQ(block.PackRegister(2), 0);
    EXPECT_EQ(block.PackRegister(44), 0);

    // Reset restores defaults and leaves fields without one alone.
    block.SetField(kInPixels, 1920);
    block.SetField(kUnsaved, 9);
    block.SetField(kBlockFieldCount, 5); // no such field: nothing happens
    block.Reset();
    EXPECT_EQ(Fields(block), (std::vector<int>{720, 0x57, 0, 0, 0, 9}));
    // Indexes out of range, above or below, read as 0.
    EXPECT_EQ(block.Field(kBlockFieldCount), 0);
    EXPECT_EQ(block.Field(-1), 0);
}

// Each test gets a fresh, empty INI file in a temporary directory that goes away with the fixture.
class RegisterBlockSettings : public ::testing::Test {
protected:
    QTemporaryDir _dir;
    QSettings _settings{_dir.filePath(QStringLiteral("block.ini")), QSettings::IniFormat};
};

TEST_F(RegisterBlockSettings, RoundTripSavesEveryKeyedField)
{
    RegisterBlock saved(nullptr, 0, 0, kLayout);
    const std::vector<int> values = {1280, 0x13, 1, 5, 1, 77};
    for (int f = 0; f < kBlockFieldCount; ++f)
        saved.SetField(f, values[size_t(f)]);
    EXPECT_TRUE(saved.SaveSettings(_settings));
    // Five keys for six fields, since the status field has no key.
    EXPECT_EQ(_settings.allKeys().size(), 5);
    EXPECT_EQ(_settings.value("_inputLinkMode").toInt(), 5);
    // Only the first key is written; the second name is only read on load, as the next test shows.
    EXPECT_FALSE(_settings.contains("_input3G_BMode"));

    RegisterBlock loaded(nullptr, 0, 0, kLayout);
    // The loaded status field stays at its fresh 0, not the 77 set on the saved block.
    EXPECT_TRUE(loaded.LoadSettings(_settings));
    // The unsaved field keeps its value.
    EXPECT_EQ(Fields(loaded), (std::vector<int>{1280, 0x13, 1, 5, 1, 0}));
}

TEST_F(RegisterBlockSettings, LoadConvertsAndFallsBack)
{
    RegisterBlock block(nullptr, 0, 0, kLayout);
    // LoadSettings starts from the defaults, so the 1 and 2 set here are gone even when the file
    // holds no keys.
    block.SetField(kInPixels, 1);
    block.SetField(kRoiCtrl, 2);
    EXPECT_TRUE(block.LoadSettings(_settings));
    EXPECT_EQ(Fields(block), (std::vector<int>{720, 0x57, 0, 0, 0, 0})) << "empty settings give the defaults";

    // Loaded values narrow to each field's type: 0x12345 keeps its low 16 bits as 0x2345, 0x1FF
    // keeps 0xFF, a Bool given 5 reads as 1, and the text "true" reads as 1.
    _settings.setValue("_inputActivePixels", 0x12345);
    _settings.setValue("_roiCtrl", 0x1FF);
    _settings.setValue("_isSmpte", 5);
    // With only the older key present, kLinkMode loads from it.
    _settings.setValue("_input3G_BMode", 3);
    _settings.setValue("_add32Pulldown", "true");
    block.LoadSettings(_settings);
    EXPECT_EQ(Fields(block), (std::vector<int>{0x2345, 0xFF, 1, 3, 1, 0}));

    // The key the block saves under wins over the older one.
    _settings.setValue("_inputLinkMode", 6);
    _settings.setValue("_add32Pulldown", "false");
    _settings.setValue("_isSmpte", 0);
    block.LoadSettings(_settings);
    EXPECT_EQ(block.Field(kLinkMode), 6);
    EXPECT_EQ(block.Field(kPulldown), 0);
    EXPECT_EQ(block.Field(kSmpte), 0);
}

// One field of each type, with no bits: narrowing and settings forms.
constexpr FieldDef kTyped[] = {
    Setting("int", -5),
    UIntSetting("uint", 0xFFFFFFFFu),
    Setting("byte", 0x1FF, FieldType::Byte),
    Setting("word", 0x1FFFF, FieldType::Word),
    Setting("flag", 7, FieldType::Bool),
    BoolSetting("bool", true, FieldSave::Bool),
    TextSetting("text", "0.50000"),
    Unsaved(3, FieldType::Byte),
};
// The one bits row maps field 7 onto the whole of byte 0 of a 1-byte image starting at register 0.
constexpr FieldBits kNoBits[] = {{7, 0, 0, 8}};
constexpr BlockLayout kTypedLayout = MakeLayout(1, 0, kTyped, kNoBits);

TEST(RegisterBlock, FieldsNarrowToTheirTypes)
{
    RegisterBlock block(nullptr, 0, 0, kTypedLayout);
    // The uint default 0xFFFFFFFF reads as -1 through the int accessor, the Byte and Word defaults
    // lose their high bits, the Bool 7 reads as 1, and the text field reads as 0 through Field.
    const std::vector<int> defaults = {-5, -1, 0xFF, 0xFFFF, 1, 1, 0, 3};
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(block.Field(f), defaults[size_t(f)]) << f;
    EXPECT_EQ(block.Text(6), QStringLiteral("0.50000"));

    // Each case is field, value set and value read back: Byte and Word keep their low 8 and 16
    // bits, so -1 gives 0xFF and -2 gives 0xFFFE; a Bool gives 1 for any nonzero value, negative
    // included; the text field ignores SetField and stays 0.
    const struct {
        int field;
        int value;
        int kept;
    } cases[] = {
        {0, -70000, -70000}, {1, int(0x80000001u), int(0x80000001u)}, {2, 0x1234, 0x34}, {2, -1, 0xFF},
        {3, 0x12345, 0x2345}, {3, -2, 0xFFFE}, {4, 2, 1}, {4, -1, 1}, {4, 0, 0}, {6, 9, 0},
    };
    for (const auto& c : cases) {
        block.SetField(c.field, c.value);
        EXPECT_EQ(block.Field(c.field), c.kept) << c.field << " " << c.value;
    }
    // SetText changes only text fields; on a Byte field or an index past the end it does nothing,
    // and Text there returns an empty string.
    block.SetText(6, QStringLiteral("x"));
    block.SetText(2, QStringLiteral("y")); // not a text field
    block.SetText(99, QStringLiteral("z"));
    EXPECT_EQ(block.Text(6), QStringLiteral("x"));
    EXPECT_EQ(block.Text(2), QString());
    EXPECT_EQ(block.Text(99), QString());
    // Field 4 was last set to 0 by the cases.
    EXPECT_FALSE(block.Flag(4));
}

TEST_F(RegisterBlockSettings, ValuesAreSavedInTheFieldsForm)
{
    RegisterBlock block(nullptr, 0, 0, kTypedLayout);
    block.SetField(0, -7);
    block.SetField(5, 0);
    block.SetField(7, 9); // no key
    EXPECT_TRUE(block.SaveSettings(_settings));
    // sync writes the file so a second QSettings on the same path sees what was saved.
    _settings.sync();
    QSettings file(_settings.fileName(), QSettings::IniFormat);
    // Seven keys for eight fields, as the Unsaved field has no key.
    EXPECT_EQ(file.allKeys().size(), 7);
    EXPECT_EQ(file.value("int").toString(), QStringLiteral("-7"));
    // The uint field is written in its unsigned form and the plain Bool field as 1, while the
    // FieldSave::Bool field is written as false.
    EXPECT_EQ(file.value("uint").toString(), QStringLiteral("4294967295"));
    EXPECT_EQ(file.value("byte").toString(), QStringLiteral("255"));
    EXPECT_EQ(file.value("flag").toString(), QStringLiteral("1"));
    EXPECT_EQ(file.value("bool").toString(), QStringLiteral("false"));
    EXPECT_EQ(file.value("text").toString(), QStringLiteral("0.50000"));

    RegisterBlock loaded(nullptr, 0, 0, kTypedLayout);
    loaded.SetField(5, 1);
    loaded.SetField(7, 4);
    EXPECT_TRUE(loaded.LoadSettings(file));
    EXPECT_EQ(loaded.Field(0), -7);
    // 4294967295 loaded into the uint field reads back as -1 through Field.
    EXPECT_EQ(loaded.Field(1), -1);
    EXPECT_EQ(loaded.Field(5), 0);
    EXPECT_EQ(loaded.Field(7), 3) << "reset, not loaded";
    EXPECT_EQ(loaded.Text(6), QStringLiteral("0.50000"));
}

TEST(RegisterBlockOnConverter, ReadsAndWritesTheWholeImage)
{
    convsim::Personality personality = convsim::Personality::ForType(5);
    std::vector<uint8_t>& memory = personality.fpgas.at(0).blocks.at(0).memory;
    // Byte i becomes 0xA0 + i, so register r reads as 0xA0 + (r - 3).
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = uint8_t(0xA0 + i);
    SimLink link(personality);
    ASSERT_TRUE(link.Ready());

    RegisterBlock block(nullptr, 0, 0, kLayout);
    // ReadFromDevice returns the count of bytes read, the whole 41-byte image.
    ASSERT_EQ(block.ReadFromDevice(link._protocol), 41);
    // Registers 3/4 = A0/A1, 15 = AC, 23 = B4 (bit 6 clear), 25 = B6, 39 = C4, 43 = C8.
    EXPECT_EQ(Fields(block), (std::vector<int>{0xAA0, 0xAC, 0, 6, 0, 0xC8}));

    // 1920 = 0x780: the low 8 bits 0x80 go to byte 0 and 0x7 at bit 4 of byte 1 gives 0x70.
    block.SetField(kInPixels, 1920);
    block.SetField(kSmpte, 1);
    block.SetField(kLinkMode, 0xF);
    // The write sends the packed image, not the bytes read: bytes holding no field bits go out as
    // 0, and unchanged fields carry their read values 0xAC and 0xC8.
    EXPECT_EQ(block.WriteToDevice(link._protocol), 0);
    std::vector<uint8_t> expected(41, 0);
    expected[0] = 0x80;  // 1920 = 0x780
    expected[1] = 0x70;
    expected[12] = 0xAC;
    expected[20] = 0x40;
    expected[22] = 0x07; // cut to its three bits
    expected[40] = 0xC8;
    EXPECT_EQ(link._sim.ConfigMemory(0, 0), expected);
}

TEST(RegisterBlockOnConverter, FailedReadChangesNothing)
{
    SimLink link(convsim::Personality::ForType(5));
    ASSERT_TRUE(link.Ready());
    RegisterBlock block(nullptr, 0, 3, kLayout); // a block the converter lacks
    block.SetField(kUnsaved, 7);
    // A failed read returns 0 and leaves every field, defaults and the status field's 7, as it
    // was.
    EXPECT_EQ(block.ReadFromDevice(link._protocol), 0);
    EXPECT_EQ(Fields(block), (std::vector<int>{720, 0x57, 0, 0, 0, 7}));
    // The write to the same absent block returns a nonzero result.
    EXPECT_NE(block.WriteToDevice(link._protocol), 0);
}

TEST(RegisterBlockLayout, Checks)
{
    // A single row at byte 41, one past the last byte of a 41-byte image.
    constexpr FieldBits kPast[] = {{0, 41, 0, 8, 0}};
    // Each case pairs a layout with the exact text CheckLayout must return: the 41-byte image
    // passes while 0 and 65 bytes are refused, and the last case sets bits rows against a layout
    // with no fields.
    const struct {
        const char* name;
        BlockLayout layout;
        const char* problem;
    } cases[] = {
        {"no image", MakeLayout(0, 3, kFields, kBlockBits), "image of 0 bytes"},
        {"image too long", MakeLayout(65, 3, kFields, kBlockBits), "image of 65 bytes"},
        {"bits past the image", MakeLayout(41, 3, kFields, kPast), "row 0: byte 41 is past the image"},
        {"bits of a field the block lacks", {41, 3, NoRows<FieldDef>(), FieldMap{RowsOf(kBlockBits)}},
         "row 0: field 0 is not a field of the block"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckLayout(c.layout), c.problem) << c.name;
}

} // namespace
