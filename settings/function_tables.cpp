#include "function_tables.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "settings/device_settings.h"

DisplayMode DisplayModeTable[DisplayModeRows];
// Before the tables are built, every row is zero and row 0 is the first of mode 0.
std::array<uint8_t, IndexedModeIds> FirstRowOfMode = [] {
    std::array<uint8_t, IndexedModeIds> rows;
    rows.fill(NoModeRow);
    rows[0] = 0;
    return rows;
}();
LedFunction IndicatorLedFunctions[LedFunctionRows];
LedFunction RevLedFunctions[LedFunctionRows];

namespace {

struct DisplayModeRow {
    const char* name;
    uint32_t digits;
    uint32_t modeId;
    uint8_t noLeadingZeros, wheelDisplayOnly, lcdGroupsOnly, notOnSimDashLcd;
};

// In row order; the dialog lists them in this order.
const DisplayModeRow DisplayModeRowsFilled[DisplayModesFilled] = {
    {"[3] Speed", 3, 10, 0, 0, 0, 0},
    {"[2] Gear", 2, 63, 1, 1, 0, 0},
    {"[3] Speed (no zeros)", 3, 11, 1, 0, 0, 0},
    {"[3] Speedgear", 3, 7, 1, 1, 0, 0},
    {"[3] Fakerevs", 3, 8, 0, 1, 0, 0},
    {"[3] Gearrevs", 3, 9, 0, 1, 0, 0},
    {"[3] Laps", 3, 12, 0, 0, 0, 0},
    {"[4] Laps", 4, 13, 0, 0, 0, 0},
    {"[3] Laps (no zeros)", 3, 14, 1, 0, 0, 0},
    {"[4] Laps (no zeros)", 4, 15, 1, 0, 0, 0},
    {"[3] Position", 3, 16, 0, 0, 0, 0},
    {"[3] Position (no zeros)", 3, 17, 1, 0, 0, 0},
    {"[3] RPM (x100)", 3, 70, 0, 1, 0, 0},
    {"[3] RPM (x100) (no zeros)", 3, 71, 1, 1, 0, 0},
    {"[3] RPM (x10)", 3, 68, 0, 1, 0, 0},
    {"[3] RPM (x10) (no zeros)", 3, 69, 1, 1, 0, 0},
    {"[4] RPM", 4, 18, 0, 0, 0, 0},
    {"[4] RPM (no zeros)", 4, 20, 1, 0, 0, 0},
    {"[5] RPM", 5, 19, 0, 0, 0, 0},
    {"[5] RPM (no zeros)", 5, 21, 1, 0, 0, 0},
    {"[3] Fuel %", 3, 22, 0, 0, 0, 0},
    {"[3] Fuel % (no zeros)", 3, 23, 1, 0, 0, 0},
    {"[3] Fuel #", 3, 24, 0, 0, 0, 0},
    {"[3] Fuel # (no zeros)", 3, 25, 1, 0, 0, 0},
    {"[4] Fuel #", 4, 26, 0, 0, 0, 0},
    {"[4] Fuel # (no zeros)", 4, 27, 1, 0, 0, 0},
    {"[5] Fuel #", 5, 28, 0, 0, 0, 0},
    {"[5] Fuel # (no zeros)", 5, 29, 1, 0, 0, 0},
    {"[2] Sector", 2, 30, 0, 0, 0, 0},
    {"[6] Laptime", 6, 32, 0, 0, 0, 1},
    {"[6] Sectortime", 6, 31, 0, 0, 0, 1},
    {"[3] Turbo", 3, 34, 1, 0, 0, 0},
    {"[3] Tyre FL pressure", 3, 43, 0, 0, 0, 0},
    {"[3] Tyre FR pressure", 3, 44, 0, 0, 0, 0},
    {"[3] Tyre RL pressure", 3, 45, 0, 0, 0, 0},
    {"[3] Tyre RR pressure", 3, 46, 0, 0, 0, 0},
    {"[3] Tyre FL temp", 3, 39, 1, 0, 0, 0},
    {"[3] Tyre FR temp", 3, 40, 1, 0, 0, 0},
    {"[3] Tyre RL temp", 3, 41, 1, 0, 0, 0},
    {"[3] Tyre RR temp", 3, 42, 1, 0, 0, 0},
    {"[3] Brake FL temp", 3, 35, 1, 0, 0, 0},
    {"[3] Brake FR temp", 3, 36, 1, 0, 0, 0},
    {"[3] Brake RL temp", 3, 37, 1, 0, 0, 0},
    {"[3] Brake RR temp", 3, 38, 1, 0, 0, 0},
    {"[3] Oil temp", 3, 47, 1, 0, 0, 0},
    {"[3] Oil pressure", 3, 48, 1, 0, 0, 0},
    {"[3] Water temp", 3, 49, 1, 0, 0, 0},
    {"[3] Water pressure", 3, 50, 1, 0, 0, 0},
    {"[3] Fuel pressure", 3, 51, 1, 0, 0, 0},
    {"[3] Fuel max", 3, 52, 1, 0, 0, 0},
    {"[4] Fuel max", 4, 53, 1, 0, 0, 0},
    {"[5] Fuel max", 5, 54, 1, 0, 0, 0},
    {"[3] Total cars", 3, 55, 1, 0, 0, 0},
    {"[3] Total laps", 3, 56, 1, 0, 0, 0},
    {"[3] Engine temp", 3, 57, 1, 0, 0, 0},
    {"[6] Delta to best", 6, 33, 0, 0, 0, 1},
    {"[6] Delta to session's best", 6, 58, 0, 0, 0, 1},
    {"[6] Delta to optimal", 6, 59, 0, 0, 0, 1},
    {"[6] Delta to session's optimal", 6, 60, 0, 0, 0, 1},
    {"[7] Delta to best", 7, 80, 0, 0, 1, 0},
    {"[7] Delta to session's best", 7, 77, 0, 0, 1, 0},
    {"[7] Delta to optimal", 7, 78, 0, 0, 1, 0},
    {"[7] Delta to session's optimal", 7, 79, 0, 0, 1, 0},
    {"[4] Delta to best", 4, 67, 0, 0, 0, 1},
    {"[4] Delta to session's best", 4, 64, 0, 0, 0, 1},
    {"[4] Delta to optimal", 4, 65, 0, 0, 0, 1},
    {"[4] Delta to session's optimal", 4, 66, 0, 0, 0, 1},
    {"[3] Delta to best", 3, 75, 0, 1, 0, 0},
    {"[3] Delta to session's best", 3, 72, 0, 1, 0, 0},
    {"[3] Delta to optimal", 3, 73, 0, 1, 0, 0},
    {"[3] Delta to session's optimal", 3, 74, 0, 1, 0, 0},
    {"[3] KERS remaining", 3, 61, 1, 0, 0, 0},
    {"[3] KERS max", 3, 62, 1, 0, 0, 0},
    {"[3] K_LAP deploy", 3, 89, 1, 0, 0, 0},
    {"[8] Laptime", 8, 76, 0, 0, 1, 0},
    {"[6] Laptime last", 6, 83, 0, 0, 0, 1},
    {"[6] Laptime best", 6, 84, 0, 0, 0, 1},
};

struct LedRow {
    uint32_t bitNumber;
    const char* name;
};

// Not in bit order; bit 31 has no row.
const LedRow IndicatorRows[IndicatorLedsFilled] = {
    {3, "Warning ABS"},
    {11, "Warning Battery"},
    {7, "Warning Damage"},
    {2, "Warning Engine"},
    {15, "Warning Fuel low"},
    {14, "Ready-set-go (GO)"},
    {4, "Handbrake"},
    {5, "Headlights"},
    {6, "Warning Oil"},
    {1, "Pit-limiter"},
    {12, "Ready-set-go (READY)"},
    {13, "Ready-set-go (SET)"},
    {9, "Signal Left"},
    {10, "Signal Right"},
    {16, "Stalled"},
    {8, "Warning Traction-Control"},
    {0, "Upshift"},
    {19, "Flag Black"},
    {18, "Flag Blue"},
    {22, "Flag Finish"},
    {24, "Flag Five-to-go"},
    {26, "Flag Green"},
    {25, "Flag One-to-green"},
    {21, "Flag Red"},
    {20, "Flag Yellow"},
    {17, "Flag White"},
    {23, "Flag Ten-to-go"},
    {27, "Headlights (high-beam)"},
    {28, "Cruisecontrol"},
    {29, "ABS (virtual/rumble)"},
    {30, "DRS Active"},
};

// Row r lights on bit r.
const char* const RevNames[RevLedsFilled] = {
    "Revleds 011%", "Revleds 022%", "Revleds 033%", "Revleds 044%", "Revleds 055%",
    "Revleds 066%", "Revleds 077%", "Revleds 088%", "Revleds 100%", "KERS 025%",
    "KERS 050%",    "KERS 075%",    "KERS 100%",    "DRS Detection", "DRS Zone",
};

void CopyName(char (&field)[FunctionNameLength], const char* name) {
    std::memset(field, 0, sizeof field);
    std::snprintf(field, sizeof field, "%s", name);
}

const LedFunction* FindLedRow(const LedFunction (&table)[LedFunctionRows], const char* name) {
    for (const LedFunction& row : table) {
        if (row.name[0] != '\0' && std::strncmp(row.name, name, FunctionNameLength) == 0) return &row;
    }
    return nullptr;
}

bool InLcdGroup(uint32_t group) {
    return group == GroupSwitchLcd || group == GroupPeekLcd;
}

void IndexModeIds() {
    FirstRowOfMode.fill(NoModeRow);
    for (int r = DisplayModeRows - 1; r >= 0; --r) {
        const uint32_t id = DisplayModeTable[r].modeId;
        if (id < IndexedModeIds) FirstRowOfMode[id] = static_cast<uint8_t>(r);
    }
}

}  // namespace

void BuildFunctionTables() {
    std::memset(DisplayModeTable, 0, sizeof DisplayModeTable);
    for (int r = 0; r < DisplayModesFilled; ++r) {
        const DisplayModeRow& source = DisplayModeRowsFilled[r];
        DisplayMode& row = DisplayModeTable[r];
        row.digits = source.digits;
        row.modeId = source.modeId;
        row.noLeadingZeros = source.noLeadingZeros;
        row.wheelDisplayOnly = source.wheelDisplayOnly;
        row.lcdGroupsOnly = source.lcdGroupsOnly;
        row.notOnSimDashLcd = source.notOnSimDashLcd;
        CopyName(row.name, source.name);
    }
    for (int r = 0; r < IndicatorLedsFilled; ++r) {
        IndicatorLedFunctions[r].bit = 1u << IndicatorRows[r].bitNumber;
        CopyName(IndicatorLedFunctions[r].name, IndicatorRows[r].name);
    }
    for (int r = 0; r < RevLedsFilled; ++r) {
        RevLedFunctions[r].bit = 1u << r;
        CopyName(RevLedFunctions[r].name, RevNames[r]);
    }
    IndexModeIds();
}

const DisplayMode* ScanDisplayModesById(uint32_t modeId) {
    for (const DisplayMode& row : DisplayModeTable) {
        if (row.modeId == modeId) return &row;
    }
    return nullptr;
}

const DisplayMode* FindDisplayModeByName(const char* name) {
    if (!name || name[0] == '\0') return nullptr;
    for (const DisplayMode& row : DisplayModeTable) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

const LedFunction* FindLedFunctionByName(const char* name, bool& isRev) {
    isRev = false;
    if (!name || name[0] == '\0') return nullptr;
    if (const LedFunction* row = FindLedRow(IndicatorLedFunctions, name)) return row;
    const LedFunction* row = FindLedRow(RevLedFunctions, name);
    isRev = row != nullptr;
    return row;
}

bool LedFunctionListed(const LedFunction& row) {
    return row.name[0] != '\0';
}

bool IsWheelDisplayProduct(uint32_t productId) {
    return IsFanatecWheelProduct(productId) || productId == FormulaRimProductId || productId == FormulaRim2ProductId;
}

bool DisplayModeOffered(const DisplayMode& row, uint32_t productId, uint32_t group, uint32_t freeDigits) {
    if (row.modeId <= 5 || row.digits > freeDigits) return false;
    if (IsWheelDisplayProduct(productId)) return !(row.lcdGroupsOnly && !InLcdGroup(group));
    if (row.wheelDisplayOnly) return false;
    if (productId == SimDashProductId) return !(row.notOnSimDashLcd && InLcdGroup(group));
    return !(row.lcdGroupsOnly && !InLcdGroup(group));
}
