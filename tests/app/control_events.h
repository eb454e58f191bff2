// A wheel or button-box event as the input polling hands it to the main window: the device text,
// the product name in the second half of the text, the button or usage, the value.
#pragma once

#include <cstdio>

#include "hardware/ui_command.h"

inline UiCommand ControlEvent(const char* device, const char* product, uint32_t parameter, uint32_t value) {
    UiCommand event{};
    std::snprintf(event.text, UiEventTextLength, "%s", device);
    std::snprintf(event.text + UiEventTextLength, UiEventTextLength, "%s", product);
    event.parameter = parameter;
    event.value = value;
    return event;
}
