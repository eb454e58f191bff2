// The output functions of the apply command (code 0) on every device kind: one table of
// (unit, elements) -> the report bytes that change, each case run through ExecuteDeviceCommand
// on the simulated bus and then sent, so that the bytes are also the ones the device gets;
// the packets that the apply command writes at once (brightness, steering range); times and
// deltas split in single precision; and the mended rules (the SLI's custom rev mask and the
// SLI-PRO's points, the Thrustmaster's bounded masks, positions the display lacks).
#include "hardware/output_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "hardware/device_command.h"
#include "hardware/fanatec_device.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/kind_table.h"
#include "hardware/simdash_device.h"
#include "tests/hardware/fanatec_fixture.h"
#include "tests/hardware/kind_fixture.h"

namespace {

// The device variants the renderings tell apart.
enum class Unit {
    SliM, SliPro, SliF1, SimDash, CslBase, ClubSportBase, FanatecWheel, FanatecPedals, G27, SrwS1,
    Gp2, Gpe, ProShift, Hcsim, Sp, Gp2Sp, Gp2Sp64, Tm,
};

Bytes FanatecBlocks(const FanatecDevice& d) {
    Bytes bytes;
    for (const FanatecBlock* block : {&d.display, &d.leds, &d.rumbleA, &d.rumbleB})
        bytes.insert(bytes.end(), block->begin(), block->end());
    return bytes;
}

struct UnitInfo {
    const char* name;
    SimHidInterface (*declare)();
    // What the renderings fill: the data report, or the Fanatec's display, LED and rumble
    // blocks one after the other (20 bytes).
    Bytes (*bytes)();
    bool keepsCopy;  // a send writes only a changed report
};

SimHidInterface Declared(uint16_t vendorId, uint16_t productId, uint16_t release, uint16_t outputLength,
                         uint16_t usage = 4) {
    SimHidInterface d = Interface(vendorId, productId, release, usage);
    d.outputReportLength = outputLength;
    d.serial = "UNIT";
    d.product = "Unit";
    return d;
}

template <size_t N>
Bytes Of(const uint8_t (&report)[N]) {
    return Bytes(report, report + N);
}

const UnitInfo& InfoOf(Unit unit) {
    static const UnitInfo units[] = {
        {"SLI-M", [] { return Declared(0x1DD2, SliMProductId, 0x0100, SliReportLength); },
         [] { return Of(SliDevices.at(0)->dataReport); }, true},
        {"SLI-PRO", [] { return Declared(0x1DD2, SliProProductId, 0x0100, SliReportLength); },
         [] { return Of(SliDevices.at(0)->dataReport); }, true},
        {"SLI-F1", [] { return Declared(0x1DD2, SliF1ProductId, 0x0100, SliReportLength); },
         [] { return Of(SliDevices.at(0)->dataReport); }, true},
        {"SimDash", [] { return Declared(0x16D0, 0x06C4, 0x0100, 65, 1); },
         [] { return Of(SimDashDevices.at(0)->dataReport); }, true},
        {"CSL Elite base", [] { return FanatecBase(0x0E03, "UNIT", 1); },
         [] { return FanatecBlocks(*FanatecDevices.at(0)); }, true},
        {"ClubSport base", [] { return FanatecBase(0x0006, "UNIT", 1); },
         [] { return FanatecBlocks(*FanatecDevices.at(0)); }, true},
        {"Fanatec wheel", [] { return FanatecInterface(0x0011, "UNIT"); },
         [] { return FanatecBlocks(*FanatecDevices.at(0)); }, true},
        {"Fanatec pedals", [] { return FanatecInterface(0x183B, "UNIT"); },
         [] { return FanatecBlocks(*FanatecDevices.at(0)); }, true},
        {"G27", [] { return Declared(0x046D, G27ProductId, 0x0100, HidWheelReportLength); },
         [] { return Of(HidWheelDevices.at(0)->ledReport); }, false},
        {"SRW-S1", [] { return Declared(SteelseriesVendorId, 0x1410, 0x0100, HidWheelReportLength); },
         [] { return Of(HidWheelDevices.at(0)->ledReport); }, false},
        {"GP2", [] { return Declared(0x1DD2, 0x2010, 0x0100, Gp2ReportLength); },
         [] { return Of(Gp2Devices.at(0)->report); }, true},
        {"GPE", [] { return Declared(0x1DD2, 0x2010, 0x0108, GpeReportLength); },
         [] { return Of(GpeDevices.at(0)->report); }, true},
        {"PROSHIFT", [] { return Declared(0x04D8, 0x8AB1, 0x0100, ProShiftReportLength); },
         [] { return Of(ProShiftDevices.at(0)->report); }, false},
        {"HCSIM", [] { return Declared(0x04D8, 0x6909, 0x0100, HcsimReportLength); },
         [] { return Of(HcsimDevices.at(0)->report); }, true},
        {"SP", [] { return Declared(0x1DD2, 0x0202, 0x0100, SpReportLength); },
         [] { return Of(SpDevices.at(0)->report); }, true},
        {"GP2SP", [] { return Declared(0x16D0, 0x0C17, 0x0200, Gp2SpReportLength); },
         [] { return Of(Gp2SpDevices.at(0)->report); }, true},
        {"GP2SP-64", [] { return Declared(0x16D0, 0x0C17, 0x0300, Gp2Sp64ReportLength); },
         [] { return Of(Gp2Sp64Devices.at(0)->report); }, true},
        {"Thrustmaster", [] { return Declared(0x044F, 0xB689, 0x0100, TmLedReportLength); },
         [] { return Of(TmDevices.at(0)->ledReport); }, true},
    };
    return units[static_cast<int>(unit)];
}

bool IsFanatec(Unit unit) { return unit >= Unit::CslBase && unit <= Unit::FanatecPedals; }

uint32_t PowerOfTen(uint32_t digits) {
    uint32_t divisor = 1;
    for (uint32_t i = 0; i < digits; ++i) divisor *= 10;
    return divisor;
}

// An element as the slot command builder makes it: a digit count comes with its divisor.
OutputElement Element(uint32_t code, uint32_t argument, float value, uint32_t digits = 0, bool blank = false) {
    OutputElement e{};
    e.functionCode = code;
    e.argument = argument;
    e.value = value;
    e.digitCount = digits;
    e.divisor = PowerOfTen(digits);
    e.blankLeadingZeros = blank ? 1 : 0;
    return e;
}
OutputElement LedMask(uint32_t mask) {
    OutputElement e = Element(OutFnLedMask, 0, 0.0f);
    e.mask = mask;
    return e;
}
OutputElement RevStyle(uint32_t style, float percent) { return Element(OutFnRevLights, style, percent); }
OutputElement RevMask(uint32_t mask) {
    OutputElement e = Element(OutFnRevLights, RevLightCustomMask, 0.0f);
    e.mask = mask;
    return e;
}
OutputElement Gear(float gearCode) { return Element(OutFnGear, 0, gearCode); }
OutputElement Colour(uint32_t argument, float red, float green, float blue) {
    OutputElement e = Element(OutFnLcdColour, argument, red);
    e.extra1 = green;
    e.extra2 = blue;
    return e;
}

DeviceCommand Apply(const std::vector<OutputElement>& elements, uint32_t deviceIndex = 0) {
    DeviceCommand command = MakeDeviceCommand(DevCmdApplyElements, deviceIndex);
    command.elementCount = static_cast<uint32_t>(elements.size());
    std::copy(elements.begin(), elements.end(), command.elements);
    return command;
}

struct OutputFunctions : KindTest {
    SimHidId id = -1;
    void SetUp() override {
        KindTest::SetUp();
        std::fill(std::begin(SliBrightnessGroups), std::end(SliBrightnessGroups), 255u);
    }
    void TearDown() override {
        std::fill(std::begin(SliBrightnessGroups), std::end(SliBrightnessGroups), 255u);
        KindTest::TearDown();
    }
    // One device of that unit, enumerated and sent once, so that its last-sent copy is what it
    // shows; nothing recorded on the bus yet.
    void Make(Unit unit) {
        Reset();
        id = SimHidAdd(InfoOf(unit).declare());
        EnumerateDevices(false);
        ASSERT_EQ(DeviceCount, 1u) << InfoOf(unit).name;
        Send();
        SimHidClearWrites();
    }
    static void Run(const std::vector<OutputElement>& elements) { ExecuteDeviceCommand(Apply(elements)); }
    static void Send() {
        AdvanceVirtualClock(100);
        ExecuteDeviceCommand(MakeDeviceCommand(DevCmdSend, 0));
    }
    std::vector<Bytes> Writes() const { return SimHidWritesTo(id); }
};

struct RenderCase {
    const char* what;
    Unit unit;
    std::vector<OutputElement> setup;     // applied first, in a command of their own
    std::vector<OutputElement> elements;  // the command under test
    std::vector<ByteFill> changes;        // the bytes that differ from before it
};

Bytes Changed(Bytes bytes, const std::vector<ByteFill>& changes) {
    for (const ByteFill& fill : changes)
        for (int i = 0; i < fill.count; ++i) bytes.at(static_cast<size_t>(fill.byte + i)) = fill.value;
    return bytes;
}

const std::vector<RenderCase>& RenderCases() {
    using U = Unit;
    static const std::vector<RenderCase> cases = {
        // SLI: gear byte 2, other LEDs 16 to 26 (SLI-F1 18 to 28), rev LEDs from byte 3,
        // characters from byte 27 (SLI-F1 29).
        {"gear reverse", U::SliM, {}, {Gear(0)}, {{2, 'r'}}},
        {"gear neutral", U::SliM, {}, {Gear(1)}, {{2, 'n'}}},
        {"ninth gear as a digit value", U::SliM, {}, {Gear(10)}, {{2, 9}}},
        {"tenth gear has no digit", U::SliM, {}, {Gear(11)}, {{2, '_'}}},
        {"LED mask: eleven LEDs, one byte each", U::SliM, {}, {LedMask(0xFFFFF)}, {{16, 1, 11}}},
        {"LED mask on the SLI-F1", U::SliF1, {}, {LedMask(0x401)}, {{18, 1}, {28, 1}}},
        {"custom rev mask: the 13 rev LEDs, not the indicators behind them", U::SliM, {LedMask(0x3)},
         {RevMask(0x1FFF)}, {{3, 1, 13}}},
        {"custom rev mask with bits beyond the 13 rev LEDs", U::SliPro, {}, {RevMask(0x7FFF)}, {{3, 1, 13}}},
        {"custom rev mask on the 15 LEDs of the SLI-F1", U::SliF1, {}, {RevMask(0x7FFF)}, {{3, 1, 15}}},
        {"rev style 99 at 50 %", U::SliM, {}, {RevStyle(99, 50)}, {{3, 1, 7}}},
        {"number", U::SliM, {}, {Element(OutFnSpeed, 0, 123, 3)}, {{27, 1}, {28, 2}, {29, 3}}},
        {"number with its SLI-PRO point", U::SliPro, {}, {Element(OutFnSpeed, 0, 123, 3)},
         {{27, 1}, {28, 2}, {29, 0x83}}},
        {"number at position 3 with its SLI-PRO point", U::SliPro, {}, {Element(OutFnSpeed, 3, 45, 3)},
         {{30, 0x80}, {31, 4}, {32, 5}}},
        {"number on the SLI-F1", U::SliF1, {}, {Element(OutFnSpeed, 5, 123, 3)}, {{34, 1}, {35, 2}, {36, 3}}},
        {"leading zeros blank", U::SliM, {}, {Element(OutFnSpeedNoZeros, 3, 7, 3, true)}, {{32, 7}}},
        {"letter-prefixed laps", U::SliM, {}, {Element(OutFnLaps3, 0, 7, 2)}, {{27, 'L'}, {28, 0}, {29, 7}}},
        {"letter-prefixed laps: the letter raises the digit count to the SLI-PRO's point", U::SliPro, {},
         {Element(OutFnLaps3, 0, 7, 2)}, {{27, 'L'}, {28, 0}, {29, 0x87}}},
        {"letter-prefixed fuel on the SLI-F1", U::SliF1, {}, {Element(OutFnFuel4, 4, 123, 3)},
         {{33, 'F'}, {34, 1}, {35, 2}, {36, 3}}},
        {"lap time 83.7 s", U::SliM, {}, {Element(OutFnLapTime6, 6, 83.7f, 6)},
         {{33, 1}, {34, 2}, {35, 3}, {36, 7}, {37, 0}, {38, 0}}},
        {"lap time 83.7 s with the SLI-PRO's points", U::SliPro, {}, {Element(OutFnLapTime6, 6, 83.7f, 6)},
         {{33, 0x81}, {34, 0x82}, {35, 0x83}, {36, 7}, {37, 0}, {38, 0}}},
        {"six-digit delta -0.523 s", U::SliM, {}, {Element(OutFnDeltaToBest6, 0, -0.523f, 6)},
         {{27, '-'}, {29, 0}, {30, 5}, {31, 2}, {32, 3}}},
        {"six-digit delta -0.523 s on the SLI-PRO", U::SliPro, {}, {Element(OutFnDeltaToBest6, 0, -0.523f, 6)},
         {{27, '-'}, {29, 0x80}, {30, 5}, {31, 2}, {32, 3}}},
        {"six-digit delta of ten seconds or more", U::SliM, {}, {Element(OutFnDeltaToOptimal6, 6, 12.345f, 6)},
         {{34, 1}, {35, 2}, {36, 3}, {37, 4}, {38, 5}}},
        {"four-digit delta", U::SliM, {}, {Element(OutFnDeltaToBest4, 0, -0.523f, 4)},
         {{27, '-'}, {28, 0}, {29, 5}, {30, 0x82}}},
        {"four-digit positive delta", U::SliM, {}, {Element(OutFnDeltaToOptimal4, 4, 1.5f, 4)},
         {{31, '+'}, {32, 1}, {33, 5}, {34, 0x80}}},
        {"a function the SLI does not show lights no SLI-PRO point", U::SliPro, {},
         {Element(OutFnGearRevs, 0, 50, 3), Element(OutFnDeltaToBest3, 0, 1, 3)}, {}},
        {"a number running past the last character stops there", U::SliM, {}, {Element(OutFnSpeed, 10, 123, 3)},
         {{37, 1}, {38, 2}}},
        {"a position the SLI-F1 does not have", U::SliF1, {}, {Element(OutFnSpeed, 8, 123, 3)}, {}},
        {"a position beyond the twelve characters", U::SliM, {},
         {Element(OutFnLaps3, 12, 7, 2), Element(OutFnDeltaToBest6, 0xFFFFFFFF, 1, 6)}, {}},

        // SimDash: digit positions 0 to 11 at bytes 2 3 4 5 7 6 10 11 12 15 17 16, the LCD text
        // from byte 22 (position 12).
        {"gear", U::SimDash, {}, {Gear(2)}, {{14, 0x14}}},
        {"gear beyond the table", U::SimDash, {}, {Gear(11)}, {{14, 0x80}}},
        {"LED mask: a lit colour LED switches its channel off", U::SimDash, {Colour(1, 10, 20, 30)},
         {LedMask(0x2 | 0x1 << 11)}, {{13, 0x02}, {18, 0x0A}, {20, 0x1E}}},
        {"LED mask: the indicator bits are cleared first", U::SimDash, {LedMask(0x5)}, {LedMask(0x0)},
         {{9, 0x00}, {14, 0x00}}},
        {"LED mask: LEDs 0 and 2 in bit 6 of bytes 14 and 9, the colour LEDs unlit", U::SimDash, {},
         {LedMask(0x5)}, {{9, 0x40}, {14, 0x40}, {18, 0xAF, 3}}},
        {"rev style 99 at 50 %", U::SimDash, {}, {RevStyle(99, 50)}, {{8, 0xFF}}},
        {"custom rev mask leaves the rev LEDs", U::SimDash, {RevStyle(99, 50)}, {RevMask(0x7FFF)}, {}},
        {"letter-prefixed laps on the digits", U::SimDash, {}, {Element(OutFnLaps3, 0, 7, 2)},
         {{2, 0xC1}, {3, 0xD7}, {4, 0x1E}}},
        {"letter-prefixed laps in the text", U::SimDash, {}, {Element(OutFnLaps3, 12, 7, 2)},
         {{22, 'L'}, {23, '0'}, {24, '7'}}},
        {"lap time 83.7 s with its points", U::SimDash, {}, {Element(OutFnLapTime6, 6, 83.7f, 6)},
         {{10, 0x1C}, {11, 0xF2}, {12, 0xBE}, {15, 0x16}, {17, 0xD7}, {16, 0xD7}}},
        {"six-digit delta -0.523 s", U::SimDash, {}, {Element(OutFnDeltaToBest6, 6, -0.523f, 6)},
         {{10, 0x20}, {12, 0xDF}, {15, 0xA7}, {17, 0xF2}, {16, 0xB6}}},
        {"four-digit delta -0.523 s, and the point of position 2 after an element at 0", U::SimDash, {},
         {Element(OutFnDeltaToBest4, 0, -0.523f, 4)}, {{2, 0x20}, {3, 0xDF}, {4, 0xAF}, {5, 0xF2}}},
        {"lap-time text 83.456 s at position 12", U::SimDash, {}, {Element(OutFnLapTime8, 12, 83.456f, 8)},
         {{22, '1'}, {23, ':'}, {24, '2'}, {25, '3'}, {26, '.'}, {27, '4'}, {28, '5'}, {29, '6'}}},
        {"lap-time text 83.7 s", U::SimDash, {}, {Element(OutFnLapTime8, 14, 83.7f, 8)},
         {{24, '1'}, {25, ':'}, {26, '2'}, {27, '3'}, {28, '.'}, {29, '7'}, {30, '0'}, {31, '0'}}},
        {"delta text -0.523 s", U::SimDash, {}, {Element(OutFnDeltaToBest7, 20, -0.523f, 7)},
         {{30, '-'}, {31, '0'}, {32, '0'}, {33, '.'}, {34, '5'}, {35, '2'}, {36, '3'}}},
        {"number at position 3 and the point of position 2", U::SimDash, {}, {Element(OutFnSpeed, 3, 123, 3)},
         {{5, 0x14}, {7, 0xF2}, {6, 0xB6}, {4, 0x08}}},
        {"number at position 9 and the point of position 11", U::SimDash, {}, {Element(OutFnSpeed, 9, 5, 3)},
         {{15, 0xD7}, {17, 0xD7}, {16, 0xA7 | 0x08}}},
        {"number in the text", U::SimDash, {}, {Element(OutFnRpm4, 12, 42, 4)},
         {{22, '0'}, {23, '0'}, {24, '4'}, {25, '2'}}},
        {"a text is cut at the end of the LCD", U::SimDash, {}, {Element(OutFnLapTime8, 40, 83.456f, 8)},
         {{50, '1'}, {51, ':'}, {52, '2'}, {53, '3'}}},
        {"a text at a digit position is dropped", U::SimDash, {},
         {Element(OutFnLapTime8, 0, 83.456f, 8), Element(OutFnDeltaToBest7, 44, 1, 7)}, {}},
        {"six-digit delta in the text: its digits as text", U::SimDash, {}, {Element(OutFnDeltaToBest6, 20, 0.523f, 6)},
         {{31, '0'}, {32, '0'}, {33, '5'}, {34, '2'}, {35, '3'}}},
        {"six-digit negative delta in the text: the sign has no digit there", U::SimDash, {},
         {Element(OutFnDeltaToSessionBest6, 30, -12.345f, 6)}, {{41, '1'}, {42, '2'}, {43, '3'}, {44, '4'}, {45, '5'}}},
        {"four-digit delta in the text", U::SimDash, {}, {Element(OutFnDeltaToBest4, 20, 1.5f, 4)},
         {{31, '1'}, {32, '5'}, {33, '0'}}},
        {"a delta at position 11: the sign on the last digit, the digits in the text", U::SimDash, {},
         {Element(OutFnDeltaToBest6, 11, -1, 6)}, {{16, 0x20}, {22, '0'}, {23, '1'}, {24, '0'}, {25, '0'}, {26, '0'}}},
        {"a delta beyond the text is dropped", U::SimDash, {},
         {Element(OutFnDeltaToBest4, 43, -1, 4), Element(OutFnDeltaToBest6, 44, -1, 6)}, {}},
        {"a number in the text: a negative value, wrapped above 2^31, shows as negative", U::SimDash, {},
         {Element(OutFnOilTemp, 12, -5.0f, 3)}, {{22, '-'}, {23, '0'}, {24, '5'}}},
        {"a number in the text: the text of the largest value is cut at the end of the LCD", U::SimDash, {},
         {Element(OutFnOilTemp, 40, 4.0e9f, 10)}, {{50, '-'}, {51, '2'}, {52, '9'}, {53, '4'}}},

        // Fanatec blocks: display 0-4, LEDs 5-9, rumble A 10-14, rumble B 15-19.
        {"gear code 12 shows 11", U::CslBase, {}, {Gear(12)}, {{2, 0x06}, {3, 0x06}}},
        {"gear code 11 shows 10", U::FanatecWheel, {}, {Gear(11)}, {{2, 0x06}, {3, 0x3F}}},
        {"gear revs: gear 4 at 60 % shows ^ 3 a", U::CslBase, {}, {Element(OutFnGearRevs, 4, 60)},
         {{2, 0x38}, {3, 0x4F}, {4, 0x0E}}},
        {"fake revs at 100 %: the gear blank, the full ring", U::CslBase, {}, {Element(OutFnFakeRevs, 4, 100)},
         {{2, 0x39}, {4, 0x0F}}},
        {"gear revs below 25 %", U::CslBase, {}, {Element(OutFnGearRevs, 1, 10)},
         {{2, 0x08}, {3, 0x54}, {4, 0x08}}},
        {"LED mask bit 10 lights the three dots on a wheel that is no base", U::FanatecWheel, {},
         {LedMask(0x7FF)}, {{2, 0x80, 3}}},
        {"LED mask on a base: the nine LEDs and the dots", U::CslBase, {}, {LedMask(0x5FF)},
         {{2, 0x80, 3}, {6, 0x01}, {7, 0xFF}}},
        {"wheel rumble at 30 on a base", U::CslBase, {}, {Element(OutFnWheelRumble, 1, 30)},
         {{11, 0x03}, {12, 0x50}, {13, 0x50}, {14, 0x01}}},
        {"wheel rumble at 0 on a base", U::CslBase, {}, {Element(OutFnWheelRumble, 1, 0)}, {{11, 0x03}}},
        {"engine rumble at 60 on a base", U::CslBase, {}, {Element(OutFnEngineRumble, 1, 60)},
         {{11, 0x03}, {12, 120}, {13, 120}, {14, 0x01}}},
        {"pedal rumble at 30 on a base", U::CslBase, {}, {Element(OutFnPedalRumble, 1, 30)},
         {{16, 0x04}, {18, 60}, {19, 0x01}}},
        {"pedal rumble at 30 on the pedals", U::FanatecPedals, {}, {Element(OutFnPedalRumble, 1, 30)},
         {{11, 0x04}, {13, 60}}},
        {"wheel rumble beyond 100 on the pedals", U::FanatecPedals, {}, {Element(OutFnWheelRumble, 1, 250)},
         {{11, 0x04}, {12, 200}}},
        {"rev style 99 at 50 %", U::CslBase, {}, {RevStyle(99, 50)}, {{6, 0x01}, {7, 0xF0}}},
        {"custom rev mask leaves the LEDs", U::CslBase, {RevStyle(99, 50)}, {RevMask(0x1FF)}, {}},
        {"letter-prefixed laps", U::CslBase, {}, {Element(OutFnLaps3, 0, 7, 2)}, {{2, 0x38}, {3, 0x3F}, {4, 0x07}}},
        {"three-digit delta -0.523 s", U::FanatecWheel, {}, {Element(OutFnDeltaToBest3, 0, -0.523f, 3)},
         {{2, 0xBF}, {3, 0x6D}, {4, 0xDB}}},
        {"three-digit delta 1.25 s", U::CslBase, {}, {Element(OutFnDeltaToOptimal3, 0, 1.25f, 3)},
         {{2, 0x86}, {3, 0x5B}, {4, 0x6D}}},
        {"number with leading zeros blank", U::CslBase, {}, {Element(OutFnSpeedNoZeros, 0, 7, 3, true)}, {{4, 0x07}}},
        {"a position beyond the three digits", U::CslBase, {},
         {Element(OutFnSpeed, 3, 7, 1), Element(OutFnLaps3, 3, 7, 2)}, {}},
        {"times and six-digit deltas are not shown", U::CslBase, {},
         {Element(OutFnLapTime6, 0, 83.7f, 6), Element(OutFnDeltaToBest6, 0, 1, 6)}, {}},

        // HID wheels: the 10-byte LED report.
        {"G27 LED mask: the command and its five LEDs", U::G27, {}, {LedMask(0xFF)}, {{3, 0x1F}}},
        {"SRW-S1 LED mask: fifteen LEDs over two bytes", U::SrwS1, {}, {LedMask(0xFFFF)}, {{2, 0xFF}, {3, 0x7F}}},
        {"G27 rev style 99 at 20 %", U::G27, {}, {RevStyle(99, 20)}, {{3, 0x03}}},
        {"custom rev mask leaves the wheel", U::G27, {}, {RevMask(0x1F)}, {}},

        // GP2 and GPE: raw numbers in fields.
        {"GP2 LED mask: twelve LEDs", U::Gp2, {}, {LedMask(0xFFFFF)}, {{9, 0xFF}, {10, 0x0F}}},
        {"GP2 custom rev mask in the second bar", U::Gp2, {}, {RevMask(0x1FF)}, {{7, 0xFF}}},
        {"GP2 rev style 99 at 27 %", U::Gp2, {}, {RevStyle(99, 27)}, {{3, 0xFF}, {7, 0x07}}},
        {"GP2 gear neutral", U::Gp2, {}, {Gear(1)}, {{2, 8}}},
        {"GP2 laps in byte 19", U::Gp2, {}, {Element(OutFnLaps4, 0, 300, 3)}, {{19, 0x2C}}},
        {"GP2 shows no other letter-prefixed number", U::Gp2, {},
         {Element(OutFnPosition, 0, 3, 2), Element(OutFnFuel3, 0, 3, 2)}, {}},
        {"GP2 lap time 83.7 s as 83700 ms", U::Gp2, {}, {Element(OutFnLapTime6, 1, 83.7f, 6)},
         {{27, 0xF4}, {28, 0x46}, {29, 0x01}}},
        {"GP2 sector time at argument 2", U::Gp2, {}, {Element(OutFnSectorTime, 2, 1.5f, 6)}, {{13, 0xDC}, {14, 0x05}}},
        {"GP2 negative time and an argument without a field", U::Gp2, {},
         {Element(OutFnLapTime6, 1, -1, 6), Element(OutFnLapTime6, 3, 1, 6)}, {}},
        {"GP2 number at position 1", U::Gp2, {}, {Element(OutFnRpm4, 1, 300, 4)}, {{11, 0x2C}, {12, 0x01}}},
        {"GPE lap time at argument 3", U::Gpe, {}, {Element(OutFnLastLapTime, 3, 83.7f, 6)},
         {{49, 0xF4}, {50, 0x46}, {51, 0x01}}},
        {"GPE six-digit delta -0.523 s", U::Gpe, {}, {Element(OutFnDeltaToBest6, 0, -0.523f, 6)},
         {{25, 1}, {27, 0x0B}}},
        {"GPE has no field at position 3", U::Gpe, {}, {Element(OutFnRpm4, 3, 300, 4)}, {}},

        // PROSHIFT.
        {"PROSHIFT LED mask", U::ProShift, {}, {LedMask(0x1234)}, {{2, 0x34}, {3, 0x12}}},
        {"PROSHIFT LED mask clears what was lit", U::ProShift, {LedMask(0xFFFF)}, {LedMask(0x1)},
         {{2, 0x01}, {3, 0x00}}},
        {"PROSHIFT shows no gear", U::ProShift, {}, {Gear(3)}, {}},

        // HCSIM: characters at bytes 2 to 9, the rev bar in byte 11, LEDs in byte 12.
        {"HCSIM LED mask", U::Hcsim, {}, {LedMask(0x1FF)}, {{12, 0xFF}}},
        {"HCSIM rev bar at 50 %, whatever the style", U::Hcsim, {}, {RevStyle(101, 50)}, {{11, 4}}},
        {"HCSIM rev bar beyond 100 %", U::Hcsim, {}, {RevStyle(99, 150)}, {{11, 8}}},
        {"HCSIM custom rev mask leaves the bar", U::Hcsim, {RevStyle(99, 50)}, {RevMask(0xFF)}, {}},
        {"HCSIM letter-prefixed position", U::Hcsim, {}, {Element(OutFnPosition, 0, 3, 2)},
         {{2, 'P'}, {3, '0'}, {4, '3'}}},
        {"HCSIM lap time 83.7 s", U::Hcsim, {}, {Element(OutFnLapTime6, 2, 83.7f, 6)},
         {{4, '1'}, {5, '2'}, {6, '3'}, {7, '7'}, {8, '0'}, {9, '0'}}},
        {"HCSIM six-digit delta -0.523 s", U::Hcsim, {}, {Element(OutFnDeltaToBest6, 1, -0.523f, 6)},
         {{3, '-'}, {5, '0'}, {6, '5'}, {7, '2'}, {8, '3'}}},
        {"HCSIM four-digit delta 1.5 s", U::Hcsim, {}, {Element(OutFnDeltaToBest4, 0, 1.5f, 4)},
         {{2, '+'}, {3, '1'}, {4, '5'}, {5, '0'}}},
        {"HCSIM delta past the last character stays off the bar", U::Hcsim, {RevStyle(99, 100)},
         {Element(OutFnDeltaToBest6, 4, -0.523f, 6)}, {{6, '-'}, {8, '0'}, {9, '5'}}},
        {"HCSIM position beyond the eight characters", U::Hcsim, {}, {Element(OutFnSpeed, 8, 1, 3)}, {}},

        // SP: characters at bytes 2 to 4, LEDs from byte 5, rumble in byte 14.
        {"SP second gear", U::Sp, {}, {Gear(2)}, {{3, 1}}},
        {"SP eleventh gear", U::Sp, {}, {Gear(12)}, {{2, 1}, {3, 1}}},
        {"SP gear revs at 100 %: the gear in brackets", U::Sp, {}, {Element(OutFnGearRevs, 4, 100)},
         {{2, '['}, {3, 3}, {4, ']'}}},
        {"SP fake revs below 100 %", U::Sp, {}, {Element(OutFnFakeRevs, 4, 99.9f)}, {{3, 3}}},
        {"SP LED mask: eleven LEDs", U::Sp, {}, {LedMask(0xFFFF)}, {{5, 1, 11}}},
        {"SP custom rev mask: nine LEDs", U::Sp, {}, {RevMask(0xFFFF)}, {{5, 1, 9}}},
        {"SP rev style 99 at 100 %", U::Sp, {}, {RevStyle(99, 100)}, {{5, 1, 9}}},
        {"SP wheel rumble", U::Sp, {}, {Element(OutFnWheelRumble, 1, 30)}, {{14, 60}}},
        {"SP wheel rumble switched off, engine rumble", U::Sp, {},
         {Element(OutFnWheelRumble, 0, 30), Element(OutFnEngineRumble, 1, 30)}, {}},
        {"SP letter-prefixed laps", U::Sp, {}, {Element(OutFnLaps3, 0, 7, 2)}, {{2, 'L'}, {3, 0}, {4, 7}}},
        {"SP four-digit delta: the hundredths with their point in byte 5", U::Sp, {},
         {Element(OutFnDeltaToOptimal4, 0, 1.5f, 4)}, {{2, '+'}, {3, 1}, {4, 5}, {5, 0x80}}},
        {"SP four-digit delta over a lit LED 0", U::Sp, {LedMask(0x1)}, {Element(OutFnDeltaToBest4, 0, -0.523f, 4)},
         {{2, '-'}, {3, 0}, {4, 5}, {5, 0x82}}},
        {"SP four-digit delta at the last character runs on into bytes 5 to 7", U::Sp, {},
         {Element(OutFnDeltaToBest4, 2, -0.523f, 4)}, {{4, '-'}, {5, 0}, {6, 5}, {7, 0x82}}},
        {"SP number", U::Sp, {}, {Element(OutFnSpeed, 1, 42, 2)}, {{3, 4}, {4, 2}}},
        {"SP position beyond the three characters", U::Sp, {},
         {Element(OutFnSpeed, 3, 42, 2), Element(OutFnGear, 3, 2)}, {}},

        // GP2SP and GP2SP-64: gear byte 2, rev bar byte 3, LEDs bytes 4 and 5.
        {"GP2SP gear neutral", U::Gp2Sp, {}, {Gear(1)}, {{2, 9}}},
        {"GP2SP fourth gear", U::Gp2Sp, {}, {Gear(5)}, {{2, 4}}},
        {"GP2SP LED mask", U::Gp2Sp, {}, {LedMask(0xFFFF)}, {{4, 0xFF}, {5, 0x0F}}},
        {"GP2SP custom rev mask", U::Gp2Sp, {}, {RevMask(0x1FF)}, {{3, 0xFF}}},
        {"GP2SP rev style 99 at 50 %", U::Gp2Sp, {}, {RevStyle(99, 50)}, {{3, 0x0F}}},
        {"GP2SP other rev styles leave the bar", U::Gp2Sp, {RevStyle(99, 50)}, {RevStyle(100, 100)}, {}},
        {"GP2SP laps in channel 1", U::Gp2Sp, {}, {Element(OutFnLaps4, 1, 300, 3)}, {{47, 0x2C}, {48, 0x01}}},
        {"GP2SP lap time 83.7 s", U::Gp2Sp, {}, {Element(OutFnLapTime6, 1, 83.7f, 6)},
         {{57, 0xF4}, {58, 0x46}, {59, 0x01}}},
        {"GP2SP delta -0.523 s as -52 hundredths", U::Gp2Sp, {}, {Element(OutFnDeltaToBest6, 0, -0.523f, 6)},
         {{39, 0xCC}, {40, 0xFF}}},
        {"GP2SP delta beyond 16 bits is held at the end", U::Gp2Sp, {}, {Element(OutFnDeltaToBest6, 2, 400, 6)},
         {{45, 0xFF}, {46, 0x7F}}},
        {"GP2SP number in channel 2", U::Gp2Sp, {}, {Element(OutFnRpm5, 2, 300, 5)}, {{22, 0x2C}, {23, 0x01}}},
        {"GP2SP-64 LED mask clears the mode byte", U::Gp2Sp64, {Element(OutFnTurbo, 44, 1, 3)}, {LedMask(0x1)},
         {{4, 1}, {63, 0}}},
        {"GP2SP-64 report byte", U::Gp2Sp64, {}, {Element(OutFnReportByte, 0x1AB, 0)}, {{62, 0xAB}}},
        {"GP2SP-64 lap time at argument 2", U::Gp2Sp64, {}, {Element(OutFnBestLapTime, 2, 83.7f, 6)},
         {{38, 0xF4}, {39, 0x46}, {40, 0x01}}},
        {"GP2SP-64 delta at argument 2, none at 1", U::Gp2Sp64, {},
         {Element(OutFnDeltaToBest6, 2, -0.523f, 6), Element(OutFnDeltaToBest6, 1, -0.523f, 6)},
         {{32, 0xCC}, {33, 0xFF}}},
        {"GP2SP has no report byte", U::Gp2Sp, {}, {Element(OutFnReportByte, 5, 0)}, {}},

        // Thrustmaster: the LED mask in bytes 4 and 5.
        {"TM LED mask", U::Tm, {}, {LedMask(0x12345)}, {{4, 0x45}, {5, 0x23}}},
        {"TM style 99 at 100 %: all sixteen", U::Tm, {}, {RevStyle(99, 100)}, {{4, 0xFF}, {5, 0xFF}}},
        {"TM style 99 far beyond 100 % stays within the mask", U::Tm, {}, {RevStyle(99, 1e9f)},
         {{4, 0xFF}, {5, 0xFF}}},
        {"TM stored style 140 draws the bar", U::Tm, {}, {RevStyle(140, 50)}, {{4, 0xFF}}},
        {"TM style 100 at 100 %", U::Tm, {}, {RevStyle(100, 100)}, {{4, 0xFF}, {5, 0x7F}}},
        {"TM style 102 at 1 % lights LED 0", U::Tm, {}, {RevStyle(102, 1)}, {{4, 0x01}}},
        {"TM style 102 at 100 % lights the last LED", U::Tm, {}, {RevStyle(102, 100)}, {{5, 0x80}}},
        {"TM style 102 far beyond 100 %", U::Tm, {}, {RevStyle(102, 5000)}, {{5, 0x80}}},
        {"TM style 102 at 0 % lights nothing", U::Tm, {LedMask(0xFFFF)}, {RevStyle(102, 0)}, {{4, 0}, {5, 0}}},
        {"TM style 103 at 1 % lights the outermost pair", U::Tm, {}, {RevStyle(103, 1)}, {{4, 0x01}, {5, 0x40}}},
        {"TM style 103 at 100 %", U::Tm, {}, {RevStyle(103, 100)}, {{4, 0x40}, {5, 0x01}}},
        {"TM style 103 far beyond 100 % stays on the bar", U::Tm, {}, {RevStyle(103, 5000)}, {{4, 0x01}, {5, 0x40}}},
        {"TM style 101 leaves the rev bytes", U::Tm, {LedMask(0x1234)}, {RevStyle(101, 50)}, {}},
        {"TM shows no gear", U::Tm, {}, {Gear(3)}, {}},
    };
    return cases;
}

TEST_F(OutputFunctions, EveryKindRendersItsFunctionsIntoItsReport) {
    for (const RenderCase& c : RenderCases()) {
        const UnitInfo& unit = InfoOf(c.unit);
        SCOPED_TRACE(std::string(unit.name) + ": " + c.what);
        Make(c.unit);
        if (!c.setup.empty()) {
            Run(c.setup);
            Send();
            SimHidClearWrites();
        }
        const Bytes before = unit.bytes();
        Run(c.elements);
        const Bytes expected = Changed(before, c.changes);
        EXPECT_EQ(unit.bytes(), expected) << Hex(unit.bytes());
        EXPECT_TRUE(Writes().empty()) << "the apply command writes nothing of these";
        if (IsFanatec(c.unit)) continue;  // its blocks go out as packets of their own

        Send();
        const std::vector<Bytes> writes = Writes();
        if (expected == before && unit.keepsCopy) {
            EXPECT_TRUE(writes.empty()) << "an unchanged report is not written again";
        } else {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(Bytes(writes[0].begin(), writes[0].begin() + static_cast<long>(expected.size())), expected);
        }
    }
}

TEST_F(OutputFunctions, OnlyTheAddressedDeviceChanges) {
    Reset();
    SimHidAdd(InfoOf(Unit::Sp).declare());
    SimHidAdd(InfoOf(Unit::SliPro).declare());
    EnumerateDevices(false);
    ASSERT_EQ(SpDevices.size(), 1u);
    ASSERT_EQ(SliDevices.size(), 1u);
    const Bytes sp = InfoOf(Unit::Sp).bytes();
    ExecuteDeviceCommand(Apply({Element(OutFnSpeed, 0, 123, 3)}, SliDevices[0]->deviceIndex));
    EXPECT_EQ(InfoOf(Unit::Sp).bytes(), sp);
    EXPECT_EQ(SliDevices[0]->dataReport[27], 1);
    ExecuteDeviceCommand(Apply({Element(OutFnSpeed, 0, 456, 3)}, 7));
    EXPECT_EQ(SliDevices[0]->dataReport[27], 1) << "no device 7";
}

TEST_F(OutputFunctions, ElementsAreAppliedInOrderAndACountBeyond64ReadsOnlyThoseHeld) {
    Make(Unit::Hcsim);
    DeviceCommand command = Apply({Element(OutFnSpeed, 0, 111, 3), Element(OutFnSpeed, 0, 222, 3)});
    ExecuteDeviceCommand(command);
    EXPECT_EQ(HcsimDevices[0]->report[2], '2') << "the later element wins";

    // A command in a heap block of its own size: a read beyond its 64 elements would be caught.
    auto held = std::make_unique<DeviceCommand>(command);
    held->elementCount = 1000;
    for (OutputElement& e : held->elements) e = Element(OutFnSpeed, 5, 333, 3);
    ApplyOutputElements(*held, FindAddressedRecords(0));
    EXPECT_EQ(HcsimDevices[0]->report[7], '3');
}

TEST_F(OutputFunctions, SliProPointsStayLitWhenTheSameNumberComesAgain) {
    Make(Unit::SliPro);
    const std::vector<OutputElement> slot = {Element(OutFnSpeed, 0, 123, 3), Element(OutFnLapTime6, 6, 83.7f, 6)};
    Run(slot);
    const Bytes first = InfoOf(Unit::SliPro).bytes();
    EXPECT_EQ(first[29], 0x83);
    for (int update = 0; update < 3; ++update) {
        Run(slot);
        EXPECT_EQ(InfoOf(Unit::SliPro).bytes(), first) << "update " << update;
    }
    // What the SLI does not show is no reason to touch its points.
    Run({Element(OutFnFakeRevs, 0, 100, 3), Element(OutFnDeltaToBest7, 0, 1, 7)});
    EXPECT_EQ(InfoOf(Unit::SliPro).bytes(), first);
}

TEST_F(OutputFunctions, SliBrightnessIsWrittenAtOnce) {
    Make(Unit::SliM);
    SliDevice* sli = SliDevices[0];
    Run({Element(OutFnBrightness, 0, 100)});
    Run({Element(OutFnBrightness, 0, 100)});
    EXPECT_EQ(Writes(), (std::vector<Bytes>{ReportOf(54, {{1, 2}, {2, 100}})})) << "the global brightness, once";
    SimHidClearWrites();

    Run({Element(OutFnBrightness, 4, 50), Element(OutFnBrightness, 4, 50)});
    const Bytes individual = ReportOf(54, {{1, 4}, {2, 255}, {3, 50, 13}, {16, 255, 11}, {27, 255}, {28, 255}});
    EXPECT_EQ(Writes(), (std::vector<Bytes>{individual, individual})) << "no change test for the groups";
    EXPECT_EQ(SliBrightnessGroups[3], 50u);
    SimHidClearWrites();

    Run({Element(OutFnBrightness, 2, -1.0f), Element(OutFnBrightness, 6, 10)});
    EXPECT_TRUE(Writes().empty()) << "-1 changes no group; argument 6 is no brightness";
    EXPECT_EQ(SliBrightnessGroups[1], 255u);

    SettingsOf(0).outputOff = 1;
    Run({Element(OutFnBrightness, 0, 20)});
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(sli->lastGlobalBrightness, 20) << "stored, not written, while output is off";
    EXPECT_EQ(sli->globalBrightnessReport[2], 20);
}

TEST_F(OutputFunctions, SimDashAndThrustmasterBrightnessAreWrittenWhenTheyChange) {
    Make(Unit::SimDash);
    Run({Element(OutFnBrightness, 3, 200), Element(OutFnBrightness, 0, 200)});
    Bytes brightness = ReportOf(65, {{1, SimDashBrightnessType}, {2, 200}});
    EXPECT_EQ(Writes(), (std::vector<Bytes>{brightness}));

    Make(Unit::Tm);
    Run({Element(OutFnBrightness, 0, 127), Element(OutFnBrightness, 0, 100)});
    EXPECT_EQ(Writes(), (std::vector<Bytes>{{0x60, 0x00, 0x41, 0x10, 50, 0x00}})) << "127 and 100 both give 50";
}

TEST_F(OutputFunctions, FanatecSteeringRangeGoesOutAsThreePacketsOnce) {
    struct Case {
        Unit unit;
        float range;
        uint8_t reportId, low, high;
    } cases[] = {
        {Unit::CslBase, 540, 0, 0x1C, 0x02},
        {Unit::ClubSportBase, 540, 1, 0x84, 0x03},  // numbered reports; this base takes 900 only
        {Unit::CslBase, 1080, 0, 0x38, 0x04},
        {Unit::CslBase, 90, 0, 0x5A, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        Make(c.unit);
        SettingsOf(0).outputOff = 1;  // written whatever the device's output switch says
        Run({Element(OutFnSteeringRange, 0, c.range), Element(OutFnSteeringRange, 0, c.range)});
        const Bytes empty = {c.reportId, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(Writes(), (std::vector<Bytes>{empty, empty, {c.reportId, 0xF8, 0x81, c.low, c.high, 0, 0, 0}}));
    }
    Make(Unit::CslBase);
    const float ignored[] = {85.0f, 1080.5f, -540.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f};
    for (float range : ignored) Run({Element(OutFnSteeringRange, 0, range)});
    EXPECT_TRUE(Writes().empty()) << "a range outside 90 to 1080 is ignored";
    EXPECT_EQ(FanatecDevices[0]->lastSteeringRange, 0);
}

TEST_F(OutputFunctions, FanatecSteeringRangeThatFailsIsNotWrittenAgain) {
    Make(Unit::CslBase);
    SimHidSetFailures(id, SimFailWrite);
    Run({Element(OutFnSteeringRange, 0, 540)});
    const std::vector<std::string> lines = LoggedSinceOpen();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1: Error sending Fanatec WheelAngle"), 3);
    EXPECT_EQ(FanatecDevices[0]->lastSteeringRange, 540);
    SimHidSetFailures(id, 0);
    Run({Element(OutFnSteeringRange, 0, 540)});
    EXPECT_TRUE(Writes().empty());
}

TEST_F(OutputFunctions, FanatecRumbleFunctionsSetTheirMotorsFlags) {
    Make(Unit::CslBase);
    FanatecDevice* base = FanatecDevices[0];
    Run({Element(OutFnPedalRumble, 1, 10)});
    EXPECT_EQ(base->pedalRumbleOn, 1);
    EXPECT_EQ(base->wheelRumbleOn, 0);
    Run({Element(OutFnEngineRumble, 2, 10), Element(OutFnPedalRumble, 0, 0)});
    EXPECT_EQ(base->wheelRumbleOn, 1);
    EXPECT_EQ(base->pedalRumbleOn, 0);
    Run({Element(OutFnWheelRumble, 0, 0)});
    EXPECT_EQ(base->wheelRumbleOn, 0);

    // The send writes the rumble block while a flag is set, then zeroes it.
    Make(Unit::CslBase);
    Run({Element(OutFnWheelRumble, 1, 30)});
    Send();
    EXPECT_EQ(Writes(), (std::vector<Bytes>{{0x00, 0xF8, 0x09, 0x01, 0x03, 0x50, 0x50, 0x01}}));
}

TEST_F(OutputFunctions, SimDashColourIsKeptInTheRecord) {
    Make(Unit::SimDash);
    SimDashDevice* dash = SimDashDevices[0];
    const Bytes before = InfoOf(Unit::SimDash).bytes();
    Run({Colour(1, 255.9f, 128, 7)});
    EXPECT_EQ(dash->colourSet, 1);
    EXPECT_EQ(Bytes(dash->colour, dash->colour + 3), (Bytes{0xFF, 0x80, 0x07}));
    EXPECT_EQ(InfoOf(Unit::SimDash).bytes(), before) << "the colour reaches the report through the LED mask";
    Run({LedMask(0)});
    EXPECT_EQ(Bytes(dash->dataReport + 18, dash->dataReport + 21), (Bytes{0xFF, 0x80, 0x07}));
    Run({Colour(0, 1, 0, 0)});
    EXPECT_EQ(dash->colourSet, 0);
    EXPECT_EQ(dash->colour[0], 1);

    // Each channel's value is taken whole, negative ones wrapped, NaN as 0 and values beyond
    // 32 bits as their nearest end, the same for the extras as for the value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Run({Colour(1, -1.5f, nan, 5e9f)});
    EXPECT_EQ(Bytes(dash->colour, dash->colour + 3), (Bytes{0xFF, 0x00, 0xFF}));
    Run({Colour(1, 258.0f, -3e9f, -2.0f)});
    EXPECT_EQ(Bytes(dash->colour, dash->colour + 3), (Bytes{0x02, 0x00, 0xFE}));
}

TEST_F(OutputFunctions, AFunctionAKindDoesNotShowLeavesItsReport) {
    // Every code on every kind that ignores it: no byte changes.
    struct Case {
        Unit unit;
        std::vector<uint32_t> codes;
    } cases[] = {
        {Unit::Tm, {OutFnGear, OutFnSpeed, OutFnLaps3, OutFnLapTime6, OutFnDeltaToBest6, OutFnLcdColour}},
        {Unit::ProShift, {OutFnBrightness, OutFnRevLights, OutFnSpeed, OutFnLapTime8, OutFnReportByte}},
        {Unit::G27, {OutFnGear, OutFnSpeed, OutFnBrightness, OutFnWheelRumble, OutFnDeltaToBest3}},
        {Unit::Gp2, {OutFnDeltaToBest6, OutFnDeltaToBest4, OutFnGearRevs, OutFnLapTime8, OutFnSteeringRange}},
        {Unit::SliM, {OutFnWheelRumble, OutFnSteeringRange, OutFnGearRevs, OutFnDeltaToBest7, OutFnReportByte}},
        {Unit::SimDash, {OutFnWheelRumble, OutFnSteeringRange, OutFnReportByte}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(InfoOf(c.unit).name);
        Make(c.unit);
        const Bytes before = InfoOf(c.unit).bytes();
        for (uint32_t code : c.codes) Run({Element(code, 20, 1, 0)});
        EXPECT_EQ(InfoOf(c.unit).bytes(), before);
    }
}

}  // namespace
