// A stand-in rFactor Pro host: loads "VorneluxPlugin_x64.dll" by its file name and drives the
// plug-in object through its virtual table by slot index, with raw function pointers as an
// MSVC-built host would call them (object address first), and records ending at unreadable
// pages. The block is checked in this process and from second processes (64- and 32-bit).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/shared_names.h"
#include "shared/telemetry_record.h"
#include "tests/plugins/byte_record.h"
#include "tests/plugins/log_lines.h"
#include "tests/plugins/plugin_host_win.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PluginFile = "VorneluxPlugin_x64.dll";
// The number of bytes the plug-in maps, which is also in the expected start-up log; both have to
// change together.
constexpr size_t BlockSize = 1780;

// Compared word for word, in the order of the start-up steps, so the spelling must stay as the
// plug-in writes it. The last line is the error code in hexadecimal, 0 for success.
const std::vector<std::string> GoodStartUpLog = {
    "Succesfully created shared memory object", "Succesfully created shared memory map",
    "Succesfully created event", "Size of memory: 1780", "Vornelux plugin init code: 0"};

// The host's records, as byte buffers laid out by the host's documented offsets.
struct HostScoring {
    explicit HostScoring(int count) : record(548), vehicles(584 * count) {
        record.Put<int32_t>(104, count);
    }
    size_t At(int vehicle, size_t offset) const { return vehicle * 584 + offset; }
    // Copies both into records that end at unreadable pages, as the plug-in gets them.
    const unsigned char* Guarded() {
        // The vehicles are copied first because their new address has to be in the record before
        // the record itself is copied. A further call replaces both copies, so an address from an
        // earlier call is no longer valid.
        guardedVehicles = std::make_unique<GuardedRecord>(vehicles.size());
        std::memcpy(guardedVehicles->data(), vehicles.data(), vehicles.size());
        record.Put<const unsigned char*>(540, vehicles.size() ? guardedVehicles->data() : nullptr);
        guardedRecord = std::make_unique<GuardedRecord>(record.size());
        std::memcpy(guardedRecord->data(), record.data(), record.size());
        return guardedRecord->data();
    }
    ByteRecord record;
    ByteRecord vehicles;
    std::unique_ptr<GuardedRecord> guardedRecord, guardedVehicles;
};

// The telemetry record holds no pointer, so one guarded copy is enough. It belongs to this object
// and lasts until the next call of Guarded or the object's end.
struct HostTelemetry {
    HostTelemetry() : record(1888) {}
    const unsigned char* Guarded() {
        guarded = std::make_unique<GuardedRecord>(record.size());
        std::memcpy(guarded->data(), record.data(), record.size());
        return guarded->data();
    }
    ByteRecord record;
    std::unique_ptr<GuardedRecord> guarded;
};

// One race moment: what the host hands over, and the block it must give.
struct Scenario {
    HostScoring scoring{2};
    HostTelemetry telemetry;
    TelemetryRecord expected{};

    // Fills the host records and the expected block side by side; a changed input needs its
    // counterpart below changed as well. Only the lap varies, so that a test can tell one update
    // from another.
    explicit Scenario(int32_t lap = 3) {
        scoring.record.Put<double>(68, 300.5).Put<int32_t>(84, 20).Put<double>(88, 4000.25).Put<uint8_t>(108, 6);
        // The first entry has a name and a position but no player flag, so its values must not
        // appear in the block.
        scoring.vehicles.PutText(scoring.At(0, 4), "Someone Else").Put<uint8_t>(scoring.At(0, 199), 1);
        size_t v = scoring.At(1, 0);
        scoring.vehicles.PutText(v + 4, "Player One")
            .Put<int8_t>(v + 102, 1)
            .Put<double>(v + 104, 1500.5)
            .Put<double>(v + 160, 40.0)
            .Put<double>(v + 168, 95.5)
            .Put<double>(v + 176, 70.0)
            .Put<double>(v + 184, 30.0)
            .Put<uint8_t>(v + 196, 1)
            .Put<uint8_t>(v + 199, 4)
            .Put<double>(v + 256, 250.0)
            .Put<double>(v + 264, 10.0)
            .Put<double>(v + 272, 20.0)
            .Put<double>(v + 280, 30.0);

        ByteRecord& t = telemetry.record;
        t.Put<int32_t>(20, lap).PutText(32, "Formula Test").PutText(96, "Test Ring");
        // The velocity (30, 0, 40) has length 50, and the added 0.25 gives the expected speed of
        // 50.25.
        t.Put<double>(184, 30.0).Put<double>(192, 0.0).Put<double>(200, 40.0);
        // Divided by 9.80665 these give 1, -2 and 0.5.
        t.Put<double>(208, 9.80665).Put<double>(216, -19.6133).Put<double>(224, 4.903325);
        t.Put<int32_t>(352, 3).Put<double>(356, 11000.0).Put<double>(364, 90.0).Put<double>(372, 110.0);
        t.Put<double>(388, 1.0).Put<double>(396, 0.25).Put<double>(412, 0.0).Put<double>(524, 55.5);
        // The shift limit is 0.95 * 11500 = 10925, which the 11000 rpm above exceed. With the
        // flags at 541 and 543 this makes the three dash lights expected below.
        t.Put<double>(532, 11500.0).Put<uint8_t>(541, 1).Put<uint8_t>(543, 1).Put<double>(608, 100.0);
        for (int w = 0; w < 4; ++w) {
            // Start of the wheel's part of the host record: 848, 1108, 1368 and 1628. Adding w to
            // the values keeps the wheels apart, so a mix-up of two wheels is noticed.
            size_t base = 848 + 260 * w;
            t.Put<double>(base + 24, 500.0 + w).Put<double>(base + 40, 100.0 + w).Put<double>(base + 120, 150.0 + w);
            t.Put<double>(base + 128, 350.0 + w).Put<double>(base + 136, 351.0 + w).Put<double>(base + 144, 352.0 + w);
            t.Put<double>(base + 152, 0.5);
        }

        // The expected record starts as zeros, so a field not set here must be zero in the block
        // too.
        TelemetryRecord& e = expected;
        // Comes from neither host record: the plug-in sets it on entering live driving and clears
        // it on leaving.
        e.DataValid = 1;
        std::strcpy(e.DriverName, "Player One");
        e.Position = 4;
        // Sector 1 takes the difference of two host times, 95.5 - 40.0.
        e.LastSectorTime = 55.5f;
        e.PositionX = 10.0f;
        e.PositionY = 20.0f;
        e.PositionZ = 30.0f;
        // Session time less lap start, 300.5 - 250.0.
        e.CurrentLapTime = 50.5f;
        e.LastLapTime = 95.5f;
        e.LapDistance = 1500.5f;
        e.TrackLength = 4000.25f;
        e.TotalLaps = 20;
        e.ExtraLightBits = ExtraSafetyCar;
        e.Lap = lap;
        std::strcpy(e.VehicleName, "Formula Test");
        std::strcpy(e.TrackName, "Test Ring");
        e.Speed = 50.25f;
        e.LateralAccel = 1.0f;
        e.VerticalAccel = -2.0f;
        e.LongitudinalAccel = 0.5f;
        e.GearCode = 4;
        e.Rpm = 11000.0f;
        e.WaterTemp = 90.0f;
        e.OilTemp = 110.0f;
        e.Throttle = 1.0f;
        e.Brake = 0.25f;
        e.Clutch = 0.0f;
        e.Fuel = 55.5f;
        e.MaxRpm = 11500.0f;
        e.FuelCapacity = 100.0f;
        e.DashLightBits = DashUpshift | DashWarningEngine | DashHeadlights;
        for (int w = 0; w < 4; ++w) {
            e.Wheels[w].BrakeTemp = 500.0f + w;
            e.Wheels[w].WheelRotation = -(100.0f + w);
            e.Wheels[w].TyrePressure = 150.0f + w;
            e.Wheels[w].TyreTempLeft = 350.0f + w;
            e.Wheels[w].TyreTempCentre = 351.0f + w;
            e.Wheels[w].TyreTempRight = 352.0f + w;
            e.Wheels[w].TyreWearPercent = 50.0f;
        }
    }
    std::vector<unsigned char> ExpectedBlock() const { return BytesAt(&expected, 0, BlockSize); }
};

// The game: its working directory (where the plug-in log goes), the library, one object.
struct RfProHost : ::testing::Test {
    // Declared before the library, so the working directory is changed before the plug-in is
    // loaded and restored only after it is unloaded. The two export pointers follow the library
    // because their initialisers use it.
    ScopedWorkingDir dir;
    PluginLibrary plugin{PluginFile};
    void* (*create)() = plugin.Export<void* (*)()>("CreatePluginObject");
    void (*destroy)(void*) = plugin.Export<void (*)(void*)>("DestroyPluginObject");
    void* hostPart = nullptr;  // what the host keeps: the object's PluginObject part
    void* self = nullptr;      // the object's own address, passed as `this`
    void** table = nullptr;

    void SetUp() override {
        ASSERT_NE(plugin.module, nullptr) << "cannot load " << PluginPath(PluginFile);
        ASSERT_TRUE(create && destroy);
        hostPart = create();
        ASSERT_NE(hostPart, nullptr);
        // The host part lies one 64-bit pointer behind the start of the object. That first pointer
        // is the address of the virtual table from which Slot takes its functions.
        self = static_cast<char*>(hostPart) - 8;
        table = *static_cast<void***>(self);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, so there may be no object. The export takes
        // the host part, as create returned it, and not self.
        if (hostPart) destroy(hostPart);
    }

    template <typename Result = void, typename... Args>
    Result Slot(int index, Args... args) {
        // In the 64-bit Windows convention the object address is passed like a first ordinary
        // argument, so a plain function pointer can call a member function. The parameter types
        // are deduced from the arguments, so a caller must pass the exact type, such as int32_t{1}
        // or 4u; a wrong one would call the slot with a wrong signature.
        return reinterpret_cast<Result (*)(void*, Args...)>(table[index])(self, args...);
    }
    void StartUp() { Slot(1, int32_t{1}); }
    void ShutDown() { Slot(2); }
    void EnterRealtime() { Slot(7); }
    void ExitRealtime() { Slot(8); }
    void Scoring(const unsigned char* record) { Slot(10, record); }
    void Telemetry(const unsigned char* record) { Slot(12, record); }
    // The usual order of a host: live driving begins, scoring fills its fields, and telemetry then
    // publishes everything. The guarded copies belong to the scenario, so it must outlive the
    // calls.
    void Publish(Scenario& scenario) {
        EnterRealtime();
        Scoring(scenario.scoring.Guarded());
        Telemetry(scenario.telemetry.Guarded());
    }
};

TEST_F(RfProHost, ExportsNameTypeAndVersion) {
    auto name = plugin.Export<const char* (*)()>("GetPluginName");
    auto type = plugin.Export<int32_t (*)()>("GetPluginType");
    auto version = plugin.Export<int (*)()>("GetPluginVersion");
    ASSERT_TRUE(name && type && version);
    EXPECT_STREQ(name(), "Vornelux support plugin - 2019-03-17");
    EXPECT_EQ(type(), 3);
    EXPECT_EQ(version(), 1);
    destroy(nullptr);  // does nothing
}

TEST_F(RfProHost, SlotsAnswerAsTheHostExpects) {
    // The host's own pointer member in the PluginObject part must survive every call.
    void* const sentinel = reinterpret_cast<void*>(0x5EED5EED5EEDull);
    // Fills the eight bytes behind the table pointer with a recognisable value. It is read back
    // after the calls, so a plug-in that kept data of its own there would be caught.
    std::memcpy(hostPart, &sentinel, sizeof sentinel);

    EXPECT_TRUE(Slot<bool>(9)) << "wants scoring";
    EXPECT_EQ(Slot<int32_t>(11), 1) << "wants telemetry";
    for (int slot : {13, 15, 16, 22, 28}) EXPECT_FALSE(Slot<bool>(slot)) << "slot " << slot;
    // A slot that answers false must also leave the value alone, hence the check that 0.5 is still
    // there.
    double value = 0.5;
    EXPECT_FALSE(Slot<bool>(20, "Control", &value));
    EXPECT_FALSE(Slot<bool>(21, &value));
    EXPECT_EQ(value, 0.5);
    EXPECT_FALSE((Slot<bool>(23, "video.avi", 0.9f, uint16_t{30}, uint32_t{1024}, uint16_t{640}, uint16_t{480},
                             "codec")));
    for (int slot : {3, 4, 5, 6, 14, 18, 19, 24}) Slot(slot);
    Slot(17, 0.016);
    short audio[4] = {};
    Slot(25, static_cast<const short*>(audio), 4u);
    unsigned char image[16] = {};
    Slot(26, static_cast<const unsigned char*>(image));
    Slot(27, "host error text");

    void* member;
    std::memcpy(&member, hostPart, sizeof member);
    EXPECT_EQ(member, sentinel);
    EXPECT_EQ(*static_cast<void***>(self), table);
    // Clears the made-up address before TearDown hands the object back.
    std::memset(hostPart, 0, sizeof member);
}

TEST_F(RfProHost, DestructorSlotReturnsTheObject) {
    void* other = create();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, hostPart);
    void* otherSelf = static_cast<char*>(other) - 8;
    void** otherTable = *static_cast<void***>(otherSelf);
    EXPECT_EQ(otherTable, table) << "one table for every object";
    // Slot 0 is the deleting destructor of the MSVC object layout: the flag 1 asks it to free the
    // memory as well, and it returns the object's address. The object is gone afterwards and must
    // not be given to destroy too.
    auto destructor = reinterpret_cast<void* (*)(void*, unsigned)>(otherTable[0]);
    EXPECT_EQ(destructor(otherSelf, 1), otherSelf);  // destroys and frees
}

TEST_F(RfProHost, StartUpCreatesAZeroBlockAndLogsEachStep) {
    // The line must be missing from the log compared below, which shows that start-up begins the
    // file afresh instead of appending.
    WriteFileText("VorneluxPlugin.log", "a line of an earlier run\n");
    StartUp();
    EXPECT_EQ(LogLines(), GoodStartUpLog);
    MappingView block(RfProMappingName, BlockSize);
    ASSERT_TRUE(block.Open());
    EXPECT_EQ(block.Bytes(), std::vector<unsigned char>(BlockSize, 0));
    EventWatch event(RfProEventName);
    ASSERT_TRUE(event.Open());
    EXPECT_FALSE(event.Signalled());
    ShutDown();
}

TEST_F(RfProHost, TelemetryPublishesTheWholeRecordAndSignalsOnce) {
    StartUp();
    MappingView block(RfProMappingName, BlockSize);
    EventWatch event(RfProEventName);
    ASSERT_TRUE(block.Open() && event.Open());
    Scenario scenario;

    EnterRealtime();
    // This check also consumes the signal of entering, so that the next one can show that scoring
    // alone gives none.
    EXPECT_TRUE(event.Signalled()) << "entering live driving is published";
    EXPECT_EQ(block.view[4], 1);

    Scoring(scenario.scoring.Guarded());
    EXPECT_FALSE(event.Signalled()) << "scoring alone publishes nothing";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.view) + 265), "");

    Telemetry(scenario.telemetry.Guarded());
    EXPECT_TRUE(event.Signalled());
    EXPECT_FALSE(event.Signalled()) << "auto-reset: one signal per update";
    EXPECT_EQ(block.Bytes(), scenario.ExpectedBlock());
    ShutDown();
}

TEST_F(RfProHost, TelemetryBeforeAnyScoringPublishesZeroScoringFields) {
    StartUp();
    MappingView block(RfProMappingName, BlockSize);
    Scenario scenario;
    EnterRealtime();
    Telemetry(scenario.telemetry.Guarded());
    // Takes the full expectation and clears what comes from scoring. The telemetry fields and the
    // live mark stay, since neither depends on a scoring update.
    TelemetryRecord expected = scenario.expected;
    std::memset(expected.DriverName, 0, sizeof expected.DriverName);
    expected.Position = 0;
    expected.LastSectorTime = expected.PositionX = expected.PositionY = expected.PositionZ = 0;
    expected.CurrentLapTime = expected.LastLapTime = expected.LapDistance = expected.TrackLength = 0;
    expected.TotalLaps = 0;
    expected.ExtraLightBits = 0;
    EXPECT_EQ(block.Bytes(), BytesAt(&expected, 0, BlockSize));
    ShutDown();
}

TEST_F(RfProHost, LeavingLiveDrivingIsPublishedAtOnce) {
    StartUp();
    MappingView block(RfProMappingName, BlockSize);
    EventWatch event(RfProEventName);
    Scenario scenario;
    Publish(scenario);
    // Publish signals twice, on entering and on telemetry, but an auto-reset event does not count
    // signals. This one wait therefore clears it, and the next signal can only come from leaving.
    ASSERT_TRUE(event.Signalled());

    ExitRealtime();
    EXPECT_TRUE(event.Signalled());
    TelemetryRecord expected = scenario.expected;
    expected.DataValid = 0;
    EXPECT_EQ(block.Bytes(), BytesAt(&expected, 0, BlockSize)) << "the last sample, marked not live";
    ShutDown();
}

TEST_F(RfProHost, ShutDownClosesEverythingOnceAndRemovesTheLog) {
    StartUp();
    ShutDown();
    EXPECT_FALSE(fs::exists("VorneluxPlugin.log"));
    EXPECT_FALSE(MappingExists(RfProMappingName));
    EXPECT_FALSE(EventWatch(RfProEventName).Open());

    // Handles this process opens now may reuse the closed values; a second shut-down must not
    // close them, and late updates must not touch the unmapped view.
    std::vector<HANDLE> mine;
    // Windows tends to hand out closed handle values again, so these events are likely to get
    // those the plug-in just gave up.
    for (int i = 0; i < 8; ++i) mine.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    ShutDown();
    Scenario scenario;
    Publish(scenario);
    ExitRealtime();
    for (HANDLE h : mine) {
        DWORD flags;
        // Fails for a handle that is no longer open, which reveals a second close by the plug-in.
        EXPECT_TRUE(GetHandleInformation(h, &flags)) << "a handle of the host was closed";
        CloseHandle(h);
    }
    EXPECT_FALSE(MappingExists(RfProMappingName));
    EXPECT_FALSE(fs::exists("VorneluxPlugin.log"));
}

TEST_F(RfProHost, StartUpAfterShutDownWorksAgain) {
    StartUp();
    ShutDown();
    StartUp();
    // Holds the lines of the second start-up only, with code 0 again, so nothing of the first run
    // is left over.
    EXPECT_EQ(LogLines(), GoodStartUpLog);
    MappingView block(RfProMappingName, BlockSize);
    Scenario scenario;
    Publish(scenario);
    EXPECT_EQ(block.Bytes(), scenario.ExpectedBlock());
    ShutDown();
}

TEST_F(RfProHost, SecondCopyInAnotherProcessSharesTheBlock) {
    StartUp();
    // The process number keeps the names apart when several test runs share a session. The same
    // names go to the child as arguments.
    std::string suffix = std::to_string(GetCurrentProcessId());
    Handle ready(CreateEventA(nullptr, TRUE, FALSE, ("Local\\VorneluxRfProCopyReady" + suffix).c_str()));
    Handle done(CreateEventA(nullptr, TRUE, FALSE, ("Local\\VorneluxRfProCopyDone" + suffix).c_str()));
    // The second copy gets a working directory of its own, so the two plug-ins do not write to the
    // same log file.
    ScopedTempDir otherGame;
    ChildProcess child;
    ASSERT_TRUE(child.Start(EnvironmentText("VORNELUX_RFPRO_COPY"),
                            {PluginPath(PluginFile), "Local\\VorneluxRfProCopyReady" + suffix,
                             "Local\\VorneluxRfProCopyDone" + suffix},
                            otherGame.path));
    // The child's log and its update are looked at only after this signal; without the wait the
    // test would race with its start-up.
    ASSERT_EQ(WaitForSingleObject(ready.h, 20000), WAIT_OBJECT_0);

    EXPECT_EQ(LogLines(otherGame.path / "VorneluxPlugin.log"), GoodStartUpLog) << "its start-up reports success";
    MappingView block(RfProMappingName, BlockSize);
    ASSERT_TRUE(block.Open());
    int32_t lap;
    std::memcpy(&lap, block.view + offsetof(TelemetryRecord, Lap), sizeof lap);
    EXPECT_EQ(lap, 77) << "the other copy's update";

    // Lap 5 differs from the 77 of the other copy, so the block can match only if this copy's
    // update replaced the other's.
    Scenario scenario(5);
    Publish(scenario);
    EXPECT_EQ(block.Bytes(), scenario.ExpectedBlock());

    // The child waits for this event before it shuts down, so its exit code and the removal of its
    // log can be checked only from here on.
    SetEvent(done.h);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(fs::exists(otherGame.path / "VorneluxPlugin.log"));
    Publish(scenario);
    EXPECT_EQ(block.Bytes(), scenario.ExpectedBlock()) << "this copy goes on after the other ended";
    ShutDown();
}

// The main program's side: another process opens the block by name and copies it.
void CheckReadFromSecondProcess(RfProHost& host, const char* readerVariable) {
    ASSERT_FALSE(EnvironmentText(readerVariable).empty()) << readerVariable << " is not set";
    host.StartUp();
    Scenario scenario;
    host.Publish(scenario);
    // The signal set by Publish is still pending here. The test must not wait for the event itself
    // beforehand, since that would consume the signal and the reader would return
    // ReaderNotSignalled.
    SecondProcessRead read = ReadInSecondProcess(readerVariable, RfProMappingName, BlockSize, RfProEventName);
    EXPECT_EQ(read.exitCode, ReaderSignalled);
    EXPECT_EQ(read.bytes, scenario.ExpectedBlock());
    host.ShutDown();
}

TEST_F(RfProHost, SixtyFourBitReaderSeesTheBlock) {
    CheckReadFromSecondProcess(*this, "VORNELUX_READER64");
}

// Registered from the 32-bit tree, which has the 32-bit reader.
TEST_F(RfProHost, ThirtyTwoBitReaderSeesTheBlock) {
    CheckReadFromSecondProcess(*this, "VORNELUX_READER32");
}

// Start-ups that fail leave their objects open for the life of the process, so these run in
// a process of their own (a ctest entry of their own).
struct RfProFailedStartUp : RfProHost {};

// The code is written in lower-case hexadecimal without a prefix, so an error 10 reads "a".
std::string InitCodeLine(DWORD code) {
    char line[64];
    std::snprintf(line, sizeof line, "Vornelux plugin init code: %lx", static_cast<unsigned long>(code));
    return line;
}

TEST_F(RfProFailedStartUp, NoMappingMeansNothingIsPublishedAndTheLogStays) {
    // Another kind of object holds the block's name, so the mapping cannot be created.
    Handle squatter(CreateMutexA(nullptr, FALSE, RfProMappingName));
    ASSERT_NE(squatter.h, nullptr);
    // Makes the same call that start-up will make, to learn which error code the log must show.
    // GetLastError has to follow directly, before another call can change the code.
    ASSERT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, BlockSize, RfProMappingName), nullptr);
    DWORD expectedCode = GetLastError();
    ASSERT_NE(expectedCode, 0u);

    StartUp();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Failed to create shared memory", InitCodeLine(expectedCode)}));
    // Start-up stops at the first failure, so the event is not created either.
    EXPECT_FALSE(EventWatch(RfProEventName).Open());
    Scenario scenario;
    Publish(scenario);  // ignored, without a crash
    ExitRealtime();
    ShutDown();
    EXPECT_EQ(LogLines().size(), 2u) << "a failed start-up leaves its log";
}

TEST_F(RfProFailedStartUp, NoEventMeansNoUpdateReachesTheBlock) {
    // A mutex holds the event's name, so this time the mapping succeeds and only the later step
    // fails.
    Handle squatter(CreateMutexA(nullptr, FALSE, RfProEventName));
    ASSERT_NE(squatter.h, nullptr);
    ASSERT_EQ(CreateEventA(nullptr, FALSE, FALSE, RfProEventName), nullptr);
    DWORD expectedCode = GetLastError();

    // The block exists already (as when another copy made it) and holds content of its own.
    Handle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, BlockSize, RfProMappingName));
    ASSERT_NE(mapping.h, nullptr);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping.h, FILE_MAP_ALL_ACCESS, 0, 0, BlockSize));
    ASSERT_NE(view, nullptr);
    // Fills the block with a value that is not zero, so that both clearing it and publishing into
    // it would be noticed.
    std::memset(view, 0x3C, BlockSize);

    StartUp();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Succesfully created shared memory object",
                                                    "Succesfully created shared memory map", "Failed to create event",
                                                    InitCodeLine(expectedCode)}));
    Scenario scenario;
    Publish(scenario);
    ExitRealtime();
    EXPECT_EQ(std::vector<unsigned char>(view, view + BlockSize), std::vector<unsigned char>(BlockSize, 0x3C));
    ShutDown();
    EXPECT_EQ(LogLines().size(), 4u);
    // The test gives up its own view and handle first; the name can then be found only if the
    // plug-in still holds the mapping.
    UnmapViewOfFile(view);
    mapping.Reset();
    EXPECT_TRUE(MappingExists(RfProMappingName)) << "the plug-in's objects stay open";
}

}  // namespace
