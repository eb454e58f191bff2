#include "hardware/sp_device.h"

#include "hardware/device_kind.h"

std::vector<SpDevice*> SpDevices;
uint32_t SpPresentCount = 0;

SpDevice* CreateSpDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return AppendKindRecord(SpDevices, SpPresentCount, slot, deviceIndex);
}

// The record carries no report yet: nothing to write.
bool ShutOffSpDevices() { return true; }
