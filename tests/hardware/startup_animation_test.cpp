// The start-up animation on the virtual clock: what each kind is written at which step (the
// steps are 35 ms apart, after an all-off at the start), that every device ends switched off,
// the sleeping it does, and the "quickstart" setting.
#include "hardware/startup_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hardware/fanatec_device.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/simdash_device.h"
#include "tests/hardware/fanatec_fixture.h"
#include "tests/hardware/kind_fixture.h"

namespace {

constexpr uint32_t T0 = KindTest::StartTick;
constexpr uint32_t StepMs = 35;
constexpr uint32_t FinalOffTick = T0 + 24 * StepMs + 100;

struct Written {
    uint32_t tick;
    Bytes bytes;
    bool operator==(const Written&) const = default;
};

void PrintTo(const Written& written, std::ostream* out) { *out << written.tick << ": " << Hex(written.bytes); }

struct Animation : KindTest {
    static std::vector<Written> WrittenTo(SimHidId id) {
        std::vector<Written> result;
        for (const SimHidWrite& write : SimHidWrites())
            if (write.interfaceId == id) result.push_back({write.tick, write.bytes});
        return result;
    }
    SimHidId AddSimDash() {
        SimHidInterface d = Interface(0x16D0, 0x06C4, "D1", "SimDash");
        d.usage = 1;
        return SimHidAdd(d);
    }
    SimHidId AddWheel(uint16_t vendorId, uint16_t productId) {
        return SimHidAdd(Interface(vendorId, productId, "W", "Wheel"));
    }
};

// The SimDash shows VORNELUX and gear glyph 3C, and lights one more rev LED per step, in the
// order of its LED table, until all 15 are lit at step 14.
TEST_F(Animation, SimDashStepTable) {
    SimHidId id = AddSimDash();
    Enumerate();
    PlayStartupAnimation(true, false);

    Bytes off(SimDashReportLength, 0);
    off[1] = SimDashDataType;
    off[18] = off[19] = off[20] = 0xAF;
    off[21] = 1;
    std::memset(off.data() + SimDashTextByte, ' ', SimDashTextLength);
    Bytes shown = off;
    const std::pair<int, uint8_t> word[] = {{4, 0xC4}, {5, 0xE4}, {7, 0x60}, {6, 0x64},   // V O R N
                                            {10, 0xE3}, {11, 0xC1}, {12, 0xC4}, {15, 0x75}};  // E L U X
    for (auto [byte, glyph] : word) shown[byte] = glyph;
    shown[SimDashGearByte] = 0x3C;
    const uint8_t revLeds[15][2] = {
        {0x40, 0x00}, {0xC0, 0x00}, {0xC8, 0x00}, {0xCC, 0x00}, {0xEC, 0x00}, {0xEE, 0x00}, {0xEF, 0x00}, {0xFF, 0x00},
        {0xFF, 0x10}, {0xFF, 0x18}, {0xFF, 0x38}, {0xFF, 0x3A}, {0xFF, 0x3B}, {0xFF, 0x3F}, {0xFF, 0xBF},
    };
    std::vector<Written> expected{{T0, off}};
    for (uint32_t s = 0; s < 15; ++s) {
        Bytes step = shown;
        step[8] = revLeds[s][0];
        step[9] = revLeds[s][1];
        expected.push_back({T0 + s * StepMs, step});
    }
    expected.push_back({FinalOffTick, off});
    for (Written& written : expected) written.bytes.resize(65, 0);
    EXPECT_EQ(WrittenTo(id), expected);
    EXPECT_EQ(VirtualSleptMilliseconds(), 940u);
}

// Each wheel by its own LEDs; one that has fewer sits out the later steps without stopping
// the wheels behind it in the list. The Momo's lamps are switched off again at the end.
TEST_F(Animation, HidWheelStepTable) {
    SimHidId g27 = AddWheel(0x046D, 0xC29B);
    SimHidId momo = AddWheel(0x046D, 0xCA03);
    SimHidId srw = AddWheel(0x1038, 0x1410);
    Enumerate();
    PlayStartupAnimation(true, false);

    auto report = [](uint8_t byte1, uint8_t byte2, uint8_t byte3) {
        return Bytes{0, byte1, byte2, byte3, 0, 0, 0, 0, 0, 0};
    };
    std::vector<Written> g27Expected{{T0, report(0xF8, 0x12, 0)}};
    for (uint32_t s = 0; s <= 4; ++s) g27Expected.push_back({T0 + s * StepMs, report(0xF8, 0x12, uint8_t(1u << s))});
    g27Expected.push_back({FinalOffTick, report(0xF8, 0x12, 0)});
    EXPECT_EQ(WrittenTo(g27), g27Expected);

    std::vector<Written> momoExpected{{T0, report(0x09, 0, 0)},
                                      {T0, report(0x09, 1, 0)},
                                      {T0 + StepMs, report(0x09, 2, 0)},
                                      {FinalOffTick, report(0x09, 0, 0)}};
    EXPECT_EQ(WrittenTo(momo), momoExpected);

    std::vector<Written> srwExpected{{T0, report(0x40, 0, 0)}};
    for (uint32_t s = 0; s <= 14; ++s)
        srwExpected.push_back({T0 + s * StepMs, report(0x40, uint8_t((1u << s) & 0xFF), uint8_t((1u << s) >> 8))});
    srwExpected.push_back({FinalOffTick, report(0x40, 0, 0)});
    EXPECT_EQ(WrittenTo(srw), srwExpected);
}

TEST_F(Animation, OneLedOfSixteenPerStepOnThrustmasterAndProShift) {
    SimHidId tm = Add(0x044F, 0xB689, 0x0100, 6);
    SimHidId proShift = Add(0x04D8, 0x8AB1, 0x0100, 64);
    Enumerate();
    PlayStartupAnimation(true, false);

    std::vector<Written> tmWrites = WrittenTo(tm);
    ASSERT_EQ(tmWrites.size(), 18u) << "off, steps 0 to 15, off";
    std::vector<Written> proShiftWrites = WrittenTo(proShift);
    ASSERT_EQ(proShiftWrites.size(), 18u);
    for (uint32_t s = 0; s <= 15; ++s) {
        const Written& written = tmWrites[1 + s];
        EXPECT_EQ(written.tick, T0 + s * StepMs);
        uint16_t mask = static_cast<uint16_t>(written.bytes[4] | written.bytes[5] << 8);
        EXPECT_EQ(mask, 1u << s) << "step " << s;
        const Bytes& bytes = proShiftWrites[1 + s].bytes;
        EXPECT_EQ(static_cast<uint16_t>(bytes[2] | bytes[3] << 8), 1u << s) << "step " << s;
        EXPECT_TRUE(std::all_of(bytes.begin() + 4, bytes.end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(tmWrites.back().tick, FinalOffTick);
    EXPECT_EQ(tmWrites.back().bytes[4] | tmWrites.back().bytes[5], 0);
}

TEST_F(Animation, SimPrecisionShowsSliOrTheTestPattern) {
    SimHidId sp = Add(0x1DD2, 0x0202, 0x0100, 31);
    Enumerate();
    for (bool testPattern : {false, true}) {
        SimHidClearWrites();
        PlayStartupAnimation(true, testPattern);
        std::vector<Written> writes = WrittenTo(sp);
        ASSERT_EQ(writes.size(), 12u) << "off, steps 0 to 9, off";
        for (uint32_t s = 0; s <= 9; ++s) {
            const Bytes& bytes = writes[1 + s].bytes;
            EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 5), testPattern ? "888" : "SLI");
            for (uint32_t led = 0; led <= 8; ++led) EXPECT_EQ(bytes[5 + led], led <= s ? 1 : 0) << s;
            EXPECT_EQ(bytes[14], s == 9 ? 1 : 0xC8);
            EXPECT_EQ(bytes[15], 0xC8);
        }
    }
}

TEST_F(Animation, Gp2AndGpeFillTheirFieldsAndLeds) {
    SimHidId gp2 = Add(0x1DD2, 0x2010, 0x0100, 31);
    SimHidId gpe = Add(0x1DD2, 0x2010, 0x0108, 64);
    Enumerate();
    PlayStartupAnimation(true, true);
    for (SimHidId id : {gp2, gpe}) {
        std::vector<Written> writes = WrittenTo(id);
        ASSERT_EQ(writes.size(), 13u) << "off, steps 0 to 10, off";
        for (uint32_t s = 0; s <= 10; ++s) {
            const Bytes& bytes = writes[1 + s].bytes;
            EXPECT_EQ(bytes[3], 0xFF) << s;
            EXPECT_EQ(bytes[4], s >= 3 ? 0xFF : 0) << s;
            EXPECT_EQ(bytes[5], s >= 6 ? 0xFF : 0) << s;
            EXPECT_EQ(bytes[6], s >= 10 ? 0xFF : 0) << s;
            const uint8_t leds = static_cast<uint8_t>(s >= 7 ? 0xFF : (1u << (s + 1)) - 1);
            EXPECT_EQ(bytes[7], leds) << s;
            EXPECT_EQ(bytes[9], leds) << "the test pattern, step " << s;
            EXPECT_EQ(bytes[10], leds) << s;
            if (id == gpe) {
                EXPECT_EQ(Bytes(bytes.begin() + 27, bytes.begin() + 31), (Bytes{0x40, 0xE2, 0x01, 0x00}));
            }
        }
    }
}

// The GP2SP-64 keeps 50 ms between its reports, so it shows every second step.
TEST_F(Animation, KindsWithALongerIntervalSkipSteps) {
    SimHidId gp2Sp64 = Add(0x16D0, 0x0C17, 0x0300, 64);
    SimHidId hcsim = Add(0x04D8, 0x6909, 0x0100, 64);
    Enumerate();
    PlayStartupAnimation(true, false);
    std::vector<Written> writes = WrittenTo(gp2Sp64);
    ASSERT_EQ(writes.size(), 8u) << "off, steps 0, 2, 4, 6, 8, 10, off";
    const uint8_t gears[] = {0, 1, 3, 5, 7, 9};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(writes[1 + i].tick, T0 + 2 * i * StepMs);
        EXPECT_EQ(writes[1 + i].bytes[2], gears[i]) << "step " << 2 * i;
    }
    EXPECT_EQ(writes[6].bytes[3], 0xFF);

    std::vector<Written> hcsimWrites = WrittenTo(hcsim);
    ASSERT_EQ(hcsimWrites.size(), 3u) << "the same text at every step goes out once";
    EXPECT_EQ(std::string(hcsimWrites[1].bytes.begin() + 2, hcsimWrites[1].bytes.begin() + 10), "Vornelux");
}

// Ten kinds at once (the HID wheels' table above ends switched off as well): whatever a device
// showed, it ends with its off report, and a failed write is logged with the kind's message
// while the run goes on.
TEST_F(Animation, EveryDeviceEndsSwitchedOff) {
    std::vector<SimHidId> ids = DeclareAllKinds(*this);
    SimHidId dash = AddSimDash();
    Enumerate();
    ASSERT_EQ(DeviceCount, 10u);
    PlayStartupAnimation(true, true);
    for (size_t i = 0; i < ids.size(); ++i) {
        std::vector<Written> writes = WrittenTo(ids[i]);
        ASSERT_GT(writes.size(), 2u) << AllKinds()[i].name;
        EXPECT_EQ(writes.back(), (Written{FinalOffTick, AllKinds()[i].offReport})) << AllKinds()[i].name;
    }
    EXPECT_EQ(WrittenTo(dash).back().bytes, WrittenTo(dash).front().bytes);
    EXPECT_EQ(VirtualSleptMilliseconds(), 940u);

    SimHidSetFailures(dash, SimFailWrite);
    SimHidSetFailures(ids[8], SimFailWrite);  // the Thrustmaster
    PlayStartupAnimation(true, false);
    EXPECT_TRUE(Logged("0: Error writing SimDash init packet"));
    EXPECT_TRUE(Logged("0: Error writing HID init packet"));
    EXPECT_EQ(WrittenTo(ids[0]).back().tick, FinalOffTick + 940) << "the others go on to the end";
}

// A Fanatec device pauses 200 ms in each of the first ten steps; it too ends switched off.
TEST_F(Animation, FanatecStepsPauseTheRun) {
    SimHidId base = SimHidAdd(FanatecBase(0x0E04, "BASE", 0x01));
    SimHidId tm = Add(0x044F, 0xB689, 0x0100, 6);
    Enumerate();
    PlayStartupAnimation(true, false);
    EXPECT_EQ(VirtualSleptMilliseconds(), 2940u);

    std::vector<Written> baseWrites = WrittenTo(base);
    ASSERT_GE(baseWrites.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
        const Written& first = baseWrites[i];
        const Written& last = baseWrites[baseWrites.size() - 4 + i];
        EXPECT_EQ(last.bytes, first.bytes) << "the same off packets at the end as at the start";
        EXPECT_EQ(last.tick, T0 + 2940);
    }
    std::vector<Written> tmWrites = WrittenTo(tm);
    ASSERT_EQ(tmWrites.size(), 18u);
    EXPECT_EQ(tmWrites[1].tick, T0 + 200);
    EXPECT_EQ(tmWrites[10].tick, T0 + 9 * StepMs + 2000);
    EXPECT_EQ(tmWrites[16].tick, T0 + 15 * StepMs + 2000);
}

TEST_F(Animation, QuickStartSkipsOnlyTheStartUpRun) {
    LoadGlobal("<global><devices/><settings version=\"1\" quickstart=\"true\"/></global>");
    SimHidId dash = AddSimDash();
    SimHidId tm = Add(0x044F, 0xB689, 0x0100, 6);
    EnumerateDevices(true);
    EXPECT_EQ(WrittenTo(dash).size(), 2u) << "only the two reports of its creation";
    EXPECT_TRUE(WrittenTo(tm).empty());
    SimHidClearWrites();
    PlayStartupAnimation(false, false);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(VirtualSleptMilliseconds(), 0u);

    PlayStartupAnimation(true, false);  // the diagnostic runs play regardless
    EXPECT_EQ(WrittenTo(tm).size(), 18u);
    SimHidClearWrites();
    PlayStartupAnimation(true, true);
    EXPECT_EQ(WrittenTo(tm).size(), 18u);
}

TEST_F(Animation, QuickStartOtherThanExactlyTrueRuns) {
    for (const char* global : {"<global><devices/><settings version=\"1\" quickstart=\"True\"/></global>",
                               "<global><devices/><settings version=\"1\" quickstart=\"1\"/></global>",
                               "<global><devices/><settings version=\"1\"/></global>"}) {
        Reset();
        LoadGlobal(global);
        SimHidId tm = Add(0x044F, 0xB689, 0x0100, 6);
        Enumerate();
        PlayStartupAnimation(false, false);
        EXPECT_EQ(WrittenTo(tm).size(), 18u) << global;
    }
}

TEST_F(Animation, WithoutDevicesItOnlySleeps) {
    Enumerate();
    PlayStartupAnimation(true, false);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(VirtualSleptMilliseconds(), 940u);
}

}  // namespace
