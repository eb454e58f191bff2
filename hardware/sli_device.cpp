#include "hardware/sli_device.h"

#include "hardware/device_kind.h"
#include "hardware/ui_command.h"

std::vector<SliDevice*> SliDevices;
uint32_t SliPresentCount = 0;

bool AddSliDevice(const HidSlot& slot, uint32_t deviceIndex, uint16_t productId) {
    if (productId != 0x0102 && productId != 0x0103 && productId != 0x1110) return false;
    bool registered = RegisterOutputDevice(productId, slot.serial);
    PostUiText(UiCmdStatusText, IdcDisplay, slot.product);
    if (!registered) return false;
    AppendKindRecord(SliDevices, SliPresentCount, slot, deviceIndex);
    return true;
}

// The record carries no report yet: nothing to write.
bool ShutOffSliDevice(SliDevice*, bool) { return true; }
