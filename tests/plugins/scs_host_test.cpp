// A stand-in SCS game: loads "VorneluxPlugin_telemetry_x64.dll" by its file name, hands it
// init parameters laid out as the SDK documents them, records every registration, and then
// calls the recorded callbacks with records ending at unreadable pages, as the game would.
// The block is checked in this process and from second processes (64- and 32-bit).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/shared_names.h"
#include "tests/plugins/byte_record.h"
#include "tests/plugins/log_lines.h"
#include "tests/plugins/plugin_host_win.h"
#include "tests/plugins/scs_game_side.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PluginFile = "VorneluxPlugin_telemetry_x64.dll";
constexpr size_t BlockSize = 256;

const std::vector<std::string> GoodStartUpLog = {"Succesfully created shared memory object",
                                                 "Succesfully created shared memory map", "Succesfully created event"};

ScsGame& game = ScsGameState;

// A record the plug-in is handed, ending at an unreadable page.
std::unique_ptr<GuardedRecord> Guarded(const ByteRecord& record) {
    auto guarded = std::make_unique<GuardedRecord>(record.size());
    std::memcpy(guarded->data(), record.data(), record.size());
    return guarded;
}

struct ScsHost : ::testing::Test {
    ScopedWorkingDir dir;
    PluginLibrary plugin{PluginFile};
    int32_t (*init)(uint32_t, const void*) = plugin.Export<int32_t (*)(uint32_t, const void*)>("scs_telemetry_init");
    void (*shutdown)() = plugin.Export<void (*)()>("scs_telemetry_shutdown");
    bool running = false;

    void SetUp() override {
        game = ScsGame{};
        ASSERT_NE(plugin.module, nullptr) << "cannot load " << PluginPath(PluginFile);
        ASSERT_TRUE(init && shutdown);
    }
    void TearDown() override {
        if (running) shutdown();
    }

    int32_t Init(const char* gameId = "eut2", uint32_t gameVersion = 0x00010012, uint32_t version = ScsVersion_1_01) {
        ByteRecord params = ScsInitParams(gameId, gameVersion);
        auto guarded = Guarded(params);
        int32_t result = init(version, guarded->data());
        running = result == 0;
        return result;
    }
    void ShutDown() {
        shutdown();
        running = false;
    }
    // Calls every callback registered for the event, with its context.
    void Event(uint32_t event, const ByteRecord* info = nullptr) {
        std::unique_ptr<GuardedRecord> guarded = info ? Guarded(*info) : nullptr;
        ScsCallEvent(event, guarded ? guarded->data() : nullptr);
    }
    void Channel(const std::string& name, const ByteRecord* value) {
        std::unique_ptr<GuardedRecord> guarded = value ? Guarded(*value) : nullptr;
        EXPECT_TRUE(ScsCallChannel(name, guarded ? guarded->data() : nullptr)) << "not registered: " << name;
    }
    void Channel(const std::string& name, const ByteRecord& value) { Channel(name, &value); }
    void Frame(uint64_t pausedTime = 0, uint32_t flags = 0) {
        ByteRecord info = ScsFrameStartInfo(pausedTime, flags);
        Event(ScsFrameStart, &info);
        Event(ScsFrameEnd);
    }
};

TEST_F(ScsHost, OtherInterfaceVersionsAreRefusedWithoutATrace) {
    for (uint32_t version : {0x00010000u, 0x00010002u, 0x00020001u, 0u}) {
        EXPECT_EQ(Init("eut2", 0x00010012, version), -1) << std::hex << version;
        EXPECT_TRUE(game.events.empty() && game.channels.empty() && game.log.empty());
        EXPECT_FALSE(fs::exists("VorneluxPlugin.log"));
        EXPECT_FALSE(MappingExists(ScsMappingName));
    }
}

TEST_F(ScsHost, RegistersItsEventsAndChannelsInOrder) {
    ASSERT_EQ(Init(), 0);
    std::vector<uint32_t> events;
    for (const ScsEventRegistration& r : game.events) {
        events.push_back(r.event);
        EXPECT_EQ(r.context, nullptr);
    }
    EXPECT_EQ(events, (std::vector<uint32_t>{ScsFrameStart, ScsFrameEnd, ScsPaused, ScsStarted, ScsConfiguration}));

    struct Expected {
        const char* name;
        uint32_t type, flags;
    } expected[] = {
        {"truck.world.placement", ScsTypeEuler, 2},   {"truck.speed", ScsTypeFloat, 0},
        {"truck.engine.rpm", ScsTypeFloat, 0},        {"truck.engine.gear", ScsTypeS32, 0},
        {"truck.fuel.amount", ScsTypeFloat, 0},       {"truck.effective.throttle", ScsTypeFloat, 0},
        {"truck.effective.brake", ScsTypeFloat, 0},   {"truck.effective.clutch", ScsTypeFloat, 0},
        {"truck.oil.pressure", ScsTypeFloat, 0},      {"truck.oil.temperature", ScsTypeFloat, 0},
        {"truck.water.temperature", ScsTypeFloat, 0}, {"truck.light.lblinker", ScsTypeBool, 0},
        {"truck.light.rblinker", ScsTypeBool, 0},     {"truck.light.beam.low", ScsTypeBool, 0},
        {"truck.light.beam.high", ScsTypeBool, 0},    {"truck.cruise_control", ScsTypeFloat, 0},
        {"truck.brake.parking", ScsTypeBool, 0},
    };
    ASSERT_EQ(game.channels.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ScsChannelRegistration& r = game.channels[i];
        EXPECT_EQ(r.name, expected[i].name);
        EXPECT_EQ(r.index, ScsIndexNone) << r.name;
        EXPECT_EQ(r.type, expected[i].type) << r.name;
        EXPECT_EQ(r.flags, expected[i].flags) << r.name;
        EXPECT_NE(r.context, nullptr) << r.name;
    }
    EXPECT_EQ(game.log, (std::vector<std::pair<int32_t, std::string>>{{0, "Initializing Vornelux plugin"}}));
    EXPECT_EQ(LogLines(), GoodStartUpLog);

    MappingView block(ScsMappingName, BlockSize);
    ASSERT_TRUE(block.Open());
    EXPECT_EQ(block.Bytes(), std::vector<unsigned char>(BlockSize, 0));
    EventWatch event(ScsEventName);
    ASSERT_TRUE(event.Open());
    EXPECT_FALSE(event.Signalled());
}

TEST_F(ScsHost, AFailedEventRegistrationEndsTheStartUp) {
    for (int failing = 0; failing < 4; ++failing) {
        game = ScsGame{};
        game.failingEventCall = failing;
        EXPECT_EQ(Init(), -7) << failing;
        EXPECT_EQ(game.log, (std::vector<std::pair<int32_t, std::string>>{{2, "Unable to register event callbacks"}}));
        EXPECT_TRUE(game.channels.empty());
        EXPECT_FALSE(MappingExists(ScsMappingName));
        EXPECT_FALSE(fs::exists("VorneluxPlugin.log"));
    }
    // The configuration event's result is not examined.
    game = ScsGame{};
    game.failingEventCall = 4;
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(game.channels.size(), 17u);
}

TEST_F(ScsHost, GameAndVersionChecksWarnInThePluginLogOnly) {
    struct Case {
        const char* id;
        uint32_t version;
        const char* warning;
    } cases[] = {
        {"eut2", 0x00010012, nullptr},
        {"ats", 0x00010000, nullptr},
        {"eut2", 0x0000FFFF, "WARNING: Too old version of the game, some features might behave incorrectly"},
        {"ats", 0x00020000, "WARNING: Too new major version of the game, some features might behave incorrectly"},
        {"farm", 0x00010000, "WARNING: Unsupported game, some features or values might behave incorrectly"},
    };
    for (const Case& c : cases) {
        game = ScsGame{};
        WriteFileText("VorneluxPlugin.log", "an earlier run\n");
        ASSERT_EQ(Init(c.id, c.version), 0) << c.id;
        std::vector<std::string> expected = GoodStartUpLog;
        if (c.warning) expected.insert(expected.begin(), c.warning);
        EXPECT_EQ(LogLines(), expected) << c.id << " " << std::hex << c.version;
        EXPECT_EQ(game.log.size(), 1u) << "the game's log gets only the start-up message";
        ShutDown();
    }
}

TEST_F(ScsHost, NothingIsPublishedWhilePaused) {
    ASSERT_EQ(Init(), 0);
    MappingView block(ScsMappingName, BlockSize);
    EventWatch event(ScsEventName);
    ASSERT_TRUE(block.Open() && event.Open());

    Channel("truck.speed", ScsValue(ScsTypeFloat, 12.5f));
    Frame(100);
    EXPECT_EQ(block.Bytes(), std::vector<unsigned char>(BlockSize, 0)) << "before the first started event";
    EXPECT_FALSE(event.Signalled());

    Event(ScsStarted);
    Frame(100);
    EXPECT_TRUE(event.Signalled());
    EXPECT_FALSE(event.Signalled()) << "one signal per frame";
    EXPECT_EQ(BytesAt(block.view, 48, 4), BytesOf(12.5f));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.view) + 96), "default");

    Event(ScsPaused);
    Channel("truck.speed", ScsValue(ScsTypeFloat, 30.0f));
    Frame(200);
    EXPECT_FALSE(event.Signalled());
    EXPECT_EQ(BytesAt(block.view, 48, 4), BytesOf(12.5f)) << "the block keeps its last content";

    Event(ScsStarted);
    Frame(200);
    EXPECT_TRUE(event.Signalled());
    EXPECT_EQ(BytesAt(block.view, 48, 4), BytesOf(30.0f));
}

TEST_F(ScsHost, EveryChannelReachesTheBlock) {
    ASSERT_EQ(Init(), 0);
    MappingView block(ScsMappingName, BlockSize);
    Event(ScsStarted);
    struct Case {
        const char* channel;
        ByteRecord value;
        size_t offset;
        std::vector<unsigned char> expected;
    } cases[] = {
        {"truck.speed", ScsValue(ScsTypeFloat, 23.5f), 48, BytesOf(23.5f)},
        {"truck.engine.rpm", ScsValue(ScsTypeFloat, 1450.25f), 52, BytesOf(1450.25f)},
        {"truck.engine.gear", ScsValue(ScsTypeS32, int32_t{-1}), 56, BytesOf(int32_t{-1})},
        {"truck.engine.gear", ScsValue(ScsTypeS32, int32_t{-2}), 56, BytesOf(int32_t{-2})},
        {"truck.engine.gear", ScsValue(ScsTypeS32, int32_t{0}), 56, BytesOf(int32_t{0})},
        {"truck.engine.gear", ScsValue(ScsTypeS32, int32_t{3}), 56, BytesOf(int32_t{3})},
        {"truck.fuel.amount", ScsValue(ScsTypeFloat, 612.0f), 60, BytesOf(612.0f)},
        {"truck.effective.throttle", ScsValue(ScsTypeFloat, 0.75f), 64, BytesOf(0.75f)},
        {"truck.effective.brake", ScsValue(ScsTypeFloat, 0.5f), 68, BytesOf(0.5f)},
        {"truck.effective.clutch", ScsValue(ScsTypeFloat, 0.25f), 72, BytesOf(0.25f)},
        {"truck.oil.temperature", ScsValue(ScsTypeFloat, 90.5f), 76, BytesOf(90.5f)},
        {"truck.oil.pressure", ScsValue(ScsTypeFloat, 4.5f), 80, BytesOf(4.5f)},
        {"truck.water.temperature", ScsValue(ScsTypeFloat, 85.0f), 84, BytesOf(85.0f)},
        {"truck.light.lblinker", ScsValue(ScsTypeBool, uint8_t{1}), 128, {1}},
        {"truck.light.rblinker", ScsValue(ScsTypeBool, uint8_t{9}), 129, {1}},
        {"truck.light.beam.low", ScsValue(ScsTypeBool, uint8_t{1}), 130, {1}},
        {"truck.light.beam.high", ScsValue(ScsTypeBool, uint8_t{1}), 131, {1}},
        {"truck.light.beam.high", ScsValue(ScsTypeBool, uint8_t{0}), 131, {0}},
        {"truck.cruise_control", ScsValue(ScsTypeFloat, 24.6f), 132, {1}},
        {"truck.cruise_control", ScsValue(ScsTypeFloat, 0.0f), 132, {0}},
        {"truck.brake.parking", ScsValue(ScsTypeBool, uint8_t{1}), 133, {1}},
    };
    for (const Case& c : cases) {
        Channel(c.channel, c.value);
        Frame();
        EXPECT_EQ(BytesAt(block.view, c.offset, c.expected.size()), c.expected) << c.channel;
    }

    ByteRecord placement = ScsValue(ScsTypeEuler);
    placement.Put<float>(8, 0.75f).Put<float>(12, 0.01f).Put<float>(16, -0.02f);
    Channel("truck.world.placement", placement);
    Frame();
    EXPECT_EQ(block.view[32], 1);
    const float angles[3] = {270.0f, 0.01f * 360.0f, -0.02f * 360.0f};
    EXPECT_EQ(BytesAt(block.view, 36, 12), BytesAt(angles, 0, 12));
    Channel("truck.world.placement", nullptr);  // the game has no placement now
    Frame();
    EXPECT_EQ(block.view[32], 0);
    EXPECT_EQ(BytesAt(block.view, 36, 4), BytesOf(270.0f));

    // The padding and everything past the published part stay zero.
    EXPECT_EQ(BytesAt(block.view, 33, 3), std::vector<unsigned char>(3, 0));
    EXPECT_EQ(BytesAt(block.view, 134, BlockSize - 134), std::vector<unsigned char>(BlockSize - 134, 0));
}

TEST_F(ScsHost, PausedTimeIsAccumulatedAcrossFrames) {
    ASSERT_EQ(Init(), 0);
    MappingView block(ScsMappingName, BlockSize);
    Event(ScsStarted);
    struct Step {
        uint64_t paused;
        uint32_t flags;
        uint64_t total;
    } steps[] = {{5000, 0, 0}, {5000, 0, 0}, {7500, 0, 2500}, {9000, 0, 4000}, {600, 1, 4600}, {700, 0, 4700}};
    for (const Step& s : steps) {
        Frame(s.paused, s.flags);
        EXPECT_EQ(BytesAt(block.view, 0, 8), BytesOf(s.total)) << s.paused;
        const uint64_t times[3] = {1000, 2000, s.paused};
        EXPECT_EQ(BytesAt(block.view, 8, 24), BytesAt(times, 0, 24));
    }
}

TEST_F(ScsHost, TruckConfigurationFillsItsFields) {
    ASSERT_EQ(Init(), 0);
    MappingView block(ScsMappingName, BlockSize);
    Event(ScsStarted);
    Frame();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.view) + 96), "default");
    EXPECT_EQ(BytesAt(block.view, 88, 8), std::vector<unsigned char>(8, 0)) << "no limit or capacity yet";

    struct Case {
        const char* id;
        std::string name;
        std::string field;  // the 32 bytes expected at 96
    } cases[] = {
        {"truck", std::string(32, 'N'), std::string(32, 'N')},
        {"truck", std::string(40, 'F'), std::string(32, 'F')},
        {"truck", "Short", std::string("Short").append(27, '\0')},
        {"trailer", "Trailer name", std::string("Short").append(27, '\0')},
    };
    float limit = 2000.0f;
    for (const Case& c : cases) {
        ByteRecord list(64 * 4);
        std::memcpy(list.data(), ScsAttribute("rpm.limit", ScsValue(ScsTypeFloat, limit)).data(), 64);
        std::memcpy(list.data() + 64, ScsAttribute("name", ScsValue(ScsTypeString, c.name.c_str())).data(), 64);
        std::memcpy(list.data() + 128, ScsAttribute("fuel.capacity", ScsValue(ScsTypeFloat, 800.0f)).data(), 64);
        auto guardedList = Guarded(list);  // the last entry, all zero, ends the list
        ByteRecord info(16);
        info.Put<const char*>(0, c.id).Put<const unsigned char*>(8, guardedList->data());
        Event(ScsConfiguration, &info);
        Frame();
        EXPECT_EQ(BytesAt(block.view, 96, 32), BytesAt(c.field.data(), 0, 32)) << c.id << " " << c.name;
        EXPECT_EQ(block.view[128], 0);
        if (std::string(c.id) == "truck") {
            EXPECT_EQ(BytesAt(block.view, 88, 4), BytesOf(limit));
            EXPECT_EQ(BytesAt(block.view, 92, 4), BytesOf(800.0f));
        } else {
            EXPECT_EQ(BytesAt(block.view, 88, 4), BytesOf(limit - 1.0f)) << "a trailer changes nothing";
        }
        limit += 1.0f;
    }
}

TEST_F(ScsHost, ShutDownClosesEverythingAndRemovesTheLog) {
    ASSERT_EQ(Init(), 0);
    Event(ScsStarted);
    Frame();
    ShutDown();
    EXPECT_FALSE(fs::exists("VorneluxPlugin.log"));
    EXPECT_FALSE(MappingExists(ScsMappingName));
    EXPECT_FALSE(EventWatch(ScsEventName).Open());

    std::vector<HANDLE> mine;
    for (int i = 0; i < 8; ++i) mine.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Channel("truck.speed", ScsValue(ScsTypeFloat, 3.0f));
    Frame();  // a late frame finds no view to write into
    shutdown();
    for (HANDLE h : mine) {
        DWORD flags;
        EXPECT_TRUE(GetHandleInformation(h, &flags)) << "a handle of the game was closed";
        CloseHandle(h);
    }
}

void CheckReadFromSecondProcess(ScsHost& host, const char* readerVariable) {
    ASSERT_FALSE(EnvironmentText(readerVariable).empty()) << readerVariable << " is not set";
    ASSERT_EQ(host.Init(), 0);
    host.Event(ScsStarted);
    host.Channel("truck.engine.rpm", ScsValue(ScsTypeFloat, 1234.5f));
    host.Channel("truck.light.rblinker", ScsValue(ScsTypeBool, uint8_t{1}));
    host.Frame(4242);
    std::vector<unsigned char> expected(BlockSize, 0);
    const uint64_t times[3] = {1000, 2000, 4242};
    std::memcpy(expected.data() + 8, times, sizeof times);
    std::memcpy(expected.data() + 52, BytesOf(1234.5f).data(), 4);
    std::memcpy(expected.data() + 96, "default", 7);
    expected[129] = 1;
    SecondProcessRead read = ReadInSecondProcess(readerVariable, ScsMappingName, BlockSize, ScsEventName);
    EXPECT_EQ(read.exitCode, ReaderSignalled);
    EXPECT_EQ(read.bytes, expected);
}

TEST_F(ScsHost, SixtyFourBitReaderSeesTheBlock) {
    CheckReadFromSecondProcess(*this, "VORNELUX_READER64");
}

// Registered from the 32-bit tree, which has the 32-bit reader.
TEST_F(ScsHost, ThirtyTwoBitReaderSeesTheBlock) {
    CheckReadFromSecondProcess(*this, "VORNELUX_READER32");
}

// Start-ups that fail leave their objects open for the life of the process, so these run in
// a process of their own (a ctest entry of their own), the one creating nothing first.
struct ScsFailedStartUp : ScsHost {};

TEST_F(ScsFailedStartUp, NoMappingMeansNothingIsPublished) {
    Handle squatter(CreateMutexA(nullptr, FALSE, ScsMappingName));
    ASSERT_NE(squatter.h, nullptr);
    ASSERT_EQ(Init(), 0) << "the game is not told";
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Failed to create shared memory"});
    Event(ScsStarted);
    Frame();
    ShutDown();
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Failed to create shared memory"}) << "the log stays";
}

TEST_F(ScsFailedStartUp, NoEventStillWritesTheBlockAndLogsTheFailureOnce) {
    Handle squatter(CreateMutexA(nullptr, FALSE, ScsEventName));
    ASSERT_NE(squatter.h, nullptr);
    ASSERT_EQ(Init(), 0);
    std::vector<std::string> expected = {"Succesfully created shared memory object",
                                         "Succesfully created shared memory map", "Failed to create event"};
    EXPECT_EQ(LogLines(), expected);
    MappingView block(ScsMappingName, BlockSize);
    ASSERT_TRUE(block.Open());
    Event(ScsStarted);
    for (int frame = 0; frame < 5; ++frame) {
        Channel("truck.engine.rpm", ScsValue(ScsTypeFloat, 1000.0f + frame));
        Frame();
    }
    EXPECT_EQ(BytesAt(block.view, 52, 4), BytesOf(1004.0f));
    expected.push_back("Failed triggering event");
    EXPECT_EQ(LogLines(), expected);
    ShutDown();
    EXPECT_EQ(LogLines(), expected) << "the log stays";
}

}  // namespace
