// A stand-in Kart Racing Pro: loads "proxy.dlo" by its file name, calls its cdecl exports
// as the game does, with "proxy.ini" in its working directory and records of the sizes the
// block keeps and shorter ones, each ending at an unreadable page. The block is checked in
// this process and from second processes (32- and 64-bit).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/kart_block.h"
#include "tests/plugins/byte_record.h"
#include "tests/plugins/plugin_host_win.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PluginFile = "proxy.dlo";
constexpr size_t BlockSize = 1052;

using TextFunction = const char*(__cdecl*)();
using IntFunction = int(__cdecl*)();
using StartupFunction = int(__cdecl*)(char*);
using VoidFunction = void(__cdecl*)();
using RecordFunction = void(__cdecl*)(void*, int);
using RunInitFunction = int(__cdecl*)(void*, int);
using TelemetryFunction = void(__cdecl*)(void*, int, float, float);

ByteRecord Pattern(size_t size, unsigned char seed) {
    ByteRecord record(size);
    for (size_t i = 0; i < size; ++i) record.bytes[i] = static_cast<unsigned char>(seed + i * 7);
    return record;
}

struct KartHost : ::testing::Test {
    ScopedWorkingDir dir;
    PluginLibrary plugin{PluginFile};
    StartupFunction startup = plugin.Export<StartupFunction>("Startup");
    VoidFunction shutdown = plugin.Export<VoidFunction>("Shutdown");
    RecordFunction eventInit = plugin.Export<RecordFunction>("EventInit");
    RunInitFunction runInit = plugin.Export<RunInitFunction>("RunInit");
    VoidFunction runDeinit = plugin.Export<VoidFunction>("RunDeinit");
    VoidFunction runStart = plugin.Export<VoidFunction>("RunStart");
    VoidFunction runStop = plugin.Export<VoidFunction>("RunStop");
    RecordFunction runLap = plugin.Export<RecordFunction>("RunLap");
    RecordFunction runSplit = plugin.Export<RecordFunction>("RunSplit");
    TelemetryFunction runTelemetry = plugin.Export<TelemetryFunction>("RunTelemetry");
    std::vector<std::unique_ptr<GuardedRecord>> records;
    char savePath[64] = "C:\\Users\\Racer\\Documents\\PiBoSo\\Kart Racing Pro";

    void SetUp() override {
        ASSERT_NE(plugin.module, nullptr) << "cannot load " << PluginPath(PluginFile);
        ASSERT_TRUE(startup && shutdown && eventInit && runInit && runDeinit && runStart && runStop && runLap &&
                    runSplit && runTelemetry);
    }
    // The record as the game passes it: `size` bytes that end at an unreadable page.
    void* Give(const ByteRecord& record) {
        records.push_back(std::make_unique<GuardedRecord>(record.size()));
        std::memcpy(records.back()->data(), record.data(), record.size());
        return records.back()->data();
    }
    int Start(const char* ini = nullptr) {
        if (ini) WriteFileText("proxy.ini", ini);
        return startup(savePath);
    }
};

TEST_F(KartHost, IdentifiesItself) {
    auto id = plugin.Export<TextFunction>("GetModID");
    auto dataVersion = plugin.Export<IntFunction>("GetModDataVersion");
    auto interfaceVersion = plugin.Export<IntFunction>("GetInterfaceVersion");
    ASSERT_TRUE(id && dataVersion && interfaceVersion);
    EXPECT_STREQ(id(), "krp");
    EXPECT_EQ(dataVersion(), 1);
    EXPECT_EQ(interfaceVersion(), 7);
}

TEST_F(KartHost, ProxyIniGivesTheRateOrDisables) {
    struct Case {
        const char* ini;  // null: no file
        int result;
    } cases[] = {
        {nullptr, 3},
        {"[params]\r\nsample_rate=10\r\n", 3},
        {"[params]\r\nsample_rate=20\r\n", 2},
        {"[params]\r\nsample_rate=50\r\n", 1},
        {"[params]\r\nsample_rate=30\r\n", 0},
        {"[params]\r\nsample_rate=100\r\n", 0},
        {"[params]\r\ndisable=0\r\nsample_rate=20\r\n", 2},
        {"[other]\r\nsample_rate=50\r\ndisable=1\r\n", 3},
        {"[params]\r\ndisable=1\r\nsample_rate=50\r\n", -1},
        {"[params]\r\ndisable=7\r\n", -1},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove("proxy.ini", ignored);
        EXPECT_EQ(Start(c.ini), c.result) << (c.ini ? c.ini : "(no proxy.ini)");
        if (c.result == -1) {
            EXPECT_FALSE(MappingExists(KartMappingName)) << "disabled: nothing is created";
            continue;
        }
        MappingView block(KartMappingName, BlockSize);
        ASSERT_TRUE(block.Open());
        std::vector<unsigned char> expected(BlockSize, 0);
        expected[0] = 1;
        EXPECT_EQ(block.Bytes(), expected);
        shutdown();
    }
}

TEST_F(KartHost, EachRecordIsCopiedUpToItsSizeAndTheRestZeroed) {
    ASSERT_EQ(Start(), 3);
    MappingView block(KartMappingName, BlockSize);
    ASSERT_TRUE(block.Open());
    struct Case {
        const char* what;
        size_t offset, part, size;
    } cases[] = {
        {"event", 8, 740, 740},         {"event short", 8, 740, 200},       {"event long", 8, 740, 1000},
        {"run", 748, 116, 116},         {"run short", 748, 116, 40},        {"lap", 864, 12, 12},
        {"lap short", 864, 12, 4},      {"split", 880, 12, 12},             {"split short", 880, 12, 8},
        {"telemetry", 892, 160, 160},   {"telemetry short", 892, 160, 100}, {"telemetry long", 892, 160, 164},
    };
    for (const Case& c : cases) {
        ByteRecord full = Pattern(c.part, 0x80);
        ByteRecord given = Pattern(c.size, 3);
        auto deliver = [&](const ByteRecord& record) {
            void* data = Give(record);
            int size = static_cast<int>(record.size());
            switch (c.offset) {
            case 8: eventInit(data, size); break;
            case 748: EXPECT_EQ(runInit(data, size), 0); break;
            case 864: runLap(data, size); break;
            case 880: runSplit(data, size); break;
            default: runTelemetry(data, size, 61.25f, 0.5f); break;
            }
        };
        deliver(full);
        deliver(given);
        std::vector<unsigned char> expected(c.part, 0);
        std::memcpy(expected.data(), given.data(), std::min(c.size, c.part));
        EXPECT_EQ(BytesAt(block.view, c.offset, c.part), expected) << c.what;
    }
    shutdown();
}

int32_t S32At(const unsigned char* block, size_t offset) {
    int32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

TEST_F(KartHost, StateAndTimingFollowTheRun) {
    ASSERT_EQ(Start(), 3);
    MappingView block(KartMappingName, BlockSize);
    ASSERT_TRUE(block.Open());
    ByteRecord telemetry = Pattern(160, 1);
    const int32_t split[3] = {1, 30123, -250};
    const int32_t lap[3] = {62345, 61999, 2};

    runInit(Give(Pattern(116, 5)), 116);
    EXPECT_EQ(S32At(block.view, 4), 0);
    runTelemetry(Give(telemetry), 160, 1.0f, 0.1f);
    EXPECT_EQ(S32At(block.view, 4), 2);
    runSplit(Give(ByteRecord(12).PutBytes(0, split, sizeof split)), 12);
    EXPECT_EQ(S32At(block.view, 876), 1);
    runLap(Give(ByteRecord(12).PutBytes(0, lap, sizeof lap)), 12);
    EXPECT_EQ(S32At(block.view, 876), 0) << "a lap after a split";
    EXPECT_EQ(BytesAt(block.view, 864, 12), BytesAt(lap, 0, 12));
    EXPECT_EQ(BytesAt(block.view, 880, 12), BytesAt(split, 0, 12)) << "the split values stay";
    runStop();
    EXPECT_EQ(S32At(block.view, 4), 1);

    runSplit(Give(ByteRecord(12).PutBytes(0, split, sizeof split)), 12);
    runInit(Give(Pattern(116, 6)), 116);
    EXPECT_EQ(BytesAt(block.view, 864, 12), std::vector<unsigned char>(12, 0)) << "a new run clears the lap values";
    EXPECT_EQ(BytesAt(block.view, 880, 12), BytesAt(split, 0, 12)) << "and keeps the split values";
    EXPECT_EQ(S32At(block.view, 876), 1);
    runDeinit();
    EXPECT_EQ(S32At(block.view, 4), 0);
    EXPECT_EQ(BytesAt(block.view, 892, 160), telemetry.bytes) << "the last telemetry stays";

    // RunStart writes nothing: what another writer left in the block stays.
    Handle writable(OpenFileMappingA(FILE_MAP_WRITE, FALSE, KartMappingName));
    auto* view = static_cast<unsigned char*>(MapViewOfFile(writable.h, FILE_MAP_WRITE, 0, 0, BlockSize));
    ASSERT_NE(view, nullptr);
    std::memset(view, 0x77, BlockSize);
    runStart();
    EXPECT_EQ(block.Bytes(), std::vector<unsigned char>(BlockSize, 0x77));
    UnmapViewOfFile(view);
    shutdown();
}

TEST_F(KartHost, ShutDownMarksTheBlockAndClosesIt) {
    ASSERT_EQ(Start(), 3);
    {
        MappingView block(KartMappingName, BlockSize);
        ASSERT_TRUE(block.Open());
        runTelemetry(Give(Pattern(160, 2)), 160, 0.0f, 0.0f);
        shutdown();
        EXPECT_EQ(S32At(block.view, 4), -1);
        EXPECT_EQ(S32At(block.view, 0), 1);
    }
    EXPECT_FALSE(MappingExists(KartMappingName));
    // The game may still call in; only the image changes.
    eventInit(Give(Pattern(740, 1)), 740);
    runTelemetry(Give(Pattern(160, 1)), 160, 0.0f, 0.0f);
    runStop();
    shutdown();
    EXPECT_FALSE(MappingExists(KartMappingName));
}

TEST_F(KartHost, DisabledPluginCreatesNothingAndTakesEveryCall) {
    ASSERT_EQ(Start("[params]\r\ndisable=1\r\n"), -1);
    eventInit(Give(Pattern(740, 1)), 740);
    EXPECT_EQ(runInit(Give(Pattern(116, 1)), 116), 0);
    runStart();
    runTelemetry(Give(Pattern(160, 1)), 160, 0.0f, 0.0f);
    runLap(Give(Pattern(12, 1)), 12);
    runSplit(Give(Pattern(12, 1)), 12);
    runStop();
    runDeinit();
    shutdown();
    EXPECT_FALSE(MappingExists(KartMappingName));
}

void CheckReadFromSecondProcess(KartHost& host, const char* readerVariable) {
    ASSERT_FALSE(EnvironmentText(readerVariable).empty()) << readerVariable << " is not set";
    ASSERT_EQ(host.Start("[params]\r\nsample_rate=50\r\n"), 1);
    ByteRecord event = Pattern(740, 11), run = Pattern(116, 22), telemetry = Pattern(160, 33);
    const int32_t lap[3] = {60000, 59000, 7};
    host.eventInit(host.Give(event), 740);
    host.runInit(host.Give(run), 116);
    host.runLap(host.Give(ByteRecord(12).PutBytes(0, lap, sizeof lap)), 12);
    host.runTelemetry(host.Give(telemetry), 160, 5.0f, 0.5f);

    ByteRecord expected(BlockSize);
    expected.Put<int32_t>(0, 1).Put<int32_t>(4, 2).PutBytes(864, lap, sizeof lap);
    std::memcpy(expected.data() + 8, event.data(), 740);
    std::memcpy(expected.data() + 748, run.data(), 116);
    std::memcpy(expected.data() + 892, telemetry.data(), 160);
    SecondProcessRead read = ReadInSecondProcess(readerVariable, KartMappingName, BlockSize, nullptr);
    EXPECT_EQ(read.exitCode, ReaderSignalled);
    EXPECT_EQ(read.bytes, expected.bytes);
    host.shutdown();
}

TEST_F(KartHost, ThirtyTwoBitReaderSeesTheBlock) {
    CheckReadFromSecondProcess(*this, "VORNELUX_READER32");
}

TEST_F(KartHost, SixtyFourBitReaderSeesTheBlock) {
    CheckReadFromSecondProcess(*this, "VORNELUX_READER64");
}

}  // namespace
