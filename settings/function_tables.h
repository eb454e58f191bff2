// The fixed tables that name everything a user can put on a segment display or an LED: the
// numeric display modes (digit count and output function code each), the indicator lights and
// the rev-step lights. Built once at start-up, read-only afterwards, so readers on any thread
// need no lock. Nothing of them is stored: device records keep only mode ids and bit masks.
#pragma once

#include <cstdint>

constexpr int FunctionNameLength = 32;
constexpr int DisplayModeRows = 105;  // 77 filled, the rest zero
constexpr int DisplayModesFilled = 77;
constexpr int LedFunctionRows = 32;
constexpr int IndicatorLedsFilled = 31;
constexpr int RevLedsFilled = 15;

struct DisplayMode {
    uint32_t digits;           // display digits the value occupies
    uint32_t modeId;           // the output function code that shows the value
    uint8_t noLeadingZeros;    // leading zeros are shown blank
    uint8_t wheelDisplayOnly;  // offered only on the Fanatec wheels and Formula Rims
    uint8_t lcdGroupsOnly;     // offered only in the LCD groups 4 and 5 (SimDash: everywhere)
    uint8_t notOnSimDashLcd;   // not offered in the LCD groups of a SimDash
    char name[FunctionNameLength];
};

struct LedFunction {
    uint32_t bit;  // exactly one bit; 0 in an empty row
    char name[FunctionNameLength];
};

extern DisplayMode DisplayModeTable[DisplayModeRows];
extern LedFunction IndicatorLedFunctions[LedFunctionRows];  // bits of DashLightBits / FlagBits
extern LedFunction RevLedFunctions[LedFunctionRows];        // bits of ExtraLightBits

// Fills the three tables. Called first by LoadGlobalConfig, once per run.
void BuildFunctionTables();

// The first of the 105 rows whose mode id equals the code, or null. Code 0 meets the first
// empty row, whose digit count is 0.
const DisplayMode* FindDisplayModeById(uint32_t modeId);
// The row whose whole name equals the text, or null (an empty text matches no row).
const DisplayMode* FindDisplayModeByName(const char* name);

// The LED function of that name (compared over at most 32 characters), the indicator table
// before the rev table; `isRev` tells which table it came from. Null when none has the name.
const LedFunction* FindLedFunctionByName(const char* name, bool& isRev);

// Whether the device settings dialog lists a row: LED rows with a name; display modes with a
// mode id above 5, at most `freeDigits` digits and passing the device's and group's filters.
bool LedFunctionListed(const LedFunction& row);
bool DisplayModeOffered(const DisplayMode& row, uint32_t productId, uint32_t group, uint32_t freeDigits);

// Product ids whose devices have the wheel displays (the rows marked wheelDisplayOnly).
bool IsWheelDisplayProduct(uint32_t productId);
