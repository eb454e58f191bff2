// The SCS handlers fed with records laid out as the game passes them (x64 offsets from the
// SDK's documentation), and the image bytes they leave.
#include "plugins/scs/scs_telemetry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugins/byte_record.h"
#include "tests/plugins/log_lines.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t ValueSize = 48;       // type u32 @0, payload @8
constexpr size_t NamedValueSize = 64;  // name @0, index @8, value @16
constexpr uint32_t TypeBool = 1, TypeS32 = 2, TypeFloat = 5, TypeEuler = 9, TypeString = 12;

ByteRecord Value(uint32_t type) {
    ByteRecord value(ValueSize);
    value.Put<uint32_t>(0, type);
    return value;
}

const unsigned char* Image() {
    return reinterpret_cast<const unsigned char*>(&ScsImage);
}

const ScsChannel& ChannelNamed(const std::string& name) {
    for (const ScsChannel& channel : ScsChannels)
        if (name == channel.Name) return channel;
    ADD_FAILURE() << "no channel " << name;
    return ScsChannels[0];
}

void Deliver(const std::string& name, const ByteRecord& value) {
    const ScsChannel& channel = ChannelNamed(name);
    channel.Handler(channel.Name, 0xFFFFFFFF, value.data(), reinterpret_cast<unsigned char*>(&ScsImage) + channel.Offset);
}

struct ScsImageTest : ::testing::Test {
    void SetUp() override { ResetScsImage(); }
};

TEST_F(ScsImageTest, ResetGivesTheDefaultName) {
    std::vector<unsigned char> expected(ScsPublishedSize, 0);
    std::memcpy(expected.data() + 96, "default", 7);
    EXPECT_EQ(BytesAt(Image(), 0, ScsPublishedSize), expected);
    EXPECT_EQ(ScsLastPausedTime, ~uint64_t{0});
}

struct ChannelCase {
    const char* channel;
    uint32_t type;
    std::vector<unsigned char> payload;
    size_t offset;
    std::vector<unsigned char> expected;
};

TEST_F(ScsImageTest, EveryChannelLandsAtItsOffset) {
    const ChannelCase cases[] = {
        {"truck.speed", TypeFloat, BytesOf(23.5f), 48, BytesOf(23.5f)},
        {"truck.engine.rpm", TypeFloat, BytesOf(1450.25f), 52, BytesOf(1450.25f)},
        {"truck.engine.gear", TypeS32, BytesOf(int32_t{-2}), 56, BytesOf(int32_t{-2})},
        {"truck.engine.gear", TypeS32, BytesOf(int32_t{12}), 56, BytesOf(int32_t{12})},
        {"truck.fuel.amount", TypeFloat, BytesOf(612.0f), 60, BytesOf(612.0f)},
        {"truck.effective.throttle", TypeFloat, BytesOf(0.75f), 64, BytesOf(0.75f)},
        {"truck.effective.brake", TypeFloat, BytesOf(0.5f), 68, BytesOf(0.5f)},
        {"truck.effective.clutch", TypeFloat, BytesOf(0.25f), 72, BytesOf(0.25f)},
        {"truck.oil.temperature", TypeFloat, BytesOf(90.5f), 76, BytesOf(90.5f)},
        {"truck.oil.pressure", TypeFloat, BytesOf(4.5f), 80, BytesOf(4.5f)},
        {"truck.water.temperature", TypeFloat, BytesOf(85.0f), 84, BytesOf(85.0f)},
        {"truck.light.lblinker", TypeBool, {1}, 128, {1}},
        {"truck.light.rblinker", TypeBool, {0xFF}, 129, {1}},
        {"truck.light.beam.low", TypeBool, {1}, 130, {1}},
        {"truck.light.beam.high", TypeBool, {2}, 131, {1}},
        {"truck.brake.parking", TypeBool, {1}, 133, {1}},
        {"truck.cruise_control", TypeFloat, BytesOf(22.2f), 132, {1}},
        {"truck.cruise_control", TypeFloat, BytesOf(0.0f), 132, {0}},
        {"truck.cruise_control", TypeFloat, BytesOf(-1.0f), 132, {0}},
    };
    for (const ChannelCase& c : cases) {
        ResetScsImage();
        std::memset(&ScsImage.BlinkerLeft, 0x7F, 6);  // a bool field must become exactly 0 or 1
        ByteRecord value = Value(c.type);
        value.PutText(8, std::string(c.payload.begin(), c.payload.end()));
        Deliver(c.channel, value);
        EXPECT_EQ(BytesAt(Image(), c.offset, c.expected.size()), c.expected) << c.channel;
    }
}

TEST_F(ScsImageTest, BoolChannelOffStoresZero) {
    ScsImage.BlinkerLeft = 1;
    Deliver("truck.light.lblinker", Value(TypeBool));
    EXPECT_EQ(Image()[128], 0);
}

TEST_F(ScsImageTest, PlacementAnglesAreTurnsTimesThreeSixty) {
    ByteRecord value = Value(TypeEuler);
    value.Put<float>(8, 0.25f).Put<float>(12, -0.0125f).Put<float>(16, 0.5f);
    Deliver("truck.world.placement", value);
    EXPECT_EQ(Image()[32], 1);
    EXPECT_EQ(BytesAt(Image(), 33, 3), std::vector<unsigned char>(3, 0));
    EXPECT_EQ(BytesAt(Image(), 36, 4), BytesOf(90.0f));
    EXPECT_EQ(BytesAt(Image(), 40, 4), BytesOf(-0.0125f * 360.0f));
    EXPECT_EQ(BytesAt(Image(), 44, 4), BytesOf(180.0f));

    // No value: the flag drops, the angles stay.
    const ScsChannel& placement = ChannelNamed("truck.world.placement");
    placement.Handler(placement.Name, 0xFFFFFFFF, nullptr, &ScsImage.PlacementValid);
    EXPECT_EQ(Image()[32], 0);
    EXPECT_EQ(BytesAt(Image(), 36, 4), BytesOf(90.0f));
}

ByteRecord FrameStart(uint32_t flags, uint64_t render, uint64_t simulation, uint64_t paused) {
    ByteRecord info(32);
    info.Put<uint32_t>(0, flags).Put<uint64_t>(8, render).Put<uint64_t>(16, simulation).Put<uint64_t>(24, paused);
    return info;
}

TEST_F(ScsImageTest, PausedTimeAccumulatesFromTheSecondFrame) {
    struct Step {
        uint32_t flags;
        uint64_t paused;
        uint64_t total;
    } steps[] = {
        {0, 500, 0},    // first frame after load adds nothing
        {0, 700, 200},  // the increase since the previous frame
        {0, 700, 200},
        {1, 50, 250},   // the game's timer restarted: the whole new value
        {0, 80, 280},
        {0, 10, 280 + (uint64_t{10} - 80)},  // a step back wraps like the game's counter
    };
    uint64_t render = 1000;
    for (const Step& s : steps) {
        ByteRecord info = FrameStart(s.flags, render, render + 1, s.paused);
        OnFrameStart(1, info.data(), nullptr);
        EXPECT_EQ(ScsImage.PausedTimeTotal, s.total) << s.paused;
        EXPECT_EQ(BytesAt(Image(), 8, 24), BytesAt(info.data(), 8, 24));
        EXPECT_EQ(ScsLastPausedTime, s.paused);
        render += 16;
    }
}

TEST_F(ScsImageTest, RestartOnTheFirstFrameAddsTheWholeValue) {
    ByteRecord info = FrameStart(1, 0, 0, 345);
    OnFrameStart(1, info.data(), nullptr);
    EXPECT_EQ(ScsImage.PausedTimeTotal, 345u);
}

TEST_F(ScsImageTest, PauseEvents) {
    OnPauseChange(4, nullptr, nullptr);
    EXPECT_EQ(ScsPaused, 0);
    OnPauseChange(3, nullptr, nullptr);
    EXPECT_EQ(ScsPaused, 1);
}

// A configuration record with its attribute list (names, values and texts kept alive here).
struct Configuration {
    Configuration(const char* id) : info(16) { info.Put<const char*>(0, id); }
    Configuration& Add(const char* name, ByteRecord value) {
        pending.push_back({name, std::move(value)});
        return *this;
    }
    const unsigned char* Build() {
        list = ByteRecord(NamedValueSize * (pending.size() + 1));
        for (size_t i = 0; i < pending.size(); ++i) {
            list.Put<const char*>(i * NamedValueSize, pending[i].first);
            list.Put<uint32_t>(i * NamedValueSize + 8, 0xFFFFFFFF);
            std::memcpy(list.data() + i * NamedValueSize + 16, pending[i].second.data(), ValueSize);
        }
        info.Put<const unsigned char*>(8, list.data());
        return info.data();
    }
    ByteRecord info;
    ByteRecord list{0};
    std::vector<std::pair<const char*, ByteRecord>> pending;
};

ByteRecord FloatValue(float f) {
    ByteRecord value = Value(TypeFloat);
    value.Put<float>(8, f);
    return value;
}

ByteRecord TextValue(const char* text, uint32_t type = TypeString) {
    ByteRecord value = Value(type);
    value.Put<const char*>(8, text);
    return value;
}

TEST_F(ScsImageTest, TruckConfigurationFillsLimitCapacityAndName) {
    Configuration truck("truck");
    truck.Add("brand", TextValue("Brand"))
        .Add("rpm.limit", FloatValue(2500.0f))
        .Add("fuel.capacity", FloatValue(1200.0f))
        .Add("name", TextValue("FH Tandem"))
        .Add("wheels.count", Value(TypeS32));
    OnConfiguration(5, truck.Build(), nullptr);
    EXPECT_EQ(BytesAt(Image(), 88, 4), BytesOf(2500.0f));
    EXPECT_EQ(BytesAt(Image(), 92, 4), BytesOf(1200.0f));
    std::vector<unsigned char> name(32, 0);
    std::memcpy(name.data(), "FH Tandem", 9);
    EXPECT_EQ(BytesAt(Image(), 96, 32), name);
    EXPECT_EQ(Image()[128], 0) << "nothing written past the name";
}

TEST_F(ScsImageTest, TruckNamesOf31_32And40Characters) {
    struct Case {
        size_t length;
        size_t copied;
    } cases[] = {{31, 31}, {32, 32}, {40, 32}};
    for (const Case& c : cases) {
        ResetScsImage();
        std::string text(c.length, 'T');
        Configuration truck("truck");
        truck.Add("name", TextValue(text.c_str()));
        OnConfiguration(5, truck.Build(), nullptr);
        std::vector<unsigned char> expected(32, 0);
        std::memset(expected.data(), 'T', c.copied);
        EXPECT_EQ(BytesAt(Image(), 96, 32), expected) << c.length;
        EXPECT_EQ(Image()[128], 0) << c.length;
    }
}

TEST_F(ScsImageTest, ConfigurationsThatChangeNothing) {
    std::vector<unsigned char> before = BytesAt(Image(), 0, sizeof ScsImage);

    Configuration trailer("trailer");
    trailer.Add("name", TextValue("Trailer")).Add("rpm.limit", FloatValue(1.0f));
    OnConfiguration(5, trailer.Build(), nullptr);

    Configuration prefix("truck.x");
    prefix.Add("name", TextValue("Other"));
    OnConfiguration(5, prefix.Build(), nullptr);

    // "name" whose value is not a text, or a text without a pointer, is ignored.
    Configuration odd("truck");
    odd.Add("name", TextValue("Wrong type", TypeFloat)).Add("name", TextValue(nullptr)).Add("names", TextValue("X"));
    OnConfiguration(5, odd.Build(), nullptr);

    Configuration noAttributes("truck");
    OnConfiguration(5, noAttributes.info.data(), nullptr);  // null attribute list

    EXPECT_EQ(BytesAt(Image(), 0, sizeof ScsImage), before);
}

TEST(ScsGameCheck, WarningsByGameAndVersion) {
    struct Case {
        const char* id;
        uint32_t version;
        const char* warning;
    } cases[] = {
        {"eut2", 0x00010000, nullptr},
        {"eut2", 0x00010012, nullptr},
        {"ats", 0x0001FFFF, nullptr},
        {"eut2", 0x0000FFFF, "WARNING: Too old version of the game, some features might behave incorrectly"},
        {"ats", 0x00000001, "WARNING: Too old version of the game, some features might behave incorrectly"},
        {"eut2", 0x00020000, "WARNING: Too new major version of the game, some features might behave incorrectly"},
        {"ats", 0x00030005, "WARNING: Too new major version of the game, some features might behave incorrectly"},
        {"eut", 0x00010000, "WARNING: Unsupported game, some features or values might behave incorrectly"},
        {"eut2x", 0x00010000, "WARNING: Unsupported game, some features or values might behave incorrectly"},
        {"ATS", 0x00010000, "WARNING: Unsupported game, some features or values might behave incorrectly"},
        {"other", 0x00000000, "WARNING: Unsupported game, some features or values might behave incorrectly"},
        {nullptr, 0x00010000, "WARNING: Unsupported game, some features or values might behave incorrectly"},
    };
    for (const Case& c : cases) {
        const char* warning = ScsGameWarning(c.id, c.version);
        EXPECT_EQ(warning ? std::string(warning) : "", c.warning ? std::string(c.warning) : "")
            << (c.id ? c.id : "(null)") << " " << std::hex << c.version;
    }
}

TEST(ScsPluginLog, FirstLineOfAStartUpStartsTheFileAfresh) {
    ScopedWorkingDir dir;
    WriteFileText("VorneluxPlugin.log", "left from the last run\n");
    StartScsLog();
    WriteScsLog("one");
    WriteScsLog("two");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"one", "two"}));
    StartScsLog();
    WriteScsLog("three");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"three"});
}

}  // namespace
