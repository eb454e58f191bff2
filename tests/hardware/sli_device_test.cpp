// SLI-M, SLI-PRO and SLI-F1: each model's byte map (creation, switch-off, blank, clock), the
// rev-light styles, the number writer, the clock texts, the start-up animation step and the
// brightness reports, byte by byte.
#include "hardware/sli_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/hardware/kind_fixture.h"

namespace {

struct Sli : KindTest {
    void SetUp() override {
        KindTest::SetUp();
        std::fill(std::begin(SliBrightnessGroups), std::end(SliBrightnessGroups), 255u);
    }
    void TearDown() override {
        std::fill(std::begin(SliBrightnessGroups), std::end(SliBrightnessGroups), 255u);
        KindTest::TearDown();
    }
    // One SLI of that model, enumerated; its record.
    SliDevice* Make(uint16_t productId) {
        id = Add(0x1DD2, productId, 0x0100, SliReportLength);
        Enumerate();
        EXPECT_EQ(SliDevices.size(), 1u);
        return SliDevices.at(0);
    }
    SimHidId id = -1;
};

Bytes DataReport(const SliDevice* device) { return Bytes(device->dataReport, device->dataReport + SliReportLength); }

// The rev LEDs as '1' and '0', LED 0 first.
std::string RevLeds(const SliDevice* device) {
    std::string leds;
    for (uint32_t i = 0; i < SliModelGeometry(device->productId).revLeds; ++i)
        leds += device->dataReport[SliRevLedByte + i] ? '1' : '0';
    return leds;
}

// The model's characters, digits shown as their value and blanks as '_'.
std::string Characters(SliDevice* device) {
    std::string text;
    for (uint32_t p = 0; uint8_t* c = SliCharacter(device, p); ++p) {
        uint8_t code = *c & 0x7F;
        char shown = code == 0x20 ? '_' : code < 10 ? static_cast<char>('0' + code) : static_cast<char>(code);
        text += shown;
        if (*c & 0x80) text += '.';
    }
    return text;
}

TEST_F(Sli, EachModelHasItsOwnByteMap) {
    struct Case {
        uint16_t productId;
        SliGeometry geometry;
        Bytes created;
    } cases[] = {
        {SliMProductId, {13, 16, 27, 12}, ReportOf(54, {{1, 1}, {2, 0x20}, {27, 0x20, 12}})},
        {SliProProductId, {13, 16, 27, 12}, ReportOf(54, {{1, 1}, {2, 0x20}, {27, 0x20, 12}})},
        {SliF1ProductId, {15, 18, 29, 8}, ReportOf(54, {{1, 1}, {2, 0x20}, {29, 0x20, 8}})},
    };
    for (const Case& c : cases) {
        Reset();
        SliDevice* device = Make(c.productId);
        SCOPED_TRACE(c.productId);
        SliGeometry g = SliModelGeometry(c.productId);
        EXPECT_EQ(g.revLeds, c.geometry.revLeds);
        EXPECT_EQ(g.otherLedByte, c.geometry.otherLedByte);
        EXPECT_EQ(g.characterByte, c.geometry.characterByte);
        EXPECT_EQ(g.characters, c.geometry.characters);
        EXPECT_EQ(DataReport(device), c.created) << Hex(DataReport(device));
        EXPECT_EQ(Bytes(device->globalBrightnessReport, device->globalBrightnessReport + 54), ReportOf(54, {{1, 2}}));
        EXPECT_EQ(Bytes(device->individualBrightnessReport, device->individualBrightnessReport + 54),
                  ReportOf(54, {{1, 4}, {2, 0xFF, 27}}));

        // Everything lit and written over, then blanked: LEDs as LEDs, characters as characters.
        std::fill(device->dataReport + 2, device->dataReport + 54, 0x55);
        ShutOffSliDevice(device, false);
        EXPECT_EQ(DataReport(device), c.created) << Hex(DataReport(device));
        EXPECT_TRUE(SimHidWritesTo(id).empty());
    }
}

TEST_F(Sli, CharactersOutsideTheModelAreDropped) {
    SliDevice* f1 = Make(SliF1ProductId);
    EXPECT_EQ(SliCharacter(f1, 0), f1->dataReport + 29);
    EXPECT_EQ(SliCharacter(f1, 7), f1->dataReport + 36);
    EXPECT_EQ(SliCharacter(f1, 8), nullptr);
    EXPECT_EQ(SliCharacter(f1, ~0ull), nullptr);
}

TEST_F(Sli, RevLightStyles) {
    struct Case {
        uint16_t productId;
        uint32_t style, percent, kersValue, kersMaximum;
        const char* leds;
    } cases[] = {
        {SliProProductId, 99, 50, 0, 0, "1111111000000"},  // ceil(6.5) = 7
        {SliF1ProductId, 99, 50, 0, 0, "111111110000000"},  // ceil(7.5) = 8
        {SliProProductId, 99, 0, 0, 0, "0000000000000"},
        {SliProProductId, 99, 100, 0, 0, "1111111111111"},
        {SliProProductId, 99, 4000000000u, 0, 0, "1111111111111"},
        {SliProProductId, 100, 50, 0, 0, "1111000001111"},  // ceil(3.75) = 4 from both ends
        {SliProProductId, 100, 100, 0, 0, "1111111111111"},
        {SliProProductId, 101, 33, 0, 0, "1111000000000"},
        {SliProProductId, 101, 34, 0, 0, "1111111110000"},
        {SliProProductId, 101, 67, 0, 0, "1111111111111"},
        {SliProProductId, 101, 0, 0, 0, "0000000000000"},
        {SliF1ProductId, 101, 34, 0, 0, "111111111100000"},
        {SliProProductId, 102, 50, 0, 0, "0000001000000"},
        {SliProProductId, 102, 150, 0, 0, "0000000000001"},
        {SliProProductId, 102, 0, 0, 0, "0000000000000"},
        {SliProProductId, 103, 50, 0, 0, "0001000001000"},
        {SliProProductId, 103, 100, 0, 0, "0000010100000"},  // ceil(7.5) = 8: past the middle
        {SliProProductId, 103, 200, 0, 0, "1000000000001"},  // 15, limited to 13
        {SliProProductId, 104, 100, 0, 0, "1010101010101"},
        {SliProProductId, 104, 34, 0, 0, "1010101010000"},
        {SliProProductId, 106, 50, 10, 0, "0000111110000"},  // no maximum: the first block stays dark
        {SliProProductId, 106, 0, 100, 100, "1111000000000"},
        {SliProProductId, 106, 0, 25, 50, "1100000000000"},  // a maximum below 100 divides by 0.5
        {SliProProductId, 106, 0, 300, 100, "1111111111110"},  // the share runs on past its block
        {SliF1ProductId, 106, 0, 1000, 100, "111111111111111"},  // up to the model's rev LEDs
        {SliF1ProductId, 106, 70, 100, 100, "111111111111111"},
    };
    for (const Case& c : cases) {
        Reset();
        SliDevice* device = Make(c.productId);
        std::fill(device->dataReport + 16, device->dataReport + 54, 0x55);  // behind a 13-LED row
        const Bytes behind(device->dataReport + 3 + SliModelGeometry(c.productId).revLeds, device->dataReport + 54);
        device->dataReport[3] = 1;  // a lit LED that every drawing style must clear if it's off
        SetSliRevLeds(device, c.percent, c.style, c.kersValue, c.kersMaximum);
        EXPECT_EQ(RevLeds(device), c.leds) << "style " << c.style << " p " << c.percent << " model " << c.productId;
        EXPECT_EQ(Bytes(device->dataReport + 3 + SliModelGeometry(c.productId).revLeds, device->dataReport + 54), behind)
            << "no byte behind the rev LEDs is written";
    }
}

TEST_F(Sli, StylesOutsideTheDrawnOnesLeaveTheLeds) {
    SliDevice* device = Make(SliProProductId);
    SetSliRevLeds(device, 50, 99, 0, 0);
    for (uint32_t style : {105u, 98u, 107u, 140u}) {
        SetSliRevLeds(device, 100, style, 0, 0);
        EXPECT_EQ(RevLeds(device), "1111111000000") << style;
    }
}

TEST_F(Sli, NumberWriter) {
    struct Case {
        uint16_t productId;
        uint32_t divisor, value, digits;
        uint64_t position;
        bool blank;
        const char* shown;
    } cases[] = {
        {SliProProductId, 100, 5, 2, 0, true, "_5__________"},
        {SliProProductId, 100, 5, 2, 0, false, "05__________"},
        {SliProProductId, 1000, 42, 3, 0, true, "_42_________"},
        {SliProProductId, 1000, 0, 3, 0, true, "__0_________"},
        {SliProProductId, 100, 123, 2, 4, false, "____23______"},  // the value is taken modulo the divisor
        {SliProProductId, 100, 7, 3, 0, false, "070_________"},    // a digit below weight 1 is 0
        {SliProProductId, 0, 7, 2, 0, false, "00__________"},     // no division by zero
        {SliProProductId, 1000, 987, 3, 10, false, "__________98"},
        {SliProProductId, 100, 42, 4000000000u, 0, false, "420000000000"},
        {SliProProductId, 100, 42, 2, 12, false, "____________"},
        {SliF1ProductId, 100, 42, 2, 0, false, "42______"},
        {SliF1ProductId, 100, 42, 2, 7, false, "_______4"},
    };
    for (const Case& c : cases) {
        Reset();
        SliDevice* device = Make(c.productId);
        Bytes before = DataReport(device);
        FormatSliNumber(device, c.divisor, c.value, c.digits, c.position, c.blank);
        EXPECT_EQ(Characters(device), c.shown) << c.divisor << " " << c.value << " " << c.digits << " @" << c.position;
        Bytes after = DataReport(device);
        SliGeometry g = SliModelGeometry(c.productId);
        for (uint32_t i = 0; i < 54; ++i) {
            bool character = i >= g.characterByte && i < g.characterByte + g.characters;
            EXPECT_TRUE(character || after[i] == before[i]) << "byte " << i;
        }
    }
}

LocalClockTime At(uint16_t hour, uint16_t minute, uint16_t milliseconds, uint16_t day = 3, uint16_t month = 3,
                  uint16_t dayOfWeek = 2) {
    return {2026, month, dayOfWeek, day, hour, minute, 0, milliseconds};
}

TEST_F(Sli, ClockTexts) {
    struct Case {
        uint16_t productId;
        LocalClockTime time;
        const char* shown;  // null: the model shows no clock
    } cases[] = {
        {SliProProductId, At(9, 5, 0), "__9.0.5__3_Mar"},
        {SliProProductId, At(9, 5, 500), "__9.0.5__3_Mar"},
        {SliProProductId, At(9, 5, 501), "__905__3_Mar"},
        {SliProProductId, At(23, 59, 999, 31, 12), "_2359_31_Dec"},
        {SliProProductId, At(0, 0, 999, 1, 1), "__000__1_Jan"},
        {SliProProductId, At(12, 0, 999, 10, 13), "_1200_10____"},  // no month 13: no letters
        {SliF1ProductId, At(9, 5, 0), "_9.05_TUE"},
        {SliF1ProductId, At(21, 30, 600, 3, 3, 0), "2130_SUN"},
        {SliF1ProductId, At(21, 30, 600, 3, 3, 7), "2130____"},  // no weekday 7
        {SliMProductId, At(9, 5, 0), nullptr},
    };
    for (const Case& c : cases) {
        Reset();
        SliDevice* device = Make(c.productId);
        device->dataReport[3] = 1;
        device->dataReport[27] = 1;  // a rev LED on the SLI-F1, a character elsewhere
        device->dataReport[28] = 1;
        const Bytes before = DataReport(device);
        SetSliTimeText(c.time);
        std::vector<Bytes> writes = SimHidWritesTo(id);
        if (!c.shown) {
            EXPECT_EQ(DataReport(device), before) << "the SLI-M shows no clock";
            EXPECT_TRUE(writes.empty());
            continue;
        }
        EXPECT_EQ(Characters(device), c.shown) << c.time.Hour << ":" << c.time.Minute << " model " << c.productId;
        EXPECT_EQ(device->dataReport[2], 0x20) << "gear blank";
        EXPECT_EQ(device->dataReport[3], 1) << "the LEDs are left";
        if (c.productId == SliF1ProductId) {
            EXPECT_EQ(device->dataReport[27], 1) << "SLI-F1 LED bytes are not blanked as characters";
            EXPECT_EQ(device->dataReport[28], 1);
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], DataReport(device));
    }
}

TEST_F(Sli, ClockSkipsDevicesWhoseClockIsOff) {
    SliDevice* device = Make(SliProProductId);
    SettingsOf(0).clockOff = 1;
    const Bytes before = DataReport(device);
    SetSliTimeText(At(9, 5, 0));
    EXPECT_EQ(DataReport(device), before);
    EXPECT_TRUE(SimHidWritesTo(id).empty());
}

TEST_F(Sli, ClockIsSentWithinTheRateLimit) {
    Make(SliProProductId);
    SetSliTimeText(At(9, 5, 0));
    AdvanceVirtualClock(100);
    SetSliTimeText(At(9, 5, 100));  // unchanged: nothing
    AdvanceVirtualClock(500);
    SetSliTimeText(At(9, 5, 600));  // the colon goes dark
    ASSERT_EQ(SimHidWritesTo(id).size(), 2u);
    SimHidSetFailures(id, SimFailWrite);
    AdvanceVirtualClock(500);
    SetSliTimeText(At(9, 6, 100));
    EXPECT_TRUE(Logged("1: Error setting time text on SLI"));
}

TEST_F(Sli, StartupAnimationStep) {
    struct Case {
        uint16_t productId;
        uint32_t step;
        bool testPattern;
        Bytes report;  // empty: nothing changes, nothing is written
    } cases[] = {
        {SliProProductId, 0, false,
         ReportOf(54, {{1, 1}, {2, 4}, {3, 1}, {27, 0x20, 12}, {29, 'v'}, {30, 'o'}, {31, 'R'}, {32, 'n'}, {33, 'e'},
                       {34, 'l'}, {35, 'u'}, {36, 'x'}})},
        {SliMProductId, 23, false, ReportOf(54, {{1, 1}, {2, 0x20}, {26, 1}, {27, 0x20, 12}})},
        {SliMProductId, 24, false, ReportOf(54, {{1, 1}, {2, 0x20}, {27, 0x20, 12}})},  // no 25th LED
        {SliF1ProductId, 24, false,
         ReportOf(54, {{1, 1}, {2, 4}, {27, 1}, {29, 'V'}, {30, 'o'}, {31, 'r'}, {32, 'n'}, {33, 'E'}, {34, 'L'},
                       {35, 'U'}, {36, 'X'}})},
        {SliF1ProductId, 2, true, ReportOf(54, {{1, 1}, {2, '8'}, {5, 1}, {29, '8', 8}})},
        {SliProProductId, 2, true, ReportOf(54, {{1, 1}, {2, '8'}, {5, 1}, {27, '8', 12}})},
        {SliProProductId, 25, false, {}},
    };
    for (const Case& c : cases) {
        Reset();
        SliDevice* device = Make(c.productId);
        const Bytes before = DataReport(device);
        WriteSliInitReport(c.step, c.testPattern);
        SCOPED_TRACE(testing::Message() << "model " << c.productId << " step " << c.step);
        if (c.report.empty()) {
            EXPECT_EQ(DataReport(device), before);
            EXPECT_TRUE(SimHidWritesTo(id).empty());
            continue;
        }
        EXPECT_EQ(DataReport(device), c.report) << Hex(DataReport(device));
        EXPECT_EQ(SimHidWritesTo(id), std::vector<Bytes>{c.report});
    }
}

TEST_F(Sli, StartupAnimationWriteFailureIsLogged) {
    Make(SliProProductId);
    SimHidSetFailures(id, SimFailWrite);
    WriteSliInitReport(0, false);
    EXPECT_TRUE(Logged("0: Error writing SLI init packet"));
}

TEST_F(Sli, GlobalBrightnessIsWrittenWhenItChanges) {
    SliDevice* device = Make(SliProProductId);
    SetSliGlobalBrightness(device, 0);  // the value it starts with
    SetSliGlobalBrightness(device, 128);
    SetSliGlobalBrightness(device, 128);
    SetSliGlobalBrightness(device, 40);
    EXPECT_EQ(SimHidWritesTo(id), (std::vector<Bytes>{ReportOf(54, {{1, 2}, {2, 128}}), ReportOf(54, {{1, 2}, {2, 40}})}));

    SettingsOf(0).outputOff = 1;
    SetSliGlobalBrightness(device, 41);
    EXPECT_EQ(SimHidWritesTo(id).size(), 2u);
    EXPECT_EQ(device->lastGlobalBrightness, 41);

    SettingsOf(0).outputOff = 0;
    SimHidSetFailures(id, SimFailWrite);
    SetSliGlobalBrightness(device, 42);
    EXPECT_TRUE(Logged("1: Error sending SLI Global BrightnessPacket"));
    SimHidSetFailures(id, 0);
    SetSliGlobalBrightness(device, 42);
    EXPECT_EQ(SimHidWritesTo(id).size(), 2u) << "the failed value is stored and not written again";
}

TEST_F(Sli, GroupBrightnessIsSharedAndWrittenEveryTime) {
    SliDevice* device = Make(SliProProductId);
    SetSliGroupBrightness(device, 4, 10);
    SetSliGroupBrightness(device, 2, 20);
    SetSliGroupBrightness(device, 2, 20);
    SetSliGroupBrightness(device, 1, 0xFFFFFFFFu);  // -1: no change, no write
    SetSliGroupBrightness(device, 0, 30);
    SetSliGroupBrightness(device, 6, 30);
    const Bytes groups4 = ReportOf(54, {{1, 4}, {2, 0xFF}, {3, 10, 13}, {16, 0xFF, 11}, {27, 0xFF}, {28, 0xFF}});
    const Bytes groups42 = ReportOf(54, {{1, 4}, {2, 0xFF}, {3, 10, 13}, {16, 0xFF, 11}, {27, 20}, {28, 0xFF}});
    EXPECT_EQ(SimHidWritesTo(id), (std::vector<Bytes>{groups4, groups42, groups42}));
    EXPECT_EQ(SliBrightnessGroups[3], 10u);
    EXPECT_EQ(SliBrightnessGroups[1], 20u);
    EXPECT_EQ(SliBrightnessGroups[0], 255u);

    SimHidSetFailures(id, SimFailWrite);
    SetSliGroupBrightness(device, 5, 1);
    EXPECT_TRUE(Logged("1: Error sending SLI Indivudual BrightnessPacket"));
}

TEST_F(Sli, OffReportFollowsTheModel) {
    SliDevice* f1 = Make(SliF1ProductId);
    std::fill(f1->dataReport + 2, f1->dataReport + 54, 0x55);
    ShutOffSliDevice(f1, true);
    const Bytes off = ReportOf(54, {{1, 1}, {2, 0x20}, {29, 0x20, 8}});
    EXPECT_EQ(SimHidWritesTo(id), std::vector<Bytes>{off});
    EXPECT_EQ(Bytes(f1->lastSentDataReport, f1->lastSentDataReport + 54), off);
    SimHidSetFailures(id, SimFailWrite);
    EXPECT_TRUE(ShutOffSliDevice(f1, true));
    EXPECT_TRUE(Logged("1: Error shutting off SLI"));
}

}  // namespace
