// How the device settings dialog shows each model: which of its columns and controls stay, the
// picture of the device and the buttons laid over it for the digits and LEDs that can be given
// functions. A kind's models point at these records (KindModel in kind_table.h), so the dialog
// asks the kind table and never tells products apart itself. Plain data, no window calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The steps that shape the dialog, applied in the order of their bits.
enum DialogLayoutStep : uint8_t {
    LayoutFitSegmentColumn = 1 << 0,  // cut after "Segment Functions", the right page column hidden
    LayoutFitRightColumn = 1 << 1,    // cut after the right page column
    LayoutHideSegments = 1 << 2,      // no segment functions and no left page column
    LayoutSingleProfile = 1 << 3,     // the page column titled "Profiles", no brightness controls
    LayoutWheelDisplay = 1 << 4,      // of the left column only the switch list and the page steps
    LayoutSimDash = 1 << 5,           // the picture moved, the LCD colour controls shown
    LayoutFixedRevStyle = 1 << 6,     // the rev-light style list disabled
};

// The four states of a digit button, as PNG resource ids.
struct DigitImages {
    uint16_t activeFree;  // on the selected group's display, a function may start there
    uint16_t activeUsed;  // on that display, taken by a function that starts before it
    uint16_t inactive;    // on another display
    uint16_t selected;    // the digit last clicked
};

// Digit buttons `firstDigit` to `firstDigit + count - 1`; button k of the row at (x + k * step, y)
// from the picture's top-left, in pixels.
struct DigitButtonRow {
    uint8_t firstDigit;
    uint8_t count;
    int16_t x;
    int16_t step;
    int16_t y;
    uint8_t width;
    uint8_t height;
    const DigitImages* images;
};

enum class LedColour : uint8_t { Red, Blue, Amber, Green };

// One LED button, 24 x 24 pixels; its index is its place in the layout's list.
struct LedButtonPlace {
    const char* name;
    LedColour colour;
    int16_t x;
    int16_t y;
};

constexpr int LedButtonSize = 24;

// LED index i is leds[i], then the external LEDs follow.
struct PictureLayout {
    uint16_t pictureId;  // PNG resource; 0 for none
    std::span<const DigitButtonRow> digits;
    std::span<const LedButtonPlace> leds;
    std::span<const LedButtonPlace> externalLeds = {};

    size_t LedCount() const { return leds.size() + externalLeds.size(); }
    const LedButtonPlace& Led(size_t i) const { return i < leds.size() ? leds[i] : externalLeds[i - leds.size()]; }
};

struct DeviceLayout {
    uint8_t steps;  // DialogLayoutStep bits
    PictureLayout picture;
    const PictureLayout* rimOnePicture = nullptr;  // in its place while rim id 1 is fitted
    bool noLedsWithRimFour = false;                // no LED buttons while rim id 4 is fitted
    uint8_t rightDisplayDigit = 6;                 // first digit of the right display
    uint8_t displayDigits = 6;                     // digits of one display
    uint8_t lcdFirstPosition = 0;                  // first LCD character; 0 without an LCD
    uint64_t pointDigits = 0;                      // digits drawn with a decimal point (bit d)
    bool brightnessSteps = false;                  // brightness 0 to 2 rather than 1 to 255
};

// The layout of a model without one of its own: the whole dialog, no picture, no buttons.
extern const DeviceLayout FullDialogLayout;

// The layouts the kinds' models point at.
extern const DeviceLayout FanatecBaseLayout;  // also the Formula Rims
extern const DeviceLayout FanatecWheelLayout;
extern const DeviceLayout SliMLayout;
extern const DeviceLayout SliProLayout;
extern const DeviceLayout SliF1Layout;
extern const DeviceLayout HcsimLayout;
extern const DeviceLayout SimDashLayout;
extern const DeviceLayout WheelDisplayLayout;     // the SimPrecision Wheel Display (GP2 and GP2SP)
extern const DeviceLayout SteeringDisplayLayout;  // the Steering Wheel Displays (GP2 and GPE)
extern const DeviceLayout ProShiftLayout;
extern const DeviceLayout PcRacerLayout;
extern const DeviceLayout SrwS1Layout;
extern const DeviceLayout LogitechWheelLayout;

// What the dialog shows for a registered product id, from the kind table's models.
struct DeviceDialogFacts {
    const char* title;  // "Display" for a model without a title
    const DeviceLayout* layout;
};
DeviceDialogFacts DeviceDialogFactsOf(uint32_t productId);

// The picture and buttons with that rim fitted (a Fanatec base's rim; 0 for every other device).
PictureLayout PictureWithRim(const DeviceLayout& layout, uint32_t rimId);

// A digit button's images: its row's, or those with the decimal point for the layout's point digits.
const DigitImages& DigitImagesOf(const DeviceLayout& layout, const DigitButtonRow& row, uint32_t digit);

// The PNG of an LED button in that colour, selected or not.
uint16_t LedButtonImage(LedColour colour, bool selected);
