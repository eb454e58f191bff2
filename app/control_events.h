// What the main window does with the wheel and button-box events of the input polling beyond
// the car switch: the learned page-step controls that step a device's displays through their
// pages, and the learned brightness axis. UI thread only.
#pragma once

#include <cstdint>

#include "settings/device_settings.h"

// The page before and after `index` among `count` pages (count above 0), wrapping at both
// ends; an index at or beyond the count (the pages were fewer than before) wraps as well.
uint32_t PreviousPage(uint32_t index, uint32_t count);
uint32_t NextPage(uint32_t index, uint32_t count);

// A pressed button: every learned page-step control of every device that it matches steps the
// page its display shows and blanks the device, so that the next update fills the new page.
// Six passes, in this order: left previous, left next, right previous, right next, LCD next,
// LCD previous. The left controls match a stored device text that begins with the event's,
// the others only an equal one. A display whose group has no pages is left alone.
void ApplyPageStepControls(const char* deviceText, uint32_t button);

// The brightness an axis value gives: value x 255 / maximum (value x 2 / maximum on the
// SimDash), in whole numbers, so that full deflection gives the full 255 (2).
uint32_t AxisBrightness(uint32_t value, uint32_t maximum, uint32_t productId);
// An axis event: every device whose learned brightness axis it is gets that brightness.
void ApplyBrightnessAxis(const char* deviceText, uint32_t usage, uint32_t value);
