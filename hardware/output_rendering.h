// What the renderings of the output functions on the device kinds share: how a function code
// is rendered, the whole-number terms of an element, the time split of the time and delta
// displays, and the delta renderings of the character rows. Each kind renders an element in
// its own file (its entry's apply function); ApplyOutputElements calls them for every element
// in the table's order.
#pragma once

#include <cstdint>
#include <optional>

#include "hardware/device_command.h"
#include "hardware/report_writer.h"

// How an output function is rendered; every code without a rendering of its own is a number.
enum class FunctionGroup {
    Brightness,     // 0
    SteeringRange,  // 1
    WheelRumble,    // 2 and 85
    PedalRumble,    // 3
    LedMask,        // 4
    RevLights,      // 5
    Gear,           // 6 and 63
    GearRevs,       // 8 and 9: the gear code in the argument, a rev ring around it
    LetterNumber,   // laps, position, fuel and sector: a letter, the number behind it
    Time,           // 31, 32, 83 and 84, in seconds
    Delta6,         // deltas in seconds shown with six digits
    Delta4,         // ... four digits
    Delta3,         // ... three digits
    LapTimeText,    // 76
    DeltaText,      // 77 to 80
    LcdColour,      // 81
    ReportByte,     // 94
    Number,
};
FunctionGroup GroupOf(uint32_t functionCode);

// The letter in front of a letter-prefixed number: L (laps), P (position), F (fuel), S (sector).
char PrefixLetter(uint32_t functionCode);

// One element as the renderings read it. The element itself is the pass's copy, so a rendering
// may raise its digit count for the rules applied after it.
struct ElementView {
    OutputElement& element;
    FunctionGroup group;
    uint32_t w;  // `value` truncated toward zero to 32 bits; a negative value wraps (-1.0: FFFFFFFF)
    // `extra1` and `extra2` are taken the same way (WholeWrapped) where they are used: only the
    // rev lights and the colour read them.
    uint64_t a;  // the argument as a position, wide enough that a + 1 never wraps
};

// `value` truncated toward zero to 32 bits, a negative value wrapped; NaN gives 0 and values
// beyond the 32-bit range their nearest end, so no conversion is undefined.
uint32_t WholeWrapped(float value);
// The whole part of a float, clamped to [low, high] first (NaN gives 0).
int64_t WholeClamped(float value, int64_t low, int64_t high);

// A value in seconds for the time and delta displays: with t = |value|, s = whole(t),
// M = s / 60, S = s mod 60 and ms = whole(t x 1000) mod 1000 (single precision, as the value
// is), x = M x 100000 + S x 1000 + ms.
struct TimeSplit {
    uint64_t x;
    bool negative;  // the value is below 0
};
TimeSplit SplitTime(float seconds);
// whole(seconds x 1000) for the displays that take times in milliseconds; nothing for a
// negative time or one that is no number.
std::optional<uint32_t> WholeMilliseconds(float seconds);
// A number for the 32-bit number writers with its last nine decimal digits kept: every digit
// that a power-of-ten divisor shows stays as it was.
uint32_t LastNineDigits(uint64_t n);

// Sign at `a` ("-" or blank), then the tens and units of the seconds and the three decimals;
// under ten seconds the tens are blank.
void ShowRowDelta6(const DigitRow& row, uint64_t a, const TimeSplit& split);
// Sign ("-" or "+") at `a`, then the units of the seconds, the tenths and the hundredths; with
// `dot` the hundredths' decimal point is lit.
void ShowRowDelta4(const DigitRow& row, uint64_t a, const TimeSplit& split, bool dot);
