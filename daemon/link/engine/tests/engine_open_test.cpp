// Identification of simulated converters over pseudo-terminals.
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "catalog/cmoduletype.h"
#include "linkrig.h"
#include "messagelog.h"

namespace {

using tovik::test::Bytes;
using tovik::test::Converter;
using tovik::test::CopyShippedTypes;
using tovik::test::EngineRig;
using tovik::test::ShippedResourceDir;
using tovik::test::SimRig;
using tovik::test::WriteTextFile;

using convsim::Fault;
using convsim::Personality;

// The command codes, in order, that the simulator records for a complete, fault-free Open of a
// type-5 converter. Tests that stop early compare against a prefix of it: {0x80, 0x81} for an
// unconfigured module, or every code but the final 0x84 when there is no FPGA to ask.
const std::vector<int> kIdentification = {0x80, 0x81, 0x9B, 0x95, 0x99, 0x83, 0x97, 0x84};

TEST(EngineOpenTest, IdentifiesAScalerAndItsDescription)
{
    EngineRig rig;
    convsim::Simulator& sim = rig.Add(Converter(5));
    CCmdEngine& engine = rig.Engine();
    // Adding the converter records no type change; the count reaches 1 only once Open identifies
    // type 5, as checked at the end.
    EXPECT_EQ(rig._platform._typeChanges, 0); // type 0 is not in the catalogue

    EXPECT_EQ(engine.Open(QString()), 0);
    EXPECT_TRUE(engine.IsConnected());
    EXPECT_TRUE(engine.IsConfigValid());
    // The whole sequence is compared, not just its length, so an extra or reordered command fails
    // here.
    EXPECT_EQ(SimRig::Codes(sim), kIdentification);

    const CModuleType& m = engine.GetModuleType();
    EXPECT_EQ(m._moduleTypeID, 5);
    EXPECT_EQ(m._serialID, QStringLiteral("SIM05001"));
    EXPECT_EQ(m._moduleName, QStringLiteral("HESTRA"));
    EXPECT_EQ(m._releaseVersion, CVersion(1, 2));
    EXPECT_TRUE(m._boardAssemblyID.isEmpty());
    EXPECT_EQ(m._moduleState, 1);
    EXPECT_EQ(m._cncAppVersion.version, CVersion(1, 0));
    ASSERT_TRUE(m.HasFPGA(0));
    EXPECT_EQ(*engine.GetModuleType().FPGAVersion(0), CVersion(1, 0));
    // The ASSERTs stop the test before FPGA 0 or its block 0 is dereferenced, rather than crashing
    // on a null pointer.
    ASSERT_NE(m.FindFPGA(0)->FindBlock(0), nullptr);
    EXPECT_EQ(m.FindFPGA(0)->FindBlock(0)->_length, 41);
    EXPECT_EQ(rig._platform._typeChanges, 1);
    EXPECT_EQ(rig._platform._newConnections, 1);
}

TEST(EngineOpenTest, EarlyEndsOfIdentification)
{
    // One row per way Open can stop: the converter's personality, the faults injected into the
    // simulator, Open's result, whether the engine stays connected, and the codes sent before it
    // stopped.
    struct Case {
        const char* name;
        Personality converter;
        std::vector<Fault> faults;
        int expected;
        bool connected;
        std::vector<int> codes;
    };
    // Copies the default type-5 personality and changes only the protocol version; versions 2 and
    // 0 are both refused with -2, right after the first command.
    auto withProtocol = [](int version) {
        Personality p = Converter(5);
        p.protocolVersion = uint8_t(version);
        return p;
    };
    auto fault = [](Fault::Kind kind, int code) {
        Fault f;
        f.kind = kind;
        f.code = code;
        return f;
    };
    // The module-type-read rows all stop after 0x83 yet stay connected, and only the fault kind
    // changes the result: a wrong or unknown answer gives -13, an error status -11, and silence
    // -10.
    const Case cases[] = {
        {"protocol version 2", withProtocol(2), {}, -2, false, {0x80}},
        {"protocol version 0", withProtocol(0), {}, -2, false, {0x80}},
        {"protocol version refused", Converter(5), {fault(Fault::Kind::UnknownCommand, 0x80)}, -1, false, {0x80}},
        {"module information refused", Converter(5), {fault(Fault::Kind::ErrorStatus, 0x81)}, -6, false, {0x80, 0x81}},
        {"module type read wrong answer", Converter(5), {fault(Fault::Kind::WrongCode, 0x83)}, -13, true,
         {0x80, 0x81, 0x9B, 0x95, 0x99, 0x83}},
        {"module type read unknown", Converter(5), {fault(Fault::Kind::UnknownCommand, 0x83)}, -13, true,
         {0x80, 0x81, 0x9B, 0x95, 0x99, 0x83}},
        {"module type read error status", Converter(5), {fault(Fault::Kind::ErrorStatus, 0x83)}, -11, true,
         {0x80, 0x81, 0x9B, 0x95, 0x99, 0x83}},
        {"module type read times out", Converter(5), {fault(Fault::Kind::Silence, 0x83)}, -10, true,
         {0x80, 0x81, 0x9B, 0x95, 0x99, 0x83}},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        convsim::Simulator& sim = rig.Add(c.converter);
        for (const Fault& f : c.faults)
            sim.AddFault(f);
        CCmdEngine& engine = rig.Engine();
        // Stderr is captured around Open alone, so the message check below sees only what this
        // Open printed.
        testing::internal::CaptureStderr();
        const int result = engine.Open(QString());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(engine.IsConnected(), c.connected) << c.name;
        EXPECT_EQ(SimRig::Codes(sim), c.codes) << c.name;
        // Even the rows that stay connected count no new connection.
        EXPECT_EQ(rig._platform._newConnections, 0) << c.name;
        // Only a failed version command is reported, with the protocol's status.
        const std::string versionFailed = "ReadProtocolVersion failed -2\n";
        // The message must appear only in the "protocol version refused" row, the one expecting
        // -1; the status it prints, -2, differs from Open's -1.
        EXPECT_EQ(said.find(versionFailed) != std::string::npos, c.expected == -1) << c.name << ": " << said;
    }
}

TEST(EngineOpenTest, UnconfiguredModuleOpensAsTypeZero)
{
    EngineRig rig;
    Personality p = Converter(5);
    // Module state 0 makes Open stop after two commands and still return 0, leaving an empty
    // type-0 record.
    p.moduleState = 0;
    convsim::Simulator& sim = rig.Add(p);
    CCmdEngine& engine = rig.Engine();

    EXPECT_EQ(engine.Open(QString()), 0);
    EXPECT_TRUE(engine.IsConnected());
    EXPECT_EQ(SimRig::Codes(sim), (std::vector<int>{0x80, 0x81}));
    const CModuleType& m = engine.GetModuleType();
    EXPECT_EQ(m._moduleTypeID, 0);
    EXPECT_TRUE(m._moduleName.isEmpty());
    EXPECT_TRUE(m._serialID.isEmpty());
    EXPECT_TRUE(m._boardAssemblyID.isEmpty());
    EXPECT_EQ(m._releaseVersion, CVersion(0, 0));
    EXPECT_TRUE(m._fpgas.empty());
    // Unlike the failed identifications above, the unconfigured module does count as a new
    // connection.
    EXPECT_EQ(rig._platform._newConnections, 1);
}

TEST(EngineOpenTest, ModuleTypesOutsideTheCatalogue)
{
    // A resources folder holding only the HESTRA type, so the "type 5 installed" row finds its
    // description and the type-30 rows do not.
    QTemporaryDir onlyHestra;
    ASSERT_TRUE(CopyShippedTypes(onlyHestra.path(), {QStringLiteral("hestra")}));
    struct Case {
        const char* name;
        int type;
        QString resources;
        bool above1, above2;
        int expected;
        bool connected;
        int recordType;
    };
    // Type 40 is refused with -5, and type 30 without its files with -21; both leave the engine
    // disconnected with a type-0 record. Setting either run-mode flag turns both into -9 while
    // connected.
    const Case cases[] = {
        {"type 40", 40, ShippedResourceDir(), false, false, -5, false, 0},
        {"type 30 not installed", 30, onlyHestra.path(), false, false, -21, false, 0},
        {"type 5 installed", 5, onlyHestra.path(), false, false, 0, true, 5},
        // In a privileged run mode the converter goes on as type 0, which
        // has no description, so there is no configuration to read.
        {"type 40, run mode above 1", 40, ShippedResourceDir(), true, false, -9, true, 0},
        {"type 40, run mode above 2", 40, ShippedResourceDir(), false, true, -9, true, 0},
        {"type 30 not installed, privileged", 30, onlyHestra.path(), true, true, -9, true, 0},
    };
    for (const Case& c : cases) {
        EngineRig rig(c.resources);
        // The flags are set before the engine is built and opened, so each row's Open sees them.
        rig._platform._above1 = c.above1;
        rig._platform._above2 = c.above2;
        Personality p = Converter(5);
        p.moduleType = uint8_t(c.type);
        convsim::Simulator& sim = rig.Add(p);
        CCmdEngine& engine = rig.Engine();
        EXPECT_EQ(engine.Open(QString()), c.expected) << c.name;
        EXPECT_EQ(engine.IsConnected(), c.connected) << c.name;
        EXPECT_EQ(engine.GetModuleType()._moduleTypeID, c.recordType) << c.name;
        // A refused type leaves 0x83 as the last command sent: nothing after it goes out.
        if (!c.connected) {
            EXPECT_EQ(SimRig::Codes(sim).back(), 0x83) << c.name;
        }
    }
}

TEST(EngineOpenTest, ModuleTypeZeroFromAConfiguredConverter)
{
    EngineRig rig;
    Personality p = Converter(5);
    // A configured converter reporting type 0 connects but gets -9 and no FPGAs. No type change is
    // counted, because the record was already type 0.
    p.moduleType = 0;
    rig.Add(p);
    CCmdEngine& engine = rig.Engine();
    EXPECT_EQ(engine.Open(QString()), -9);
    EXPECT_TRUE(engine.IsConnected());
    EXPECT_EQ(engine.GetModuleType()._moduleTypeID, 0);
    EXPECT_TRUE(engine.GetModuleType()._fpgas.empty());
    EXPECT_EQ(rig._platform._typeChanges, 0);
    EXPECT_EQ(rig._platform._newConnections, 1);
}

TEST(EngineOpenTest, ReleaseWithoutDescriptionLeavesNoConfiguration)
{
    EngineRig rig;
    Personality p = Converter(14);
    // Release 1.3 of type 14 has no description, so the record keeps the identified type and
    // release but has no FPGAs, and the configuration stays invalid.
    p.releaseVersion = {1, 3};
    convsim::Simulator& sim = rig.Add(p);
    CCmdEngine& engine = rig.Engine();
    EXPECT_EQ(engine.Open(QString()), -9);
    EXPECT_TRUE(engine.IsConnected());
    EXPECT_FALSE(engine.IsConfigValid());
    EXPECT_EQ(engine.GetModuleType()._moduleTypeID, 14);
    EXPECT_EQ(engine.GetModuleType()._releaseVersion, CVersion(1, 3));
    EXPECT_TRUE(engine.GetModuleType()._fpgas.empty());
    // Without FPGAs no firmware version is asked for.
    EXPECT_EQ(SimRig::Codes(sim), (std::vector<int>{0x80, 0x81, 0x9B, 0x95, 0x99, 0x83, 0x97}));
}

TEST(EngineOpenTest, ExpectedSerial)
{
    struct Case {
        const char* name;
        std::string serial;
        QString expected;
        int result;
    };
    // An empty expected serial accepts any serial, and a mismatch returns -23. A field of eight
    // 0xFF bytes is accepted even though SIM05002 is expected.
    const Case cases[] = {
        {"any serial", "SIM05001", QString(), 0},
        {"matching", "SIM05001", QStringLiteral("SIM05001"), 0},
        {"another module", "SIM05001", QStringLiteral("SIM05002"), -23},
        {"erased serial field", std::string(8, '\xFF'), QStringLiteral("SIM05002"), 0},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        Personality p = Converter(5);
        p.serialId = c.serial;
        convsim::Simulator& sim = rig.Add(p);
        CCmdEngine& engine = rig.Engine();
        EXPECT_EQ(engine.Open(c.expected), c.result) << c.name;
        if (c.result == -23) {
            // The mismatch ends identification at 0x9B, so nothing past it is sent.
            EXPECT_EQ(SimRig::Codes(sim).back(), 0x9B) << c.name;
        }
    }
}

TEST(EngineOpenTest, FailedIdentityReadsLeaveTheirPresets)
{
    EngineRig rig;
    convsim::Simulator& sim = rig.Add(Converter(5));
    // Each of these four commands answers with an error status; Open must still return 0, and the
    // fields they would have filled keep their presets.
    for (int code : {0x9B, 0x95, 0x99, 0x97}) {
        Fault f;
        f.kind = Fault::Kind::ErrorStatus;
        f.code = code;
        sim.AddFault(f);
    }
    CCmdEngine& engine = rig.Engine();
    // Without a release the latest assembly's description is taken.
    EXPECT_EQ(engine.Open(QString()), 0);
    const CModuleType& m = engine.GetModuleType();
    EXPECT_TRUE(m.HasFPGA(0));
    EXPECT_TRUE(m._serialID.isEmpty());
    EXPECT_TRUE(m._moduleName.isEmpty());
    // 255.255 is the preset left when the release is not read; the firmware test below uses the
    // same value for unread versions.
    EXPECT_EQ(m._releaseVersion, CVersion(255, 255));
    EXPECT_EQ(m._moduleTypeID, 5);
}

// A type with two FPGAs, the first with a lookup table.
void WriteTwoFPGADescription(const QString& dir)
{
    // The assembly lists FPGA 0 at 1.0 and FPGA 1 at 3.4. The module type gives both FPGAs a
    // firmware revision starting at 1, and gives FPGA 0 a lookup table starting at 16 with length
    // 4.
    WriteTextFile(dir, QStringLiteral("types/jastel/assembly.xml"), QStringLiteral(
        "<?xml version=\"1.0\"?>\n<Assemblies><Module version=\"0.1\" type=\"JASTEL\">"
        "<Assembly id=\"1\"><Release version=\"1.2\"/><ModuleType filename=\"types/jastel/jastel.xml\"/>"
        "<SafeBoot version=\"1.0\"/><CNCApp version=\"1.0\"/><FPGA id=\"0\" version=\"1.0\"/>"
        "<FPGA id=\"1\" version=\"3.4\"/></Assembly></Module></Assemblies>\n"));
    WriteTextFile(dir, QStringLiteral("types/jastel/jastel.xml"), QStringLiteral(
        "<?xml version=\"1.0\"?>\n<ModuleTypes><ModuleType version=\"0.1\" type=\"JASTEL\" fpgaID=\"0\" addr=\"0\">"
        "<FPGA id=\"0\" name=\"Main\" interfaceID=\"SPI Control\" deviceID=\"0\">"
        "<FirmwareRevision start=\"1\"/>"
        "<LookupTable id=\"0\" name=\"Lut\" deviceID=\"0\" start=\"16\" length=\"4\"/></FPGA>"
        "<FPGA id=\"1\" name=\"Aux\" interfaceID=\"SPI Control\" deviceID=\"1\"><FirmwareRevision start=\"1\"/></FPGA>"
        "</ModuleType></ModuleTypes>\n"));
}

TEST(EngineOpenTest, FirmwareVersionStepEndsAtTheFirstFailedFPGA)
{
    QTemporaryDir resources;
    WriteTwoFPGADescription(resources.path());
    struct Case {
        const char* name;
        unsigned failingRead; // 0: none
        CVersion fpga0, table0, fpga1;
        std::vector<int> tail;
    };
    // The preset of a version whose read failed or never happened.
    const CVersion none(255, 255);
    // When the first 0x84 fails, the step stops: the table and FPGA 1 are never asked, so they
    // keep 0.0 and 255.255. When the second 0x84 fails, the table has already been read.
    const Case cases[] = {
        {"all read", 0, CVersion(1, 0), CVersion(2, 5), CVersion(3, 4), {0x84, 0xA2, 0x84}},
        {"first FPGA fails", 1, none, CVersion(0, 0), none, {0x84}},
        {"second FPGA fails", 2, CVersion(1, 0), CVersion(2, 5), none, {0x84, 0xA2, 0x84}},
    };
    for (const Case& c : cases) {
        EngineRig rig(resources.path());
        convsim::Simulator& sim = rig.Add(Converter(12));
        // {3, 4} comes back as FPGA 1's version 3.4; {2, 5} at 17, one past the table's start of
        // 16, comes back as the table's 2.5.
        sim.WriteRegisters(1, 1, 1, {3, 4});
        sim.WriteRegisters(1, 0, 17, {2, 5});
        if (c.failingRead) {
            Fault f;
            f.kind = Fault::Kind::ErrorStatus;
            f.code = 0x84;
            // nth picks which 0x84 frame fails, counting from 1: a value of 2 lets FPGA 0 and its
            // table through and fails FPGA 1.
            f.nth = c.failingRead;
            sim.AddFault(f);
        }
        CCmdEngine& engine = rig.Engine();
        EXPECT_EQ(engine.Open(QString()), 0) << c.name;
        CModuleType& m = engine.GetModuleType();
        ASSERT_EQ(m.FPGAIds(), (std::vector<UByte>{0, 1})) << c.name;
        EXPECT_EQ(*m.FPGAVersion(0), c.fpga0) << c.name;
        EXPECT_EQ(*m.LookupTableVersion(0, 0), c.table0) << c.name;
        EXPECT_EQ(*m.FPGAVersion(1), c.fpga1) << c.name;
        const std::vector<int> codes = SimRig::Codes(sim);
        // Drops the seven identification codes before the firmware step (kIdentification without
        // its final 0x84), leaving only that step's commands.
        const std::vector<int> tail(codes.begin() + 7, codes.end());
        EXPECT_EQ(tail, c.tail) << c.name;
        // The lookup table's version sits one past its start.
        if (!c.failingRead || c.failingRead == 2) {
            // Only rows where the table was read send an 0xA2 frame; its last byte is 17, the
            // table's start of 16 plus one.
            const convsim::Bytes frame = SimRig::Frames(sim, 0xA2).at(0);
            EXPECT_EQ(frame.back(), 17) << c.name;
        }
    }
}

TEST(EngineOpenTest, SecondConverterStartsFromAFreshRecord)
{
    struct Case {
        const char* name;
        Personality second;
        int expected;
        int type;
    };
    // Both variants of the second converter are type 7, so nothing from the first converter's
    // type-5 HESTRA record can pass for theirs.
    Personality unconfigured = Converter(7);
    unconfigured.moduleState = 0;
    Personality undescribed = Converter(7);
    undescribed.releaseVersion = {1, 3};
    const Case cases[] = {
        {"unconfigured module", unconfigured, 0, 0},
        {"release without description", undescribed, -9, 7},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.Add(Converter(5));
        rig.Add(c.second);
        CCmdEngine& engine = rig.Engine(0);
        // The first converter must load fully, FPGA 0 included, so that anything left over shows
        // on the second Open.
        ASSERT_EQ(engine.Open(QString()), 0) << c.name;
        ASSERT_TRUE(engine.GetModuleType().HasFPGA(0));

        // Switches the rig to the second converter; exactly one link closes on the way.
        ASSERT_TRUE(rig.Reopen(1)) << c.name;
        EXPECT_EQ(rig._platform._closedLinks, 1);
        EXPECT_EQ(engine.Open(QString()), c.expected) << c.name;
        const CModuleType& m = engine.GetModuleType();
        EXPECT_EQ(m._moduleTypeID, c.type) << c.name;
        // Neither variant has a description, so any FPGA, name or serial found here would be left
        // over from the first converter.
        EXPECT_TRUE(m._fpgas.empty()) << c.name;
        EXPECT_NE(m._moduleName, QStringLiteral("HESTRA")) << c.name;
        EXPECT_NE(m._serialID, QStringLiteral("SIM05001")) << c.name;
        EXPECT_FALSE(engine.IsConfigValid()) << c.name;
    }
}

TEST(EngineOpenTest, RefusedTypeAfterAGoodConverterIsNotConnected)
{
    EngineRig rig;
    rig.Add(Converter(5));
    Personality p = Converter(5);
    p.moduleType = 40;
    rig.Add(p);
    CCmdEngine& engine = rig.Engine(0);
    ASSERT_EQ(engine.Open(QString()), 0);
    ASSERT_TRUE(rig.Reopen(1));
    // A refused type after a good converter drops the connection and clears the previous
    // converter's FPGAs.
    EXPECT_EQ(engine.Open(QString()), -5);
    EXPECT_FALSE(engine.IsConnected());
    EXPECT_TRUE(engine.GetModuleType()._fpgas.empty());
}

} // namespace

namespace {

// An assembly naming a module-type file outside the types folder: the file
// is not read, even when it is a valid description.
TEST(EngineOpenTest, ModuleTypeFileOutsideTheTypesFolderIsNotRead)
{
    QTemporaryDir resources;
    // A valid HESTRA description with one FPGA, written both inside types/hestra and at the
    // folder's top level, so only the named path decides whether it is loaded.
    const QString hestra = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<ModuleTypes><ModuleType version=\"0.1\" type=\"HESTRA\" fpgaID=\"0\" addr=\"0\">"
        "<FPGA id=\"0\" name=\"Scaler\" interfaceID=\"SPI Control\" deviceID=\"0\"><FirmwareRevision start=\"1\"/>"
        "<ParamBlock id=\"0\" name=\"Config\" start=\"3\" length=\"41\"/></FPGA></ModuleType></ModuleTypes>\n");
    WriteTextFile(resources.path(), QStringLiteral("outside.xml"), hestra);
    WriteTextFile(resources.path(), QStringLiteral("types/hestra/hestra.xml"), hestra);
    struct Case {
        const char* fileName;
        bool read;
    };
    const Case cases[] = {
        {"types/hestra/hestra.xml", true},
        {"outside.xml", false},
        {"types/../outside.xml", false},
        {"../../../../etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        // The assembly is rewritten for each row to name that row's file; paths that climb out
        // with .. count as outside, just like a plain top-level name.
        WriteTextFile(resources.path(), QStringLiteral("types/hestra/assembly.xml"),
                      QStringLiteral("<Assemblies><Module version=\"0.1\" type=\"HESTRA\"><Assembly id=\"1\">"
                                     "<Release version=\"1.2\"/><ModuleType filename=\"%1\"/></Assembly></Module>"
                                     "</Assemblies>")
                          .arg(QLatin1String(c.fileName)));
        // Made before the rig and Open, so the check below can look for this row's message.
        tovik::test::MessageLog log;
        EngineRig rig(resources.path());
        rig.Add(Converter(5));
        CCmdEngine& engine = rig.Engine();
        // Open's result is not checked; only whether the description was loaded and whether the
        // message was logged.
        engine.Open(QString());
        // The type is identified as 5 even when its description file is refused.
        EXPECT_EQ(engine.GetModuleType()._moduleTypeID, 5);
        EXPECT_EQ(engine.GetModuleType().HasFPGA(0), c.read);
        EXPECT_EQ(log.Has(QStringLiteral("Hardware description %1 lies outside %2/types; not read")
                              .arg(QLatin1String(c.fileName), resources.path())),
                  !c.read);
    }
}

} // namespace
