// What the device settings dialog's LED and digit buttons do, apart from the window: which
// digits a page's group shows, which display modes fit from a digit, placing and removing a
// display function in the selected page's slot, the functions of each LED, the brightness and
// the preview on the device. The per-model facts come from the kind table's DeviceLayout. UI
// thread only; the telemetry engine reads the slots and masks without a lock, so every change
// stays within the slot's 64 pairs, the 44 digit positions and the 32 LEDs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/device_layouts.h"
#include "settings/device_settings.h"
#include "settings/function_tables.h"

// The digit lies on the display that the group's output shows (left for groups 0 and 1, right
// for 2 and 3, the LCD for 4 and 5 where there is one, else the right display).
bool DigitOnGroupDisplay(const DeviceLayout& layout, uint32_t group, uint32_t digit);
// A click on the digit counts: left-side digits for groups 0 and 1, the others for groups 2 to 5.
bool DigitOnGroupSide(const DeviceLayout& layout, uint32_t group, uint32_t digit);
// The digits from this one to the end of its display (in the LCD groups to position 43); zero or
// less when nothing fits.
int32_t FreeDigitCount(const DeviceLayout& layout, uint32_t group, uint32_t digit);
// The display modes the segment-function list offers there, in table order.
std::vector<const DisplayMode*> OfferedDisplayModes(uint32_t productId, uint32_t group, int32_t freeDigits);
// The first digit of the display the group's output shows, and of the side the group is on.
uint32_t FirstDigitOfGroupDisplay(const DeviceLayout& layout, uint32_t group);
uint32_t FirstDigitOfGroupSide(const DeviceLayout& layout, uint32_t group);

// The display modes of the slot's functions that start at the digit (codes above 5), in slot order.
std::vector<const DisplayMode*> DisplayModesAt(const ControlMapping& slot, uint32_t digit);

enum class FunctionChange { Placed, SlotFull, DoesNotFit, Removed, Unchanged };
// A display mode chosen for the digit in slot (group, page) of the record, or "(none)" (null):
// placed where its digits are free, replacing the function that starts there or added (first on
// the Fanatec wheels, last elsewhere); refused on a full slot; "(none)" removes the function
// that starts there. The digit marks are worked out again after every change.
FunctionChange ChooseDisplayMode(DeviceSettings& record, uint32_t group, uint32_t page, uint32_t digit,
                                 const DisplayMode* row);

// The LED-function list's item stands for a function the LED has.
bool LedHasFunction(const DeviceSettings& record, uint32_t led, const char* itemText);
// The LED's masks from the selected items, in list order: "(none)" first clears an LED that had
// functions; otherwise every item that names a function adds its bit.
void SetLedFunctions(DeviceSettings& record, uint32_t led, const std::vector<std::string>& selectedItems);
constexpr const char* NoFunctionItem = "(none)";

// A new brightness of at most 255 that differs from the record's: stored, true.
bool ChangeBrightness(DeviceSettings& record, uint32_t brightness);
// The record's brightness and its LCD colour to the device (apply, then send).
void SendBrightness(const DeviceSettings& record);
void SendLcdColour(const DeviceSettings& record);
// The preview of the dialog's timer: the LED alone while `lit`, nothing otherwise, and the colour.
void SendLedPreview(const DeviceSettings& record, uint32_t led, bool lit);
