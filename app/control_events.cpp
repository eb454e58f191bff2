#include "app/control_events.h"

#include <algorithm>
#include <cstring>

#include "app/shell_calls.h"
#include "hardware/command_trace.h"
#include "hardware/device_command.h"

namespace {

struct PageStepPass {
    int control;  // index into StepControls()
    OutputSide side;
    bool next;
    bool prefixMatch;  // the stored device text need only begin with the event's
};

constexpr PageStepPass PageStepPasses[] = {
    {0, OutputLeft, false, true},   // swlb
    {1, OutputLeft, true, true},    // swln
    {2, OutputRight, false, false}, // swrb
    {3, OutputRight, true, false},  // swrn
    {5, OutputLcd, true, false},    // swlcn
    {4, OutputLcd, false, false},   // swlcb
};

bool StepControlMatches(const StepControlRef& control, const PageStepPass& pass, const char* deviceText,
                        uint32_t button) {
    if (static_cast<uint32_t>(*control.index) != button) return false;
    const size_t compared = pass.prefixMatch ? std::strlen(deviceText) : DeviceTextLength;
    return std::strncmp(control.joy, deviceText, compared) == 0;
}

// The pages of the group the display shows (a right display that was never given one shows
// the switch-right group), never more than the group's slots.
uint32_t PageCount(const DeviceSettings& d, OutputSide side) {
    uint32_t group = d.shownGroup[side];
    if (side == OutputRight && group == NoRightGroup) group = GroupSwitchRight;
    if (group >= static_cast<uint32_t>(MappingGroupCount)) return 0;
    return std::min(d.slotCount[group], static_cast<uint32_t>(SlotsPerGroup));
}

}  // namespace

uint32_t PreviousPage(uint32_t index, uint32_t count) {
    return index == 0 || index >= count ? count - 1 : index - 1;
}

uint32_t NextPage(uint32_t index, uint32_t count) { return index + 1 < count ? index + 1 : 0; }

void ApplyPageStepControls(const char* deviceText, uint32_t button) {
    for (const PageStepPass& pass : PageStepPasses) {
        for (DeviceSettings* d : DeviceSettingsList) {
            if (!StepControlMatches(StepControls(*d)[pass.control], pass, deviceText, button)) continue;
            const uint32_t count = PageCount(*d, pass.side);
            if (count == 0) continue;
            uint32_t& page = d->shownSlot[pass.side];
            page = pass.next ? NextPage(page, count) : PreviousPage(page, count);
            SendTracedCommand(MakeDeviceCommand(DevCmdBlankDevice, d->deviceIndex));
        }
    }
}

uint32_t AxisBrightness(uint32_t value, uint32_t maximum, uint32_t productId) {
    const uint64_t full = productId == SimDashProductId ? 2 : 255;
    const uint64_t brightness = static_cast<uint64_t>(value) * full / maximum;
    return static_cast<uint32_t>(std::min<uint64_t>(brightness, UINT32_MAX));
}

void ApplyBrightnessAxis(const char* deviceText, uint32_t usage, uint32_t value) {
    for (DeviceSettings* d : DeviceSettingsList) {
        if (d->br_max == 0 || static_cast<uint32_t>(d->br_axel) != usage) continue;
        if (std::strncmp(d->br_joy, deviceText, DeviceTextLength) != 0) continue;
        if (Shell().SetDeviceBrightness)
            Shell().SetDeviceBrightness(*d, AxisBrightness(value, static_cast<uint32_t>(d->br_max), d->productId));
    }
}
