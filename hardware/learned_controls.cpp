#include "hardware/learned_controls.h"

#include <cstring>

#include "hardware/command_trace.h"
#include "hardware/product_ids.h"
#include "settings/function_tables.h"

namespace {

constexpr uint32_t LcdCharacterCount = 32;

bool IsPeekGroup(uint32_t group) {
    return group == GroupPeekLeft || group == GroupPeekRight || group == GroupPeekLcd;
}

bool ControlMatches(const ControlMapping& m, const char* deviceText, uint32_t controlIndex, uint32_t kind,
                    uint32_t value) {
    if (m.index != controlIndex || m.type != kind) return false;
    if (std::strncmp(m.joy, deviceText, DeviceTextLength) != 0) return false;
    return kind == ControlKindButton || (kind == ControlKindAxis && m.value == value);
}

void Show(DeviceSettings& d, OutputSide side, uint32_t group, uint32_t slot) {
    d.shownGroup[side] = group;
    d.shownSlot[side] = slot;
}

void ApplyPeek(DeviceSettings& d, uint32_t group, uint32_t slot, uint32_t value) {
    if (value == 0) {
        std::memcpy(d.shownGroup, d.savedGroup, sizeof d.shownGroup);
        std::memcpy(d.shownSlot, d.savedSlot, sizeof d.shownSlot);
        return;
    }
    std::memcpy(d.savedGroup, d.shownGroup, sizeof d.savedGroup);
    std::memcpy(d.savedSlot, d.shownSlot, sizeof d.savedSlot);
    const OutputSide side = group == GroupPeekLeft ? OutputLeft : group == GroupPeekRight ? OutputRight : OutputLcd;
    Show(d, side, group, slot);
}

void ApplySwitch(DeviceSettings& d, uint32_t group, uint32_t slot) {
    if (group <= GroupPeekLeft)
        Show(d, OutputLeft, GroupSwitchLeft, slot);
    else if (group <= GroupSwitchRight)
        Show(d, OutputRight, GroupSwitchRight, slot);
    else
        Show(d, OutputLcd, GroupSwitchLcd, slot);
}

struct DisplayWidth {
    uint32_t width;  // segment digits
    uint32_t half;   // digits of the left (and of the right) output
};

DisplayWidth WidthOf(uint32_t productId) {
    if (IsFanatecWheelProduct(productId)) return {6, 3};
    if (productId == SliF1ProductId || productId == HcsimProductId) return {8, 4};
    return {12, 6};
}

void SetFlags(DeviceSettings& settings, uint64_t from, uint64_t to, uint8_t flag) {
    for (uint64_t p = from; p <= to && p < DisplayDigitCount; ++p) settings.digitUsed[p] = flag;
}

}  // namespace

void ApplyControlEvent(const char* deviceText, uint32_t controlIndex, uint32_t kind, uint32_t value) {
    if (!deviceText) return;
    for (DeviceSettings* d : DeviceSettingsList) {
        for (uint32_t g = 0; g < MappingGroupCount; ++g) {
            const uint32_t count = d->slotCount[g] < SlotsPerGroup ? d->slotCount[g] : SlotsPerGroup;
            for (uint32_t s = 0; s < count; ++s) {
                if (!ControlMatches(d->slots[g][s], deviceText, controlIndex, kind, value)) continue;
                SendTracedCommand(MakeDeviceCommand(DevCmdBlankDevice, d->deviceIndex));
                if (kind == ControlKindButton && IsPeekGroup(g))
                    ApplyPeek(*d, g, s, value);
                else
                    ApplySwitch(*d, g, s);
            }
        }
    }
}

void SendDeviceSettingsToAll() {
    for (const DeviceSettings* d : DeviceSettingsList) {
        DeviceCommand command = MakeDeviceCommand(DevCmdApplyElements, d->deviceIndex);
        command.elementCount = 2;
        OutputElement& brightness = command.elements[0];
        brightness.functionCode = BrightnessFunction;
        brightness.value = static_cast<float>(d->brightness);
        // The devices take the colour inverted.
        OutputElement& colour = command.elements[1];
        colour.functionCode = LcdColourFunction;
        colour.value = static_cast<float>(255 - static_cast<int64_t>(d->lcdR));
        colour.extra1 = static_cast<float>(255 - static_cast<int64_t>(d->lcdG));
        colour.extra2 = static_cast<float>(255 - static_cast<int64_t>(d->lcdB));
        SendTracedCommand(command);
        command.code = DevCmdSend;
        SendTracedCommand(command);
    }
}

void MarkUsedDisplayDigits(DeviceSettings& settings, uint32_t group, uint32_t slot) {
    if (group >= MappingGroupCount || slot >= SlotsPerGroup) return;
    const DisplayWidth w = WidthOf(settings.productId);
    SetFlags(settings, 0, w.width + LcdCharacterCount - 1, 1);
    if (group == GroupSwitchLcd || group == GroupPeekLcd)
        SetFlags(settings, w.width, w.width + LcdCharacterCount - 1, 0);
    else if (group <= GroupPeekLeft)
        SetFlags(settings, 0, w.half - 1, 0);
    else
        SetFlags(settings, w.half, 2 * w.half - 1, 0);

    const ControlMapping& m = settings.slots[group][slot];
    const uint32_t count = m.functionCount < FunctionsPerSlot ? m.functionCount : FunctionsPerSlot;
    for (uint32_t k = 0; k < count; ++k) {
        const MappedFunction& pair = m.functions[k];
        for (const DisplayMode& row : DisplayModeTable) {
            if (row.modeId != pair.type || row.digits < 2) continue;
            SetFlags(settings, uint64_t{pair.index} + 1, uint64_t{pair.index} + row.digits - 1, 1);
        }
    }
}
