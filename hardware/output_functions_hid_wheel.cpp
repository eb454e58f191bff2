// The output functions on the HID wheels: the LED mask and the rev lights by style.
#include <algorithm>

#include "hardware/hid_wheel_device.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

namespace {

constexpr uint8_t LogitechLedCommand = 0x12;

// The mask's bits beyond the wheel's LEDs are dropped.
uint32_t WheelLeds(const HidWheelDevice& wheel, uint32_t mask) {
    const int32_t leds = std::clamp(wheel.groupA + wheel.groupB + wheel.groupC, 0, 16);
    return mask & ((1u << leds) - 1);
}

// G27 and G29 take the Logitech LED command and eight LEDs, the SRW-S1 fifteen LEDs over two
// bytes, the other wheels eight LEDs in byte 2.
void ShowLedMask(HidWheelDevice& wheel, uint32_t mask) {
    const uint32_t leds = WheelLeds(wheel, mask);
    const bool logitech = wheel.productId == G27ProductId || wheel.productId == G29ProductId;
    const bool srwS1 = wheel.vendorId == SrwS1VendorId;
    wheel.ledReport[2] = logitech ? LogitechLedCommand : static_cast<uint8_t>(leds);
    wheel.ledReport[3] = logitech ? static_cast<uint8_t>(leds) : srwS1 ? static_cast<uint8_t>(leds >> 8) : 0;
}

}  // namespace

void RenderHidWheelElement(HidWheelDevice& wheel, const ElementView& view) {
    const OutputElement& e = view.element;
    if (view.group == FunctionGroup::LedMask) ShowLedMask(wheel, e.mask);
    if (view.group == FunctionGroup::RevLights && e.argument != RevLightCustomMask)
        SetHidWheelRevLeds(&wheel, view.w, e.argument, view.extra1, view.extra2);
}
