// What the Fanatec writers put into the command blocks: the rev LEDs of every style, numbers
// on the three digits, gears and letters. Nothing here writes to a device.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/hardware/fanatec_fixture.h"

namespace {

std::string Hex(const FanatecBlock& block) {
    std::string text;
    char byte[4];
    for (uint8_t b : block) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        text += byte;
    }
    return text;
}

// LED block bytes 1 and 2: LED 0 is bit 0 of the first, LEDs 1 to 8 bits 7 to 0 of the second.
TEST(FanatecRevLeds, StyleTable) {
    struct Case {
        uint32_t style, percent, kersValue, kersMax;
        uint8_t high, low;
    } cases[] = {
        {99, 0, 0, 0, 0x00, 0x00},
        {99, 1, 0, 0, 0x01, 0x00},     // ceil(0.09): LED 0
        {99, 12, 0, 0, 0x01, 0x80},    // ceil(1.08): LEDs 0 and 1
        {99, 50, 0, 0, 0x01, 0xF0},    // ceil(4.5): LEDs 0 to 4
        {99, 100, 0, 0, 0x01, 0xFF},   // all nine
        {99, 250, 0, 0, 0x01, 0xFF},   // never beyond LED 8
        {99, 0xFFFFFFFF, 0, 0, 0x01, 0xFF},
        {100, 0, 0, 0, 0x00, 0x00},
        {100, 10, 0, 0, 0x01, 0x01},   // ceil(0.55): LEDs 0 and 8
        {100, 40, 0, 0, 0x01, 0xC7},   // ceil(2.2): 0 to 2 and 6 to 8
        {100, 100, 0, 0, 0x01, 0xFF},  // ceil(5.5): the pairs meet and cross
        {100, 1000, 0, 0, 0x01, 0xFF},
        {101, 0, 0, 0, 0x00, 0x00},
        {101, 1, 0, 0, 0x01, 0xC0},    // c = 1: three LEDs
        {101, 33, 0, 0, 0x01, 0xC0},   // c = 3
        {101, 34, 0, 0, 0x01, 0xF8},   // c = 4: six LEDs
        {101, 66, 0, 0, 0x01, 0xF8},   // c = 6
        {101, 67, 0, 0, 0x01, 0xFF},   // c = 7: nine
        {102, 0, 0, 0, 0x00, 0x00},
        {102, 50, 0, 0, 0x00, 0x10},   // LED 4 only
        {102, 100, 0, 0, 0x00, 0x01},  // LED 8 only
        {102, 101, 0, 0, 0x00, 0x00},  // c = 10: none
        {103, 0, 0, 0, 0x00, 0x00},    // no LED before the first
        {103, 10, 0, 0, 0x01, 0x01},   // LEDs 0 and 8
        {103, 50, 0, 0, 0x00, 0x44},   // c' = 3: LEDs 2 and 6
        {103, 90, 0, 0, 0x00, 0x10},   // c' = 5: LED 4 twice
        {103, 100, 0, 0, 0x00, 0x28},  // c' = 6: LEDs 5 and 3
        {103, 300, 0, 0, 0x00, 0x00},  // both beyond the rim
        {104, 1, 0, 0, 0x01, 0x40},    // LEDs 0 and 2 of three
        {104, 34, 0, 0, 0x01, 0x50},   // 0, 2, 4 of six
        {104, 100, 0, 0, 0x01, 0x55},  // 0, 2, 4, 6, 8
        {106, 20, 0, 0, 0x01, 0x80},   // c = 2: two LEDs
        {106, 34, 0, 0, 0x01, 0xF8},   // c = 4: six
        {106, 20, 50, 100, 0x01, 0x00},   // KERS k = 1 replaces LEDs 0 to 2
        {106, 100, 0, 100, 0x00, 0x3F},   // empty KERS: LEDs 3 to 8
        {106, 100, 100, 100, 0x01, 0xFF}, // full KERS
        {106, 0, 2, 3, 0x01, 0x80},       // k = truncate(2.0)
        {106, 0, 1000, 10, 0x01, 0xFF},   // KERS above its maximum stays on the rim
        {106, 0, 5, 0, 0x00, 0x00},       // no KERS maximum: no gauge
    };
    for (const Case& c : cases) {
        FanatecDevice record = BareRecord();
        record.leds = {0x00, 0xFF, 0xFF, 0x00, 0x00};
        ComputeFanatecRevLeds(&record, c.percent, c.style, c.kersValue, c.kersMax);
        EXPECT_EQ(record.leds, (FanatecBlock{0x08, c.high, c.low, 0x00, 0x00}))
            << "style " << c.style << " at " << c.percent << " %, KERS " << c.kersValue << "/" << c.kersMax << ": "
            << Hex(record.leds);
    }
}

// Style 105 keeps what the LEDs showed; a value that is no style (the custom rev mask 1000
// among them) does the same.
TEST(FanatecRevLeds, NonDrawingStylesLeaveTheBlock) {
    for (uint32_t style : {105u, 98u, 107u, 1000u}) {
        FanatecDevice record = BareRecord();
        record.leds = {0x08, 0x01, 0x23, 0x00, 0x00};
        ComputeFanatecRevLeds(&record, 100, style, 100, 100);
        EXPECT_EQ(record.leds, (FanatecBlock{0x08, 0x01, 0x23, 0x00, 0x00})) << style;
    }
}

// Glyph bytes g0 g1 g2 (block bytes 2 to 4); AA marks a glyph the call must not touch.
TEST(FanatecDisplayNumber, DigitTable) {
    constexpr uint8_t U = 0xAA;
    struct Case {
        uint32_t divisor, value, digits, position;
        bool blank;
        uint8_t g0, g1, g2;
    } cases[] = {
        {1000, 7, 3, 0, true, 0x00, 0x00, 0x07},     // blank, blank, 7
        {1000, 7, 3, 0, false, 0x3F, 0x3F, 0x07},    // 0, 0, 7
        {1000, 123, 3, 0, false, 0x06, 0x5B, 0x4F},
        {1000, 123, 3, 0, true, 0x06, 0x5B, 0x4F},
        {1000, 1234, 3, 0, false, 0x5B, 0x4F, 0x66},  // the value is taken modulo the divisor
        {1000, 0, 3, 0, true, 0x00, 0x00, 0x3F},     // the last digit is never blanked
        {1000, 0, 1, 0, true, 0x3F, U, U},
        {100, 42, 2, 1, true, U, 0x66, 0x5B},
        {100, 5, 2, 1, true, U, 0x00, 0x6D},
        {10000, 98765, 5, 0, false, 0x7F, 0x07, 0x7D},  // digits past the display are dropped
        {1000, 56, 3, 2, false, U, U, 0x3F},
        {1000, 56, 3, 3, false, U, U, U},
        {1000, 56, 3, 0xFFFFFFFF, true, U, U, U},
        {1000, 7, 0, 0, true, U, U, U},
        {0, 5, 3, 0, false, 0x3F, 0x3F, 0x3F},        // divisor 0: no division by zero
        {10, 57, 3, 0, false, 0x07, 0x3F, 0x3F},      // places below 1 show 0
        {10, 57, 3, 0, true, 0x07, 0x3F, 0x3F},
    };
    for (const Case& c : cases) {
        FanatecDevice record = BareRecord();
        record.display = {0x00, 0x00, U, U, U};
        SetFanatecDisplayNumber(&record, c.divisor, c.value, c.digits, c.position, c.blank);
        EXPECT_EQ(record.display, (FanatecBlock{0x01, 0x02, c.g0, c.g1, c.g2}))
            << c.value << " / " << c.divisor << ", " << c.digits << " digits at " << c.position << ": "
            << Hex(record.display);
    }
}

TEST(FanatecDisplayGear, GearCodeTable) {
    struct Case {
        uint32_t gearCode;
        uint8_t left, middle;
    } cases[] = {
        {0, 0x00, 0x50},   // r
        {1, 0x00, 0x54},   // n
        {2, 0x00, 0x06},   // first gear
        {10, 0x00, 0x6F},  // ninth
        {11, 0x06, 0x3F},  // 10
        {12, 0x06, 0x06},  // 11
        {55, 0x06, 0x0F},  // the last row of the table
        {56, 0x00, 0x00},  // beyond the table: nothing
        {0xFFFFFFFF, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        FanatecDevice record = BareRecord();
        record.display = {0, 0, 0xAA, 0xAA, 0xAA};
        ShowFanatecGear(&record, c.gearCode);
        EXPECT_EQ(record.display, (FanatecBlock{0x01, 0x02, c.left, c.middle, 0x00})) << c.gearCode;
    }
}

TEST(FanatecDisplayGear, LetterGlyphsCoverFiveToSmallB) {
    struct Case {
        char character;
        uint8_t glyph;
    } cases[] = {
        {'5', 0x50}, {'6', 0x54}, {'7', 0x06}, {'?', 0x6F}, {'@', 0x3F}, {'A', 0x77}, {'V', 0x3E},
        {'Z', 0x5B}, {'[', 0x00}, {'\\', 0x08}, {'_', 0x39}, {'b', 0x0F},
        {'4', 0x00}, {'c', 0x00}, {'\0', 0x00}, {'\xFF', 0x00},
    };
    for (const Case& c : cases) EXPECT_EQ(FanatecLetterGlyph(c.character), c.glyph) << c.character;
}

}  // namespace
