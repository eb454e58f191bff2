#include "app/device_functions.h"

#include <algorithm>
#include <cstring>

#include "app/device_settings_dialog.h"
#include "hardware/learned_controls.h"
#include "hardware/output_functions.h"

namespace {

constexpr uint32_t LcdLastFree = 38;  // in the LCD groups the count runs to position 43
constexpr uint32_t LastDigitPosition = DisplayDigitCount - 1;

bool InLcdGroup(uint32_t group) { return group == GroupSwitchLcd || group == GroupPeekLcd; }

uint32_t UsedPairs(const ControlMapping& slot) { return std::min<uint32_t>(slot.functionCount, FunctionsPerSlot); }

// The digit marks of a slot before a function is placed at `digit`: the record's marks, the
// function that starts there lifted, every other function's first digit taken.
void MarksAround(const DeviceSettings& record, const ControlMapping& slot, uint32_t digit,
                 uint8_t (&used)[DisplayDigitCount]) {
    std::memcpy(used, record.digitUsed, sizeof used);
    for (uint32_t k = 0; k < UsedPairs(slot); ++k) {
        const MappedFunction& pair = slot.functions[k];
        if (pair.index == digit) {
            const DisplayMode* row = FindDisplayModeById(pair.type);
            const uint64_t last = uint64_t{digit} + (row ? row->digits : 1);
            for (uint64_t p = digit; p < last && p <= LastDigitPosition; ++p) used[p] = 0;
        } else if (pair.index <= LastDigitPosition) {
            used[pair.index] = 1;
        }
    }
}

bool Fits(const uint8_t (&used)[DisplayDigitCount], uint32_t digit, uint32_t digits) {
    if (uint64_t{digit} + digits - 1 > LastDigitPosition) return false;
    for (uint32_t p = digit; p < digit + digits; ++p)
        if (used[p]) return false;
    return true;
}

// A new pair: first on the Fanatec wheels, whose display shows the first function, last
// elsewhere. The count grows once the pairs are in place.
void AddPair(DeviceSettings& record, ControlMapping& slot, MappedFunction pair) {
    const uint32_t count = UsedPairs(slot);
    if (IsFanatecWheelProduct(record.productId)) {
        for (uint32_t k = count; k > 0; --k) slot.functions[k] = slot.functions[k - 1];
        slot.functions[0] = pair;
    } else {
        slot.functions[count] = pair;
    }
    slot.functionCount = count + 1;
}

bool RemovePairAt(ControlMapping& slot, uint32_t digit) {
    const uint32_t count = UsedPairs(slot);
    for (uint32_t k = 0; k < count; ++k) {
        if (slot.functions[k].index != digit) continue;
        for (uint32_t j = k; j + 1 < count; ++j) slot.functions[j] = slot.functions[j + 1];
        slot.functions[count - 1] = MappedFunction{};
        slot.functionCount = count - 1;
        return true;
    }
    return false;
}

bool NameIs(const LedFunction& row, const char* text) {
    return row.name[0] != '\0' && std::strncmp(row.name, text, FunctionNameLength) == 0;
}

OutputElement Element(uint32_t function, uint32_t argument, float value) {
    OutputElement element{};
    element.functionCode = function;
    element.argument = argument;
    element.value = value;
    return element;
}

}  // namespace

bool DigitOnGroupDisplay(const DeviceLayout& layout, uint32_t group, uint32_t digit) {
    const uint32_t right = layout.rightDisplayDigit;
    if (group <= GroupPeekLeft) return digit < right;
    if (InLcdGroup(group) && layout.lcdFirstPosition) return digit >= layout.lcdFirstPosition;
    return digit >= right && digit < 2 * right;
}

bool DigitOnGroupSide(const DeviceLayout& layout, uint32_t group, uint32_t digit) {
    return (group <= GroupPeekLeft) == (digit < layout.rightDisplayDigit);
}

int32_t FreeDigitCount(const DeviceLayout& layout, uint32_t group, uint32_t digit) {
    const int32_t n = layout.displayDigits;
    const int32_t d = static_cast<int32_t>(std::min<uint32_t>(digit, LastDigitPosition));
    const int32_t p = d < n ? d : d - n;
    return (InLcdGroup(group) ? static_cast<int32_t>(LcdLastFree) : n) - p;
}

std::vector<const DisplayMode*> OfferedDisplayModes(uint32_t productId, uint32_t group, int32_t freeDigits) {
    std::vector<const DisplayMode*> offered;
    if (freeDigits <= 0) return offered;
    for (const DisplayMode& row : DisplayModeTable)
        if (DisplayModeOffered(row, productId, group, static_cast<uint32_t>(freeDigits))) offered.push_back(&row);
    return offered;
}

uint32_t FirstDigitOfGroupDisplay(const DeviceLayout& layout, uint32_t group) {
    if (InLcdGroup(group) && layout.lcdFirstPosition) return layout.lcdFirstPosition;
    return FirstDigitOfGroupSide(layout, group);
}

uint32_t FirstDigitOfGroupSide(const DeviceLayout& layout, uint32_t group) {
    return group <= GroupPeekLeft ? 0 : layout.rightDisplayDigit;
}

std::vector<const DisplayMode*> DisplayModesAt(const ControlMapping& slot, uint32_t digit) {
    std::vector<const DisplayMode*> modes;
    for (uint32_t k = 0; k < UsedPairs(slot); ++k) {
        const MappedFunction& pair = slot.functions[k];
        if (pair.type <= OutFnRevLights || pair.index != digit) continue;  // not a display mode
        if (const DisplayMode* row = FindDisplayModeById(pair.type)) modes.push_back(row);
    }
    return modes;
}

FunctionChange ChooseDisplayMode(DeviceSettings& record, uint32_t group, uint32_t page, uint32_t digit,
                                 const DisplayMode* row) {
    if (group >= MappingGroupCount || page >= SlotsPerGroup || digit > LastDigitPosition)
        return FunctionChange::Unchanged;
    ControlMapping& slot = record.slots[group][page];
    if (!row) {
        if (!RemovePairAt(slot, digit)) return FunctionChange::Unchanged;
        MarkUsedDisplayDigits(record, group, page);
        return FunctionChange::Removed;
    }
    uint8_t used[DisplayDigitCount];
    MarksAround(record, slot, digit, used);
    if (UsedPairs(slot) >= FunctionsPerSlot) return FunctionChange::SlotFull;
    if (!Fits(used, digit, row->digits)) return FunctionChange::DoesNotFit;
    MappedFunction* existing = nullptr;
    for (uint32_t k = 0; k < UsedPairs(slot) && !existing; ++k)
        if (slot.functions[k].index == digit) existing = &slot.functions[k];
    if (existing)
        existing->type = row->modeId;
    else
        AddPair(record, slot, {digit, row->modeId});
    MarkUsedDisplayDigits(record, group, page);
    return FunctionChange::Placed;
}

bool LedHasFunction(const DeviceSettings& record, uint32_t led, const char* itemText) {
    if (led >= ExternalLedCount || !itemText) return false;
    for (int r = 0; r < LedFunctionRows; ++r) {
        if (NameIs(IndicatorLedFunctions[r], itemText) && (record.ledlight[led] & IndicatorLedFunctions[r].bit))
            return true;
        if (NameIs(RevLedFunctions[r], itemText) && (record.ledlight2[led] & RevLedFunctions[r].bit)) return true;
    }
    return false;
}

void SetLedFunctions(DeviceSettings& record, uint32_t led, const std::vector<std::string>& selectedItems) {
    if (led >= ExternalLedCount) return;
    const bool hadFunctions = record.ledlight[led] != 0 || record.ledlight2[led] != 0;
    uint32_t indicator = 0, rev = 0;
    if (!(hadFunctions && !selectedItems.empty() && selectedItems.front() == NoFunctionItem)) {
        for (const std::string& item : selectedItems) {
            bool isRev = false;
            const LedFunction* row = FindLedFunctionByName(item.c_str(), isRev);
            if (row) (isRev ? rev : indicator) |= row->bit;
        }
    }
    // Each mask is written once, so the engine never sees an LED without the functions it keeps.
    record.ledlight[led] = indicator;
    record.ledlight2[led] = rev;
}

bool ChangeBrightness(DeviceSettings& record, uint32_t brightness) {
    if (brightness > 255 || static_cast<int64_t>(brightness) == record.brightness) return false;
    record.brightness = static_cast<int32_t>(brightness);
    return true;
}

void SendBrightness(const DeviceSettings& record) {
    const OutputElement element = Element(OutFnBrightness, 0, static_cast<float>(record.brightness));
    SendDeviceElements(record, {&element, 1});
}

void SendLcdColour(const DeviceSettings& record) {
    const OutputElement element = LcdColourElement(record, 0);
    SendDeviceElements(record, {&element, 1});
}

void SendLedPreview(const DeviceSettings& record, uint32_t led, bool lit) {
    const uint32_t mask = lit && led < 32 ? 1u << led : 0;
    OutputElement elements[2] = {Element(OutFnLedMask, 0, static_cast<float>(mask)), LcdColourElement(record, 1)};
    elements[0].mask = mask;
    SendDeviceElements(record, elements);
}
