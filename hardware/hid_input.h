// HID input polling: every 10 ms (main-window timer 6) each present slot's input device is read
// without waiting; every change of a button, value or hat direction since the last report is
// sent to the main window as a control event. UI thread only.
#pragma once

#include <cstdint>

#include "hardware/device_discovery.h"
#include "hardware/ui_command.h"

constexpr int InputButtonCount = 128;
constexpr int InputValueCount = 16;
constexpr uint32_t HatSwitchUsage = 57;
constexpr uint32_t HatCentred = 15;
constexpr uint32_t HatButtonBase = 129;  // a hat direction d is button 129 + d

// One per HidSlot, same index. Zero at program start; an enumeration rewrites only the texts
// of `event`, so the states survive a re-enumeration.
struct HidInputState {
    uint8_t previousButtons[InputButtonCount];  // by button usage, 1 pressed
    uint8_t currentButtons[InputButtonCount];
    uint32_t previousValues[InputValueCount];
    uint32_t previousUsages[InputValueCount];
    uint32_t currentValues[InputValueCount];
    uint32_t currentUsages[InputValueCount];
    UiCommand event;  // text: the device text, then the product string at UiEventTextLength
};

extern HidInputState HidInputStates[MaxHidSlots];

void PollHidInputs();
// Reads one input report of the slot without waiting and decodes its values (at most 16) and
// pressed buttons (usages below 128) into the arrays. False when no report came (or the read
// failed); the arrays are then left alone.
bool ReadHidInputState(uint32_t slot, uint8_t* buttons, uint32_t* values, uint32_t* usages);
