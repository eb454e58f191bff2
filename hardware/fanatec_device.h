// Fanatec wheel bases, wheels and pedals (vendor ids 0EB7, 02CA and 1209). Every output
// report is 8 bytes: the 3-byte header (report id, F8, 09) and one 5-byte command block: the
// rim's three 7-segment digits, its nine rev LEDs, one of the two rumble motors, or the
// steering range. Each block keeps the copy last written and goes out only when it changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int FanatecBlockLength = 5;
constexpr int FanatecReportLength = 8;
constexpr int FanatecDigitCount = 3;
constexpr int FanatecLedCount = 9;
constexpr uint32_t FanatecSendIntervalMs = 40;

using FanatecBlock = std::array<uint8_t, FanatecBlockLength>;

// 7-segment glyphs: bit 0 = segment a ... bit 6 = segment g, bit 7 the digit's dot.
extern const DigitGlyphs FanatecDigitGlyphs;
extern const uint8_t (&kSevenSegmentDigits)[10];
// Rows 0 to 45, for the characters "5" to "b": r, n, 1 to 9, 0, A to Z, then "[" (blank) and
// the seven bar glyphs of "\\", "]", "^", "_", "`", "a" and "b".
extern const uint8_t kSevenSegmentLetters[46];
constexpr char FirstLetterCharacter = '5';

struct FanatecDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;   // the slot's output device
    uint16_t productId;  // after mapping: 0005 becomes 0E04, DAA0 becomes 038E
    std::array<uint8_t, 3> header;  // report id, F8, 09
    FanatecBlock display;           // 01 02 g0 g1 g2
    FanatecBlock leds;              // 08 h l 00 00: LED 0 in bit 0 of h, LEDs 1 to 8 in bits 7 to 0 of l
    FanatecBlock rumbleA;           // 01 03 x y z: the wheel's motor (01 04 on pedals)
    FanatecBlock rumbleB;           // xx 04 x y z: the pedal motor behind a base
    FanatecBlock sentDisplay;
    FanatecBlock sentLeds;
    FanatecBlock sentRumbleA;
    FanatecBlock sentRumbleB;
    uint32_t lastSendTime;  // tick of the last send pass
    uint8_t wheelBase;      // 0001, 0004, 0006, 0007, 038E, 0E03, 0E04
    uint8_t wheelRumbleOn;  // set by the output pass while a rumble function is mapped
    uint8_t pedalRumbleOn;
    uint32_t rimId;  // the rim last detected
    int32_t lastSteeringRange;
};

extern std::vector<FanatecDevice*> FanatecDevices;
extern uint32_t FanatecPresentCount;

// The two pedal sets (1839, 183B): they have one motor and neither display nor LEDs.
bool IsFanatecPedals(uint16_t productId);

// Called by EnumerateDevices for the first collection of a Fanatec interface. False for a
// product id of no Fanatec kind, and when the device could not register (every device index
// taken); otherwise registers the device as its kind does (pedals after the "Pedals" status,
// wheel bases with the rim id read from the base, the other wheels as 9999 before the "Wheel"
// status), appends its record to FanatecDevices and returns true.
bool RegisterFanatecDevice(const HidSlot& slot, uint32_t deviceIndex);

// Reads one input report (at most 10 ms) and returns byte 30, the id of the mounted rim, after
// showing the rim's name in the wheel status. Nothing when no usable report came (no report,
// or reports too short to carry the id); then nothing is shown either.
std::optional<uint32_t> DetectFanatecRim(FanatecDevice* device);

// Zeroes the four command blocks; with the write flag, unless output is disabled, writes the
// off packets at once (rumble B, then rumble A, display and, on a wheel base, LEDs; pedals
// get only their motor's off packet) and keeps them as the copies last written, so the next
// data after a switch-off is written even when it equals what was shown before. True.
bool ClearFanatecOutputs(FanatecDevice* device, bool write);

// Writes the display block when it differs from the copy last written; nothing to pedals or
// with output disabled. False (logged) when the write fails; the copy keeps the block
// regardless, so the same content is not retried.
bool SendFanatecDisplayPacket(FanatecDevice* device);
// The send pass: at most every 40 ms, each block that changed since it was last written
// (display and LEDs not to pedals, LEDs to wheel bases only, the rumble blocks while a rumble
// function is mapped, pedals their motor only); a rumble block is zeroed once written, so
// each rumble command goes out once. False when a write failed.
bool SendFanatecBlocks(FanatecDevice* device);

// Digits of `value` at glyphs `position` on (0 = the left digit), with the display command
// bytes (see WriteDigits).
void SetFanatecDisplayNumber(FanatecDevice* device, uint32_t divisor, uint32_t value, uint32_t digits,
                             uint32_t position, bool blankLeadingZeros);
// Shows three glyphs (left to right) with the display command bytes.
void ShowFanatecGlyphs(FanatecDevice* device, uint8_t left, uint8_t middle, uint8_t right);
// The glyph of a character "5" to "b" of kSevenSegmentLetters; blank for any other character.
uint8_t FanatecLetterGlyph(char character);
// The gear code (0 reverse, 1 neutral, 2 first gear ...): "r", "n", 1 to 9, then 10 and up
// with a leading 1. A gear code beyond the glyph table shows nothing.
void ShowFanatecGear(FanatecDevice* device, uint32_t gearCode);

// Rev LEDs by style from the rev percentage; styles 99 to 104 and 106 (KERS bar on LEDs 0 to
// 2 while kersMax is above 0). Style 105, and anything that is no style (the custom rev mask
// among them), leaves the LED block as it is.
void ComputeFanatecRevLeds(FanatecDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue,
                           uint32_t kersMax);

// One output element into the command blocks (see ApplyOutputElements); the steering range is
// written at once.
void RenderFanatecElement(FanatecDevice& device, ElementView& view);

// Step 0 to 9 of the start-up animation on every Fanatec device, 200 ms each: "VORNELUX"
// scrolls through the display, the LED bar fills in 10 % steps and the motors pulse; step 9
// stops them. Steps from 10 on do nothing.
void PlayFanatecIntroStep(uint32_t step);
