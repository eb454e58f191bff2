#include "hardware/hid_wheel_device.h"

#include "hardware/device_kind.h"
#include "hardware/ui_command.h"

std::vector<HidWheelDevice*> HidWheelDevices;
uint32_t HidWheelPresentCount = 0;

namespace {

struct WheelModel {
    uint16_t vendorId;
    uint16_t productId;
    const char* statusText;
    const char* registrationText;  // the wheel is known in global.xml by it, not by a serial
};

constexpr WheelModel WheelModels[] = {
    {0x046D, 0xC29B, "Logitech G27", "G27"},         {0x046D, 0xC24F, "Logitech G29", "G29"},
    {0x046D, 0xC26E, "Logitech G923", "G923"},       {0x046D, 0xC266, "Logitech G923", "G923"},
    {0x046D, 0xCA03, "Logitech Momo", "Momo"},       {0x1038, 0x1410, "Steelseries SRW-S1", "SRW-S1"},
};

}  // namespace

bool SetUpHidWheels(const HidSlot& slot, uint32_t deviceIndex) {
    bool matched = false;
    for (const WheelModel& model : WheelModels) {
        if (slot.vendorId != model.vendorId || slot.productId != model.productId) continue;
        matched = true;
        PostUiText(UiCmdStatusText, IdcWheel, model.statusText);
        if (!RegisterOutputDevice(model.productId, model.registrationText)) continue;
        HidWheelDevice* wheel = AppendKindRecord(HidWheelDevices, HidWheelPresentCount, slot, deviceIndex);
        wheel->vendorId = model.vendorId;
    }
    return matched;
}

// The record carries no LED report yet: nothing to write.
bool ShutOffHidWheel(HidWheelDevice*, bool) { return true; }
