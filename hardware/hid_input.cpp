#include "hardware/hid_input.h"

#include <algorithm>
#include <cstring>

#include "app/log.h"

HidInputState HidInputStates[MaxHidSlots];

namespace {

constexpr uint32_t ReportBufferLength = 1024;

void SendEvent(HidInputState& state, uint32_t code, uint32_t parameter, uint32_t value) {
    state.event.code = code;
    state.event.parameter = parameter;
    state.event.value = value;
    HandleUiCommand(state.event);
}

void ReportButtonChanges(HidInputState& state) {
    for (uint32_t b = 0; b < InputButtonCount; ++b) {
        if (state.currentButtons[b] == state.previousButtons[b]) continue;
        SendEvent(state, UiCmdButtonEvent, b, state.currentButtons[b] ? ButtonPressed : ButtonReleased);
        state.previousButtons[b] = state.currentButtons[b];
    }
}

// A hat direction is a press at once followed by its release; the centred hat sends nothing.
void ReportValueChanges(HidInputState& state) {
    for (int k = 0; k < InputValueCount; ++k) {
        if (state.currentValues[k] == state.previousValues[k]) continue;
        uint32_t value = state.currentValues[k];
        if (state.currentUsages[k] != HatSwitchUsage) {
            SendEvent(state, UiCmdValueEvent, state.currentUsages[k], value);
        } else if (value != HatCentred) {
            SendEvent(state, UiCmdButtonEvent, HatButtonBase + value, ButtonPressed);
            SendEvent(state, UiCmdButtonEvent, HatButtonBase + value, ButtonReleased);
        }
        state.previousValues[k] = value;
        state.previousUsages[k] = state.currentUsages[k];
    }
}

// One usage's value into entry k; a parser failure is recorded and leaves the entry zero.
void DecodeValue(const HidSlot& slot, uint16_t usagePage, uint32_t usage, const uint8_t* report, uint32_t length,
                 int k, uint32_t* values, uint32_t* usages) {
    uint32_t value = 0;
    if (HidGetUsageValue(slot.preparsedData, usagePage, 0, static_cast<uint16_t>(usage), report, length, &value)) {
        usages[k] = usage;
        values[k] = value;
    } else {
        HidRegisterError(slot.inputDevice);
    }
}

void DecodeValues(const HidSlot& slot, const uint8_t* report, uint32_t length, uint32_t* values, uint32_t* usages) {
    int k = 0;
    for (uint32_t i = 0; i < slot.capabilities.numberInputValueCaps && k < InputValueCount; ++i) {
        const HidValueCaps& caps = slot.valueCaps[i];
        if (caps.isRange) {
            LogLine(8, "HID value isRange");
            if (caps.usageMin > caps.usageMax) continue;
            for (uint32_t u = caps.usageMin; u <= caps.usageMax && k < InputValueCount; ++u, ++k) {
                LogLine(9, "HID value isRange iterate");
                DecodeValue(slot, caps.usagePage, u, report, length, k, values, usages);
                LogLine(9, "HID value isRange iterated value");
            }
        } else {
            LogLine(8, "HID value NotRange");
            DecodeValue(slot, caps.usagePage, caps.usageMin, report, length, k, values, usages);
            LogLine(9, "HID value NotRange value");
            ++k;
        }
    }
}

void DecodeButtons(const HidSlot& slot, const uint8_t* report, uint32_t length, uint8_t* buttons) {
    for (uint32_t i = 0; i < slot.capabilities.numberInputButtonCaps; ++i) {
        const HidButtonCaps& caps = slot.buttonCaps[i];
        if (!caps.isRange) continue;
        LogLine(8, "HID button isRange");
        uint16_t pressed[InputButtonCount];
        uint32_t count = std::min<uint32_t>(HidMaxUsageListLength(slot.preparsedData, caps.usagePage), InputButtonCount);
        if (!HidGetUsages(slot.preparsedData, caps.usagePage, 0, pressed, &count, report, length)) {
            HidRegisterError(slot.inputDevice);
            continue;
        }
        LogLine(9, "HID button isRange value");
        for (uint32_t p = 0; p < count && p < InputButtonCount; ++p)
            if (pressed[p] < InputButtonCount) buttons[pressed[p]] = 1;
    }
}

}  // namespace

bool ReadHidInputState(uint32_t slotNumber, uint8_t* buttons, uint32_t* values, uint32_t* usages) {
    if (slotNumber >= static_cast<uint32_t>(MaxHidSlots)) return false;
    const HidSlot& slot = HidSlots[slotNumber];
    if (!slot.present || !slot.inputDevice) return false;
    uint8_t report[ReportBufferLength] = {};
    uint32_t length = std::min<uint32_t>(slot.capabilities.inputReportByteLength, ReportBufferLength);
    if (HidReadTimeout(slot.inputDevice, report, length, 0) <= 0) return false;
    LogLine(8, "HID got input");
    DecodeValues(slot, report, length, values, usages);
    DecodeButtons(slot, report, length, buttons);
    return true;
}

void PollHidInputs() {
    for (uint32_t s = 0; s < static_cast<uint32_t>(MaxHidSlots); ++s) {
        if (!HidSlots[s].present) continue;
        HidInputState& state = HidInputStates[s];
        std::memset(state.currentButtons, 0, sizeof state.currentButtons);
        std::memset(state.currentValues, 0, sizeof state.currentValues);
        std::memset(state.currentUsages, 0, sizeof state.currentUsages);
        if (!ReadHidInputState(s, state.currentButtons, state.currentValues, state.currentUsages)) {
            // No report: a device that reports only on change still holds its last state.
            std::memcpy(state.currentButtons, state.previousButtons, sizeof state.currentButtons);
            std::memcpy(state.currentValues, state.previousValues, sizeof state.currentValues);
            std::memcpy(state.currentUsages, state.previousUsages, sizeof state.currentUsages);
            continue;
        }
        ReportButtonChanges(state);
        ReportValueChanges(state);
    }
}
